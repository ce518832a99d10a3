#pragma once
// Hexadecimal digits as file formats write them (colours, character codes,
// digests, percent escapes): ASCII only, either case.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velm_base {

// The value of one hexadecimal digit; -1 for any other char.
constexpr int hex_digit_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr bool is_hex_digit(char c) noexcept { return hex_digit_value(c) >= 0; }

// The byte two hexadecimal digits write; none when either is not one.
constexpr std::optional<std::uint8_t> hex_pair_value(char high, char low) noexcept {
  const int h = hex_digit_value(high);
  const int l = hex_digit_value(low);
  if (h < 0 || l < 0) return std::nullopt;
  return static_cast<std::uint8_t>(h * 16 + l);
}

}  // namespace velm_base
