#include "zuzi_dez/serial_date.hpp"

namespace zuzi_dez {
namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = yoe + era * 400;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp + (mp < 10 ? 3 : -9);
  return CivilDate{y + (m <= 2 ? 1 : 0), m, d};
}

// 1899-12-30 as days since 1970-01-01.
constexpr std::int64_t kEpoch1899 = -25569;

}  // namespace

bool is_leap_year(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::int64_t days_in_month(std::int64_t year, std::int64_t month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) return 29;
  return kDays[(month - 1) % 12];
}

CivilDate civil_from_serial(std::int64_t serial) {
  if (serial <= 0) return CivilDate{1900, 1, 0};
  if (serial == 60) return CivilDate{1900, 2, 29};
  if (serial < 60) return civil_from_days(serial + kEpoch1899 + 1);
  return civil_from_days(serial + kEpoch1899);
}

std::optional<std::int64_t> serial_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
  if (year < -1000000000 || year > 1000000000 || month < 1 || month > 12) return std::nullopt;
  if (day < -4000000000000LL || day > 4000000000000LL) return std::nullopt;
  // The first of the month in real days since 1899-12-31, shifted past the
  // fictitious 29 February 1900; the day then counts on in serials.
  const std::int64_t first = days_from_civil(year, month, 1) - (kEpoch1899 + 1);
  return first + (first >= 60 ? 1 : 0) + (day - 1);
}

int weekday_of_serial(std::int64_t serial) {
  const std::int64_t w = (serial - 1) % 7;
  return static_cast<int>(w < 0 ? w + 7 : w);
}

}  // namespace zuzi_dez
