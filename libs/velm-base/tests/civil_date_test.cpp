#include "velm_base/civil_date.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace velm_base {
namespace {

TEST(CivilDate, DayCountsBothWays) {
  struct Case {
    std::int64_t days;
    CivilDate date;
  };
  const Case cases[] = {
      {0, {1970, 1, 1}},      {-1, {1969, 12, 31}},
      {-25567, {1900, 1, 1}},                          // no 29 February 1900 in the real calendar
      {-25508, {1900, 3, 1}}, {11016, {2000, 2, 29}},  // a leap century
      {19416, {2023, 2, 28}}, {2932896, {9999, 12, 31}},
      {-719468, {0, 3, 1}},   // the start of era 0
      {-719469, {0, 2, 29}},  // year 0 is a leap year
      {-719834, {-1, 3, 1}},  // 366 days before: 29 February of year 0 lies between
  };
  for (const Case& c : cases) {
    EXPECT_EQ(civil_from_days(c.days), c.date) << c.days;
    EXPECT_EQ(days_from_civil(c.date.year, c.date.month, c.date.day), c.days) << c.days;
  }
  // A day past the month's end counts on into the next month.
  EXPECT_EQ(days_from_civil(2023, 2, 29), days_from_civil(2023, 3, 1));
  EXPECT_EQ(days_from_civil(2024, 1, 0), days_from_civil(2023, 12, 31));
  // Every day of four centuries goes there and back.
  for (std::int64_t d = -80000; d < 146097 - 80000; ++d) {
    const CivilDate date = civil_from_days(d);
    ASSERT_EQ(days_from_civil(date.year, date.month, date.day), d);
  }
}

TEST(CivilDate, LeapYears) {
  for (const std::int64_t year : {1600, 2000, 2024, 0, -4, 4}) EXPECT_TRUE(is_leap_year(year)) << year;
  for (const std::int64_t year : {1700, 1900, 2023, 2100, -1, 1}) EXPECT_FALSE(is_leap_year(year)) << year;
}

}  // namespace
}  // namespace velm_base
