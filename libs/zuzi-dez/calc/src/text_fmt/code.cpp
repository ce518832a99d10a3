// Number-format codes: sections, digit placeholders, grouping, percent and
// scientific notation. Dates and times are in date.cpp.

#include <charconv>
#include <cmath>
#include <optional>

#include "text_fmt/code_token.hpp"
#include "velm_base/ascii.hpp"
#include "velm_base/floor_div.hpp"
#include "velm_base/utf8.hpp"
#include "zuzi_dez/calc/text_fmt.hpp"

namespace zuzi_dez::calc {
namespace {

using TokenSpan = std::span<const CodeToken>;

bool is_general_code(std::string_view code) { return velm_base::ascii_iequals(code, "general"); }

bool is_placeholder(const CodeToken& t) { return t.is(U'#') || t.is(U'0') || t.is(U'?'); }

std::size_t count_placeholders(TokenSpan run) {
  std::size_t n = 0;
  for (const CodeToken& t : run) n += is_placeholder(t) ? 1 : 0;
  return n;
}

std::string fixed_digits(double magnitude, std::size_t decimals) {
  std::string buffer(decimals + 400, '\0');
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                    std::chars_format::fixed, static_cast<int>(decimals));
  buffer.resize(static_cast<std::size_t>(result.ptr - buffer.data()));
  return buffer;
}

double ten_to_the(int exponent) { return std::pow(10.0, exponent); }

// The spans view the caller's tokens, which must live as long as the runs.
struct Runs {
  TokenSpan integer;
  TokenSpan fraction;
  bool grouping = false;
};

Runs split_runs(TokenSpan tokens, const FormatSeparators& seps) {
  Runs runs;
  // The first decimal mark splits the section; with none, point stays at the end and the fraction
  // is empty.
  std::size_t point = tokens.size();
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].is(seps.code_decimal)) {
      point = i;
      break;
    }
  }
  runs.integer = tokens.subspan(0, point);
  if (point < tokens.size()) runs.fraction = tokens.subspan(point + 1);
  bool seen_placeholder = false;
  for (const CodeToken& t : runs.integer) {
    if (is_placeholder(t)) seen_placeholder = true;
    // A group mark counts only after a placeholder and before the point: "#,##0" groups, a mark
    // ahead of the first placeholder does not.
    if (seen_placeholder && t.is(seps.code_group)) runs.grouping = true;
  }
  return runs;
}

// With `blank_questions` (the grid's reading) a "?" that has no digit to
// show holds a space, so columns of numbers line up; TEXT fills it with "0".
std::string render_placeholders(const Runs& runs, const FormatSeparators& seps, double x,
                                bool blank_questions) {
  // The cap bounds the digits requested from a long code; placeholders beyond it print nothing.
  const std::size_t f = std::min(count_placeholders(runs.fraction), kMaxFormatPlaceholders);
  double a = std::fabs(x);
  // Rounds halves away from zero, as the printing step alone would take ties to even. Larger
  // values or more than 15 decimals skip this and print the exact binary value.
  if (a < 1e15 && f <= 15) {
    const double scale = ten_to_the(static_cast<int>(f));
    a = std::round(a * scale) / scale;
  }
  const std::string text = fixed_digits(a, f);
  const auto point = text.find('.');
  std::string integer_digits = text.substr(0, point);
  const std::string fraction_digits = point == std::string::npos ? std::string() : text.substr(point + 1);

  std::size_t zeros = 0;
  std::size_t questions = 0;
  for (const CodeToken& t : runs.integer) {
    zeros += t.is(U'0') ? 1 : 0;
    questions += t.is(U'?') ? 1 : 0;
  }
  if (!blank_questions) {
    // In this reading "?" demands a digit just as "0" does.
    zeros += questions;
    questions = 0;
  }
  zeros = std::min(zeros, kMaxFormatPlaceholders);
  // Zeros and blanks share one cap, so the subtraction cannot go below zero.
  questions = std::min(questions, kMaxFormatPlaceholders - zeros);
  // A lone 0 is shown only if the code asks for it: 0.5 under "#.00" gives ".50".
  if (integer_digits == "0" && zeros == 0) {
    integer_digits.clear();
  } else if (integer_digits.size() < zeros) {
    integer_digits.insert(0, zeros - integer_digits.size(), '0');
  }
  const std::size_t blanks =
      integer_digits.size() < zeros + questions ? zeros + questions - integer_digits.size() : 0;
  std::string grouped;
  if (runs.grouping) {
    for (std::size_t i = 0; i < integer_digits.size(); ++i) {
      // Counting from the right puts a mark before each full group of three: 1234567 is split
      // before the 2 and before the 5. Blanks are added afterwards and so are not grouped.
      const std::size_t remaining = integer_digits.size() - i;
      if (i > 0 && remaining % 3 == 0) velm_base::append_utf8(grouped, seps.out_group);
      grouped += integer_digits[i];
    }
  } else {
    grouped = integer_digits;
  }
  grouped.insert(0, blanks, ' ');

  std::string integer_text;
  bool wrote_digits = false;
  for (const CodeToken& t : runs.integer) {
    if (is_placeholder(t)) {
      // The whole number goes in at the first placeholder, so literal text ahead of it stays in
      // front.
      if (!wrote_digits) integer_text += grouped;
      wrote_digits = true;
    } else if (!t.is(seps.code_group)) {
      velm_base::append_utf8(integer_text, t.c);
    }
  }
  // An integer part without placeholders, as in ".00", still has to show its digits: 12.5 gives
  // "12.50".
  if (!wrote_digits) integer_text += grouped;

  std::string fraction_text;
  std::size_t k = 0;
  for (const CodeToken& t : runs.fraction) {
    if (is_placeholder(t)) {
      if (k >= fraction_digits.size()) continue;
      const char digit = fraction_digits[k];
      // True while a nonzero digit stands here or further right. 1.5 under "#.##" drops its last
      // 0, but in 1.05 the inner 0 stays because the 5 follows it.
      const bool shown = fraction_digits.find_first_not_of('0', k) != std::string::npos;
      if (t.is(U'#')) {
        if (shown) fraction_text += digit;
      } else if (t.is(U'?') && blank_questions && !shown) {
        fraction_text += ' ';
      } else {
        fraction_text += digit;
      }
      ++k;
    } else if (!t.is(seps.code_group)) {
      velm_base::append_utf8(fraction_text, t.c);
    }
  }
  // With nothing to show after the point, the separator is left out too: 3 under "0.##" gives "3".
  if (fraction_text.empty()) return integer_text;
  std::string out = integer_text;
  velm_base::append_utf8(out, seps.out_decimal);
  return out + fraction_text;
}

