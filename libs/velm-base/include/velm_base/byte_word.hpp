#pragma once
// Eight bytes looked at as one word, for scans over short texts where a
// library search per byte costs more than the bytes.

#include <cstdint>

namespace velm_base {

inline constexpr std::uint64_t kByteOnes = 0x0101010101010101;
inline constexpr std::uint64_t kByteHighBits = 0x8080808080808080;

// The high bit of each byte of `word` that equals `byte`, and perhaps of
// bytes after the first such (a borrow runs on): zero exactly when none
// does, and the lowest bit set is always exact.
constexpr std::uint64_t bytes_equal(std::uint64_t word, unsigned char byte) noexcept {
  const std::uint64_t diff = word ^ (kByteOnes * byte);
  return (diff - kByteOnes) & ~diff & kByteHighBits;
}

}  // namespace velm_base
