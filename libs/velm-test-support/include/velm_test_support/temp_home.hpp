#pragma once
// A test fixture whose every case runs with its own temporary HOME (and no
// state-folder override), removed afterwards whatever the case did to it.
// Header-only, so the support library itself needs no test framework.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace velm_test_support {

class TempHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::umask(022);
    char pattern[] = "/tmp/velm-test-home-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    ::unsetenv("VELM_STATE_DIR");
    ::unsetenv("USERPROFILE");
    ::setenv("HOME", root_.c_str(), 1);
    old_cwd_ = std::filesystem::current_path();
  }

  void TearDown() override {
    namespace fs = std::filesystem;
    fs::current_path(old_cwd_);
    std::error_code ignored;
    // Give back write permission that a case may have taken away.
    for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0700);
    }
    fs::remove_all(root_, ignored);
  }

  // The application's state folder under the temporary HOME.
  std::filesystem::path state() const { return root_ / ".velm-trial"; }

  std::filesystem::path root_;
  std::filesystem::path old_cwd_;
};

}  // namespace velm_test_support
