/*
 * Reads the settings part and checks the three values that layout takes from it: theme font
 * language, default tab stop and compatibility mode. Bytes go through read_settings_text into an
 * optional model, and settings_values_from_model turns that model into SettingsValues. When there
 * is no model, default values are used. The tests compare values, except for malformed parts,
 * where the text printed to stderr counts as well.
 */
#include "velm_style/settings.hpp"

#include <algorithm>
#include <clocale>

#include <gtest/gtest.h>

#include "support.hpp"

namespace velm_style {
namespace {

// Binds the w prefix on the root, so the fragments in the cases can use it without declaring it.
std::string settings(std::string_view children) {
  return std::string("<w:settings xmlns:w=\"") + std::string(style_test::kNsW) + "\">" +
         std::string(children) + "</w:settings>";
}

// The values layout takes from a part's bytes: read into the model as the
// loader reads it, then the defaults filled in.
SettingsValues values_of(std::string_view bytes) {
  const std::optional<velm_wml::WmlSettings> model = velm_wml::read_settings_text(bytes);
  // An empty part and an unreadable one end up the same here, as default values; a test that must
  // tell them apart calls read_settings_text itself.
  return model ? settings_values_from_model(*model) : SettingsValues{};
}

TEST(Settings, ThemeFontLang) {
  struct Case {
    std::string bytes;
    std::optional<std::string> expected;
  };
  // In the second case the first themeFontLang decides even though it has no val, so the later
  // vi-VN is not used.
  const Case cases[] = {
      {settings(R"(<w:themeFontLang w:val="vi-VN" w:eastAsia="zh-CN"/>)"), "vi-VN"},
      {settings(R"(<w:themeFontLang/><w:themeFontLang w:val="vi-VN"/>)"), std::nullopt},
      {settings(R"(<w:compat><w:themeFontLang w:val="en-US"/></w:compat>)"),
       std::nullopt},  // not a root child
      {settings(""), std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(values_of(c.bytes).theme_font_lang, c.expected) << c.bytes;
}

TEST(Settings, DefaultTabStop) {
  struct Case {
    std::string bytes;
    float expected;
  };
  // Unusable entries are passed over: the 0 does not stop 360 from applying, and when -5, inf and
  // a missing val are all there is, the result is 720. "708,5" is rejected as a whole, not cut
  // down to 708.
  const Case cases[] = {
      {settings(R"(<w:defaultTabStop w:val="0"/><w:defaultTabStop w:val="360"/>)"), 360.0f},
      {settings(R"(<w:defaultTabStop w:val="708.5"/>)"), 708.5f},
      {settings(R"(<w:defaultTabStop w:val="-5"/><w:defaultTabStop w:val="inf"/><w:defaultTabStop/>)"),
       720.0f},
      {settings(R"(<w:defaultTabStop w:val="1e3"/>)"), 1000.0f},
      {settings(R"(<w:defaultTabStop w:val="708,5"/>)"), 720.0f},
      {settings(""), 720.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(values_of(c.bytes).default_tab_stop, c.expected) << c.bytes;
}

TEST(Settings, DefaultTabStopIgnoresTheProcessLocale) {
  // A comma-decimal locale must not change how "708.5" reads.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  // The German locale is tried only if the Vietnamese one cannot be set; both write decimals with
  // a comma.
  const bool switched = std::setlocale(LC_ALL, "vi_VN.UTF-8") || std::setlocale(LC_ALL, "de_DE.UTF-8");
  const float value = values_of(settings(R"(<w:defaultTabStop w:val="708.5"/>)")).default_tab_stop;
  // Restored before the check, so the changed locale does not carry over into other tests in this
  // process.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(value, 708.5f);
  // Skips after the comparison, so the value is still checked under the current locale when
  // neither locale is installed.
  if (!switched) GTEST_SKIP() << "no comma-decimal locale installed";
}

TEST(Settings, CompatibilityMode) {
  struct Case {
    std::string bytes;
    std::optional<std::uint32_t> expected;
  };
  // Names match case-sensitively, and the setting is found outside compat too. An unreadable value
  // such as "x" lets a later entry supply 14. 4294967296 is 2^32, one more than a uint32 can hold,
  // so it is dropped instead of wrapping to 0.
  const Case cases[] = {
      {settings(
           R"(<w:compat><w:compatSetting w:name="overrideTableStyleFontSizeAndJustification" w:val="1"/>)"
           R"(<w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="15"/></w:compat>)"),
       15u},
      {settings(R"(<w:compat><w:compatSetting w:name="compatibilityMode" w:val="x"/></w:compat>)"
                R"(<w:compat><w:compatSetting w:name="compatibilityMode" w:val="14"/></w:compat>)"),
       14u},
      {settings(R"(<w:compatSetting w:name="CompatibilityMode" w:val="15"/>)"), std::nullopt},
      {settings(R"(<w:compatSetting w:name="compatibilityMode" w:val="+12"/>)"), 12u},
      {settings(R"(<w:compatSetting w:name="compatibilityMode" w:val="4294967296"/>)"), std::nullopt},
      // A matching element is not searched inside.
      {settings(
           R"(<w:compatSetting w:name="compatibilityMode"><w:compatSetting w:name="compatibilityMode" w:val="9"/></w:compatSetting>)"),
       std::nullopt},
      {settings(""), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(values_of(c.bytes).compatibility_mode, c.expected) << c.bytes;
}

TEST(Settings, MalformedPartGivesDefaultsAndOneLinePerRead) {
  struct Case {
    std::string bytes;
    std::string line;  // what the one diagnostic line starts with
  };
  const Case cases[] = {
      {"<w:settings><w:defaultTabStop w:val=\"360\">", "settings part unreadable, defaults used: "},
      {"<!-- only a comment -->", "settings part has no root element, defaults used\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    // Called directly because values_of would hide whether the read failed.
    const std::optional<velm_wml::WmlSettings> model = velm_wml::read_settings_text(c.bytes);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(model) << c.bytes;
    // Counting newlines proves that the failure is reported once and that the line is terminated.
    EXPECT_EQ(std::ranges::count(err, '\n'), 1) << err;
    EXPECT_TRUE(err.starts_with(c.line)) << err;
    // Layout then takes the defaults.
    testing::internal::CaptureStderr();
    // values_of reads the part again and so prints the diagnostic again; the capture around it
    // keeps that out of the test output. The previous capture had to be closed first, as gtest
    // allows one stderr capture at a time.
    EXPECT_EQ(values_of(c.bytes), SettingsValues{}) << c.bytes;
    testing::internal::GetCapturedStderr();
  }

  // An absent part is no error.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(velm_wml::read_settings_text(""));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Settings, OneReadGivesAllThreeValues) {
  const auto bytes = settings(
      R"(<w:defaultTabStop w:val="567"/><w:themeFontLang w:val="vi-VN"/><w:compat><w:compatSetting w:name="compatibilityMode" w:val="15"/></w:compat>)");
  const auto values = values_of(bytes);
  EXPECT_EQ(values.theme_font_lang, "vi-VN");
  EXPECT_EQ(values.default_tab_stop, 567.0f);
  EXPECT_EQ(values.compatibility_mode, 15u);
}

}  // namespace
}  // namespace velm_style