// Formats the mantissa tokens before index e with render_placeholders and adds the exponent. The
// caller must have found a sign at e + 1, which is read without a check.
std::string render_scientific(TokenSpan section, std::size_t e, const FormatSeparators& seps, double x,
                              bool blank_questions) {
  const Runs mantissa = split_runs(section.subspan(0, e), seps);
  const bool plus = section[e + 1].is(U'+');
  const TokenSpan exponent_part = section.subspan(e + 2);
  // At least 1, because n is the divisor below and a mantissa may lack integer placeholders.
  const std::int64_t n = static_cast<std::int64_t>(
      std::max<std::size_t>(std::min(count_placeholders(mantissa.integer), kMaxFormatPlaceholders), 1));
  std::int64_t p = 0;
  // Zero has no decimal exponent to work from, so p stays 0. For 12345 with one integer
  // placeholder, k and p are 4 and the mantissa becomes 1.2345.
  if (x != 0.0) {
    const std::int64_t k = decimal_exponent(x);
    p = n * velm_base::floor_div(k - n + 1, n);
  }
  double scaled = std::fabs(x);
  if (p != 0) {
    // Two steps keep 10^p inside the float range for the extreme exponents.
    const auto half = static_cast<int>(p / 2);
    scaled = scaled / ten_to_the(half) / ten_to_the(static_cast<int>(p) - half);
  }
  std::string out = render_placeholders(mantissa, seps, scaled, blank_questions);
  out += 'E';
  // A negative exponent shows its sign under either form; a plus appears only if the code has
  // "E+".
  if (p < 0) {
    out += '-';
  } else if (plus) {
    out += '+';
  }
  const std::size_t c =
      std::max<std::size_t>(std::min(count_placeholders(exponent_part), kMaxFormatPlaceholders), 1);
  std::string digits = std::to_string(p < 0 ? -p : p);
  // The exponent is padded to its number of placeholders: exponent 4 under "E+00" gives "E+04".
  if (digits.size() < c) digits.insert(0, c - digits.size(), '0');
  return out + digits;
}

// In the grid's reading, group marks straight after the last digit
// placeholder ("#,##0," or '#.0,,"M"') each divide the number by 1000.
std::size_t scaling_groups(TokenSpan section, const FormatSeparators& seps) {
  // Without a placeholder, last stays at the end of the section, the second loop does not run and
  // nothing is scaled. In "0,," last is 0 and the count is 2.
  std::size_t last = section.size();
  for (std::size_t i = 0; i < section.size(); ++i) {
    if (is_placeholder(section[i])) last = i;
  }
  std::size_t count = 0;
  for (std::size_t i = last + 1; i < section.size() && section[i].is(seps.code_group); ++i) ++count;
  return count;
}

