#pragma once
// Runs tests/data/fake_portal.py on a private session bus of its own
// (dbus-run-session) and points this process's session bus at it for the
// fixture's lifetime. Header-only so the shell's tests can use it too.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <velm_base/fd_pipe.hpp>

extern char** environ;
// Defined by the test program's generated paths source (velm_test_paths).
extern const char velm_fake_portal[];

namespace files_test {

class FakePortal {
 public:
  // `mode` as the script takes it; false when the bus or the script cannot
  // start (python3-gi or dbus-run-session missing).
  bool start(const std::string& script, const std::string& mode, const std::filesystem::path& log) {
    if (::access("/usr/bin/dbus-run-session", X_OK) != 0) return false;
    auto out = velm_base::open_pipe(O_CLOEXEC);
    if (!out) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out->write_end.get(), 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so the bus and the portal go together.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<std::string> args = {
        "/usr/bin/dbus-run-session", "--", "/usr/bin/python3", script, mode, log.string()};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    out->write_end.reset();
    if (spawned != 0) {
      pid_ = -1;
      return false;
    }
    FILE* stream = ::fdopen(out->read_end.get(), "r");
    if (stream) out->read_end.release();  // the stream closes it now
    char line[4096];
    const bool got = stream && std::fgets(line, sizeof line, stream) != nullptr;
    if (stream) std::fclose(stream);
    if (!got) return false;
    std::string text = line;
    if (!text.starts_with("READY ")) return false;
    text = text.substr(6);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) old_address_ = old;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", text.c_str(), 1);
    return true;
  }

  FakePortal() = default;
  FakePortal(const FakePortal&) = delete;
  FakePortal& operator=(const FakePortal&) = delete;
  ~FakePortal() {
    if (pid_ > 0) {
      ::kill(-pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (old_address_) {
      ::setenv("DBUS_SESSION_BUS_ADDRESS", old_address_->c_str(), 1);
    } else {
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
  }

 private:
  pid_t pid_ = -1;
  std::optional<std::string> old_address_;
};

}  // namespace files_test
