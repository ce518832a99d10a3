/*
 * Converts cell values between numbers, text and booleans, orders them against each other, and
 * matches text against wildcard patterns. The conversions switch on the kind of the value, hand an
 * error value back unchanged as the failure, and report text they cannot read as a value error.
 * Comparison does not convert between kinds: an empty cell takes on a neutral value of the other
 * side's kind, and kinds that still differ are ordered by rank. Numbers read from text and those
 * passed through finite_number follow the same limits, with nothing infinite or NaN let through
 * and tiny magnitudes turned into zero.
 */
#include "zuzi_dez/calc/values.hpp"

#include <cmath>

#include "velm_base/ascii.hpp"
#include "velm_base/number.hpp"
#include "zuzi_dez/calc/lexer.hpp"
#include "zuzi_dez/calc/text_fmt.hpp"
#include "zuzi_dez/number_text.hpp"

namespace zuzi_dez::calc {

CellError na_error_text() { return CellError::of(FormulaError::NA); }
CellError num_error_text() { return CellError::of(FormulaError::Num); }
CellError name_error_text() { return CellError::of(FormulaError::Name); }
CellError value_error_text() { return CellError::of(FormulaError::Value); }
CellError div0_error_text() { return CellError::of(FormulaError::Div0); }
CellError ref_error_text() { return CellError::of(FormulaError::Ref); }

// Turns a computed double into a cell value. Infinity and NaN become the Num error, and a
// magnitude below kSmallestNormal becomes plain 0.0, which also drops a minus sign.
CellValue finite_number(double x) {
  if (!std::isfinite(x)) return CellValue::err(num_error_text());
  if (std::fabs(x) < kSmallestNormal) return CellValue::num(0.0);
  return CellValue::num(x);
}

namespace {

// The result is a view into the caller's characters, so their buffer has to outlive it.
std::u32string_view trim_white_space(std::u32string_view text) {
  while (!text.empty() && is_unicode_white_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_unicode_white_space(text.back())) text.remove_suffix(1);
  return text;
}

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Sign, digits with at most one point (a digit on one side), optional exponent.
std::optional<double> read_decimal(std::u32string_view text) {
  // Characters are copied one by one as they are recognised, so the buffer holds nothing but ASCII
  // when it reaches parse_f64, and the narrowing casts lose nothing.
  std::string ascii;
  ascii.reserve(text.size());
  std::size_t i = 0;
  if (i < text.size() && (text[i] == U'+' || text[i] == U'-')) ascii.push_back(static_cast<char>(text[i++]));
  // Counts digits on both sides of the point together, so "5." and ".5" are accepted while "." and
  // "+" are not.
  std::size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ascii.push_back(static_cast<char>(text[i++])), ++digits;
  if (i < text.size() && text[i] == U'.') {
    ascii.push_back('.');
    ++i;
    while (i < text.size() && is_digit(text[i])) ascii.push_back(static_cast<char>(text[i++])), ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == U'e' || text[i] == U'E')) {
    ascii.push_back('e');
    ++i;
    if (i < text.size() && (text[i] == U'+' || text[i] == U'-'))
      ascii.push_back(static_cast<char>(text[i++]));
    std::size_t exponent_digits = 0;
    while (i < text.size() && is_digit(text[i]))
      ascii.push_back(static_cast<char>(text[i++])), ++exponent_digits;
    // An exponent mark needs at least one digit after it: "1e" and "1e+" are refused.
    if (exponent_digits == 0) return std::nullopt;
  }
  // The whole text must be used up, so "12x" or "1 2" is not read as a leading number.
  if (i != text.size()) return std::nullopt;
  return velm_base::parse_f64(ascii);
}

// Applies the limits of finite_number to parsed text, but reports a non-finite result as "not a
// number" instead of as an error value.
std::optional<double> finish(std::optional<double> value) {
  if (!value || !std::isfinite(*value)) return std::nullopt;
  if (std::fabs(*value) < kSmallestNormal) return 0.0;
  return value;
}

}  // namespace

