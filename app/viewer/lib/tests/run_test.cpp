#include "viewer/cli.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace viewer {
namespace {

TEST(Cli, VersionAnywhereWins) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-V"}, {"--version"}, {"--theme", "dark", "--version"}}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(args), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(kVersion) + "\n");
  }
  // The version is the project's: three numbers joined by dots.
  int numbers = 0;
  bool digit_before = false;
  for (const char c : std::string_view(kVersion)) {
    if (c >= '0' && c <= '9') {
      numbers += digit_before ? 0 : 1;
      digit_before = true;
    } else {
      EXPECT_TRUE(c == '.' && digit_before) << kVersion;
      digit_before = false;
    }
  }
  EXPECT_TRUE(numbers == 3 && digit_before) << kVersion;
}

TEST(Cli, DeriveThemeIsTriedAfterTheVersion) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(run(std::vector<std::string>{"--derive-theme", "#3366CC"}), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "--derive-theme cần '#RRGGBB' <out.json>\n");

  testing::internal::CaptureStdout();
  EXPECT_EQ(run(std::vector<std::string>{"--derive-theme", "#3366CC", "--version"}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(kVersion) + "\n");
}

}  // namespace
}  // namespace viewer
