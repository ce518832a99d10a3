/*
 * Runs derive_theme_cli in process on lists of arguments and checks what a caller sees: the
 * outcome, the text on both output streams and the file on disk. The fixture gives each test its
 * own folder, because the tool writes real files. Most messages are compared whole, so a change of
 * wording in the tool has to be made here too.
 */
#include "viewer/theme_cli/derive_theme_cli.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dozu_du/theme_derive.hpp"
#include "dozu_du/theme_file.hpp"

namespace viewer {
namespace {

namespace fs = std::filesystem;

class DeriveThemeCli : public testing::Test {
 protected:
  void SetUp() override {
    // The test name and the process id keep tests that run at the same time in separate processes
    // out of each other's folder.
    folder_ = fs::temp_directory_path() / (std::string("derive-theme-cli-") +
                                           testing::UnitTest::GetInstance()->current_test_info()->name() +
                                           "-" + std::to_string(::getpid()));
    // Process ids come round again, so a folder left by a killed run could otherwise upset the
    // checks that a file does not exist.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  struct Run {
    ToolOutcome outcome;
    std::string out;
    std::string err;
  };

  // Both captures start before the call and are read after it, so `out` and `err` hold what this
  // one run printed, each stream apart.
  static Run run_tool(const std::vector<std::string>& args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Run result;
    result.outcome = derive_theme_cli(args);
    result.out = testing::internal::GetCapturedStdout();
    result.err = testing::internal::GetCapturedStderr();
    return result;
  }

