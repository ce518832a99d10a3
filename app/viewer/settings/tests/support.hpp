#pragma once
// Each case runs with its own temporary HOME (the state folder is resolved
// from it on every call).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace settings_test {

namespace fs = std::filesystem;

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

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::umask(022);
    char pattern[] = "/tmp/velm-settings-test-XXXXXX";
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
    fs::remove_all(root_, ignored);
  }

  fs::path state() const { return root_ / ".velm-trial"; }
  fs::path ui_json() const { return state() / "ui.json"; }

  void put_ui_json(std::string_view text) {
    fs::create_directories(state());
    write_file(ui_json(), text);
  }

  std::vector<std::string> journal_lines() const {
    std::vector<std::string> lines;
    std::istringstream in(read_file(state() / "events.jsonl"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  fs::path root_;
  fs::path old_cwd_;
};

}  // namespace settings_test
