// The General format and the number text of formulas.

#include "zuzi_dez/calc/text_fmt.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "velm_base/utf8.hpp"
#include "zuzi_dez/number_text.hpp"

namespace zuzi_dez::calc {
namespace {

// Writes |x| with exactly `decimals` digits after the point (exact binary
// value, ties to even).
std::string fixed_digits(double magnitude, int decimals) {
  // The largest double has 309 digits before the point, so 400 spare characters cover the integer
  // part and the point.
  std::string buffer(static_cast<std::size_t>(decimals) + 400, '\0');
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                    std::chars_format::fixed, decimals);
  buffer.resize(static_cast<std::size_t>(result.ptr - buffer.data()));
  return buffer;
}

struct ScientificDigits {
  std::string mantissa;  // "1.2345"
  int exponent = 0;
};

// Splits the printed form at 'e'. The buffer bounds the precision: mantissa digits, point and
// exponent must fit in 128 characters.
ScientificDigits scientific_digits(double magnitude, int decimals) {
  std::array<char, 128> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                    std::chars_format::scientific, decimals);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  const auto e = text.find('e');
  ScientificDigits out;
  out.mantissa = std::string(text.substr(0, e));
  int exponent = 0;
  std::string_view exp_text = text.substr(e + 1);
  const bool negative = !exp_text.empty() && exp_text.front() == '-';
  // from_chars does not accept a leading plus, so the sign is taken off first and applied
  // afterwards.
  if (!exp_text.empty() && (exp_text.front() == '+' || exp_text.front() == '-')) exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  out.exponent = negative ? -exponent : exponent;
  return out;
}

// Powers up to 10^22 are exact in a double and come from the table; others go through pow and may
// be slightly off.
double power_of_ten(int exponent) {
  static const std::array<double, 23> kExact = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (exponent >= 0 && exponent < 23) return kExact[static_cast<std::size_t>(exponent)];
  return std::pow(10.0, exponent);
}

void append_char(std::string& out, char32_t c) { velm_base::append_utf8(out, c); }

void strip_trailing_zeros(std::string& digits) {
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
}

}  // namespace

// Twenty decimals keep a value just under a power of ten from rounding up to it: 9.999999999999999
// still has exponent 0. Zero gives 0 as well.
int decimal_exponent(double x) { return scientific_digits(std::fabs(x), 20).exponent; }

FixedParts fixed_text_parts(double magnitude, int decimals) {
  double a = magnitude;
  // Rounds halves away from zero before printing, since printing alone takes ties to even: 0.125
  // with two decimals scales to 12.5, rounds to 13 and gives 0.13, not 0.12. From 1e15 on the
  // value is printed as it is.
  if (a < 1e15) {
    const double scale = power_of_ten(decimals);
    a = std::round(a * scale) / scale;
  }
  const std::string text = fixed_digits(a, decimals);
  FixedParts parts;
  const auto point = text.find('.');
  parts.integer = text.substr(0, point);
  if (point != std::string::npos) parts.fraction = text.substr(point + 1);
  strip_trailing_zeros(parts.fraction);
  return parts;
}

// Trailing zeros of the mantissa go, and the exponent has a sign and at least two digits: 12345
// with three significant digits gives 1.23E+04. At least one digit is kept, even for a request of
// zero.
std::string scientific_text(double value, int significant_digits, char32_t decimal) {
  const ScientificDigits digits = scientific_digits(std::fabs(value), std::max(significant_digits, 1) - 1);
  std::string mantissa = digits.mantissa;
  // Without a point the mantissa is a single digit, and stripping would turn a lone 0 into
  // nothing.
  if (mantissa.find('.') != std::string::npos) {
    strip_trailing_zeros(mantissa);
    if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
  }
  std::string out;
  if (value < 0) out += '-';
  for (const char c : mantissa) {
    if (c == '.') {
      append_char(out, decimal);
    } else {
      out += c;
    }
  }
  out += 'E';
  out += digits.exponent < 0 ? '-' : '+';
  const std::string exponent_digits = std::to_string(std::abs(digits.exponent));
  if (exponent_digits.size() < 2) out += '0';
  out += exponent_digits;
  return out;
}