// x is the number itself; `minus` asks for a "-" in front of the digits.
std::expected<std::string, CellError> format_section(TokenSpan section, double x, bool minus,
                                                     const FormatSeparators& seps, CodeReading reading) {
  const bool blank_questions = reading == CodeReading::Grid;
  for (const CodeToken& t : section) {
    // A text mark anywhere in the section shows the number in General, which writes its own sign,
    // so minus is not used.
    if (t.is(U'@')) return format_general(x, seps.out_decimal);
  }
  // One digit or percent mark makes the section numeric, whatever letters it has, so the loop can
  // stop there. Date letters count only when they are not literal.
  bool numeric = false;
  bool has_date_letter = false;
  for (const CodeToken& t : section) {
    if (t.is(U'#') || t.is(U'%') || t.is(U'0') || t.is(U'?')) {
      numeric = true;
      break;
    }
    if (!t.literal) {
      const char32_t c = (t.c >= U'A' && t.c <= U'Z') ? t.c + 32 : t.c;
      if (c == U'd' || c == U'h' || c == U'm' || c == U's' || c == U'y') has_date_letter = true;
    }
  }
  // Dates get the number unscaled and without the minus flag; this is also the one path that can
  // return an error.
  if (!numeric && has_date_letter) return format_date_section(section, x);

  std::size_t percents = 0;
  for (const CodeToken& t : section) percents += t.is(U'%') ? 1 : 0;
  double scaled = x;
  // Stops once the value is zero or infinite, so a long run of percent marks costs no further
  // steps. 0.25 with one mark becomes 25.
  for (std::size_t i = 0; i < percents && std::isfinite(scaled) && scaled != 0.0; ++i) scaled *= 100.0;
  // An overflowing percent scale (or a code of hundreds of "%") has no
  // digits to show; the number's General form stands in for it.
  if (!std::isfinite(scaled)) return format_general(x, seps.out_decimal);

  if (reading == CodeReading::Grid) {
    const std::size_t thousands = scaling_groups(section, seps);
    for (std::size_t i = 0; i < thousands && scaled != 0.0; ++i) scaled /= 1000.0;
  }

  // The sign goes ahead of the whole section, literal text included: -5 under "$0" gives "-$5".
  const std::string sign = minus ? "-" : "";
  // The first E directly followed by a sign selects scientific form; the bound keeps the look at
  // the next token inside the section.
  for (std::size_t i = 0; i + 1 < section.size(); ++i) {
    if ((section[i].is(U'E') || section[i].is(U'e')) &&
        (section[i + 1].is(U'+') || section[i + 1].is(U'-'))) {
      return sign + render_scientific(section, i, seps, scaled, blank_questions);
    }
  }
  return sign + render_placeholders(split_runs(section, seps), seps, scaled, blank_questions);
}

// The section a number takes, with its colour mark, and whether a "-" goes
// in front of its digits.
struct ChosenSection {
  std::vector<CodeToken> tokens;  // characters only
  // Empty when the chosen section names no colour.
  std::optional<std::uint8_t> palette_index;
  bool minus = false;
};

std::optional<SectionCondition> condition_of(TokenSpan section) {
  for (const CodeToken& t : section) {
    if (t.role == TokenRole::Condition) return t.condition;
  }
  return std::nullopt;
}

// Without conditions the sign picks the section. With them (grid codes
// only) the first two sections are tried in order and the next one takes
// what neither condition holds; none left shows the number in General.
std::optional<std::size_t> section_index(std::span<const TokenSpan> sections, double x, bool& minus) {
  // Needs at least one section, which choose_section provides even for an empty code.
  const std::optional<SectionCondition> first = condition_of(sections[0]);
  const std::optional<SectionCondition> second =
      sections.size() >= 2 ? condition_of(sections[1]) : std::optional<SectionCondition>();
  if (!first && !second) {
    minus = false;
    // Zero takes the third section if there is one. A negative takes the second without a "-", as
    // that section carries its own marking: -5 under "0;(0)" gives "(5)". With a single section
    // the sign is added.
    if (x == 0.0 && sections.size() >= 3) return 2;
    if (x < 0 && sections.size() >= 2) return 1;
    minus = x < 0;
    return 0;
  }
  std::optional<std::size_t> index;
  if (!first || first->holds(x)) {
    index = 0;
  } else if (sections.size() >= 2 && (!second || second->holds(x))) {
    index = 1;
  } else if (second && sections.size() >= 3) {
    index = 2;
  }
  if (!index) return std::nullopt;
  const std::optional<SectionCondition> own = condition_of(sections[*index]);
  // A section whose own condition admits only negatives is treated like a negative section, so no
  // "-" is added.
  minus = x < 0 && !(own && own->only_negatives());
  return index;
}

