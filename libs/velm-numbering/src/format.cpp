/*
 * Builds the visible text of a list label. `render_level_text` finds the level and, unless it is a
 * bullet or has no number, replaces each placeholder in its text with the named level's counter,
 * written by `format_number`, which picks a spelling helper by format. The word helpers are
 * stacked: groups of three digits go to `words_under_thousand`, whose last two digits go to
 * `words_under_hundred`, and ordinals are made by changing just the last word of the cardinal.
 * Apart from the flag behind the one-time fallback message, no state outlives a call. Private-use
 * bullets are not replaced while rendering; that takes a separate call to `map_symbol_bullets`.
 */
#include "velm_numbering/format.hpp"

#include <array>
#include <limits>
#include <mutex>

#include <fmt/format.h>
#include <velm_base/ascii.hpp>
#include <velm_base/diag.hpp>
#include <velm_base/utf8.hpp>
#include <velm_base/utf8_map.hpp>

namespace velm_numbering {

namespace {

constexpr std::array<std::string_view, 20> kUnits{"Zero",    "One",     "Two",       "Three",    "Four",
                                                  "Five",    "Six",     "Seven",     "Eight",    "Nine",
                                                  "Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                                                  "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
// Index 2 to 9.
constexpr std::array<std::string_view, 10> kTens{"",      "",      "Twenty",  "Thirty", "Forty",
                                                 "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

struct RomanPair {
  std::uint32_t value;
  std::string_view text;
};
// Falling order matters, because `roman_numeral` takes each value as often as it fits before
// moving on; with 5 ahead of 9, the number 9 would come out as "VIV".
constexpr std::array<RomanPair, 13> kRoman{{{1000, "M"},
                                            {900, "CM"},
                                            {500, "D"},
                                            {400, "CD"},
                                            {100, "C"},
                                            {90, "XC"},
                                            {50, "L"},
                                            {40, "XL"},
                                            {10, "X"},
                                            {9, "IX"},
                                            {5, "V"},
                                            {4, "IV"},
                                            {1, "I"}}};

void warn_decimal_fallback_once(const NumFmt& format) {
  static std::once_flag once;
  std::call_once(once, [&] {
    velm_base::diag_line(
        fmt::format("velm-numbering: format_number fallback decimal cho numFmt {} (nợ đo được — xem "
                    "NumFmt::Other doc-comment)",
                    debug_form(format)));
  });
}

std::string ordinal_suffix_number(std::uint32_t value) {
  std::string_view suffix = "th";
  // 11, 12 and 13 keep "th" in every hundred: 112 gives "112th", while 122 gives "122nd".
  const std::uint32_t last_two = value % 100;
  if (last_two < 11 || last_two > 13) {
    switch (value % 10) {
      case 1:
        suffix = "st";
        break;
      case 2:
        suffix = "nd";
        break;
      case 3:
        suffix = "rd";
        break;
      default:
        break;
    }
  }
  return fmt::format("{}{}", value, suffix);
}

std::string ordinal_text(std::uint32_t value) {
  const std::string words = number_to_words(value);
  // 1021 is "One Thousand Twenty-One": all up to the last space stays, and "Twenty-One" becomes
  // "Twenty-First".
  const auto space = words.rfind(' ');
  if (space == std::string::npos) return ordinal_phrase(words);
  return words.substr(0, space + 1) + ordinal_phrase(std::string_view(words).substr(space + 1));
}

}  // namespace

std::string words_under_hundred(std::uint32_t value) {
  if (value < 20) return std::string(kUnits[value]);
  std::string out(kTens[(value / 10) % 10]);
  if (value % 10 != 0) {
    out += '-';
    out += kUnits[value % 10];
  }
  return out;
}

std::string words_under_thousand(std::uint32_t value) {
  if (value < 100) return words_under_hundred(value);
  std::string out(kUnits[(value / 100) % 10]);
  out += " Hundred";
  if (value % 100 != 0) {
    out += ' ';
    out += words_under_hundred(value % 100);
  }
  return out;
}

std::string number_to_words(std::uint32_t value) {
  // The loop below skips groups of zero, so 0 would give an empty string without this line.
  if (value == 0) return std::string(kUnits[0]);
  struct Group {
    std::uint32_t amount;
    std::string_view scale;
  };
  // 1002003 splits into 0, 1, 2 and 3 and reads "One Million Two Thousand Three". The top group
  // needs no modulo, since a 32-bit value holds at most 4 billions.
  const std::array<Group, 4> groups{{{value / 1000000000u, "Billion"},
                                     {(value / 1000000u) % 1000u, "Million"},
                                     {(value / 1000u) % 1000u, "Thousand"},
                                     {value % 1000u, ""}}};
  std::string out;
  for (const auto& group : groups) {
    if (group.amount == 0) continue;
    if (!out.empty()) out += ' ';
    out += words_under_thousand(group.amount);
    if (!group.scale.empty()) {
      out += ' ';
      out += group.scale;
    }
  }
  return out;
}

std::string ordinal_word(std::string_view word) {
  static constexpr std::pair<std::string_view, std::string_view> kIrregular[] = {
      {"One", "First"},    {"Two", "Second"}, {"Three", "Third"},   {"Five", "Fifth"},
      {"Eight", "Eighth"}, {"Nine", "Ninth"}, {"Twelve", "Twelfth"}};
  for (const auto& [cardinal, ordinal] : kIrregular) {
    if (word == cardinal) return std::string(ordinal);
  }
  // Starts at 2 because the first two entries are empty. The final y makes way for "ieth", as in
  // "Twenty" to "Twentieth".
  for (std::size_t i = 2; i < kTens.size(); ++i) {
    if (word == kTens[i]) return std::string(word.substr(0, word.size() - 1)) + "ieth";
  }
  return std::string(word) + "th";
}

std::string ordinal_phrase(std::string_view word) {
  const auto dash = word.rfind('-');
  if (dash == std::string_view::npos) return ordinal_word(word);
  return std::string(word.substr(0, dash + 1)) + ordinal_word(word.substr(dash + 1));
}

std::string roman_numeral(std::uint32_t value) {
  // 1994 gives one M and a rest of 994, which the table takes as CM, XC and IV: "MCMXCIV".
  std::string out(value / 1000, 'M');
  std::uint32_t rest = value % 1000;
  for (const auto& pair : kRoman) {
    while (rest >= pair.value) {
      out += pair.text;
      rest -= pair.value;
    }
  }
  return out;
}

std::string repeat_letter(std::uint32_t value, bool upper) {
  // Zero has no letter, and `value - 1` would wrap round to the largest 32-bit number and ask for
  // a huge string.
  if (value == 0) return "0";
  const char base = upper ? 'A' : 'a';
  // 28 falls in the second round: 27 % 26 picks b, and 27 / 26 + 1 writes it twice, "bb".
  const char letter = static_cast<char>(base + (value - 1) % 26);
  return std::string((value - 1) / 26 + 1, letter);
}

std::string format_number(const NumFmt& format, std::uint32_t value) {
  using Kind = NumFmt::Kind;
  switch (format.kind) {
    case Kind::Decimal:
      return fmt::format("{}", value);
    case Kind::DecimalZero:
      return fmt::format("{:02}", value);
    case Kind::UpperRoman:
      return value == 0 ? "0" : roman_numeral(value);
    case Kind::LowerRoman:
      return value == 0 ? "0" : velm_base::ascii_lowered(roman_numeral(value));
    case Kind::UpperLetter:
      return repeat_letter(value, true);
    case Kind::LowerLetter:
      return repeat_letter(value, false);
    case Kind::Ordinal:
      return ordinal_suffix_number(value);
    case Kind::CardinalText:
      return number_to_words(value);
    case Kind::OrdinalText:
      return ordinal_text(value);
    case Kind::None:
      return {};
    case Kind::Bullet:
    case Kind::Other:
      break;
  }
  // A bullet gets here when another level's placeholder names a bullet level, since a bullet
  // level's own text is never expanded.
  warn_decimal_fallback_once(format);
  return fmt::format("{}", value);
}

std::optional<LevelText> render_level_text(const NumberingDefs& defs, std::uint64_t num_id, std::uint8_t ilvl,
                                           const CounterValues& counters) {
  if (ilvl >= kListLevels) return std::nullopt;
  const auto entry = defs.find(num_id);
  if (entry == defs.end()) return std::nullopt;
  const NumLevels& levels = entry->second;
  const auto& level = levels[ilvl];
  if (!level) return std::nullopt;

  LevelText result;
  result.jc = level->jc;
  result.suff = level->suff;
  // Checked before any placeholder is read, so a percent sign in a bullet's text stays and the
  // counters play no part.
  if (level->num_fmt.kind == NumFmt::Kind::Bullet) {
    result.text = level->lvl_text;
    result.is_bullet = true;
    return result;
  }
  // A level without a number still has a label, empty but with its alignment and suffix; that is
  // not the same as no label.
  if (level->num_fmt.kind == NumFmt::Kind::None) return result;

  const std::string_view text = level->lvl_text;
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      out += text[i++];
      continue;
    }
    // Takes the whole run of digits, so "%10" asks for level 10 and empties the label instead of
    // giving level 1 followed by a zero.
    std::size_t j = i + 1;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    if (j == i + 1) {  // no digits: the percent sign is text
      out += '%';
      ++i;
      continue;
    }
    std::uint64_t n = 0;
    bool overflow = false;
    for (std::size_t k = i + 1; k < j; ++k) {
      n = n * 10 + static_cast<std::uint64_t>(text[k] - '0');
      if (n > std::numeric_limits<std::uint32_t>::max()) {
        overflow = true;
        break;
      }
    }
    // A placeholder that names no counted level empties the label rather than
    // showing a wrong number.
    if (overflow || n == 0 || n > static_cast<std::uint64_t>(ilvl) + 1 || counters[n - 1] == 0) {
      result.text.clear();
      return result;
    }
    const std::size_t named = n - 1;
    // The number takes the format of the level it names, not of the level being rendered. With
    // "%1.%2", counters 4 and 2, an upper Roman first level and a decimal second, the label is
    // "IV.2"; when `is_lgl` is set it is "4.2".
    NumFmt decimal;
    const NumFmt& format = level->is_lgl ? decimal : (levels[named] ? levels[named]->num_fmt : decimal);
    out += format_number(format, counters[named]);
    i = j;
  }
  result.text = std::move(out);
  return result;
}

std::string map_symbol_bullets(std::string_view text) {
  return velm_base::map_scalars(text, [](char32_t c) -> std::optional<char32_t> {
    switch (c) {
      case 0xF076:
        return 0x25C6;
      case 0xF0A7:
        return 0x25AA;
      case 0xF0B7:
        return 0x2022;
      case 0xF0D8:
        return 0x25B6;
      case 0xF0FC:
        return 0x2713;
      default:
        return c;
    }
  });
}

}  // namespace velm_numbering
