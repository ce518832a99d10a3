#pragma once
// Each case gets its own temporary HOME. The state-directory override is read
// once per process, so cases that set VELM_STATE_DIR must be the first to
// resolve the folder in their process (ctest runs every case alone).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace app_state_test {

namespace fs = std::filesystem;

inline int& cases_in_process() {
  static int count = 0;
  return count;
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline unsigned mode_of(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0xFFFF;
  return st.st_mode & 07777;
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

class StateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ++cases_in_process();
    ::umask(022);
    char pattern[] = "/tmp/velm-state-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    ::unsetenv("VELM_STATE_DIR");
    ::unsetenv("USERPROFILE");
    ::setenv("HOME", root_.c_str(), 1);
    old_cwd_ = fs::current_path();
  }

  void TearDown() override {
    fs::current_path(old_cwd_);
    std::error_code ignored;
    // Give back write permission that a case may have taken away.
    for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0700);
    }
    fs::remove_all(root_, ignored);
  }

  // Cases that set VELM_STATE_DIR need a process of their own.
  bool needs_fresh_process() {
    if (cases_in_process() > 1) {
      return true;
    }
    return false;
  }

  fs::path state() const { return root_ / ".velm-trial"; }

  fs::path root_;
  fs::path old_cwd_;
};

#define REQUIRE_OWN_PROCESS()                                                          \
  do {                                                                                 \
    if (needs_fresh_process()) GTEST_SKIP() << "needs its own process (run by ctest)"; \
  } while (0)

}  // namespace app_state_test
