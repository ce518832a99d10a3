#include "velm_style/settings.hpp"

#include <algorithm>
#include <clocale>

#include <gtest/gtest.h>

#include "support.hpp"

namespace velm_style {
namespace {

std::string settings(std::string_view children) {
  return std::string("<w:settings xmlns:w=\"") + std::string(style_test::kNsW) + "\">" +
         std::string(children) + "</w:settings>";
}

TEST(Settings, ThemeFontLang) {
  struct Case {
    std::string bytes;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {settings(R"(<w:themeFontLang w:val="vi-VN" w:eastAsia="zh-CN"/>)"), "vi-VN"},
      {settings(R"(<w:themeFontLang/><w:themeFontLang w:val="vi-VN"/>)"), std::nullopt},
      {settings(R"(<w:compat><w:themeFontLang w:val="en-US"/></w:compat>)"),
       std::nullopt},  // not a root child
      {settings(""), std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_theme_font_lang(c.bytes), c.expected) << c.bytes;
}

TEST(Settings, DefaultTabStop) {
  struct Case {
    std::string bytes;
    float expected;
  };
  const Case cases[] = {
      {settings(R"(<w:defaultTabStop w:val="0"/><w:defaultTabStop w:val="360"/>)"), 360.0f},
      {settings(R"(<w:defaultTabStop w:val="708.5"/>)"), 708.5f},
      {settings(R"(<w:defaultTabStop w:val="-5"/><w:defaultTabStop w:val="inf"/><w:defaultTabStop/>)"),
       720.0f},
      {settings(R"(<w:defaultTabStop w:val="1e3"/>)"), 1000.0f},
      {settings(R"(<w:defaultTabStop w:val="708,5"/>)"), 720.0f},
      {settings(""), 720.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(read_default_tab_stop(c.bytes), c.expected) << c.bytes;
}

TEST(Settings, DefaultTabStopIgnoresTheProcessLocale) {
  // A comma-decimal locale must not change how "708.5" reads.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  const bool switched = std::setlocale(LC_ALL, "vi_VN.UTF-8") || std::setlocale(LC_ALL, "de_DE.UTF-8");
  const float value = read_default_tab_stop(settings(R"(<w:defaultTabStop w:val="708.5"/>)"));
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(value, 708.5f);
  if (!switched) GTEST_SKIP() << "no comma-decimal locale installed";
}

TEST(Settings, CompatibilityMode) {
  struct Case {
    std::string bytes;
    std::optional<std::uint32_t> expected;
  };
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
  for (const auto& c : cases) EXPECT_EQ(read_compatibility_mode(c.bytes), c.expected) << c.bytes;
}

TEST(Settings, MalformedPartGivesDefaultsAndOneLinePerRead) {
  const std::string bad = "<w:settings><w:defaultTabStop w:val=\"360\">";
  testing::internal::CaptureStderr();
  const auto values = read_settings_values(bad);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(values, SettingsValues{});
  EXPECT_EQ(std::ranges::count(err, '\n'), 1) << err;
  EXPECT_NE(err.find("settings part unreadable"), std::string::npos) << err;

  testing::internal::CaptureStderr();
  EXPECT_FALSE(read_theme_font_lang(bad));
  EXPECT_EQ(read_default_tab_stop(bad), 720.0f);
  EXPECT_FALSE(read_compatibility_mode(bad));
  EXPECT_EQ(std::ranges::count(testing::internal::GetCapturedStderr(), '\n'), 3);

  // An absent part is no error.
  testing::internal::CaptureStderr();
  EXPECT_EQ(read_settings_values(""), SettingsValues{});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Settings, CombinedReadMatchesTheSingleReaders) {
  const auto bytes = settings(
      R"(<w:defaultTabStop w:val="567"/><w:themeFontLang w:val="vi-VN"/><w:compat><w:compatSetting w:name="compatibilityMode" w:val="15"/></w:compat>)");
  const auto values = read_settings_values(bytes);
  EXPECT_EQ(values.theme_font_lang, read_theme_font_lang(bytes));
  EXPECT_EQ(values.default_tab_stop, 567.0f);
  EXPECT_EQ(values.compatibility_mode, 15u);
}

}  // namespace
}  // namespace velm_style
