#pragma once
// Each case gets its own temporary HOME. The state-directory override is read
// once per process, so cases that set VELM_STATE_DIR must be the first to
// resolve the folder in their process (ctest runs every case alone).

#include <gtest/gtest.h>

#include <velm_test_support/files.hpp>
#include <velm_test_support/temp_home.hpp>

namespace app_state_test {

namespace fs = std::filesystem;
using velm_test_support::lines_of;
using velm_test_support::mode_of;
using velm_test_support::read_file;
using velm_test_support::write_file;

inline int& cases_in_process() {
  static int count = 0;
  return count;
}

class StateTest : public velm_test_support::TempHomeTest {
 protected:
  void SetUp() override {
    ++cases_in_process();
    TempHomeTest::SetUp();
  }

  // Cases that set VELM_STATE_DIR need a process of their own.
  bool needs_fresh_process() { return cases_in_process() > 1; }
};

#define REQUIRE_OWN_PROCESS()                                                          \
  do {                                                                                 \
    if (needs_fresh_process()) GTEST_SKIP() << "needs its own process (run by ctest)"; \
  } while (0)

}  // namespace app_state_test
