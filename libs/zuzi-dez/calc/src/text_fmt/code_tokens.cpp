// Reading a number-format code into tokens: quotes and escapes for every
// reader, and for the grid the marks spreadsheet programs write: "_x" holds
// the width of x (a space), "*x" repeats x to fill the cell (nothing here),
// and brackets carry a colour, a condition or a currency with its locale.

#include <array>
#include <charconv>
#include <cmath>

#include "text_fmt/code_token.hpp"
#include "velm_base/ascii.hpp"
#include "velm_base/utf8.hpp"
#include "zuzi_dez/calc/lexer.hpp"

namespace zuzi_dez::calc {

bool SectionCondition::holds(double x) const {
  switch (comparison) {
    case Comparison::Less:
      return x < bound;
    case Comparison::LessEqual:
      return x <= bound;
    case Comparison::Greater:
      return x > bound;
    case Comparison::GreaterEqual:
      return x >= bound;
    case Comparison::Equal:
      return x == bound;
    case Comparison::NotEqual:
      return x != bound;
  }
  return false;
}

bool SectionCondition::only_negatives() const {
  return (comparison == Comparison::Less && bound <= 0.0) ||
         (comparison == Comparison::LessEqual && bound < 0.0);
}

namespace {

// The eight colour names and the legacy palette entries they stand for.
struct NamedColour {
  std::string_view name;
  std::uint8_t palette_index;
};
constexpr std::array<NamedColour, 8> kNamedColours{{{"black", 8},
                                                    {"white", 9},
                                                    {"red", 10},
                                                    {"green", 11},
                                                    {"blue", 12},
                                                    {"yellow", 13},
                                                    {"magenta", 14},
                                                    {"cyan", 15}}};

// "[Color1]" to "[Color56]" are the palette's entries 8 to 63.
constexpr std::uint32_t kMaxColourNumber = 56;
constexpr std::uint8_t kFirstColourEntry = 8;

std::string utf8_of(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) velm_base::append_utf8(out, c);
  return out;
}

std::optional<std::uint8_t> colour_mark(std::string_view inside) {
  for (const NamedColour& colour : kNamedColours) {
    if (velm_base::ascii_iequals(inside, colour.name)) return colour.palette_index;
  }
  constexpr std::string_view kColour = "color";
  if (inside.size() <= kColour.size() ||
      !velm_base::ascii_iequals(inside.substr(0, kColour.size()), kColour)) {
    return std::nullopt;
  }
  const std::string_view digits = inside.substr(kColour.size());
  std::uint32_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size() || number < 1 ||
      number > kMaxColourNumber) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(kFirstColourEntry + number - 1);
}

std::optional<SectionCondition> condition_mark(std::string_view inside) {
  struct Operator {
    std::string_view text;
    Comparison comparison;
  };
  // Two-character operators first, so "<=" is not read as "<".
  constexpr std::array<Operator, 6> kOperators{{{"<=", Comparison::LessEqual},
                                                {">=", Comparison::GreaterEqual},
                                                {"<>", Comparison::NotEqual},
                                                {"<", Comparison::Less},
                                                {">", Comparison::Greater},
                                                {"=", Comparison::Equal}}};
  for (const Operator& op : kOperators) {
    if (!inside.starts_with(op.text)) continue;
    std::string_view number = inside.substr(op.text.size());
    while (!number.empty() && number.front() == ' ') number.remove_prefix(1);
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    double bound = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), bound);
    if (number.empty() || error != std::errc() || end != number.data() + number.size() ||
        !std::isfinite(bound)) {
      return std::nullopt;
    }
    return SectionCondition{op.comparison, bound};
  }
  return std::nullopt;
}

}  // namespace

BracketMark read_bracket(std::u32string_view inside) {
  BracketMark mark;
  if (!inside.empty() && inside.front() == U'$') {
    // "[$€-407]": the symbol, then the locale after the "-"; "[$-409]" has
    // only a locale, which shows nothing.
    const std::u32string_view rest = inside.substr(1);
    mark.kind = BracketMark::Kind::Currency;
    mark.symbol = std::u32string(rest.substr(0, rest.find(U'-')));
    return mark;
  }
  const std::string text = utf8_of(inside);
  if (const std::optional<std::uint8_t> colour = colour_mark(text)) {
    mark.kind = BracketMark::Kind::Colour;
    mark.palette_index = *colour;
  } else if (const std::optional<SectionCondition> condition = condition_mark(text)) {
    mark.kind = BracketMark::Kind::Condition;
    mark.condition = *condition;
  }
  return mark;
}

std::vector<CodeToken> code_tokens(std::string_view code, CodeReading reading) {
  const std::u32string chars = to_scalars(code);
  const bool grid = reading == CodeReading::Grid;
  std::vector<CodeToken> tokens;
  tokens.reserve(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (c == U'"') {
      ++i;
      while (i < chars.size() && chars[i] != U'"') tokens.push_back({chars[i++], true});
    } else if (c == U'\\') {
      if (i + 1 < chars.size()) tokens.push_back({chars[++i], true});
    } else if (grid && c == U'_') {
      // The width of the next character: one space stands for it.
      if (i + 1 < chars.size()) tokens.push_back({U' ', true});
      ++i;
    } else if (grid && c == U'*') {
      ++i;  // the fill character: the text is not stretched to the cell
    } else if (grid && c == U'[' && chars.find(U']', i) != std::u32string::npos) {
      const std::size_t close = chars.find(U']', i);
      const BracketMark mark = read_bracket(std::u32string_view(chars).substr(i + 1, close - i - 1));
      switch (mark.kind) {
        case BracketMark::Kind::Colour:
          tokens.push_back({mark.palette_index, false, TokenRole::Colour});
          break;
        case BracketMark::Kind::Condition:
          tokens.push_back({0, false, TokenRole::Condition, mark.condition});
          break;
        case BracketMark::Kind::Currency:
          for (const char32_t s : mark.symbol) tokens.push_back({s, true});
          break;
        case BracketMark::Kind::Other:
          // Elapsed time and anything else unknown: ordinary characters.
          tokens.push_back({c, false});
          continue;
      }
      i = close;
    } else {
      tokens.push_back({c, false});
    }
  }
  return tokens;
}

}  // namespace zuzi_dez::calc