std::optional<ChosenSection> choose_section(std::span<const CodeToken> tokens, double x) {
  std::vector<TokenSpan> sections;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= tokens.size(); ++i) {
    // The end of the tokens closes the last section, so an empty code or a trailing ";" yields an
    // empty section rather than none.
    if (i == tokens.size() || tokens[i].is(U';')) {
      sections.push_back(tokens.subspan(start, i - start));
      start = i + 1;
      if (sections.size() == 3) break;  // later sections are never used
    }
  }
  ChosenSection chosen;
  const std::optional<std::size_t> index = section_index(sections, x, chosen.minus);
  if (!index) return std::nullopt;
  for (const CodeToken& t : sections[*index]) {
    if (t.role == TokenRole::Colour) {
      // A colour token carries its palette index in c. If a section has several, the last one
      // counts.
      chosen.palette_index = static_cast<std::uint8_t>(t.c);
    } else if (t.role == TokenRole::Character) {
      chosen.tokens.push_back(t);
    }
  }
  return chosen;
}

std::expected<CellNumberText, CellError> format_number(double x, std::string_view code,
                                                       const FormatSeparators& seps, CodeReading reading) {
  // An empty code gives empty text here; cell_number_display catches that case earlier and shows
  // General instead.
  if (code.empty()) return CellNumberText{};
  // Infinite values and NaN leave here, so the rounding and scaling steps further on start from a
  // finite number.
  if (is_general_code(code) || !std::isfinite(x)) return CellNumberText{format_general(x, seps.out_decimal)};
  const std::vector<CodeToken> tokens = code_tokens(code, reading);
  std::optional<ChosenSection> section = choose_section(tokens, x);
  if (!section) return CellNumberText{format_general(x, seps.out_decimal)};
  CellNumberText out;
  out.palette_index = section->palette_index;
  // An empty section hides the number but keeps its colour: zero under "0;;" takes the third
  // section and shows nothing.
  if (section->tokens.empty()) return out;
  auto text = format_section(section->tokens, x, section->minus, seps, reading);
  if (!text) return std::unexpected(std::move(text.error()));
  out.text = std::move(*text);
  return out;
}

}  // namespace

// Text and booleans are returned as they are, whatever the code; only numbers use it. The colour
// found by format_number is dropped.
std::expected<std::string, CellError> format_value(const FormatInput& input, std::string_view code,
                                                   const FormatSeparators& seps) {
  switch (input.kind) {
    case FormatInput::Kind::Text:
      return input.text;
    case FormatInput::Kind::Bool:
      return std::string(input.truth ? "TRUE" : "FALSE");
    case FormatInput::Kind::Number:
      break;
  }
  auto shown = format_number(input.number, code, seps, CodeReading::Text);
  if (!shown) return std::unexpected(std::move(shown.error()));
  return std::move(shown->text);
}

CellNumberText cell_number_display(std::optional<std::string_view> code,
                                   std::pair<char32_t, char32_t> separators, double number) {
  const std::string_view text = code.value_or(std::string_view());
  if (text.empty() || is_general_code(text)) return CellNumberText{format_general(number, separators.first)};
  // Cell codes are written with "." and "," whatever separators the output uses, so the two pairs
  // are kept apart.
  const FormatSeparators seps{U'.', U',', separators.first, separators.second};
  auto shown = format_number(number, text, seps, CodeReading::Grid);
  // A code that cannot render the number falls back to General, so the caller has no error to
  // handle.
  if (!shown) return CellNumberText{format_general(number, separators.first)};
  return std::move(*shown);
}

std::string format_cell_number(std::string_view code, char32_t out_decimal, char32_t out_group,
                               double number) {
  return cell_number_display(code, {out_decimal, out_group}, number).text;
}

}  // namespace zuzi_dez::calc

namespace zuzi_dez::calc {

// A missing code is passed on as an empty one, which ends up as General.
std::string format_cell_number(std::optional<std::string_view> code, std::pair<char32_t, char32_t> separators,
                               double number) {
  return format_cell_number(code.value_or(std::string_view()), separators.first, separators.second, number);
}

}  // namespace zuzi_dez::calc
