#pragma once
// Numbers and dates as display text: number-format codes, the General
// format, and the text formulas turn numbers into.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "zuzi_dez/value.hpp"

namespace zuzi_dez::calc {

struct FormatInput {
  enum class Kind : std::uint8_t { Number, Text, Bool };
  Kind kind = Kind::Number;
  double number = 0.0;
  std::string text;
  bool truth = false;

  static FormatInput of_number(double value) { return {Kind::Number, value, {}, false}; }
  static FormatInput of_text(std::string value) { return {Kind::Text, 0.0, std::move(value), false}; }
  static FormatInput of_bool(bool value) { return {Kind::Bool, 0.0, {}, value}; }
};

struct FormatSeparators {
  char32_t code_decimal = U'.';
  char32_t code_group = U',';
  char32_t out_decimal = U'.';
  char32_t out_group = U',';
};

// Placeholders beyond this count in one section are ignored, and percent
// signs beyond it no longer scale: codes come from files and must not make
// the formatter allocate or loop without bound.
inline constexpr std::size_t kMaxFormatPlaceholders = 65535;

// Fails only with "#VALUE!" when a date or time section gets a number outside
// 0 to 2958466.
std::expected<std::string, CellError> format_value(const FormatInput& input, std::string_view code,
                                                   const FormatSeparators& separators);

// What a cell shows for a number: the text, and the legacy palette entry
// (zuzi_dez::indexed_palette_rgb) a colour mark such as "[Red]" names.
struct CellNumberText {
  std::string text;
  std::optional<std::uint8_t> palette_index;

  friend bool operator==(const CellNumberText&, const CellNumberText&) = default;
};

// The grid's formatter, reading the code as spreadsheet programs write it:
// "_x" is a space, "*x" nothing, "?" a digit or a space, "[Red]" or
// "[Color10]" colours the text, "[>=100]" chooses a section and "[$€-407]"
// shows its symbol alone. No code or "General" gives format_general; a code
// that cannot be applied also falls back to format_general. The pair is
// (decimal, group).
CellNumberText cell_number_display(std::optional<std::string_view> code,
                                   std::pair<char32_t, char32_t> separators, double number);
// Its text alone.
std::string format_cell_number(std::string_view code, char32_t out_decimal, char32_t out_group,
                               double number);
// The same with an optional code and the (decimal, group) pair: no code is
// General.
std::string format_cell_number(std::optional<std::string_view> code, std::pair<char32_t, char32_t> separators,
                               double number);

// At most 11 characters of digits, 10 significant decimals, scientific from 1e11.
std::string format_general(double value, char32_t decimal);
// 15 significant digits; positional from 1e-18 to below 1e20.
std::string number_to_text(double value, char32_t decimal);
std::string scientific_text(double value, int significant_digits, char32_t decimal);

struct FixedParts {
  std::string integer;
  std::string fraction;  // trailing zeros removed
};
FixedParts fixed_text_parts(double magnitude, int decimals);

// Floor of the decimal logarithm of |x| (x finite, not zero), exactly.
int decimal_exponent(double x);

}  // namespace zuzi_dez::calc
