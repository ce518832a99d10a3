#pragma once
// A private X server (Xvfb) on a display number of its own choosing for
// tests that open real windows, with the small process helpers such tests
// need. Header-only, like the other fixtures here.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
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

#include "velm_base/env_switch.hpp"
#include "velm_base/fd_pipe.hpp"
#include "velm_base/unique_fd.hpp"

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

// The command line that runs one of our sanitized programs with the libraries
// it opens kept loaded to its end (VELM_TEST_PRELOAD, which the sanitizer
// build's test environment sets), so that the leak checker can name what
// they keep and cmake/lsan.supp pass over it; `argv` as it is elsewhere.
inline std::vector<std::string> with_libraries_kept(std::vector<std::string> argv) {
  const char* preload = velm_base::env_switch_value(velm_base::EnvSwitch::TestPreload);
  if (preload == nullptr || *preload == '\0') return argv;
  argv.insert(argv.begin(), {"env", std::string("LD_PRELOAD=") + preload});
  return argv;
}

// The same for a shell command: "env LD_PRELOAD='…' " to write before the
// program's path, or nothing.
inline std::string libraries_kept_prefix() {
  const char* preload = velm_base::env_switch_value(velm_base::EnvSwitch::TestPreload);
  if (preload == nullptr || *preload == '\0') return {};
  return std::string("env LD_PRELOAD='") + preload + "' ";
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
// empty `display()` means none could be started. Xvfb picks the free display
// number itself (`-displayfd`); starts and stops are taken one at a time
// across the machine, so servers of tests running side by side never race
// for one.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    if (!tool_exists("Xvfb")) return;
    // Servers started at the same moment race for a display number: one may
    // take over another's socket path and the loser's clients cannot connect.
    // Starts are taken one at a time, machine-wide, until the number is known.
    const ServerLock lock;
    start_server();
  }
  // A server on its way out still holds its sockets: one started meanwhile
  // may be given the same number and then lose its socket path to the dying
  // server's clean-up ("x11 not available" in its clients). Stops take the
  // same lock and finish before the next start.
  ~PrivateDisplay() {
    if (!server_) return;
    const ServerLock lock;
    stop_program(server_);
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  const std::string& display() const { return display_; }

 private:
  class ServerLock {
   public:
    ServerLock() : fd_(::open("/tmp/velm-test-xvfb-start.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
      if (fd_) ::flock(fd_.get(), LOCK_EX);
    }

   private:
    velm_base::UniqueFd fd_;  // closing releases the lock
  };

  void start_server() {
    // The server inherits the write end; only the read end closes on exec.
    auto ends = velm_base::open_pipe();
    if (!ends) return;
    ::fcntl(ends->read_end.get(), F_SETFD, FD_CLOEXEC);
    // Without -noreset the server resets whenever its last client leaves (the
    // readiness check below, an xdotool call between two program runs); a
    // program connecting during that reset is dropped with it and reports
    // "x11 not available".
    server_ = spawn_program({"Xvfb", "-displayfd", std::to_string(ends->write_end.get()), "-screen", "0",
                             "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                            true);
    ends->write_end.reset();
    std::string number;
    if (server_) {
      // The number and a line feed, once the server listens.
      pollfd ready{ends->read_end.get(), POLLIN, 0};
      char c = 0;
      while (::poll(&ready, 1, 180000) == 1 && ::read(ends->read_end.get(), &c, 1) == 1 && c != '\n')
        number += c;
    }
    ends->read_end.reset();
    if (number.empty() || c_not_digit(number)) {
      stop_program(server_);
      return;
    }
    // Seen on a busy machine: a program started right after the number came
    // could not connect. The server is handed over once a client has.
    bool answers = false;
    for (int i = 0; i < 600 && !answers; ++i) {
      answers =
          run_command("xprop -display :" + number + " -root -len 0 >/dev/null 2>&1 && echo up").out == "up";
      if (!answers) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!answers) {
      stop_program(server_);
      return;
    }
    display_ = ":" + number;
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
  }
  static bool c_not_digit(const std::string& text) {
    for (const char c : text) {
      if (c < '0' || c > '9') return true;
    }
    return false;
  }

  std::optional<pid_t> server_;
  std::string display_;
};

}  // namespace velm_test_support