std::optional<double> text_to_number(std::string_view text) {
  const std::u32string chars = to_scalars(text);
  std::u32string_view rest = trim_white_space(chars);
  if (rest.empty()) return std::nullopt;
  if (rest.back() == U'%') {
    // White space may stand before the sign, so "50 %" gives 0.5. One sign is removed; in "5%%"
    // the second reaches read_decimal, which refuses it.
    const auto number = read_decimal(trim_white_space(rest.substr(0, rest.size() - 1)));
    if (!number) return std::nullopt;
    return finish(*number / 100.0);
  }
  bool has_letter = false;
  bool has_e = false;
  for (const char32_t c : rest) {
    const bool letter =
        (c < 0x80) ? ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) : is_unicode_alphabetic(c);
    has_letter = has_letter || letter;
    has_e = has_e || c == U'e' || c == U'E';
  }
  // An early way out for ordinary words. Letters with an "e" among them go on to read_decimal,
  // which accepts "1e5" and refuses "hello".
  if (has_letter && !has_e) return std::nullopt;
  return finish(read_decimal(rest));
}

std::expected<double, CellError> value_to_number(const CellValue& value) {
  switch (value.kind()) {
    case CellValue::Kind::Empty:
      return 0.0;
    case CellValue::Kind::Num:
      return value.number();
    case CellValue::Kind::Str: {
      if (const auto number = text_to_number(value.text())) return *number;
      return std::unexpected(value_error_text());
    }
    case CellValue::Kind::Bool:
      return value.truth() ? 1.0 : 0.0;
    case CellValue::Kind::Err:
      return std::unexpected(value.error());
  }
  return 0.0;
}

std::expected<std::string, CellError> value_to_text(const CellValue& value) {
  switch (value.kind()) {
    case CellValue::Kind::Empty:
      return std::string();
    case CellValue::Kind::Num:
      return number_to_text(value.number(), U',');
    case CellValue::Kind::Str:
      return value.text();
    case CellValue::Kind::Bool:
      return std::string(value.truth() ? "TRUE" : "FALSE");
    case CellValue::Kind::Err:
      return std::unexpected(value.error());
  }
  return std::string();
}

namespace {}  // namespace

std::expected<bool, CellError> value_to_bool(const CellValue& value) {
  switch (value.kind()) {
    case CellValue::Kind::Empty:
      return false;
    case CellValue::Kind::Num:
      return value.number() != 0.0;
    case CellValue::Kind::Str:
      // Text is matched by word, in either case, and never read as a number: the text "1" is a
      // value error although the number 1 is true.
      if (velm_base::ascii_iequals(value.text(), "true")) return true;
      if (velm_base::ascii_iequals(value.text(), "false")) return false;
      return std::unexpected(value_error_text());
    case CellValue::Kind::Bool:
      return value.truth();
    case CellValue::Kind::Err:
      return std::unexpected(value.error());
  }
  return false;
}

// Compares without regard to case. When both texts are pure ASCII the bytes are compared directly,
// with no decoding; a single non-ASCII byte in either one sends both down the Unicode path.
Ordering compare_text(std::string_view a, std::string_view b) {
  bool ascii = true;
  for (const char c : a) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  for (const char c : b) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      // Folding to upper case affects the order as well as equality: "a" sorts before "_" because
      // "A" is 0x41 and "_" is 0x5F.
      const char x = velm_base::ascii_upper(a[i]);
      const char y = velm_base::ascii_upper(b[i]);
      if (x != y) return x < y ? Ordering::Less : Ordering::Greater;
    }
    if (a.size() == b.size()) return Ordering::Equal;
    return a.size() < b.size() ? Ordering::Less : Ordering::Greater;
  }
  // The order is by code point after upper-casing, not by a language's alphabet, so "z" comes
  // before "é".
  const std::u32string x = unicode_upper(to_scalars(a));
  const std::u32string y = unicode_upper(to_scalars(b));
  const int order = x.compare(y);
  if (order == 0) return Ordering::Equal;
  return order < 0 ? Ordering::Less : Ordering::Greater;
}

