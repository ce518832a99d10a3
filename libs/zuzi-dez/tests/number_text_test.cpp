/*
 * Fixes how a double is written as text and how it is cut to 15 significant digits. The two
 * functions are separate steps: number_text keeps the digits that tell 0.1 + 0.2 from 0.3 and
 * writes no exponent, while round_to_15_digits returns a double in which that difference is gone.
 */
#include "zuzi_dez/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zuzi_dez {
namespace {

TEST(NumberText, ShortestPlainText) {
  const std::pair<double, const char*> cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {3, "3"},
      {-42, "-42"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1000000000000000"},
      {1e20, "100000000000000000000"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {1.5e-7, "0.00000015"},
      {123456.789, "123456.789"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-1e15, "-1000000000000000"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(number_text(value), text) << value;
}

TEST(RoundTo15Digits, CutsToFifteenSignificantDigits) {
  EXPECT_EQ(round_to_15_digits(0.1 + 0.2), 0.3);
  EXPECT_EQ(round_to_15_digits(1.0 / 3.0), 0.333333333333333);
  // Exact ties on 16-digit integers go to the even fifteenth digit.
  EXPECT_EQ(round_to_15_digits(1234567890123455.0), 1234567890123460.0);
  // The fifteenth digit is 4, already even, so this tie goes down. Above it was 5 and went up to
  // 6.
  EXPECT_EQ(round_to_15_digits(1234567890123445.0), 1234567890123440.0);
  EXPECT_EQ(round_to_15_digits(123.456), 123.456);
  EXPECT_EQ(round_to_15_digits(-2.5), -2.5);
}

TEST(RoundTo15Digits, EdgeValuesComeBackUnchanged) {
  const double max = std::numeric_limits<double>::max();
  // Cut to 15 digits this would be 1.79769313486232e308, which is past the largest double and
  // would become infinity.
  EXPECT_EQ(round_to_15_digits(max), max);
  const double tiny = std::numeric_limits<double>::denorm_min();
  EXPECT_EQ(round_to_15_digits(tiny), tiny);
  // -0.0 equals 0.0, so EXPECT_EQ could not see a lost sign.
  EXPECT_TRUE(std::signbit(round_to_15_digits(-0.0)));
  EXPECT_EQ(round_to_15_digits(std::numeric_limits<double>::infinity()),
            std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(round_to_15_digits(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
}  // namespace zuzi_dez
