#pragma once
// Presses on the toolbar's buttons and the status bar's language and zoom
// elements of the last painted frame.

#include "viewer/shell/app_state.hpp"

namespace viewer::shell {

// A left press on a toolbar button of the last frame (its topmost region):
// the button's action runs when enabled; true for every such press, false
// for any other.
bool click_toolbar_toggle(AppState& app, float x, float y, Instant now);

// A left press on the status bar's language, zoom, zoom-out, zoom-in or
// zoom-slider element of the last frame; false for any other press.
bool toolbar_press(AppState& app, float x, float y);

}  // namespace viewer::shell
