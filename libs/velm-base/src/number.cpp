/*
 * Converts between text and numbers the same way in every locale. A parser takes the whole text or
 * returns none: no white space is skipped and no trailing characters are allowed, though one
 * leading sign may stand (only plus for unsigned). Floats try a cheap exact path first and fall
 * back to from_chars after a grammar check. Formatting writes the fewest digits that read back as
 * the same value, either in to_chars's own choice of form or laid out without an exponent.
 */
#include "velm_base/number.hpp"

#include <array>
#include <charconv>
#include <system_error>
#include <type_traits>

#include "velm_base/ascii.hpp"

#include <fmt/format.h>

#include "velm_base/fatal.hpp"

namespace velm_base {
namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Checks the decimal float grammar (after any sign); from_chars alone would
// also take "nan(...)" and stop early on trailing text.
bool is_decimal_float_body(std::string_view s) noexcept {
  std::size_t i = 0;
  std::size_t mantissa_digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++mantissa_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++mantissa_digits;
  }
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
  // "e5" do not.
  if (mantissa_digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exponent_digits;
    // An exponent mark needs digits after it: "1e" and "1e+" are refused. The overflow test in
    // parse_float relies on this when it looks at the character after the "e".
    if (exponent_digits == 0) return false;
  }
  return i == s.size();
}

// A decimal of at most 15 digits (7 for a float) without an exponent
// ("12.375"): its digits as a whole number and the power of ten under them
// are both exact in `F`, so one division rounds exactly as the full
// conversion does. None for every other shape.
template <typename F>
std::optional<F> short_decimal(std::string_view body) noexcept {
  // Any 15-digit number is below 2^53 and any 7-digit one below 2^24, so the digits convert to the
  // type without rounding.
  constexpr std::size_t kMaxDigits = std::is_same_v<F, double> ? 15 : 7;
  constexpr std::array<double, 16> kPowers = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  // The extra character is room for the point. It also keeps the sum below to 16 digits at most,
  // far from overflowing 64 bits before the digit count is checked.
  if (body.empty() || body.size() > kMaxDigits + 1) return std::nullopt;
  std::uint64_t whole = 0;
  std::size_t digits = 0;
  std::size_t point = body.size();
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (is_digit(c)) {
      whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
      ++digits;
    } else if (c == '.' && point == body.size()) {
      point = i;
    } else {
      // A second point ends up here too, as do signs, exponents and names; the caller then tries
      // the slower path.
      return std::nullopt;
    }
  }
  if (digits == 0 || digits > kMaxDigits) return std::nullopt;
  // For "12.375" the size is 6 and the point is at 2, which leaves 3 fraction digits: 12375 /
  // 1000.
  const std::size_t fraction = point == body.size() ? 0 : body.size() - point - 1;
  return static_cast<F>(whole) / static_cast<F>(kPowers[fraction]);
}

template <typename F>
std::optional<F> parse_float(std::string_view text) noexcept {
  bool negative = false;
  std::string_view body = text;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  // Negating the result, not the digits, keeps the sign of "-0".
  if (const auto value = short_decimal<F>(body)) return negative ? -*value : *value;
  const F sign = negative ? F{-1} : F{1};
  if (ascii_iequals(body, "inf") || ascii_iequals(body, "infinity")) {
    return sign * std::numeric_limits<F>::infinity();
  }
  // The sign is dropped here: "-nan" gives the same value as "nan".
  if (ascii_iequals(body, "nan")) {
    return std::numeric_limits<F>::quiet_NaN();
  }
  // from_chars takes a minus of its own, so this check is also what refuses a second sign, as in
  // "+-1".
  if (!is_decimal_float_body(body)) return std::nullopt;
  F value{};
  const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Out of range means overflow or underflow; the exponent's sign tells which
    // unless the mantissa itself is huge, so look at the magnitude instead.
    long double wide = 0;
    // Where long double has the wider exponent range, "1e400" reads as a value above 1 and becomes
    // infinity, while "1e-400" reads as a tiny one and becomes zero. If it is out of range there
    // as well, the exponent's sign decides.
    const auto wide_result = std::from_chars(body.data(), body.data() + body.size(), wide);
    const bool overflow = wide_result.ec == std::errc{} ? wide > 1 : [&] {
      const auto e = body.find_first_of("eE");
      return e == std::string_view::npos || body[e + 1] != '-';
    }();
    return overflow ? sign * std::numeric_limits<F>::infinity() : sign * F{0};
  }
  if (error != std::errc{} || end != body.data() + body.size()) return std::nullopt;
  return negative ? -value : value;
}

template <typename F>
std::string shortest(F value) {
  // Tested before anything else so that a NaN with its sign bit set still prints without a sign.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace

std::optional<std::uint64_t> parse_unsigned_u64(std::string_view text) noexcept {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // Once only digits are left, from_chars can fail only by overflow, as for 18446744073709551616.
  for (const char c : text) {
    if (!is_digit(c)) return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> parse_signed_i64(std::string_view text) noexcept {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (!is_digit(c)) return std::nullopt;
  }
  // Read as unsigned because the lowest value's magnitude, 9223372036854775808, is one more than a
  // signed 64-bit number can hold.
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  constexpr auto max_positive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (magnitude > max_positive + 1) return std::nullopt;
    // Returned directly: casting this magnitude to signed and negating it would overflow.
    if (magnitude == max_positive + 1) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > max_positive) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

// The fallback is clamped as well: with limits 10 to 20, unparsable text and a fallback of 30 give
// 20. Limits in the wrong order are a caller's error and end the program.
std::uint32_t parse_u32_clamped(std::string_view text, std::uint32_t fallback, std::uint32_t minimum,
                                std::uint32_t maximum) {
  if (minimum > maximum) fatal(fmt::format("min > max. min = {}, max = {}", minimum, maximum));
  const std::uint32_t value = parse_unsigned<std::uint32_t>(text).value_or(fallback);
  return value < minimum ? minimum : (value > maximum ? maximum : value);
}

std::optional<double> parse_f64(std::string_view text) noexcept { return parse_float<double>(text); }
std::optional<float> parse_f32(std::string_view text) noexcept { return parse_float<float>(text); }

std::string format_shortest(double value) { return shortest(value); }
std::string format_shortest(float value) { return shortest(value); }

std::string format_plain(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Scientific shortest form gives the exact digits and the exponent; lay
  // them out positionally.
  std::array<char, 64> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
  std::string_view sci(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  std::string out;
  if (sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  const auto e = sci.find('e');
  std::string digits;
  for (const char c : sci.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  // to_chars always writes the exponent with a sign and at least two digits ("e+02"), so there is
  // a number here to read.
  const int exponent = static_cast<int>(*parse_signed<std::int32_t>(sci.substr(e + 1)));
  if (digits == "0") {
    out += "0";  // keeps the sign of -0, as float display does
    return out;
  }
  const int point = exponent + 1;  // digits before the decimal point
  // 0.05 arrives as "5e-02": the point is -1, so one zero goes between "0." and the digit.
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    // 1500 arrives as "1.5e+03": digits "15" and point 4, so two zeros are added.
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    // 12.375 arrives as "1.2375e+01": the point is 2, which splits the digits into "12" and "375".
    out += digits.substr(0, static_cast<std::size_t>(point));
    out.push_back('.');
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

std::string format_integer(std::int64_t value) { return fmt::format("{}", value); }
std::string format_integer(std::uint64_t value) { return fmt::format("{}", value); }

}  // namespace velm_base
