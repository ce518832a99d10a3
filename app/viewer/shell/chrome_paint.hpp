#pragma once
// The chrome's frame painted around and over the pages.

#include <cstdint>

#include "viewer/shell/app_state.hpp"
#include "viewer/shell/chrome_session.hpp"

struct _cairo;

namespace viewer::shell {

// Paints the chrome's frame for this redraw (no pixels yet) and returns the
// document area, where the pages go.
Rect layout_window_chrome(AppState& app, const Rect& window, Instant now);

enum class ChromeLayer : std::uint8_t { Under, Over };
// Draws the frame's commands below the pages (bars, panels) or over them
// (menus, pop-ups, dialogs, toasts).
void paint_window_chrome(AppState& app, _cairo* cr, ChromeLayer layer);
// The painter those commands are painted with.
const ui::painter::Painter& chrome_painter(AppState& app);

}  // namespace viewer::shell
