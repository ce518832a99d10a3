/*
 * Pins down the helpers the command line rests on: flag lookup, number parsing, percentiles,
 * duration text and the choice of interface language. Most cases are pure calls on small inputs;
 * the locale test instead rewrites environment variables of the test process.
 */
#include "viewer/lib/flags.hpp"

#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/lib/duration_text.hpp"
#include "viewer/lib/ui_language.hpp"

namespace viewer::lib {
namespace {

using std::chrono::nanoseconds;

TEST(Flags, ValueIsTheArgumentAfterTheFirstOccurrence) {
  const std::vector<std::string> args{"--page", "2", "--page", "3", "--dpi", "", "--file"};
  EXPECT_EQ(flag_value(args, "--page"), "2");
  EXPECT_EQ(flag_value(args, "--dpi"), "");
  EXPECT_EQ(flag_value(args, "--file"), std::nullopt);
  EXPECT_EQ(flag_value(args, "--Page"), std::nullopt);
  // The next argument is the value whatever it looks like, even another flag. An empty one is
  // still a value, unlike a flag in last place.
  EXPECT_EQ(flag_value(std::vector<std::string>{"--png", "--file"}, "--png"), "--file");
  EXPECT_TRUE(has_flag(args, "--file"));
  EXPECT_FALSE(has_flag(args, "--fil"));
}

TEST(Flags, UnsignedValues) {
  const auto u32 = [](std::string value) { return flag_u32(std::vector<std::string>{"--w", value}, "--w"); };
  EXPECT_EQ(u32("+640"), 640u);
  EXPECT_EQ(u32("4294967295"), 4294967295u);
  // The whole text must be a number in range: 4294967296 is one past the 32-bit maximum, and a
  // trailing unit, a leading blank or a lone sign is refused.
  for (const std::string bad : {"640px", "4294967296", "", "+", "-", "-5", " 5"})
    EXPECT_EQ(u32(bad), std::nullopt) << bad;
  EXPECT_EQ(flag_u32(std::vector<std::string>{"--w"}, "--w"), std::nullopt);
}

TEST(Flags, FloatValues) {
  EXPECT_EQ(parse_f32_arg(std::string("96")), 96.0f);
  EXPECT_EQ(parse_f32_arg(std::string("-1.5e1")), -15.0f);
  // Infinity and NaN parse successfully, so a caller that needs a finite number has to test for
  // it.
  EXPECT_TRUE(std::isinf(*parse_f64_arg(std::string("Infinity"))));
  EXPECT_TRUE(std::isnan(*parse_f64_arg(std::string("NaN"))));
  EXPECT_EQ(parse_f64_arg(std::string("9x")), std::nullopt);
  EXPECT_EQ(parse_f64_arg(std::nullopt), std::nullopt);
  EXPECT_EQ(default_mode(), "light");
  EXPECT_EQ(default_kind(), "all");
}

// The samples must be in ascending order. The expected indexes fit q times (n - 1), rounded down:
// 0.95 x 19 = 18.05 gives 18, and 0.95 x 9 = 8.55 gives 8.
TEST(Flags, PercentileTruncatesTheIndex) {
  std::vector<nanoseconds> samples;
  for (int i = 1; i <= 20; ++i) samples.emplace_back(i);
  EXPECT_EQ(percentile(samples, 0.5), nanoseconds(10));   // index 9
  EXPECT_EQ(percentile(samples, 0.95), nanoseconds(19));  // index 18
  const std::vector<nanoseconds> ten(samples.begin(), samples.begin() + 10);
  EXPECT_EQ(percentile(ten, 0.95), nanoseconds(9));  // index 8
  const std::vector<nanoseconds> one{nanoseconds(7)};
  for (const double q : {0.0, 0.5, 0.95, 1.0, -1.0}) EXPECT_EQ(percentile(one, q), nanoseconds(7));
}

// The second argument fixes the number of decimals; without it just the digits needed are printed,
// so 2 seconds is "2s" but 1234567 ns is "1.234567ms".
TEST(Flags, DurationText) {
  EXPECT_EQ(duration_text(std::chrono::microseconds(400), 1), "400.0µs");
  EXPECT_EQ(duration_text(std::chrono::microseconds(1400), 1), "1.4ms");
  EXPECT_EQ(duration_text(nanoseconds(1'234'567)), "1.234567ms");
  EXPECT_EQ(duration_text(std::chrono::seconds(2)), "2s");
  EXPECT_EQ(duration_text(nanoseconds(2'500'000'000)), "2.5s");
  EXPECT_EQ(duration_text(nanoseconds(999)), "999ns");
  EXPECT_EQ(duration_text(nanoseconds(0), 1), "0.0ns");
}

TEST(UiLanguage, FirstSourceThatApplies) {
  using i18n::Lang;
  struct Case {
    std::optional<std::string> env, settings, locale;
    Lang lang;
  };
  // The environment value is tried first, ignoring blanks and case; "fr" is no supported choice,
  // so the setting decides before the locale does. A missing or empty locale gives Vietnamese,
  // while others such as "de-DE" or "v" give English.
  for (const Case& c :
       {Case{" EN ", "vi", "vi-VN", Lang::En}, Case{"fr", "vi", "en-US", Lang::Vi},
        Case{std::nullopt, std::nullopt, "vi-VN", Lang::Vi},
        Case{std::nullopt, std::nullopt, "de-DE", Lang::En}, Case{std::nullopt, std::nullopt, "", Lang::Vi},
        Case{std::nullopt, std::nullopt, "v", Lang::En},
        Case{std::nullopt, std::nullopt, std::nullopt, Lang::Vi}, Case{std::nullopt, "en", "vi", Lang::En}}) {
    EXPECT_EQ(choose_ui_language(c.env, c.settings, c.locale), c.lang)
        << c.env.value_or("-") << " " << c.settings.value_or("-") << " " << c.locale.value_or("-");
  }
}

TEST(UiLanguage, PreferredLocalesFromTheEnvironment) {
  const auto with_env = [](const char* language, const char* lang) {
    // All four variables are cleared first so the machine's own locale cannot affect a case. The
    // last call sets none, so they stay unset for the rest of the process.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
    if (language) setenv("LANGUAGE", language, 1);
    if (lang) setenv("LANG", lang, 1);
    return preferred_locales();
  };
  EXPECT_EQ(with_env("en:vi", nullptr), (std::vector<std::string>{"en", "vi"}));
  EXPECT_EQ(with_env(":en", nullptr), (std::vector<std::string>{"", "en"}));
  EXPECT_EQ(with_env(nullptr, "vi_VN.UTF-8"), (std::vector<std::string>{"vi-VN"}));
  // Encoding and modifier are cut off and the underscore becomes a hyphen, after which both
  // variables name the same locale and it is listed once.
  EXPECT_EQ(with_env("de_DE@euro", "de_DE.UTF-8"), (std::vector<std::string>{"de-DE"}));
  EXPECT_TRUE(with_env(nullptr, nullptr).empty());
}

}  // namespace
}  // namespace viewer::lib
