/*
 * Checks the text-to-number parsers, the number formatters, and the rounding and saturating
 * helpers against fixed tables and generated decimals. The parsers answer with an optional:
 * refused text compares equal to std::nullopt, and a value must match exactly. Integer parsers
 * refuse what does not fit their type, while float parsers turn it into infinity or zero. The
 * tests stand alone except for the process locale, which one of them changes and sets back to "C".
 */
#include "velm_base/number.hpp"
#include "velm_base/saturating.hpp"

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace velm_base {
namespace {

// One plus may lead, at least one digit must follow, and the whole text must be used up. Leading
// zeros are fine, and one past the maximum is refused rather than wrapped.
TEST(ParseUnsigned, AcceptsOnlyPlusAndDigits) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"0", 0u},
      {"+7", 7u},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"-1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.0", std::nullopt},
      {"++1", std::nullopt},
      {"007", 7u},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_unsigned<std::uint32_t>(c.text), c.expected) << c.text;
  }
  // The limit follows the type asked for: 256 would wrap to 0 in eight bits, so it must be
  // refused.
  EXPECT_EQ(parse_unsigned<std::uint8_t>("255"), 255);
  EXPECT_EQ(parse_unsigned<std::uint8_t>("256"), std::nullopt);
  EXPECT_EQ(parse_unsigned_u64("18446744073709551615"), 18446744073709551615ull);
  EXPECT_EQ(parse_unsigned_u64("18446744073709551616"), std::nullopt);
}

