/*
 * Starts other programs with posix_spawn and either lets them go or waits for them within a time
 * limit. Every child gets a process group of its own, so one that overruns can be killed with its
 * descendants in that group. The bounded wait polls instead of blocking, and a child that is given
 * up on is killed and collected before the caller returns. The version check builds on the same
 * parts and adds a pipe to read what the child prints.
 */
#include "viewer/update/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <thread>

#include <fmt/format.h>

#include "app_state/state_dir.hpp"
#include "velm_base/debug_text.hpp"
#include "velm_base/fd_pipe.hpp"
#include "velm_base/text_repair.hpp"
#include "velm_base/unique_fd.hpp"

extern char** environ;

namespace viewer::update {

using velm_base::UniqueFd;

namespace {

// Owns the two spawn objects for one start and frees them on every return path. File actions are
// added by the caller before the spawn and run in the child in the order they were added.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    // A group of its own, so a time limit can end everything it started.
    posix_spawnattr_setpgroup(&attributes_, 0);
    // The group set above has no effect without this flag. Group 0 means that the child's own id
    // becomes the group id, which kill_and_collect relies on.
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  posix_spawn_file_actions_t* actions() { return &actions_; }
  posix_spawnattr_t* attributes() { return &attributes_; }

  // Gives the child's id or the start error's code.
  std::expected<pid_t, int> spawn(const std::string& program, const std::vector<std::string>& args) {
    // The pointers borrow from `program` and `args`, which outlive the call. The const is cast
    // away only to fit the C signature.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Searches PATH when the name has no slash. The error comes back as the return value, not in
    // errno.
    const int error = ::posix_spawnp(&pid, program.c_str(), &actions_, &attributes_, argv.data(), environ);
    if (error != 0) return std::unexpected(error);
    return pid;
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// A child nobody waits for would stay a zombie until this process ends. The detached thread blocks
// in waitpid in its place and captures nothing but the id.
void reap_later(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// How a bounded wait ended. A plain record: every field is set on every
// path, where an expected of an optional leaves the optimiser guessing.
struct WaitOutcome {
  enum class Kind : std::uint8_t { Ended, TimedOut, Failed };
  Kind kind = Kind::Ended;
  int value = 0;  // the wait status when ended, the error code when failed
};

// Waits for `pid` without blocking, polling every `poll`, at most `limit`.
// Also drains `output` (when open) so a chatty child never blocks on a full
// pipe.
WaitOutcome wait_bounded(pid_t pid, const RunLimit& limit, int output, std::string* collected) {
  const auto start = std::chrono::steady_clock::now();
  char buffer[4096];
  for (;;) {
    if (output >= 0) {
      for (;;) {
        // The descriptor must be non-blocking, or a silent child would hold this read past the
        // time limit. Both an empty pipe and the end of the output leave the loop.
        const ssize_t got = ::read(output, buffer, sizeof buffer);
        if (got <= 0) break;
        // Past the cap the bytes are read but dropped, so the pipe keeps emptying. The test comes
        // before the append, so the text can exceed 65536 by up to one buffer.
        if (collected->size() < 65536) collected->append(buffer, static_cast<std::size_t>(got));
      }
    }
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    // Asked before the clock, so a child that ended just at the limit counts as ended. It is now
    // collected and its id may be reused, so it must not be signalled any more.
    if (done == pid) return {WaitOutcome::Kind::Ended, status};
    if (done < 0 && errno != EINTR) return {WaitOutcome::Kind::Failed, errno};
    if (std::chrono::steady_clock::now() - start > limit.limit) return {WaitOutcome::Kind::TimedOut, 0};
    std::this_thread::sleep_for(limit.poll);
  }
}

// Signals the whole group first and then the child itself, which also covers a child that is not
// in the expected group. The wait afterwards cannot last long, since SIGKILL cannot be caught, and
// an error such as an already collected child ends it.
void kill_and_collect(pid_t pid) {
  (void)::kill(-pid, SIGKILL);
  (void)::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::expected<void, UpdateError> run_detached(const std::string& program,
                                              const std::vector<std::string>& args) {
  SpawnSetup setup;
  // All three standard streams go to the null device, so the program neither reads from nor writes
  // to this process's terminal and can outlive it.
  for (int fd = 0; fd < 3; ++fd)
    posix_spawn_file_actions_addopen(setup.actions(), fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  const auto pid = setup.spawn(program, args);
  if (!pid) return std::unexpected(UpdateError::system(pid.error()));
  reap_later(*pid);
  return {};
}

// Expects a raw wait status, not an exit code: 768 holds exit code 3 and gives "exit status: 3",
// while 9 gives "signal: 9 (SIGKILL)".
std::string wait_status_text(int status) {
  if (WIFEXITED(status)) return fmt::format("exit status: {}", WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    // Comes without the "SIG" in front, and is null for numbers that have no name, such as
    // real-time signals.
    const char* abbreviation = ::sigabbrev_np(signal);
    std::string text = abbreviation != nullptr ? fmt::format("signal: {} (SIG{})", signal, abbreviation)
                                               : fmt::format("signal: {}", signal);
    if (WCOREDUMP(status)) text += " (core dumped)";
    return text;
  }
  return fmt::format("wait status: {}", status);
}

// Success means only that the program ended; the raw status is returned, and judging a non-zero
// exit or a signal is up to the caller. The child keeps this process's standard streams.
std::expected<int, UpdateError> run_and_wait(const std::string& program, const std::vector<std::string>& args,
                                             const std::filesystem::path& cwd, const RunLimit& limit) {
  SpawnSetup setup;
  // Changes the folder in the child alone. Doing it in this process would affect every thread.
  posix_spawn_file_actions_addchdir_np(setup.actions(), cwd.c_str());
  const auto pid = setup.spawn(program, args);
  if (!pid) return std::unexpected(UpdateError::system(pid.error()));
  const WaitOutcome waited = wait_bounded(*pid, limit, -1, nullptr);
  if (waited.kind == WaitOutcome::Kind::Ended) return waited.value;
  kill_and_collect(*pid);
  if (waited.kind == WaitOutcome::Kind::Failed) return std::unexpected(UpdateError::system(waited.value));
  return std::unexpected(UpdateError::of(UpdateErrorKind::Timeout));
}

// None means that the executable printed the expected version. Every failure carries the step
// "postcondition", whether the unpacked or the installed build was asked, so only the detail tells
// them apart.
std::optional<InstallFailure> check_installed_version(const std::filesystem::path& executable,
                                                      const Version& expected,
                                                      std::chrono::milliseconds limit) {
  const auto failure = [](std::string detail) { return InstallFailure{"postcondition", std::move(detail)}; };
  auto ends = velm_base::open_pipe(O_CLOEXEC);
  if (!ends) return failure(app_state::system_text(errno));
  UniqueFd& read_end = ends->read_end;
  UniqueFd& write_end = ends->write_end;
  // Only our end polls; the child's end stays an ordinary blocking pipe.
  (void)::fcntl(read_end.get(), F_SETFL, O_NONBLOCK);

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(setup.actions(), 0, "/dev/null", O_RDONLY, 0);
  // The duplicate does not inherit close-on-exec, so it stays open as the child's standard output
  // while both original ends close there.
  posix_spawn_file_actions_adddup2(setup.actions(), write_end.get(), 1);
  posix_spawn_file_actions_addopen(setup.actions(), 2, "/dev/null", O_WRONLY, 0);
  // The path is run as given, never looked up in PATH.
  const std::string program = executable.string();
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--version"), nullptr};
  pid_t pid = -1;
  const int spawned =
      ::posix_spawn(&pid, program.c_str(), setup.actions(), setup.attributes(), argv.data(), environ);
  // Our copy must be closed, or the read end would never report the end of the output.
  write_end.reset();
  if (spawned != 0) return failure(fmt::format("spawn {}: {}", program, app_state::system_text(spawned)));

  std::string output;
  const WaitOutcome waited = wait_bounded(pid, RunLimit{limit}, read_end.get(), &output);
  // On this path the child may still run, so it is killed and collected before the pipe closes.
  if (waited.kind != WaitOutcome::Kind::Ended) {
    kill_and_collect(pid);
    if (waited.kind == WaitOutcome::Kind::Failed) return failure(app_state::system_text(waited.value));
    return failure("timeout");
  }
  // What the child wrote just before it ended.
  for (;;) {
    pollfd ready{read_end.get(), POLLIN, 0};
    // A zero timeout takes only what is already there, so a descendant that still holds the pipe
    // open cannot stall the check.
    if (::poll(&ready, 1, 0) <= 0) break;
    char buffer[4096];
    const ssize_t got = ::read(read_end.get(), buffer, sizeof buffer);
    if (got <= 0) break;
    if (output.size() < 65536) output.append(buffer, static_cast<std::size_t>(got));
  }

  const std::string text = velm_base::to_utf8_lossy(output);
  // Programs end their output with a line feed, so "1.4.0\n" has to become "1.4.0" before it is
  // parsed.
  const auto trimmed = velm_base::trim_unicode_white_space(text);
  const auto reported = parse_version(trimmed);
  // Only the printed text counts here; the child's exit status is not consulted.
  if (reported && *reported == expected) return std::nullopt;
  return failure(fmt::format("got {}, want {}", velm_base::debug_quoted(trimmed), version_text(expected)));
}

}  // namespace viewer::update
