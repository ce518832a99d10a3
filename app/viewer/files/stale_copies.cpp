/*
 * Finds leftover staged copies by reading the writer's process id from each file name and keeping
 * regular files whose writer no longer runs.
 */
#include "viewer/files/stale_copies.hpp"

#include <signal.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>

namespace viewer::files {

namespace {

// The process id in "velm-save-{pid}-{attempt}-{name}"; 0 when the name does
// not have that shape.
long writer_of(std::string_view name) {
  if (!name.starts_with(kStagedPrefix)) return 0;
  name.remove_prefix(kStagedPrefix.size());
  long pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  // A dash must follow the digits: "velm-save-12-0-a.docx" gives 12, while "velm-save-12" gives 0.
  if (error != std::errc{} || end == name.data() || end == name.data() + name.size() || *end != '-') return 0;
  return pid;
}

// Signal 0 only tests for existence; EPERM means the process exists but may not be signalled.
bool process_running(long pid) {
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

}  // namespace

std::vector<std::filesystem::path> stale_staged_copies(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    const long pid = writer_of(it->path().filename().native());
    if (pid == 0 || process_running(pid)) continue;
    // Clearing the error lets the loop, which tests the same variable, go on past this entry.
    if (!it->is_regular_file(error) || error) {
      error.clear();
      continue;
    }
    found.push_back(it->path());
  }
  std::ranges::sort(found);
  return found;
}

}  // namespace viewer::files
