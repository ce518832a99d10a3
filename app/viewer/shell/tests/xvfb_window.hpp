#pragma once
// The program in a real window on a private X server (Xvfb), driven with
// xdotool: the fixture starts the server on a free display number and skips
// only when the tools are missing or no server starts.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <velm_test_support/files.hpp>
#include <velm_test_support/temp_home.hpp>

extern char** environ;

namespace viewer::shell::testing {

namespace fs = std::filesystem;

inline std::optional<pid_t> spawn(const std::vector<std::string>& argv, bool quiet) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::nullopt;
  return pid;
}

// A command's standard output, trailing line feed removed.
inline std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) out += buffer.data();
    ::pclose(pipe);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

inline bool tool_exists(const char* name) { return !output_of(std::string("command -v ") + name).empty(); }

// Polls until the predicate holds; the bound (generous: sanitizer builds on a
// busy machine start slowly) only keeps a broken run from hanging.
template <typename Predicate>
bool eventually(Predicate predicate) {
  for (int i = 0; i < 3600; ++i) {
    if (predicate()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class WindowedRun : public velm_test_support::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    if (!tool_exists("Xvfb") || !tool_exists("xdotool") || !tool_exists("xprop")) {
      GTEST_SKIP() << "Xvfb, xdotool or xprop is not installed";
    }
    for (int n = 90; n < 190; ++n) {
      if (fs::exists(numbered("/tmp/.X{}-lock", n)) || fs::exists(numbered("/tmp/.X11-unix/X{}", n)))
        continue;
      const std::string display = ":" + std::to_string(n);
      server_ = spawn({"Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, true);
      if (!server_) break;
      const pid_t server = *server_;
      const bool up = eventually([&] {
        // A server that ended (the display was taken meanwhile) frees the next number at once.
        return fs::exists(numbered("/tmp/.X11-unix/X{}", n)) || ::waitpid(server, nullptr, WNOHANG) == server;
      });
      if (up && ::kill(server, 0) == 0 && ::waitpid(server, nullptr, WNOHANG) == 0) {
        display_ = display;
        break;
      }
      stop(server_);
    }
    if (display_.empty()) GTEST_SKIP() << "no private X server could be started";
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("VELM_LANG", "en", 1);
  }
  void TearDown() override {
    stop(program_);
    stop(server_);
    TempHomeTest::TearDown();
  }
  static std::string numbered(const char* pattern, int n) {
    std::string s(pattern);
    s.replace(s.find("{}"), 2, std::to_string(n));
    return s;
  }
  static void stop(std::optional<pid_t>& pid) {
    if (!pid) return;
    ::kill(*pid, SIGTERM);
    ::waitpid(*pid, nullptr, 0);
    pid.reset();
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
  // Starts the program on a file and answers its window (found by the file
  // name in the title), or empty when none appeared.
  std::string launch_on(const std::filesystem::path& file) {
    // SDL loads parts of the X client libraries with dlopen and unloads them
    // at exit, so their few kept allocations cannot even be named; leaks of
    // the program's own code are the unit tests' to find.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    program_ = spawn({VELM_OFFICE_BINARY, "--cpu-present", "--file", file.string()}, false);
    if (!program_) return {};
    std::string window;
    eventually([&] {
      window = output_of("xdotool search --name '" + file.filename().string() + "' 2>/dev/null | head -1");
      return !window.empty();
    });
    return window;
  }
  void xdotool(const std::string& args) const {
    // Failures show in the checks that follow.
    if (std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) != 0) return;
  }

  std::optional<pid_t> server_;
  std::optional<pid_t> program_;
  std::string display_;
};

}  // namespace viewer::shell::testing
