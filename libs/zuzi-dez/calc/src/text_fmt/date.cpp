// Date and time sections of number-format codes.

#include <array>
#include <cmath>
#include <optional>

#include "text_fmt/code_token.hpp"
#include "velm_base/ascii.hpp"
#include "velm_base/utf8.hpp"
#include "zuzi_dez/calc/values.hpp"
#include "zuzi_dez/serial_date.hpp"

namespace zuzi_dez::calc {
namespace {

using velm_base::is_ascii_letter;

// Indexed directly by what weekday_of_serial returns, so both day tables keep Sunday at index 0.
constexpr std::array<std::string_view, 7> kDayShort = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kDayFull = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonthShort = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> kMonthFull = {"January",   "February", "March",    "April",
                                                         "May",       "June",     "July",     "August",
                                                         "September", "October",  "November", "December"};

char32_t lower(char32_t c) { return (c >= U'A' && c <= U'Z') ? c + 32 : c; }

// Pads only when the code has a run of more than one letter: 7 becomes "07" for "dd" but stays "7"
// for "d". A value that already has two digits, such as 12, is the same either way.
std::string two_digit_or_plain(std::int64_t value, std::size_t run_length) {
  std::string text = std::to_string(value);
  if (run_length > 1 && text.size() < 2) text.insert(0, 2 - text.size(), '0');
  return text;
}

// Finds the nearest unquoted letter to the left of index, lowercased, passing over literals and
// punctuation. The loop tests i before decrementing it, so index 0 gives nullopt and the unsigned
// counter never wraps inside the body.
std::optional<char32_t> letter_before(std::span<const CodeToken> tokens, std::size_t index) {
  for (std::size_t i = index; i-- > 0;) {
    if (!tokens[i].literal && is_ascii_letter(tokens[i].c)) return lower(tokens[i].c);
  }
  return std::nullopt;
}

// The search includes index itself, so the caller passes the end of a run to look past it.
std::optional<char32_t> letter_after(std::span<const CodeToken> tokens, std::size_t index) {
  for (std::size_t i = index; i < tokens.size(); ++i) {
    if (!tokens[i].literal && is_ascii_letter(tokens[i].c)) return lower(tokens[i].c);
  }
  return std::nullopt;
}

}  // namespace

std::expected<std::string, CellError> format_date_section(std::span<const CodeToken> section, double x) {
  // The negated test also refuses NaN, which would pass a plain "x < 0.0" check.
  if (!(x >= 0.0) || x > 2958466.0) return std::unexpected(value_error_text());
  std::int64_t serial = static_cast<std::int64_t>(std::floor(x));
  // Rounding to whole seconds can reach a full day: 1.999999 gives 86399.91, which rounds to
  // 86400. It is then carried over as midnight of serial 2, so hour cannot become 24.
  std::int64_t seconds = static_cast<std::int64_t>(std::round((x - std::floor(x)) * 86400.0));
  if (seconds >= 86400) {
    seconds = 0;
    ++serial;
  }
  const CivilDate date = civil_from_serial(serial);
  const int weekday = weekday_of_serial(serial);
  const std::int64_t hour = seconds / 3600;
  const std::int64_t minute = (seconds % 3600) / 60;
  const std::int64_t second = seconds % 60;

  std::string out;
  std::size_t i = 0;
  while (i < section.size()) {
    const CodeToken& token = section[i];
    if (token.literal || !is_ascii_letter(token.c)) {
      velm_base::append_utf8(out, token.c);
      ++i;
      continue;
    }
    const char32_t letter = lower(token.c);
    // A run is one letter repeated in either case, so "Mm" counts as two. A literal token ends it
    // even if it holds the same letter.
    std::size_t end = i;
    while (end < section.size() && !section[end].literal && lower(section[end].c) == letter) ++end;
    const std::size_t length = end - i;
    switch (letter) {
      case U'd':
        if (length <= 2) {
          out += two_digit_or_plain(date.day, length);
        } else {
          out += length == 3 ? kDayShort[static_cast<std::size_t>(weekday)]
                             : kDayFull[static_cast<std::size_t>(weekday)];
        }
        break;
      case U'm': {
        // "m" is ambiguous, so its neighbours decide: it means minutes in "hh:mm" (h before) and
        // in "mm:ss" (s after), and the month in "yyyy-mm-dd", where y and d surround it.
        const bool minutes = letter_before(section, i) == U'h' || letter_after(section, end) == U's';
        if (minutes) {
          out += two_digit_or_plain(minute, length);
        } else if (length <= 2) {
          out += two_digit_or_plain(date.month, length);
        } else {
          // Months count from 1 but the name tables from 0.
          const auto index = static_cast<std::size_t>(date.month - 1);
          out += length == 3 ? kMonthShort[index] : kMonthFull[index];
        }
        break;
      }
      case U'h':
        out += two_digit_or_plain(hour, length);
        break;
      case U's':
        out += two_digit_or_plain(second, length);
        break;
      case U'y':
        if (length <= 2) {
          // The fixed length of 2 forces padding, so 2005 shows as "05" for a single "y" as well
          // as for "yy".
          out += two_digit_or_plain(date.year % 100, 2);
        } else {
          out += std::to_string(date.year);
        }
        break;
      default:
        for (std::size_t k = 0; k < length; ++k) velm_base::append_utf8(out, letter);
        break;
    }
    i = end;
  }
  return out;
}

}  // namespace zuzi_dez::calc
