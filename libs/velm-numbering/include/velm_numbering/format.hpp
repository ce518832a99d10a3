#pragma once
// The text of a list label: level texts with their "%1" to "%9" placeholders
// filled in, numbers in every list number format (Roman, letters, ordinals,
// English cardinal and ordinal words), and the Symbol/Wingdings bullets
// mapped to ordinary Unicode symbols.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "velm_numbering/defs.hpp"

namespace velm_numbering {

struct LevelText {
  std::string text;
  bool is_bullet = false;  // a `Bullet` level's text taken as it stands
  LevelJc jc = LevelJc::Start;
  LevelSuffix suff = LevelSuffix::Tab;
  friend bool operator==(const LevelText&, const LevelText&) = default;
};

using CounterValues = std::array<std::uint32_t, kListLevels>;

// None when the definitions are empty, the numId has no entry, the ilvl is
// above 8 or that level is absent. A placeholder that cannot be filled (a
// level not counted yet, deeper than the level, 0, or too long a number)
// empties the whole text.
std::optional<LevelText> render_level_text(const NumberingDefs& defs, std::uint64_t num_id, std::uint8_t ilvl,
                                           const CounterValues& counters);

// One counter value in one format. `Bullet` and `Other` fall back to decimal;
// the first such fallback of the process writes one line to standard error.
std::string format_number(const NumFmt& format, std::uint32_t value);

// U+F076, U+F0A7, U+F0B7, U+F0D8 and U+F0FC (private-use bullets of the
// Symbol and Wingdings fonts) become U+25C6, U+25AA, U+2022, U+25B6, U+2713.
std::string map_symbol_bullets(std::string_view text);

// The helpers of `format_number`, words in title case.
std::string number_to_words(std::uint32_t value);            // 1001 "One Thousand One"
std::string words_under_thousand(std::uint32_t value);       // 110 "One Hundred Ten"
std::string words_under_hundred(std::uint32_t value);        // 21 "Twenty-One"
std::string ordinal_phrase(std::string_view word);           // "Twenty-One" "Twenty-First"
std::string ordinal_word(std::string_view word);             // "Twelve" "Twelfth"
std::string roman_numeral(std::uint32_t value);              // upper case; 4000 "MMMM"
std::string repeat_letter(std::uint32_t value, bool upper);  // 27 "aa", 53 "aaa"

}  // namespace velm_numbering
