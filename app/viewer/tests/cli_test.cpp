#include "viewer/cli.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace viewer {
namespace {

TEST(Cli, VersionAnywhereWins) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-V"}, {"--version"}, {"--theme", "dark", "--version"}}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(args), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "0.1.7\n");
  }
}

TEST(Cli, DeriveThemeIsTriedAfterTheVersion) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(run(std::vector<std::string>{"--derive-theme", "#3366CC"}), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "--derive-theme cần '#RRGGBB' <out.json>\n");

  testing::internal::CaptureStdout();
  EXPECT_EQ(run(std::vector<std::string>{"--derive-theme", "#3366CC", "--version"}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "0.1.7\n");
}

}  // namespace
}  // namespace viewer
