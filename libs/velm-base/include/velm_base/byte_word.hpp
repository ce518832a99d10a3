#pragma once
// Eight bytes looked at as one word, for scans over short texts where a
// library search per byte costs more than the bytes.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Where the first byte of `text` equal to one of `kStops` lies, or its
// size: sixteen bytes at a time where the processor compares them in one
// step (the texts searched are mostly a few bytes long, found in the first
// block), else eight, then one at a time.
template <char... kStops>
std::size_t find_first_byte_of(std::string_view text) noexcept {
  std::size_t at = 0;
#if defined(__SSE2__)
  for (; at + 16 <= text.size(); at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const __m128i found = (_mm_cmpeq_epi8(block, _mm_set1_epi8(kStops)) | ...);
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(found));
    if (mask != 0) return at + static_cast<std::size_t>(std::countr_zero(mask));
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    for (; at + 8 <= text.size(); at += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + at, 8);
      const std::uint64_t found = (bytes_equal(word, static_cast<unsigned char>(kStops)) | ...);
      if (found != 0) return at + static_cast<std::size_t>(std::countr_zero(found)) / 8;
    }
  }
  for (; at < text.size(); ++at) {
    if (((text[at] == kStops) || ...)) return at;
  }
  return text.size();
}

}  // namespace velm_base
