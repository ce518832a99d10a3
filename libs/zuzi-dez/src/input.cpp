// Typed cell input, moving formula text and font metrics.

#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "velm_base/ascii.hpp"
#include "velm_base/number.hpp"
#include "velm_base/text_repair.hpp"
#include "velm_base/utf8.hpp"
#include "zuzi_dez/edit.hpp"
#include "zuzi_dez/unicode_text.hpp"

namespace zuzi_dez {
namespace {

using velm_base::is_ascii_digit;
using velm_base::is_ascii_letter;

std::string utf8_of(char32_t c) {
  std::string out;
  velm_base::append_utf8(out, c);
  return out;
}

// An empty text passes, so callers that need at least one digit test for that themselves.
bool all_digits(std::string_view text) {
  for (const char c : text) {
    if (!is_ascii_digit(c)) return false;
  }
  return true;
}

// The integer part with group separators removed, when it is well grouped.
std::optional<std::string> ungrouped_integer(std::string_view integer, std::string_view group) {
  // Without a separator a run of digits of any length is accepted, and so is an empty one, which
  // lets a number start with its decimal separator.
  if (group.empty() || integer.find(group) == std::string_view::npos) {
    if (!all_digits(integer)) return std::nullopt;
    return std::string(integer);
  }
  std::string digits;
  std::size_t start = 0;
  bool first = true;
  while (true) {
    const auto next = integer.find(group, start);
    const std::string_view piece =
        integer.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
    if (!all_digits(piece)) return std::nullopt;
    // The first group has one to three digits and each later one exactly three. With a comma,
    // 1,234,567 gives 1234567, while 12,34 and 1234,567 are refused.
    if (first ? (piece.empty() || piece.size() > 3) : piece.size() != 3) return std::nullopt;
    digits += piece;
    first = false;
    if (next == std::string_view::npos) break;
    // The step is the separator's length in bytes, since a no-break space, for example, takes two
    // in UTF-8.
    start = next + group.size();
  }
  return digits;
}

// Rewrites the typed number in plain form, with a point and no groups, and parses that. With a
// comma as decimal and a point as group separator, -1.234,5e2 becomes -1234.5e2, which is -123450.
// Anything that does not fit returns nothing, and the input then stays text.
std::optional<double> parse_typed_number(std::string_view t, char32_t decimal_separator,
                                         char32_t group_separator) {
  bool negative = false;
  std::string_view body = t;
  if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  std::string_view mantissa = body;
  std::string exponent;
  // The exponent is cut off first, so the separators are looked for in the mantissa alone. It
  // needs at least one digit: 2E+3 passes and 2E does not.
  if (const auto e = body.find_first_of("eE"); e != std::string_view::npos) {
    std::string_view rest = body.substr(e + 1);
    std::string sign;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
      sign = rest.front();
      rest.remove_prefix(1);
    }
    if (rest.empty() || !all_digits(rest)) return std::nullopt;
    exponent = sign + std::string(rest);
    mantissa = body.substr(0, e);
  }
  if (mantissa.empty()) return std::nullopt;
  const std::string decimal = utf8_of(decimal_separator);
  const std::string group = utf8_of(group_separator);
  std::string_view integer = mantissa;
  std::optional<std::string_view> fraction;
  if (const auto point = mantissa.find(decimal); point != std::string_view::npos) {
    integer = mantissa.substr(0, point);
    fraction = mantissa.substr(point + decimal.size());
    // Group separators are not accepted after the decimal separator.
    if (!all_digits(*fraction)) return std::nullopt;
    // A decimal separator on its own is not a number, but one with digits after it is: .5 is
    // parsed as 0.5.
    if (integer.empty() && fraction->empty()) return std::nullopt;
  }
  const auto digits = ungrouped_integer(integer, group);
  if (!digits) return std::nullopt;
  std::string text = negative ? "-" : "";
  text += digits->empty() ? "0" : *digits;
  if (fraction) {
    text += '.';
    text += *fraction;
  }
  if (!exponent.empty()) text += "e" + exponent;
  const auto value = velm_base::parse_f64(text);
  // A number too large for a double, such as 1e999, is refused here, so no infinity gets into a
  // cell.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return *value;
}

// Counts characters and not bytes by skipping UTF-8 continuation bytes, so a two-byte letter
// counts once.
std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// Whether a run of name characters is a cell reference: $?letters$?digits.
struct ParsedReference {
  bool column_absolute = false;
  bool row_absolute = false;
  // Both positions count from zero; shift_formula_text adds 1 when it prints the row.
  std::uint32_t col = 0;
  std::uint32_t row = 0;
};

// Accepts a run only when all of it is one to three letters and then digits, each part with an
// optional dollar sign. ABCD1, A and A1B are refused and stay as they are in the formula.
std::optional<ParsedReference> reference_of(std::string_view run) {
  ParsedReference ref;
  std::size_t i = 0;
  if (i < run.size() && run[i] == '$') ref.column_absolute = true, ++i;
  const std::size_t letters = i;
  while (i < run.size() && is_ascii_letter(run[i])) ++i;
  if (i - letters < 1 || i - letters > 3) return std::nullopt;
  if (i < run.size() && run[i] == '$') ref.row_absolute = true, ++i;
  const std::string_view digits = run.substr(i);
  if (digits.empty() || !all_digits(digits)) return std::nullopt;
  // The dollar signs are left out for parse_a1. When the row has one, i already stands past it,
  // hence the i - 1: in $B$7 the letters start at 1 and i is 3, which leaves one letter, B.
  const std::string plain =
      std::string(run.substr(letters, (ref.row_absolute ? i - 1 : i) - letters)) + std::string(digits);
  const auto key = parse_a1(plain);
  if (!key) return std::nullopt;
  ref.col = key->col;
  ref.row = key->row;
  return ref;
}

// Bytes from 0x80 up count as name characters, so a name with an accented letter stays in one run
// and its tail is not mistaken for a reference.
bool is_name_char(char c) {
  return is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || c == '.' || c == '$' ||
         (static_cast<unsigned char>(c) >= 0x80);
}

}  // namespace

