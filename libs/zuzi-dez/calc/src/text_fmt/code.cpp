// Number-format codes: sections, digit placeholders, grouping, percent and
// scientific notation. Dates and times are in date.cpp.

#include <charconv>
#include <cmath>
#include <optional>

#include "text_fmt/code_token.hpp"
#include "velm_base/ascii.hpp"
#include "velm_base/utf8.hpp"
#include "zuzi_dez/calc/lexer.hpp"
#include "zuzi_dez/calc/text_fmt.hpp"

namespace zuzi_dez::calc {
namespace {

using TokenSpan = std::span<const CodeToken>;

bool is_general_code(std::string_view code) { return velm_base::ascii_iequals(code, "general"); }

std::vector<CodeToken> code_tokens(std::string_view code) {
  const std::u32string chars = to_scalars(code);
  std::vector<CodeToken> tokens;
  tokens.reserve(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (c == U'"') {
      ++i;
      while (i < chars.size() && chars[i] != U'"') tokens.push_back({chars[i++], true});
    } else if (c == U'\\') {
      if (i + 1 < chars.size()) tokens.push_back({chars[++i], true});
    } else {
      tokens.push_back({c, false});
    }
  }
  return tokens;
}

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

struct Runs {
  TokenSpan integer;
  TokenSpan fraction;
  bool grouping = false;
};

Runs split_runs(TokenSpan tokens, const FormatSeparators& seps) {
  Runs runs;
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
    if (seen_placeholder && t.is(seps.code_group)) runs.grouping = true;
  }
  return runs;
}

std::string render_placeholders(const Runs& runs, const FormatSeparators& seps, double x) {
  const std::size_t f = std::min(count_placeholders(runs.fraction), kMaxFormatPlaceholders);
  double a = std::fabs(x);
  if (a < 1e15 && f <= 15) {
    const double scale = ten_to_the(static_cast<int>(f));
    a = std::round(a * scale) / scale;
  }
  const std::string text = fixed_digits(a, f);
  const auto point = text.find('.');
  std::string integer_digits = text.substr(0, point);
  const std::string fraction_digits = point == std::string::npos ? std::string() : text.substr(point + 1);

  std::size_t z = 0;
  for (const CodeToken& t : runs.integer) z += (t.is(U'0') || t.is(U'?')) ? 1 : 0;
  z = std::min(z, kMaxFormatPlaceholders);
  if (integer_digits == "0" && z == 0) {
    integer_digits.clear();
  } else if (integer_digits.size() < z) {
    integer_digits.insert(0, z - integer_digits.size(), '0');
  }
  std::string grouped;
  if (runs.grouping) {
    for (std::size_t i = 0; i < integer_digits.size(); ++i) {
      const std::size_t remaining = integer_digits.size() - i;
      if (i > 0 && remaining % 3 == 0) velm_base::append_utf8(grouped, seps.out_group);
      grouped += integer_digits[i];
    }
  } else {
    grouped = integer_digits;
  }

  std::string integer_text;
  bool wrote_digits = false;
  for (const CodeToken& t : runs.integer) {
    if (is_placeholder(t)) {
      if (!wrote_digits) integer_text += grouped;
      wrote_digits = true;
    } else if (!t.is(seps.code_group)) {
      velm_base::append_utf8(integer_text, t.c);
    }
  }
  if (!wrote_digits) integer_text += grouped;

  std::string fraction_text;
  std::size_t k = 0;
  for (const CodeToken& t : runs.fraction) {
    if (is_placeholder(t)) {
      if (k >= fraction_digits.size()) continue;
      const char digit = fraction_digits[k];
      if (t.is(U'#')) {
        if (fraction_digits.find_first_not_of('0', k) != std::string::npos) fraction_text += digit;
      } else {
        fraction_text += digit;
      }
      ++k;
    } else if (!t.is(seps.code_group)) {
      velm_base::append_utf8(fraction_text, t.c);
    }
  }
  if (fraction_text.empty()) return integer_text;
  std::string out = integer_text;
  velm_base::append_utf8(out, seps.out_decimal);
  return out + fraction_text;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::string render_scientific(TokenSpan section, std::size_t e, const FormatSeparators& seps, double x) {
  const Runs mantissa = split_runs(section.subspan(0, e), seps);
  const bool plus = section[e + 1].is(U'+');
  const TokenSpan exponent_part = section.subspan(e + 2);
  const std::int64_t n = static_cast<std::int64_t>(
      std::max<std::size_t>(std::min(count_placeholders(mantissa.integer), kMaxFormatPlaceholders), 1));
  std::int64_t p = 0;
  if (x != 0.0) {
    const std::int64_t k = decimal_exponent(x);
    p = n * floor_div(k - n + 1, n);
  }
  double scaled = std::fabs(x);
  if (p != 0) {
    // Two steps keep 10^p inside the float range for the extreme exponents.
    const auto half = static_cast<int>(p / 2);
    scaled = scaled / ten_to_the(half) / ten_to_the(static_cast<int>(p) - half);
  }
  std::string out = render_placeholders(mantissa, seps, scaled);
  out += 'E';
  if (p < 0) {
    out += '-';
  } else if (plus) {
    out += '+';
  }
  const std::size_t c =
      std::max<std::size_t>(std::min(count_placeholders(exponent_part), kMaxFormatPlaceholders), 1);
  std::string digits = std::to_string(p < 0 ? -p : p);
  if (digits.size() < c) digits.insert(0, c - digits.size(), '0');
  return out + digits;
}

// x is the number itself; `minus` asks for a "-" in front of the digits.
std::expected<std::string, CellError> format_section(TokenSpan section, double x, bool minus,
                                                     const FormatSeparators& seps) {
  for (const CodeToken& t : section) {
    if (t.is(U'@')) return format_general(x, seps.out_decimal);
  }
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
  if (!numeric && has_date_letter) return format_date_section(section, x);

  std::size_t percents = 0;
  for (const CodeToken& t : section) percents += t.is(U'%') ? 1 : 0;
  double scaled = x;
  for (std::size_t i = 0; i < percents && std::isfinite(scaled) && scaled != 0.0; ++i) scaled *= 100.0;
  // An overflowing percent scale (or a code of hundreds of "%") has no
  // digits to show; the number's General form stands in for it.
  if (!std::isfinite(scaled)) return format_general(x, seps.out_decimal);

  const std::string sign = minus ? "-" : "";
  for (std::size_t i = 0; i + 1 < section.size(); ++i) {
    if ((section[i].is(U'E') || section[i].is(U'e')) &&
        (section[i + 1].is(U'+') || section[i + 1].is(U'-'))) {
      return sign + render_scientific(section, i, seps, scaled);
    }
  }
  return sign + render_placeholders(split_runs(section, seps), seps, scaled);
}

}  // namespace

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
  const double x = input.number;
  if (code.empty()) return std::string();
  if (is_general_code(code)) return format_general(x, seps.out_decimal);
  if (!std::isfinite(x)) return format_general(x, seps.out_decimal);

