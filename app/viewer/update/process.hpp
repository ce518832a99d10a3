#pragma once
// Starting the programs of an installation: detached launches, a script run
// with a time limit, and the version check of an installed executable.

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "viewer/update/update_error.hpp"

namespace viewer::update {

// Starts `program` (looked up in PATH when it has no "/") with `args`, its
// standard streams on the null device and in a process group of its own; does
// not wait for it (a helper thread collects it). Gives the start error.
std::expected<void, UpdateError> run_detached(const std::string& program,
                                              const std::vector<std::string>& args);

// "exit status: N", or "signal: N (SIGNAME)" with " (core dumped)" when a
// core was written: the usual rendering of a wait status.
std::string wait_status_text(int status);

struct RunLimit {
  std::chrono::milliseconds limit;
  std::chrono::milliseconds poll = std::chrono::milliseconds(50);
};

// Runs `program` with `args` in `cwd`, inheriting the environment and the
// standard streams, in a process group of its own; waits at most the limit,
// then kills the whole group. Gives the wait status, or the error (`Timeout`
// when the limit was crossed).
std::expected<int, UpdateError> run_and_wait(const std::string& program, const std::vector<std::string>& args,
                                             const std::filesystem::path& cwd, const RunLimit& limit);

// Starts `executable --version` and checks that it prints exactly `expected`
// (surrounding white space aside) within the limit; a child still running
// then is killed. Failures are step "postcondition".
std::optional<InstallFailure> check_installed_version(
    const std::filesystem::path& executable, const Version& expected,
    std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace viewer::update