// Moves the relative references of a formula and copies everything else. One row down and two
// columns right, A1+$B$2 becomes C2+$B$2. The two ends of a range are moved separately, as the
// colon ends a run.
std::string shift_formula_text(std::string_view text, std::int64_t rows, std::int64_t cols) {
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      // String literals and quoted sheet names are copied whole ("" and '' escape).
      const std::size_t start = i++;
      while (i < text.size()) {
        if (text[i] == c) {
          if (i + 1 < text.size() && text[i + 1] == c) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      out.append(text.substr(start, i - start));
      continue;
    }
    if (!is_name_char(c)) {
      out.push_back(c);
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && is_name_char(text[i])) ++i;
    const std::string_view run = text.substr(start, i - start);
    // LOG10 before a parenthesis and Q1 before an exclamation mark look like references but name a
    // function and a sheet, so they must not move.
    const bool before_call_or_sheet = i < text.size() && (text[i] == '(' || text[i] == '!');
    const auto ref = before_call_or_sheet ? std::nullopt : reference_of(run);
    if (!ref) {
      out.append(run);
      continue;
    }
    const std::int64_t row = ref->row_absolute ? ref->row : static_cast<std::int64_t>(ref->row) + rows;
    const std::int64_t col = ref->column_absolute ? ref->col : static_cast<std::int64_t>(ref->col) + cols;
    // A reference pushed off the grid, such as A1 moved up one row, is replaced as a whole by the
    // reference error text.
    if (row < 0 || row > kLastRow || col < 0 || col > kLastColumn) {
      out += error_text(FormulaError::Ref);
      continue;
    }
    if (ref->column_absolute) out += '$';
    out += column_letters(static_cast<std::uint32_t>(col));
    if (ref->row_absolute) out += '$';
    out += std::to_string(row + 1);
  }
  return out;
}

// Decides what typed text means, and the order matters: the apostrophe comes first so that it can
// force text on what would otherwise be a formula, a truth value or a number.
CellEdit parse_cell_input(std::string_view typed, char32_t decimal_separator, char32_t group_separator) {
  const std::string_view trimmed = velm_base::trim_unicode_white_space(typed);
  if (trimmed.empty()) return CellEdit::Empty{};
  if (trimmed.front() == '\'') {
    // The trimmed view points into the typed text, so the difference is the apostrophe's offset.
    // Blanks before it are dropped with it, while those at the end of the text are kept.
    const std::size_t apostrophe = static_cast<std::size_t>(trimmed.data() - typed.data());
    return CellEdit::Text{std::string(typed.substr(apostrophe + 1))};
  }
  // An equals sign alone is not a formula and ends up as text.
  if (trimmed.front() == '=' && trimmed.size() > 1) {
    const std::string_view formula = trimmed.substr(1);
    // A formula of more than 8192 characters is kept as text, equals sign included.
    if (scalar_count(formula) > 8192) return CellEdit::Text{std::string(typed)};
    return CellEdit::Formula{std::string(formula)};
  }
  if (velm_base::ascii_iequals(trimmed, "true")) return CellEdit::Bool{true};
  if (velm_base::ascii_iequals(trimmed, "false")) return CellEdit::Bool{false};
  if (const auto number = parse_typed_number(trimmed, decimal_separator, group_separator)) {
    return CellEdit::Number{*number};
  }
  return CellEdit::Text{std::string(typed)};
}

// Looks up known metrics by family, ignoring ASCII case, and by size within less than half a
// point. Calibri at 11.4 matches the row for 11, but 11.5 matches neither 11 nor 12. Other fonts
// give nothing, so the caller needs a fallback.
std::optional<FontMetrics> font_metrics_for(std::string_view family, double size_points) {
  struct Row {
    std::string_view family;
    double size;
    FontMetrics metrics;
  };
  static constexpr std::array<Row, 9> kTable{{
      {"Calibri", 11, {6, 15}},
      {"Calibri", 12, {6, 16}},
      {"Calibri", 20, {10, 26}},
      {"Arial", 10, {6, 13}},
      {"Times New Roman", 12, {6, 16}},
      {"Aptos Narrow", 11, {6, 15}},
      {"Carlito", 11, {6, 14}},
      {"Helvetica Neue", 10, {6, 13}},
      {".VnTime", 14, {7, 18}},
  }};
  for (const auto& row : kTable) {
    if (velm_base::ascii_iequals(row.family, family) && std::fabs(size_points - row.size) < 0.5)
      return row.metrics;
  }
  return std::nullopt;
}

}  // namespace zuzi_dez
