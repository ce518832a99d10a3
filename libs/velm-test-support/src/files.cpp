/*
 * Gives tests scratch paths and simple ways to write, read and inspect files as raw bytes.
 * temp_path creates nothing on disk; it records the path in a process-wide list, whose destructor
 * removes whatever is there at normal exit. The other functions keep no state.
 */
#include "velm_test_support/files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

namespace velm_test_support {

namespace {

// Every scratch path handed out is removed when the test process ends, so
// runs leave nothing behind in the shared temporary folder.
class ScratchPaths {
 public:
  ScratchPaths() = default;
  ScratchPaths(const ScratchPaths&) = delete;
  ScratchPaths& operator=(const ScratchPaths&) = delete;
  ~ScratchPaths() {
    for (const auto& path : paths_) {
      std::error_code ignored;
      // The error_code overload reports a failed removal without throwing; an exception leaving
      // this destructor would terminate the process.
      std::filesystem::remove_all(path, ignored);
    }
  }
  void add(const std::filesystem::path& path) {
    const std::scoped_lock lock(mutex_);
    paths_.push_back(path);
  }

 private:
  std::mutex mutex_;
  std::vector<std::filesystem::path> paths_;
};

ScratchPaths& scratch_paths() {
  static ScratchPaths paths;
  return paths;
}

}  // namespace

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // A file that cannot be opened yields an empty string, just as an empty one does.
  text << in.rdbuf();
  return text.str();
}

std::filesystem::path temp_path(std::string_view name) {
  std::filesystem::path folder = "/tmp";
  for (const char* variable : {"TEST_TMPDIR", "TMPDIR"}) {
    const char* value = std::getenv(variable);
    // A variable set to an empty string counts as unset.
    if (value != nullptr && *value != '\0') {
      folder = value;
      break;
    }
  }
  // With process id 4321, "a.txt" becomes "/tmp/4321-a.txt"; the same name asked for twice gives
  // the same path.
  auto path = folder / (std::to_string(::getpid()) + "-" + std::string(name));
  scratch_paths().add(path);
  return path;
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

unsigned mode_of(const std::filesystem::path& path) {
  struct stat st {};
  // A symbolic link is not followed. 0xFFFF cannot equal a real result, which is at most 07777.
  if (::lstat(path.c_str(), &st) != 0) return 0xFFFF;
  return st.st_mode & 07777;
}

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // "a\n\nb\n" gives "a", "" and "b": a final newline adds no empty line.
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace velm_test_support
