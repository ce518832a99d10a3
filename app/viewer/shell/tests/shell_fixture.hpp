#pragma once
// The start most shell tests share: a temporary home, English texts, and an
// application state that began at a fixed instant and draws into a fake
// window.

#include <cstdint>
#include <memory>

#include <velm_test_support/temp_home.hpp>

#include "fake_window.hpp"
#include "shell_test_constants.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/shell/app_state.hpp"
#include "viewer/shell/instant.hpp"

namespace viewer::shell::shell_tests {

class ShellTest : public velm_test_support::TempHomeTest {
 protected:
  // The state began at `started_at`; the window is `width` by `height`
  // pixels at scale 1.
  explicit ShellTest(Instant started_at = kNow, std::uint32_t width = 800, std::uint32_t height = 600)
      : window(std::make_shared<FakeWindow>(width, height, 1.0f)), started_at_(started_at) {}

  void SetUp() override {
    TempHomeTest::SetUp();
    i18n::set_current_lang(i18n::Lang::En);
    app.timers.started_at = started_at_;
    app.frame.window = window;
  }

  AppState app;
  std::shared_ptr<FakeWindow> window;

 private:
  Instant started_at_;
};

}  // namespace viewer::shell::shell_tests
