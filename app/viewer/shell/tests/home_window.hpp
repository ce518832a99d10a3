#pragma once
// The program started without a file on a private X server: its start
// screen, where to click on it (found by laying out the same chrome here for
// the same settings and window size), and the colour of a point of it.

#include <optional>
#include <string>
#include <utility>

#include "chrome_at_fixed_instant.hpp"
#include "fake_window.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/shell/chrome_frame.hpp"
#include "viewer/shell/chrome_paint.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/home_press.hpp"
#include "viewer/shell/start_screen.hpp"
#include "xvfb_window.hpp"

namespace viewer::shell::testing {

class HomeWindow : public WindowedRun {
 protected:
  // Starts the program with no file and answers its window.
  std::string launch_home() {
    program_ = spawn(velm_test_support::with_libraries_kept({VELM_OFFICE_BINARY, "--cpu-present"}), false);
    if (!program_) return {};
    // The title the first frame sets (the window is created under the bare
    // product name first).
    std::string window;
    eventually([&] {
      window = output_of("xdotool search --name 'drop a .docx' 2>/dev/null | head -1");
      return !window.empty() || program_ended();
    });
    if (!window.empty()) xdotool("windowfocus --sync " + window);
    return window;
  }
  // The centre of an element as the program paints it now.
  std::optional<std::pair<int, int>> element_at(const std::string& window, const dozu_du::WidgetId& id,
                                                std::uint8_t page, i18n::Lang lang) {
    const auto [w, h] = size_of(window);
    AppState probe;
    probe.frame.window = std::make_shared<FakeWindow>(w, h, 1.0f);
    const i18n::Lang before = i18n::current_lang();
    i18n::set_current_lang(lang);
    refresh_recent_files(probe, Instant{});
    set_home_page(probe, page);
    fixed_instant::layout_window_chrome(probe, {0, 0, static_cast<float>(w), static_cast<float>(h)});
    i18n::set_current_lang(before);
    for (const dozu_du::HitRegion& r : chrome_session(probe.chrome, probe.prefs).frame.regions) {
      if (r.id == id)
        return std::pair{static_cast<int>((r.rect.x0 + r.rect.x1) / 2),
                         static_cast<int>((r.rect.y0 + r.rect.y1) / 2)};
    }
    return std::nullopt;
  }
  void click(const std::string& window, std::pair<int, int> at) {
    xdotool("mousemove --window " + window + " " + std::to_string(at.first) + " " +
            std::to_string(at.second));
    xdotool("click 1");
  }
};

}  // namespace viewer::shell::testing