TEST(ParseSigned, BoundsAndSigns) {
  EXPECT_EQ(parse_signed<std::int32_t>("-2147483648"), -2147483648);
  // The magnitude 2147483648 fits only with a minus sign, so the limit depends on the sign.
  EXPECT_EQ(parse_signed<std::int32_t>("2147483648"), std::nullopt);
  EXPECT_EQ(parse_signed<std::int32_t>("+12"), 12);
  EXPECT_EQ(parse_signed<std::int32_t>("-"), std::nullopt);
  EXPECT_EQ(parse_signed<std::int32_t>("--1"), std::nullopt);
  EXPECT_EQ(parse_signed_i64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(parse_signed_i64("9223372036854775808"), std::nullopt);
}

TEST(ParseU32Clamped, FallbackThenClamp) {
  // Text that does not parse yields the fallback 5. Text that parses is pulled into the range
  // instead: 0 rises to 1 and 99 drops to 10.
  EXPECT_EQ(parse_u32_clamped("x", 5, 1, 10), 5u);
  EXPECT_EQ(parse_u32_clamped("0", 5, 1, 10), 1u);
  EXPECT_EQ(parse_u32_clamped("+99", 5, 1, 10), 10u);
  // A minimum above the maximum ends the process. The expected message is a regular expression, so
  // its dot matches any character.
  EXPECT_DEATH(parse_u32_clamped("1", 1, 3, 2), "min > max. min = 3, max = 2");
}

// Digits may be missing on one side of the point but not on both, and an exponent mark needs at
// least one digit after it.
TEST(ParseFloat, GrammarOfAPlainLiteral) {
  struct Case {
    const char* text;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"1e3", 1000.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"+3", 3.0},
      {"-0.25", -0.25},
      {"1E-2", 0.01},
      {"", std::nullopt},
      {".", std::nullopt},
      {"e5", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {" 1", std::nullopt},
      {"1,5", std::nullopt},
      {"0x1p3", std::nullopt},
      {"nan(1)", std::nullopt},
      {"1.2.3", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_f64(c.text), c.expected) << c.text;
  }
  EXPECT_TRUE(std::isinf(*parse_f64("inf")));
  EXPECT_TRUE(std::isinf(*parse_f64("-Infinity")));
  // NaN is unequal to itself, so an equality check could not pass here.
  EXPECT_TRUE(std::isnan(*parse_f64("NaN")));
  EXPECT_EQ(parse_f64("1e999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(parse_f64("-1e999"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(parse_f64("1e-999"), 0.0);
  // The largest float is about 3.4e38, so 1e39 overflows to infinity while 1e38 still fits.
  EXPECT_EQ(parse_f32("1e39"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(parse_f32("1e38"), 1e38f);
}

// The correctly rounded value of `text` (a sign, then digits with at most
// one point), by the full conversion.
template <typename F>
F rounded_by_from_chars(const std::string& text) {
  F expected = 0;
  // std::from_chars does not accept a leading plus, so the sign is cut off first. The text must
  // not be empty, because front() is read.
  const std::string_view body =
      text.front() == '+' || text.front() == '-' ? std::string_view(text).substr(1) : std::string_view(text);
  std::from_chars(body.data(), body.data() + body.size(), expected);
  // Negating at the end turns a zero into -0.0, which keeps the sign bit the callers compare.
  return text.front() == '-' ? -expected : expected;
}

// Short decimals take a quicker road than long ones: both must give the
// correctly rounded value, bit for bit, for every digit count, point place
// and sign around the edge of the quick road (15 digits for a double, 7 for
// a float).
TEST(ParseFloat, ShortAndLongDecimalsRoundAlike) {
  // Results are compared as bit patterns because 0.0 == -0.0 would hide a lost sign. Float
  // patterns are widened to 64 bits so that one loop serves both types.
  struct Kind {
    std::string_view what;
    // The limits 17 and 9 lie two digits past the edge of the quick road, so generated texts fall
    // on both sides of it.
    std::size_t max_digits;
    std::function<std::optional<std::uint64_t>(const std::string&)> parsed_bits;
    std::function<std::uint64_t(const std::string&)> expected_bits;
  };
  const std::vector<Kind> kinds = {
      {"double", 17,
       [](const std::string& text) -> std::optional<std::uint64_t> {
         const auto got = parse_f64(text);
         if (!got) return std::nullopt;
         return std::bit_cast<std::uint64_t>(*got);
       },
       [](const std::string& text) {
         return std::bit_cast<std::uint64_t>(rounded_by_from_chars<double>(text));
       }},
      {"float", 9,
       [](const std::string& text) -> std::optional<std::uint64_t> {
         const auto got = parse_f32(text);
         if (!got) return std::nullopt;
         return std::bit_cast<std::uint32_t>(*got);
       },
       [](const std::string& text) {
         return std::bit_cast<std::uint32_t>(rounded_by_from_chars<float>(text));
       }},
  };
  for (const Kind& kind : kinds) {
    // The fixed seed is set anew for each kind, so a failure repeats on the next run. It must not
    // be zero, since these shifts and xors would then yield zero forever.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    const auto next = [&state] {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      return state;
    };
    for (int i = 0; i < 60000; ++i) {
      const std::size_t digits = 1 + next() % kind.max_digits;
      std::string text;
      if (next() % 3 == 0) text.push_back(next() % 2 == 0 ? '-' : '+');
      // With 3 digits the point ranges over 0 to 4: 0 gives ".ddd", 2 gives "dd.d", 3 gives "ddd."
      // and 4 gives "ddd".
      const std::size_t point = next() % (digits + 2);  // digits + 1: no point
      for (std::size_t d = 0; d < digits; ++d) {
        if (d == point) text.push_back('.');
        text.push_back(static_cast<char>('0' + next() % 10));
      }
      // The loop places a point only before a digit, so one after the last digit is added here.
      if (point == digits) text.push_back('.');
      const auto got = kind.parsed_bits(text);
      // Must stop the test on failure, because the next line dereferences the result.
      ASSERT_TRUE(got.has_value()) << kind.what << " " << text;
      ASSERT_EQ(*got, kind.expected_bits(text)) << kind.what << " " << text;
    }
  }
  EXPECT_TRUE(std::signbit(*parse_f32("-0")));
  EXPECT_TRUE(std::signbit(*parse_f32("-0.00")));
  // 16777217 is 2^24 + 1, halfway between two neighbouring floats; the tie goes to the even one,
  // 16777216.
  EXPECT_EQ(parse_f32("16777217"), 16777216.0f);
  EXPECT_EQ(parse_f32("0.1"), 0.1f);
  EXPECT_EQ(parse_f32("1.2.3"), std::nullopt);
  EXPECT_TRUE(std::signbit(*parse_f64("-0")));
  EXPECT_TRUE(std::signbit(*parse_f64("-0.000")));
  EXPECT_EQ(parse_f64("0.1"), 0.1);
  EXPECT_EQ(parse_f64("123456789012345"), 123456789012345.0);
  EXPECT_EQ(parse_f64("0.000000000000001"), 1e-15);
  EXPECT_EQ(parse_f64("1.2.3"), std::nullopt);
  EXPECT_EQ(parse_f64("-"), std::nullopt);
  EXPECT_EQ(parse_f64("12a"), std::nullopt);
}

TEST(ParseFloat, IgnoresTheProcessLocale) {
  // A comma-decimal locale must not change readings or texts; skip quietly
  // where the locale is not installed.
  if (std::setlocale(LC_ALL, "vi_VN.UTF-8") == nullptr) GTEST_SKIP() << "vi_VN.UTF-8 not installed";
  EXPECT_EQ(parse_f64("1.5"), 1.5);
  EXPECT_EQ(parse_f64("1,5"), std::nullopt);
  EXPECT_EQ(format_shortest(1.5), "1.5");
  EXPECT_EQ(format_plain(1234.5), "1234.5");
  // The locale belongs to the whole process, so it is put back for later tests. The checks above
  // are EXPECT, not ASSERT, so a failure still reaches this line.
  std::setlocale(LC_ALL, "C");
}

TEST(FormatNumbers, ShortestAndPlain) {
  EXPECT_EQ(format_shortest(0.1), "0.1");
  EXPECT_EQ(format_shortest(100.0), "100");
  EXPECT_EQ(format_shortest(std::nan("")), "NaN");
  EXPECT_EQ(format_shortest(-std::numeric_limits<double>::infinity()), "-inf");
  struct Case {
    double value;
    const char* text;
  };
  // Plain format never uses an exponent: 1e21 is written with all 22 digits. The sign of a
  // negative zero is kept.
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1e21, "1000000000000000000000"},
      {1e-7, "0.0000001"},
      {123.456, "123.456"},
      {-2.5, "-2.5"},
      {0.30000000000000004, "0.30000000000000004"},
      {42.0, "42"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_plain(c.value), c.text) << c.value;
  }
}

TEST(Rounding, HalfAwayFromZeroAndSaturation) {
  EXPECT_EQ(round_half_away(2.5), 3.0);
  EXPECT_EQ(round_half_away(-2.5), -3.0);
  // This is the largest double below 0.5. Adding 0.5 and taking the floor would give 1, because
  // the sum itself rounds up to 1.0.
  EXPECT_EQ(round_half_away(0.49999999999999994), 0.0);
  // A plain cast of an out-of-range double is undefined behaviour in C++; here the value stops at
  // the nearest limit, and NaN becomes 0.
  EXPECT_EQ(saturating_cast<std::int32_t>(1e20), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(saturating_cast<std::int32_t>(-1e20), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(saturating_cast<std::uint8_t>(std::nan("")), 0);
  EXPECT_EQ(saturating_cast<std::uint16_t>(-5), 0);
  EXPECT_EQ(saturating_cast<std::int8_t>(1000L), 127);
  EXPECT_EQ(round_to<std::int32_t>(-0.5), -1);
}

TEST(Rounding, SaturatingAddHoldsAtTheLimits) {
  constexpr auto u64_max = std::numeric_limits<std::uint64_t>::max();
  constexpr auto i64_max = std::numeric_limits<std::int64_t>::max();
  constexpr auto i64_min = std::numeric_limits<std::int64_t>::min();
  // Adding 2 lands exactly on the maximum without overflow; adding 3 would wrap to 0.
  EXPECT_EQ(saturating_add<std::uint64_t>(u64_max - 2, 2), u64_max);
  EXPECT_EQ(saturating_add<std::uint64_t>(u64_max - 2, 3), u64_max);
  EXPECT_EQ(saturating_add<std::uint64_t>(u64_max, u64_max), u64_max);
  EXPECT_EQ(saturating_add<std::uint64_t>(40, 2), 42u);
  EXPECT_EQ(saturating_add<std::int64_t>(i64_max, 1), i64_max);
  EXPECT_EQ(saturating_add<std::int64_t>(i64_min, -1), i64_min);
  // Operands of opposite sign cannot overflow, so the exact sum must come back.
  EXPECT_EQ(saturating_add<std::int64_t>(i64_min, i64_max), -1);
  // The true sum is 4,400,000,000; wrapping would leave 105,032,704.
  EXPECT_EQ(saturating_add<std::uint32_t>(4'000'000'000u, 400'000'000u), 4'294'967'295u);
  EXPECT_EQ(saturating_add<std::int32_t>(-5, 3), -2);
}

}  // namespace
}  // namespace velm_base
