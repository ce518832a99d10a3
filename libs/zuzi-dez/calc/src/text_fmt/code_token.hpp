#pragma once
// One character of a number-format code after quotes and escapes.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuzi_dez/value.hpp"

namespace zuzi_dez::calc {

// How a code is read. TEXT reads the formula engine's grammar, where
// brackets, "_" and "*" are ordinary characters; the grid also reads the
// spacing, fill, colour, condition and currency marks that spreadsheet
// programs write into the codes they save.
enum class CodeReading : std::uint8_t { Text, Grid };

enum class Comparison : std::uint8_t { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };

// A section's condition such as "[>=100]".
struct SectionCondition {
  Comparison comparison = Comparison::Equal;
  double bound = 0.0;

  bool holds(double x) const;
  // A condition only negative numbers meet ("[<0]", "[<=-1]"): its section
  // shows the magnitude, as the second section does.
  bool only_negatives() const;
};

// Colour and condition marks stand in the token list until a section is
// chosen; only characters reach the formatters.
enum class TokenRole : std::uint8_t { Character, Colour, Condition };

struct CodeToken {
  char32_t c = 0;  // the character; for a colour mark its legacy palette index
  bool literal = false;
  TokenRole role = TokenRole::Character;
  SectionCondition condition{};  // of a condition mark

  bool is(char32_t wanted) const { return role == TokenRole::Character && !literal && c == wanted; }
};

// What a bracket of a grid code means, from the text between "[" and "]".
struct BracketMark {
  enum class Kind : std::uint8_t { Colour, Condition, Currency, Other };
  Kind kind = Kind::Other;
  std::uint8_t palette_index = 0;  // Colour: "[Red]" is 10, "[Color1]" is 8
  SectionCondition condition{};    // Condition
  std::u32string symbol;           // Currency: the text before its "-", shown as it stands
};
BracketMark read_bracket(std::u32string_view inside);

// The tokens of a code, read as `reading` says.
std::vector<CodeToken> code_tokens(std::string_view code, CodeReading reading);

// A date and time section: "#VALUE!" for a number outside 0 to 2958466.
std::expected<std::string, CellError> format_date_section(std::span<const CodeToken> section, double x);

}  // namespace zuzi_dez::calc
