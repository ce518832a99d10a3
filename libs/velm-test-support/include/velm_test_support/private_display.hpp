#pragma once
// A private X server (Xvfb) on the first free display number from :90 for
// tests that open real windows, with the small process helpers such tests
// need. Header-only, like the other fixtures here.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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

extern char** environ;

namespace velm_test_support {

// Starts a program (looked up on PATH); with `quiet` its output is dropped.
inline std::optional<pid_t> spawn_program(const std::vector<std::string>& argv, bool quiet) {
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

// A shell command's standard output, trailing line feeds removed, and its
// exit status.
struct CommandResult {
  std::string out;
  int status = -1;
};

inline CommandResult run_command(const std::string& command) {
  CommandResult result;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) result.out += buffer.data();
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  while (!result.out.empty() && result.out.back() == '\n') result.out.pop_back();
  return result;
}

inline bool tool_exists(const char* name) {
  return !run_command(std::string("command -v ") + name).out.empty();
}

// Polls until the predicate holds, at most three minutes (sanitizer builds on
// a busy machine start slowly).
template <typename Predicate>
bool eventually(Predicate predicate) {
  for (int i = 0; i < 3600; ++i) {
    if (predicate()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

inline void stop_program(std::optional<pid_t>& pid) {
  if (!pid) return;
  ::kill(*pid, SIGTERM);
  ::waitpid(*pid, nullptr, 0);
  pid.reset();
}

// The server lives as long as the object; DISPLAY names it meanwhile. An
// empty `display()` means none could be started.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    namespace fs = std::filesystem;
    if (!tool_exists("Xvfb")) return;
    for (int n = 90; n < 190; ++n) {
      const std::string number = std::to_string(n);
      if (fs::exists("/tmp/.X" + number + "-lock") || fs::exists("/tmp/.X11-unix/X" + number)) continue;
      server_ =
          spawn_program({"Xvfb", ":" + number, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, true);
      if (!server_) return;
      const pid_t server = *server_;
      const bool up = eventually([&] {
        return fs::exists("/tmp/.X11-unix/X" + number) || ::waitpid(server, nullptr, WNOHANG) == server;
      });
      if (up && ::kill(server, 0) == 0 && ::waitpid(server, nullptr, WNOHANG) == 0) {
        display_ = ":" + number;
        ::setenv("DISPLAY", display_.c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        return;
      }
      stop_program(server_);
    }
  }
  ~PrivateDisplay() { stop_program(server_); }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  const std::string& display() const { return display_; }

 private:
  std::optional<pid_t> server_;
  std::string display_;
};

}  // namespace velm_test_support
