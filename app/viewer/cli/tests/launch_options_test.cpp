/*
 * Checks how the launch options are read from argument lists, and the exact wording of what the
 * user is told when a value cannot be used. Parsing writes to standard error, so the tests capture
 * that stream, either to keep the test output quiet or to compare it with the expected text.
 */
#include "viewer/cli/launch_options.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace viewer::cli {
namespace {

// For cases that look only at the options: the captured messages are dropped. A test that checks
// the messages has to call parse_launch_options itself, between its own capture calls.
LaunchOptions parse(const std::vector<std::string>& args) {
  testing::internal::CaptureStderr();
  LaunchOptions options = parse_launch_options(args);
  testing::internal::GetCapturedStderr();
  return options;
}

TEST(LaunchOptions, FileFromFlagOrPosition) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> file;
  };
  // The last rows hold the edge cases: a `--file` with nothing after it falls back to the bare
  // name, an empty first argument is a file name, and the value of `--file` may itself look like
  // an option.
  for (const Case& c : {Case{{}, std::nullopt}, Case{{"doc.docx"}, "doc.docx"},
                        Case{{"--cpu-present", "doc.docx"}, "doc.docx"},
                        Case{{"--scroller", "overlay", "doc.docx"}, "doc.docx"},
                        Case{{"--file", "a.docx", "b.docx"}, "a.docx"}, Case{{"b.docx", "--file"}, "b.docx"},
                        Case{{"-v"}, std::nullopt}, Case{{"", "--scroller", "legacy"}, ""},
                        Case{{"--file", "--weird"}, "--weird"}}) {
    EXPECT_EQ(parse(c.args).file, c.file) << c.args.size();
  }
}

TEST(LaunchOptions, ScrollerStyles) {
  EXPECT_EQ(parse({"--scroller", "overlay"}).scroller, dozu_du::ScrollerStyle::Overlay);
  EXPECT_EQ(parse({"--scroller", "legacy"}).scroller, dozu_du::ScrollerStyle::Legacy);
  // Style names are compared with their case, so "Overlay" is reported and the option stays unset.
  testing::internal::CaptureStderr();
  const LaunchOptions options = parse_launch_options(std::vector<std::string>{"--scroller", "Overlay"});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "--scroller không hợp lệ: Overlay (overlay|legacy) — theo hệ điều hành\n");
  EXPECT_EQ(options.scroller, std::nullopt);
}

TEST(LaunchOptions, ThemeFileProblemsBecomeWarnings) {
  testing::internal::CaptureStderr();
  const LaunchOptions options =
      parse_launch_options(std::vector<std::string>{"--theme", "/nonexistent/t.toml", "doc.docx"});
  const std::string err = testing::internal::GetCapturedStderr();
  // ASSERT stops the test here, since the lines below index the first warning.
  ASSERT_EQ(options.warnings.size(), 1u);
  // Only the two ends are compared, as the reason between the brackets comes from the theme
  // reader.
  EXPECT_TRUE(options.warnings[0].starts_with("theme: không đọc được file --theme /nonexistent/t.toml ("))
      << err;
  EXPECT_TRUE(options.warnings[0].ends_with(") — dùng giao diện mặc định"));
  EXPECT_EQ(err, options.warnings[0] + "\n");
  EXPECT_TRUE(options.theme.has_value());
  EXPECT_EQ(options.file, "doc.docx");
}

TEST(LaunchOptions, WarningTexts) {
  dozu_du::ThemeWarning entry;
  entry.kind = dozu_du::ThemeWarningKind::Entry;
  entry.path = "t.toml";
  entry.theme = "Sen";
  entry.appearance = dozu_du::Appearance::Dark;
  entry.unrecognized_keys = 2;
  entry.bad_values = 1;
  EXPECT_EQ(
      theme_warning_text(entry),
      "theme: --theme t.toml · theme \"Sen\" (Dark): 2 khoá không nhận diện được · 1 giá trị màu hỏng — các "
      "khoá đó giữ giá trị mặc định");
  EXPECT_EQ(theme_warning_text(dozu_du::ThemeWarning::parse("t.json", "json")),
            "theme: file --theme t.json không phải TOML hợp lệ (json) — dùng giao diện mặc định");
}

}  // namespace
}  // namespace viewer::cli
