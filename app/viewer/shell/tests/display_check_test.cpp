// Without a display a windowed run says so and ends; `--help` and a mistyped
// option are answered before any display is looked for.
#include "viewer/shell/display_check.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <velm_test_support/files.hpp>
#include <velm_test_support/private_display.hpp>
#include <velm_test_support/temp_home.hpp>

namespace viewer::shell {
namespace {

namespace fs = std::filesystem;

TEST(DisplayProblem, ADriverChosenOnPurposeIsTrustedElseADisplayMustBeReached) {
  struct Case {
    const char* name;
    DisplayEnv env;
    std::optional<std::string_view> driver;
    std::optional<NoDisplay> problem;
  };
  const Case cases[] = {
      {"nothing set, before SDL", {}, std::nullopt, NoDisplay::Unset},
      {"nothing set, SDL fell back", {}, "offscreen", NoDisplay::Unset},
      {"X display, before SDL", {.x11 = ":5"}, std::nullopt, std::nullopt},
      {"X display reached", {.x11 = ":5"}, "x11", std::nullopt},
      {"X display not reached", {.x11 = ":5"}, "offscreen", NoDisplay::Unreachable},
      {"X display, the dummy driver", {.x11 = ":5"}, "dummy", NoDisplay::Unreachable},
      {"Wayland reached", {.wayland = "wayland-0"}, "wayland", std::nullopt},
      {"Wayland not reached", {.wayland = "wayland-0"}, "offscreen", NoDisplay::Unreachable},
      {"offscreen chosen on purpose", {.video_driver = "offscreen"}, "offscreen", std::nullopt},
      {"a driver chosen on purpose, nothing else", {.video_driver = "kmsdrm"}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(display_problem(c.env, c.driver), c.problem) << c.name;
}

TEST(DisplayProblem, TheReasonNamesWhatWasSet) {
  const DisplayEnv both{.x11 = ":7", .wayland = "wayland-1"};
  EXPECT_EQ(no_display_text(NoDisplay::Unset, {}, i18n::Lang::En),
            "no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
  EXPECT_EQ(no_display_text(NoDisplay::Unreachable, both, i18n::Lang::En),
            "no display could be opened (DISPLAY=:7, WAYLAND_DISPLAY=wayland-1)");
  EXPECT_EQ(no_display_text(NoDisplay::Unreachable, {.wayland = "w"}, i18n::Lang::Vi),
            "không mở được màn hình nào (WAYLAND_DISPLAY=w)");
  EXPECT_EQ(no_display_text(NoDisplay::Unset, {}, i18n::Lang::Vi),
            "không có màn hình: DISPLAY và WAYLAND_DISPLAY đều chưa đặt");
}

// A display number no server listens on.
std::string unused_display() {
  for (int n = 4999; n > 4000; --n) {
    if (!fs::exists(fmt::format("/tmp/.X11-unix/X{}", n))) return fmt::format(":{}", n);
  }
  return ":4999";
}

class ProgramWithoutDisplay : public velm_test_support::TempHomeTest {};

// The real program, started the way a person would from a console: each row
// must end by itself (a hang is cut off at `timeout` and fails the row). The
// update check of a windowed run goes to a closed local port.
TEST_F(ProgramWithoutDisplay, AnswersOrRefusesAndEnds) {
  struct Case {
    const char* name;
    std::string env;
    std::string args;
    int status;
    std::string out_start;
    std::string err;
  };
  const std::string unused = unused_display();
  const Case cases[] = {
      {"help", "", "--help", 0, "Usage: velm-office [OPTION]... [FILE]\n", ""},
      {"short help after a file", "", "doc.docx -h", 0, "Usage: velm-office", ""},
      {"unknown option", "", "--frobnicate doc.docx", 1, "",
       "velm-office: unknown option --frobnicate\nTry 'velm-office --help' for the options.\n"},
      {"no display", "", "doc.docx", 1, "",
       "event loop: no display: neither DISPLAY nor WAYLAND_DISPLAY is set\n"},
      {"a display nobody serves", "DISPLAY=" + unused, "", 1, "",
       "event loop: no display could be opened (DISPLAY=" + unused + ")\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path err = root_ / "err";
    const velm_test_support::CommandResult run = velm_test_support::run_command(
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER VELM_LANG=en "
        "VELM_UPDATE_URL=http://127.0.0.1:9/manifest.json " +
        c.env + " timeout 170 " + velm_test_support::libraries_kept_prefix() + "'" +
        std::string(VELM_OFFICE_BINARY) + "' " + c.args + " 2>'" + err.string() + "'");
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(run.out.starts_with(c.out_start)) << run.out;
    if (c.out_start.empty()) {
      EXPECT_EQ(run.out, "");
    }
    // The video drivers SDL tries on the way may say things of their own.
    const std::string said = velm_test_support::read_file(err);
    if (c.err.empty()) {
      EXPECT_EQ(said, "");
    }
    EXPECT_NE(said.find(c.err), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace viewer::shell
