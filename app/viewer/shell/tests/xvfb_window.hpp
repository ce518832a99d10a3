#pragma once
// The program in a real window on a private X server (Xvfb), driven with
// xdotool: the fixture starts its own server and skips only when the tools
// are missing or no server starts.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <velm_test_support/files.hpp>
#include <velm_test_support/private_display.hpp>
#include <velm_test_support/temp_home.hpp>

namespace viewer::shell::testing {

namespace fs = std::filesystem;

using velm_test_support::eventually;
using velm_test_support::tool_exists;

inline std::optional<pid_t> spawn(const std::vector<std::string>& argv, bool quiet) {
  return velm_test_support::spawn_program(argv, quiet);
}

// A command's standard output, trailing line feeds removed.
inline std::string output_of(const std::string& command) {
  return velm_test_support::run_command(command).out;
}

class WindowedRun : public velm_test_support::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    if (!tool_exists("Xvfb") || !tool_exists("xdotool") || !tool_exists("xprop")) {
      GTEST_SKIP() << "Xvfb, xdotool or xprop is not installed";
    }
    display_ = std::make_unique<velm_test_support::PrivateDisplay>();
    if (display_->display().empty()) GTEST_SKIP() << "no private X server could be started";
    ::setenv("VELM_LANG", "en", 1);
    // The automatic update check of a windowed run goes to a closed local
    // port: refused at once, never the network.
    ::setenv("VELM_UPDATE_URL", "http://127.0.0.1:9/manifest.json", 1);
  }
  void TearDown() override {
    stop(program_);
    display_.reset();
    TempHomeTest::TearDown();
  }
  static void stop(std::optional<pid_t>& pid) { velm_test_support::stop_program(pid); }
  bool program_ended() {
    int status = 0;
    if (!program_ || ::waitpid(*program_, &status, WNOHANG) != *program_) return false;
    program_.reset();
    return true;
  }
  // Waits for the program to end by itself; its exit status.
  std::optional<int> wait_program() {
    int status = 0;
    const bool ended = eventually([&] { return ::waitpid(*program_, &status, WNOHANG) == *program_; });
    if (!ended) return std::nullopt;
    program_.reset();
    return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
  }
  // The title as WM_NAME holds it; the checks look only at its ASCII parts.
  std::string title(const std::string& window) const {
    return output_of("xprop -id " + window + " WM_NAME 2>/dev/null");
  }
  // Starts the program on a file and answers its window, found by
  // `title_word` in its title (the file's name when none is given), or
  // empty when none appeared.
  std::string launch_on(const std::filesystem::path& file, std::string title_word = {}) {
    if (title_word.empty()) title_word = file.filename().string();
    program_ = spawn(velm_test_support::with_libraries_kept(
                         {VELM_OFFICE_BINARY, "--cpu-present", "--file", file.string()}),
                     false);
    if (!program_) return {};
    std::string window;
    eventually([&] {
      window = output_of("xdotool search --name '" + title_word + "' 2>/dev/null | head -1");
      // A program that ended will show no window: no use waiting for one.
      return !window.empty() || program_ended();
    });
    return window;
  }
  // `launch_on`, then the window focused and its first page shown: the
  // window, or empty when none appeared or its title never named page 1.
  std::string launch_until_first_page(const std::filesystem::path& file) {
    const std::string window = launch_on(file);
    if (window.empty()) return {};
    xdotool("windowfocus --sync " + window);
    if (!eventually([&] { return title(window).find("page 1/") != std::string::npos; })) return {};
    return window;
  }
  // The window's inner size as the X server has it.
  std::pair<std::uint32_t, std::uint32_t> size_of(const std::string& window) const {
    const std::string shell = output_of("xdotool getwindowgeometry --shell " + window);
    const auto number = [&](std::string_view key) -> std::uint32_t {
      const std::size_t at = shell.find(key);
      return at == std::string::npos
                 ? 0
                 : static_cast<std::uint32_t>(std::strtoul(shell.c_str() + at + key.size(), nullptr, 10));
    };
    return {number("WIDTH="), number("HEIGHT=")};
  }
  // One pixel of the window as "#RRGGBB".
  std::string pixel(const std::string& window, int x, int y) const {
    const std::string text = output_of("import -window " + window + " -crop 1x1+" + std::to_string(x) + "+" +
                                       std::to_string(y) + " -depth 8 txt:- 2>/dev/null");
    // "# ImageMagick pixel enumeration…" then "0,0: (255,255,255)  #FFFFFF
    // srgb(…)": the hex colour is the last '#'.
    const std::size_t hash = text.rfind('#');
    return hash == std::string::npos ? std::string() : text.substr(hash, 7);
  }
  void xdotool(const std::string& args) const {
    // Failures show in the checks that follow.
    if (std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) != 0) return;
  }

  std::unique_ptr<velm_test_support::PrivateDisplay> display_;
  std::optional<pid_t> program_;
};

}  // namespace viewer::shell::testing
