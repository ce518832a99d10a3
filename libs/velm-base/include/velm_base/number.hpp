#pragma once
// Number text in both directions, independent of the process locale: every
// conversion goes through std::from_chars / std::to_chars, so a Vietnamese
// (comma-decimal) locale never changes what a file or a setting means.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace velm_base {

// Unsigned decimal: an optional leading "+", then one or more ASCII digits and
// nothing else. A lone sign, a "-", any other character (spaces included) or a
// value that does not fit in T gives none.
std::optional<std::uint64_t> parse_unsigned_u64(std::string_view text) noexcept;

// Signed decimal: an optional leading "+" or "-", then one or more ASCII
// digits and nothing else; overflow of 64 bits gives none.
std::optional<std::int64_t> parse_signed_i64(std::string_view text) noexcept;

template <std::unsigned_integral T>
std::optional<T> parse_unsigned(std::string_view text) noexcept {
  const auto value = parse_unsigned_u64(text);
  if (!value || *value > std::numeric_limits<T>::max()) return std::nullopt;
  return static_cast<T>(*value);
}

template <std::signed_integral T>
std::optional<T> parse_signed(std::string_view text) noexcept {
  const auto value = parse_signed_i64(text);
  if (!value || *value < std::numeric_limits<T>::min() || *value > std::numeric_limits<T>::max()) {
    return std::nullopt;
  }
  return static_cast<T>(*value);
}

// The unsigned reading with the clamping most attribute readers want: the
// fallback when the text does not read, then the value limited to
// [minimum, maximum]. A minimum above the maximum is a programming error.
std::uint32_t parse_u32_clamped(std::string_view text, std::uint32_t fallback, std::uint32_t minimum,
                                std::uint32_t maximum);

// Decimal float, the grammar of a plain float literal: an optional "+" or "-",
// then either "inf", "infinity" or "nan" (any case) or digits with an optional
// "." and fraction (".5" and "5." both read) and an optional exponent ("e" or
// "E", optional sign, one or more digits). Nothing else: no spaces, no hex, no
// "nan(...)". A value too large for the type reads as an infinity and one too
// small as a zero, as float literals do; callers that need a finite value
// check for it.
std::optional<double> parse_f64(std::string_view text) noexcept;
std::optional<float> parse_f32(std::string_view text) noexcept;

// Shortest text that reads back as exactly the same value ("0.1", "1e+21"
// style exponents as std::to_chars gives them). NaN is "NaN", infinities are
// "inf" and "-inf".
std::string format_shortest(double value);
std::string format_shortest(float value);

// Shortest round-trip digits in plain positional notation: never an exponent
// ("1e21" becomes "1000000000000000000000", "1e-7" becomes "0.0000001").
std::string format_plain(double value);

// Integer text.
std::string format_integer(std::int64_t value);
std::string format_integer(std::uint64_t value);

// Rounds halves away from zero (2.5 -> 3, -2.5 -> -3), unlike the
// banker's rounding of the default floating-point mode.
inline double round_half_away(double value) noexcept { return std::round(value); }

// Converts a floating value to an integer type, clamping to the type's range
// and giving 0 for NaN, instead of the undefined behaviour of a plain cast.
template <std::integral T, std::floating_point F>
constexpr T saturating_cast(F value) noexcept {
  if (std::isnan(value)) return T{0};
  if (value <= static_cast<F>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (value >= static_cast<F>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

// Converts between integer types, clamping to the target's range.
template <std::integral T, std::integral U>
constexpr T saturating_cast(U value) noexcept {
  if (std::cmp_less(value, std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (std::cmp_greater(value, std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

// Rounds half away from zero, then saturates into T.
template <std::integral T, std::floating_point F>
constexpr T round_to(F value) noexcept {
  return saturating_cast<T>(std::round(value));
}

}  // namespace velm_base
