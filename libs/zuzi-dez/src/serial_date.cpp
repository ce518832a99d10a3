#include "zuzi_dez/serial_date.hpp"

#include "velm_base/civil_date.hpp"

namespace zuzi_dez {
namespace {

using velm_base::civil_from_days;
using velm_base::days_from_civil;

// 1899-12-30 as days since 1970-01-01.
constexpr std::int64_t kEpoch1899 = -25569;

}  // namespace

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
