#pragma once
// The interactive application: the window, its event loop and the handlers
// the loop's events go to.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <dozu_du/theme.hpp>
#include <dozu_du/widget_scroll.hpp>

#include "viewer/shell/app_state.hpp"

union SDL_Event;

namespace viewer::shell {

class LoopProbe;

struct ThemePair {
  dozu_du::Theme light;
  dozu_du::Theme dark;
};

struct WindowedRunOptions {
  bool sheet_mode = false;
  std::optional<std::string> file;
  std::optional<ThemePair> theme;
  bool cpu_present = false;
  std::vector<std::string> launch_warnings;
  std::optional<dozu_du::ScrollerStyle> scroller;
  std::shared_ptr<LoopProbe> loop_probe;
};

// Runs the window until the user quits; the process exit code.
int run_windowed_app(const WindowedRunOptions& options);

// One SDL event through the handlers, as the event loop hands it over.
void handle_sdl_event(AppState& app, const SDL_Event& event, Instant now);

// True when a display server can be reached (DISPLAY or WAYLAND_DISPLAY set).
bool display_available();

}  // namespace viewer::shell
