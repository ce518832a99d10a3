#pragma once
// The chrome's press, pointer and layout entries at one fixed instant, for
// tests about where things are rather than when.

#include <cstdint>

#include "viewer/shell/chrome_frame.hpp"
#include "viewer/shell/chrome_paint.hpp"

namespace viewer::shell::fixed_instant {

inline bool chrome_press(AppState& app, float x, float y, bool right_button, std::uint32_t time_ms = 0) {
  return shell::chrome_press(app, x, y, right_button, Instant{}, time_ms);
}
inline bool chrome_pointer_moved(AppState& app) { return shell::chrome_pointer_moved(app, Instant{}); }
inline Rect layout_window_chrome(AppState& app, const Rect& window) {
  return shell::layout_window_chrome(app, window, Instant{});
}

}  // namespace viewer::shell::fixed_instant
