// ISO 8601 cell values (`t="d"`) as day serials of the 1900 date system.

#include <cstdint>

#include "xlsx/budget.hpp"
#include "zuzi_dez/serial_date.hpp"

namespace zuzi_dez::xlsx {
namespace {

// Reads exactly `count` digits at `pos`.
bool read_digits(std::string_view text, std::size_t& pos, std::size_t count, unsigned& value) noexcept {
  // A failed read leaves pos where it was, though value may hold the digits read so far.
  if (pos + count > text.size()) return false;
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  pos += count;
  return true;
}

bool expect(std::string_view text, std::size_t& pos, char c) noexcept {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

// Parses date, optional time and optional zone from left to right, and any leftover character
// rejects the text. For example, 2024-01-01T12:00 gives 45292 + 0.5.
std::optional<double> iso8601_serial(std::string_view text) noexcept {
  std::size_t pos = 0;
  unsigned year = 0;
  unsigned month = 0;
  unsigned day = 0;
  if (!read_digits(text, pos, 4, year) || !expect(text, pos, '-') || !read_digits(text, pos, 2, month) ||
      !expect(text, pos, '-') || !read_digits(text, pos, 2, day)) {
    return std::nullopt;
  }
  // The month is checked first, so days_in_month is asked only about months 1 to 12.
  if (month < 1 || month > 12 || day < 1 || static_cast<std::int64_t>(day) > days_in_month(year, month))
    return std::nullopt;
  double fraction = 0;
  if (pos < text.size()) {
    if (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ') return std::nullopt;
    ++pos;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
    // Hours and minutes are required once a separator is present; seconds may be left out and then
    // count as zero.
    if (!read_digits(text, pos, 2, hour) || !expect(text, pos, ':') || !read_digits(text, pos, 2, minute)) {
      return std::nullopt;
    }
    double sub_second = 0;
    if (pos < text.size() && text[pos] == ':') {
      ++pos;
      if (!read_digits(text, pos, 2, second)) return std::nullopt;
      if (pos < text.size() && text[pos] == '.') {
        ++pos;
        double scale = 0.1;
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
          // Each digit weighs a tenth of the one before: ".25" adds 2 * 0.1 and 5 * 0.01.
          sub_second += (text[pos] - '0') * scale;
          scale /= 10;
          ++pos;
        }
        // A point must be followed by at least one digit.
        if (pos == start) return std::nullopt;
      }
    }
    // 24:00:00 is accepted as the end of the day: its fraction is 1, so the result is the next
    // day's serial. A leap second of 60 is refused.
    if (hour > 24 || minute > 59 || second > 59 || (hour == 24 && (minute != 0 || second != 0))) {
      return std::nullopt;
    }
    // A zone suffix is read and ignored: cell times have no zone.
    if (pos < text.size()) {
      if (text[pos] == 'Z' || text[pos] == 'z') {
        ++pos;
      } else if (text[pos] == '+' || text[pos] == '-') {
        ++pos;
        unsigned zone_hour = 0;
        unsigned zone_minute = 0;
        if (!read_digits(text, pos, 2, zone_hour)) return std::nullopt;
        // The colon is optional but the minutes are not: +07:00 and +0700 are read, +07 is
        // refused.
        if (pos < text.size() && text[pos] == ':') ++pos;
        if (!read_digits(text, pos, 2, zone_minute)) return std::nullopt;
      }
    }
    if (pos != text.size()) return std::nullopt;
    // The share of a day's 86400 seconds: 06:00 is 21600 / 86400 = 0.25.
    fraction = (hour * 3600.0 + minute * 60.0 + second + sub_second) / 86400.0;
  }
  // A coarse bound on the year; the serial check below makes the final cut.
  if (year < 1899 || year > 9999) return std::nullopt;
  const auto serial = serial_from_civil(year, month, day);
  if (!serial || *serial < 0 || *serial > kMaxDaySerial) return std::nullopt;
  return static_cast<double>(*serial) + fraction;
}

}  // namespace zuzi_dez::xlsx
