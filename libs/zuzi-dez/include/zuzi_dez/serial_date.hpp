#pragma once
// The calendar of the workbook, used by cell reading and the formula engine:
// day serials of the 1900 date system, serial 1 is 1 January 1900, serial 60
// the fictitious 29 February 1900, 2958465 is 31 December 9999.

#include <cstdint>
#include <optional>

#include "velm_base/civil_date.hpp"

namespace zuzi_dez {

inline constexpr std::int64_t kMaxDaySerial = 2958465;

using velm_base::CivilDate;
using velm_base::is_leap_year;

// Serial 0 gives 1900-01-00 and 60 gives 1900-02-29; any serial >= 0 works
// (2958466 is 10000-01-01).
CivilDate civil_from_serial(std::int64_t serial);
// The serial of the first of the month (days since 1899-12-31, plus one
// from March 1900 on) plus day - 1, so days spill over month ends. None for a
// month outside 1 to 12 or a year or day too far out to count.
std::optional<std::int64_t> serial_from_civil(std::int64_t year, std::int64_t month, std::int64_t day);
std::int64_t days_in_month(std::int64_t year, std::int64_t month);
// 0 Sunday .. 6 Saturday.
int weekday_of_serial(std::int64_t serial);

}  // namespace zuzi_dez