  const std::vector<CodeToken> tokens = code_tokens(code);
  std::vector<TokenSpan> sections;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= tokens.size(); ++i) {
    if (i == tokens.size() || tokens[i].is(U';')) {
      sections.push_back(TokenSpan(tokens).subspan(start, i - start));
      start = i + 1;
      if (sections.size() == 3) break;  // later sections are never used
    }
  }
  TokenSpan section;
  bool minus = false;
  if (x == 0.0 && sections.size() >= 3) {
    section = sections[2];
  } else if (x < 0 && sections.size() >= 2) {
    section = sections[1];
  } else {
    section = sections[0];
    minus = x < 0;
  }
  if (section.empty()) return std::string();
  return format_section(section, x, minus, seps);
}

std::string format_cell_number(std::string_view code, char32_t out_decimal, char32_t out_group,
                               double number) {
  if (code.empty() || is_general_code(code)) return format_general(number, out_decimal);
  const FormatSeparators seps{U'.', U',', out_decimal, out_group};
  auto text = format_value(FormatInput::of_number(number), code, seps);
  if (!text) return format_general(number, out_decimal);
  return std::move(*text);
}

}  // namespace zuzi_dez::calc

namespace zuzi_dez::calc {

std::string format_cell_number(std::optional<std::string_view> code, std::pair<char32_t, char32_t> separators,
                               double number) {
  return format_cell_number(code.value_or(std::string_view()), separators.first, separators.second, number);
}

}  // namespace zuzi_dez::calc