namespace {

std::string general_scientific(double x, int k, char32_t decimal) {
  const int length = static_cast<int>(std::to_string(std::abs(static_cast<long long>(k))).size());
  // Counts 'E', the sign and at least two exponent digits, so that the text fits in 11 characters.
  // For k = 12 the width is 4 and 6 significant digits remain, as in 1.23457E+12; for k = 100 they
  // drop to 5.
  const int width = std::max(length, 2) + 2;
  const int significant = std::max(std::max(11 - width - 1, 0), 1);
  return scientific_text(x, significant, decimal);
}

std::string join_number(bool negative, const FixedParts& parts, char32_t decimal) {
  std::string out;
  if (negative) out += '-';
  out += parts.integer;
  if (!parts.fraction.empty()) {
    append_char(out, decimal);
    out += parts.fraction;
  }
  return out;
}

}  // namespace

std::string format_general(double value, char32_t decimal) {
  if (!std::isfinite(value)) return std::string(error_text(FormulaError::Num));
  const double x = round_to_15_digits(value);
  if (x == 0.0) return "0";
  const int k = decimal_exponent(x);
  // Twelve or more integer digits no longer fit the width and switch to scientific notation.
  if (k + 1 >= 12) return general_scientific(x, k, decimal);
  const int m = std::max(k + 1, 1);
  // Integer digits and decimals share ten places, with the point as the eleventh: 1234.5678901 has
  // m = 4 and gets 6 decimals. An 11-digit integer fills the width alone.
  const int d = m == 11 ? 0 : 10 - m;
  FixedParts parts = fixed_text_parts(std::fabs(x), d);
  // Rounding can add an integer digit: 9.9999999999 has m = 1 and becomes 10.000000000, so it is
  // done again with 8 decimals.
  if (m != 11 && static_cast<int>(parts.integer.size()) > m) {
    parts = fixed_text_parts(std::fabs(x), std::max(10 - static_cast<int>(parts.integer.size()), 0));
  }
  return join_number(x < 0, parts, decimal);
}

// Shows up to 15 significant digits and no width limit, unlike format_general. Exponents from -18
// to 19 are written out in full.
std::string number_to_text(double value, char32_t decimal) {
  if (!std::isfinite(value)) return std::string(error_text(FormulaError::Num));
  const double x = round_to_15_digits(value);
  if (x == 0.0) return "0";
  const int k = decimal_exponent(x);
  if (k < -18 || k > 19) return scientific_text(x, 15, decimal);
  const ScientificDigits digits = scientific_digits(std::fabs(x), 14);
  std::string d;
  for (const char c : digits.mantissa) {
    if (c != '.') d += c;
  }
  // l is the number of digits before the point. 1e17 has l = 18 and gets three zeros after its 15
  // digits; 0.00123 has l = -2 and gets two zeros before them; 12.5 has l = 2 and is split after
  // "12".
  const int l = digits.exponent + 1;
  FixedParts parts;
  if (l >= 15) {
    parts.integer = d + std::string(static_cast<std::size_t>(l - 15), '0');
  } else if (l <= 0) {
    parts.integer = "0";
    parts.fraction = std::string(static_cast<std::size_t>(-l), '0') + d;
  } else {
    parts.integer = d.substr(0, static_cast<std::size_t>(l));
    parts.fraction = d.substr(static_cast<std::size_t>(l));
  }
  // Only the fraction is stripped; zeros at the end of the integer part carry value.
  strip_trailing_zeros(parts.fraction);
  return join_number(x < 0, parts, decimal);
}

}  // namespace zuzi_dez::calc
