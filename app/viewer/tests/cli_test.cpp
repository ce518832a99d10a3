/*
 * Checks that a version flag, alone or after other options, makes run() print the version with a
 * newline and return 0, and that the version is three dotted numbers.
 */
#include "viewer/cli.hpp"

#include <regex>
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
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(kVersion) + "\n");
  }
  // The version is the project's, three dotted numbers.
  EXPECT_TRUE(std::regex_match(kVersion, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << kVersion;
}

}  // namespace
}  // namespace viewer