  // Binary mode keeps the bytes as written, for an exact comparison. A file that cannot be opened
  // reads as an empty string.
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder_;
};

TEST_F(DeriveThemeCli, NotHandledWithoutTheFlag) {
  // The flag must match a whole argument in the same case, so neither the "=" form nor capitals
  // count, even with further arguments present.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--derive-theme=#FFFFFF", "x"}, {"--DERIVE-THEME", "#FFFFFF", "x"}}) {
    const Run run = run_tool(args);
    EXPECT_FALSE(run.outcome.handled);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(DeriveThemeCli, WritesTheDerivedFileAndOneResultLine) {
  const fs::path out = folder_ / "blue.toml";
  // The first flag is at index 1, so the colour is index 2 and the path index 3. The second flag
  // and its two arguments must be ignored.
  const Run run =
      run_tool({"--other", "--derive-theme", "#3366cc", out.string(), "--derive-theme", "#FFFFFF", "x"});
  EXPECT_TRUE(run.outcome.handled);
  EXPECT_EQ(run.outcome.exit_code, 0);
  EXPECT_EQ(run.out, "DERIVE-THEME " + out.string() + " — accent #3366cc\n");
  EXPECT_EQ(run.err, "");
  const std::string text = read(out);
  // The derived name keeps the colour as typed, in lower case, and a colour without alpha digits
  // parses to alpha 255.
  EXPECT_EQ(text, dozu_du::derive_theme_text("Derived #3366cc", dozu_du::Rgba{0x33, 0x66, 0xCC, 255}).text);
  EXPECT_NE(text.find("\nname = \"Derived #3366cc\"\n"), std::string::npos);
  const dozu_du::ThemePair pair = dozu_du::theme_load_file(out);
  EXPECT_TRUE(pair.warnings.empty());
  // "x" is the path after the second flag; it would appear in the working directory if that flag
  // were run as well.
  EXPECT_FALSE(fs::exists("x"));
}

TEST_F(DeriveThemeCli, AlphaIsDroppedAndAnExistingFileIsReplaced) {
  const fs::path out = folder_ / "out.json";
  {
    // The inner scope closes the stream, so the old content is on disk before the tool replaces
    // it.
    std::ofstream old(out);
    old << std::string(20000, 'o');
  }
  const Run run = run_tool({"--derive-theme", "#3366CC80", out.string()});
  EXPECT_EQ(run.outcome.exit_code, 0);
  // A .json name is still written, with a warning that --theme refuses it.
  EXPECT_EQ(run.err, "--derive-theme: " + out.string() +
                         " holds TOML; --theme refuses a .json name — rename it to .toml to use it\n");
  EXPECT_FALSE(dozu_du::theme_read_file(out).has_value());
  const std::string text = read(out);
  // The 80 at the end of #3366CC80 is the alpha; the accent is written with its six colour digits
  // alone.
  EXPECT_NE(text.find("\"accent\" = \"#3366CC\"\n"), std::string::npos);
  // Eleven "o" in a row can only be left from the old content.
  EXPECT_EQ(text.find('o' + std::string(10, 'o')), std::string::npos);
  // The content is TOML whatever the extension; the reader refuses .json by
  // name, so check the text itself.
  EXPECT_TRUE(dozu_du::load_theme_text(text).has_value());
}

TEST_F(DeriveThemeCli, UsageAndColourErrorsWriteNothing) {
  const fs::path out = folder_ / "never.toml";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The first two cases fail on the count: with the flag at index 0, index 2 must exist. The other
  // two reach the colour parser, which refuses a word and the three-digit form.
  const Case cases[] = {
      {{"--derive-theme"}, "--derive-theme cần '#RRGGBB' <out.toml>\n"},
      {{"--derive-theme", "#FFFFFF"}, "--derive-theme cần '#RRGGBB' <out.toml>\n"},
      {{"--derive-theme", "red", out.string()},
       "--derive-theme: màu không hợp lệ (cần #RRGGBB hoặc #RRGGBBAA): red\n"},
      {{"--derive-theme", "#FFF", out.string()},
       "--derive-theme: màu không hợp lệ (cần #RRGGBB hoặc #RRGGBBAA): #FFF\n"},
  };
  for (const Case& c : cases) {
    const Run run = run_tool(c.args);
    EXPECT_TRUE(run.outcome.handled);
    EXPECT_EQ(run.outcome.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(DeriveThemeCli, ArgumentsStartingWithADashAreTakenAsTheyAre) {
  // The argument after the flag is taken as the colour even when it looks like an option, so this
  // fails in the parser, before "out.toml" is touched.
  const Run run = run_tool({"--derive-theme", "--version", "out.toml"});
  EXPECT_EQ(run.outcome.exit_code, 1);
  EXPECT_EQ(run.err, "--derive-theme: màu không hợp lệ (cần #RRGGBB hoặc #RRGGBBAA): --version\n");

  const fs::path dashed = folder_ / "-dashed.toml";
  const Run written = run_tool({"--derive-theme", "#3366CC", dashed.string()});
  EXPECT_EQ(written.outcome.exit_code, 0);
  EXPECT_TRUE(fs::exists(dashed));
}

TEST_F(DeriveThemeCli, WhiteAccentReportsTenFallbacksAndStillWrites) {
  const fs::path out = folder_ / "white.toml";
  const Run run = run_tool({"--derive-theme", "#FFFFFF", out.string()});
  // A fallback is a note and not a failure: the exit code stays 0 and the file is written.
  EXPECT_EQ(run.outcome.exit_code, 0);
  std::vector<std::string> lines;
  std::istringstream err(run.err);
  for (std::string line; std::getline(err, line);) lines.push_back(line);
  // An assertion that ends the test here, since front() and back() on an empty vector are
  // undefined.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines.front(),
            "derive-theme: FocusRing on ElevatedSurfaceBackground (light) did not converge within the "
            "referee's round "
            "budget — fell back to the bundled velm-default value");
  EXPECT_EQ(lines.back(),
            "derive-theme: FocusRing on DocumentCanvas (light) did not converge within the referee's round "
            "budget — "
            "fell back to the bundled velm-default value");
  EXPECT_EQ(run.out, "DERIVE-THEME " + out.string() + " — accent #FFFFFF\n");
  EXPECT_TRUE(dozu_du::theme_load_file(out).warnings.empty());
}

TEST_F(DeriveThemeCli, UnwritablePathIsReported) {
  const fs::path out = folder_ / "no-such-folder" / "x.toml";
  const Run run = run_tool({"--derive-theme", "#3366CC", out.string()});
  EXPECT_EQ(run.outcome.exit_code, 1);
  EXPECT_EQ(run.out, "");
  // Only the start is compared, which leaves the rest of the error's text free.
  EXPECT_TRUE(run.err.starts_with("không ghi được " + out.string() + ": No such file or directory"))
      << run.err;
}

}  // namespace
}  // namespace viewer
