#pragma once
// Bounds-checked little-endian access to a package's bytes. Every fixed or
// variable-length read is checked here first; callers then read through the
// accessors, which repeat the check so a wrong call can never read out of range.

#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <span>

#include "velm_opc/error.hpp"

namespace velm_opc::detail {

inline std::optional<std::uint64_t> checked_add(std::uint64_t a, std::uint64_t b) noexcept {
  std::uint64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}

  std::uint64_t size() const noexcept { return bytes_.size(); }

  // `Arithmetic` when pos + length overflows, `Truncated` when it passes the end.
  std::optional<PackageError> check(std::uint64_t pos, std::uint64_t length) const {
    const auto end = checked_add(pos, length);
    if (!end) return PackageError{PackageError::Arithmetic{}};
    if (*end > size()) {
      const std::uint64_t have = pos > size() ? 0 : size() - pos;
      return PackageError{PackageError::Truncated{pos, length, have}};
    }
    return std::nullopt;
  }

  std::expected<std::uint16_t, PackageError> u16(std::uint64_t pos) const { return read<std::uint16_t>(pos); }
  std::expected<std::uint32_t, PackageError> u32(std::uint64_t pos) const { return read<std::uint32_t>(pos); }
  std::expected<std::uint64_t, PackageError> u64(std::uint64_t pos) const { return read<std::uint64_t>(pos); }

  std::expected<std::span<const std::uint8_t>, PackageError> range(std::uint64_t pos,
                                                                   std::uint64_t length) const {
    if (auto error = check(pos, length)) return std::unexpected(std::move(*error));
    return bytes_.subspan(static_cast<std::size_t>(pos), static_cast<std::size_t>(length));
  }

 private:
  template <class T>
  std::expected<T, PackageError> read(std::uint64_t pos) const {
    if (auto error = check(pos, sizeof(T))) return std::unexpected(std::move(*error));
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      value |= static_cast<T>(static_cast<T>(bytes_[static_cast<std::size_t>(pos) + i]) << (8 * i));
    }
    return value;
  }

  std::span<const std::uint8_t> bytes_;
};

// Little-endian field writes into an output buffer at a known position.
inline void put_u16(std::span<std::uint8_t> out, std::size_t pos, std::uint16_t value) noexcept {
  out[pos] = static_cast<std::uint8_t>(value);
  out[pos + 1] = static_cast<std::uint8_t>(value >> 8);
}
inline void put_u32(std::span<std::uint8_t> out, std::size_t pos, std::uint32_t value) noexcept {
  for (std::size_t i = 0; i < 4; ++i) out[pos + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace velm_opc::detail

// Early return of the error held by an expected value; `var` receives the value.
#define VELM_OPC_TRY(var, expr)                                               \
  auto var##_result = (expr);                                                 \
  if (!var##_result) return std::unexpected(std::move(var##_result.error())); \
  auto var = std::move(*var##_result)