namespace {

// Numbers sort before text, and text before booleans. compare_values has dealt with empty and
// error values before it asks, so rank 2 stands for booleans there.
int type_rank(CellValue::Kind kind) {
  switch (kind) {
    case CellValue::Kind::Num:
      return 0;
    case CellValue::Kind::Str:
      return 1;
    default:
      return 2;
  }
}

CellValue neutral_for(CellValue::Kind kind) {
  switch (kind) {
    case CellValue::Kind::Num:
      return CellValue::num(0.0);
    case CellValue::Kind::Str:
      return CellValue::str({});
    case CellValue::Kind::Bool:
      return CellValue::boolean(false);
    default:
      return CellValue::empty();
  }
}

}  // namespace

std::expected<Ordering, CellError> compare_values(const CellValue& a, const CellValue& b) {
  // When both sides are errors, the left one is returned.
  if (a.is_err()) return std::unexpected(a.error());
  if (b.is_err()) return std::unexpected(b.error());
  // Has to come before the two substitutions below: neutral_for gives an empty value for the kind
  // Empty, so two empty cells would recurse without end.
  if (a.is_empty() && b.is_empty()) return Ordering::Equal;
  if (a.is_empty()) return compare_values(neutral_for(b.kind()), b);
  if (b.is_empty()) return compare_values(a, neutral_for(a.kind()));
  if (a.kind() != b.kind()) {
    return type_rank(a.kind()) < type_rank(b.kind()) ? Ordering::Less : Ordering::Greater;
  }
  switch (a.kind()) {
    case CellValue::Kind::Num: {
      // Rounding both sides first hides binary noise, so 0.1 + 0.2 compares equal to 0.3.
      const double x = round_to_15_digits(a.number());
      const double y = round_to_15_digits(b.number());
      if (x < y) return Ordering::Less;
      if (x > y) return Ordering::Greater;
      return Ordering::Equal;
    }
    case CellValue::Kind::Str:
      return compare_text(a.text(), b.text());
    case CellValue::Kind::Bool:
      if (a.truth() == b.truth()) return Ordering::Equal;
      return a.truth() ? Ordering::Greater : Ordering::Less;
    default:
      return Ordering::Equal;
  }
}

// "~" counts too, because a pattern such as "a~*" needs wildcard_match to take the escape off.
bool has_wildcard(std::string_view text) { return text.find_first_of("*?~") != std::string_view::npos; }

// Matches the whole text, character for character, so a caller that wants to ignore case must fold
// both arguments first. It needs no recursion: on a mismatch it goes back to the latest "*" and
// lets that take one more character.
bool wildcard_match(std::u32string_view pattern, std::u32string_view text) {
  const std::size_t n = pattern.size();
  const std::size_t m = text.size();
  std::size_t p = 0;
  std::size_t t = 0;
  // The position of the latest "*" and the text index where its remainder is being tried. Earlier
  // stars need no memory, since the latest one can absorb whatever they would have.
  std::optional<std::size_t> star;
  std::size_t star_text = 0;
  while (t < m) {
    bool mismatch = false;
    if (p < n && pattern[p] == U'*') {
      star = p;
      star_text = t;
      ++p;
      continue;
    }
    if (p < n && pattern[p] == U'?') {
      ++p;
      ++t;
      continue;
    }
    if (p < n && pattern[p] == U'~' && p + 1 < n) {
      // The character after "~" is taken literally, so "~?" matches just a question mark.
      if (pattern[p + 1] == text[t]) {
        p += 2;
        ++t;
        continue;
      }
      mismatch = true;
    } else if (p < n && pattern[p] != U'~') {
      if (pattern[p] == text[t]) {
        ++p;
        ++t;
        continue;
      }
      mismatch = true;
    } else {
      // Reached when the pattern is used up with text left over, or when a lone "~" ends it.
      mismatch = true;
    }
    if (mismatch) {
      if (!star) return false;
      // For "*ab" against "aab", the first try fails at the second "a"; the star then takes one
      // character and "ab" matches from index 1.
      ++star_text;
      if (star_text >= m) {
        p = *star + 1;
        t = m;
        break;
      }
      t = star_text;
      p = *star + 1;
    }
  }
  while (p < n && pattern[p] == U'*') ++p;
  // Stars left at the end match nothing, so "ab*" accepts "ab"; any other leftover means the text
  // was too short.
  return p == n;
}

}  // namespace zuzi_dez::calc
