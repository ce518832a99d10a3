#pragma once
// The rulers in the window: their geometry measured from the open document
// and the view, presses on them (handles start a drag, the tab-kind box
// steps the kind, a click adds a tab stop, a double click opens the Tabs
// dialog), and the drag that moves a handle and sets its value at the
// release.

#include <optional>

#include "viewer/shell/app_state.hpp"
#include "viewer/ui/chrome/ruler.hpp"

namespace viewer::shell {

// None without an open document with a layout.
std::optional<ui::RulerGeometry> ruler_geometry(const AppState& app, const Rect& viewport);

// A primary press: true when a ruler took it.
bool ruler_press(AppState& app, float x, float y, Instant now, std::uint32_t time_ms = 0);
// The pointer moved while a handle is dragged: true when it moved the handle.
bool ruler_drag_move(AppState& app, float x, float y);
// The button was released: the dragged handle's value is set on the
// document (or a tab stop dragged off the ruler removed).
void ruler_drag_release(AppState& app, float x, float y);

// The tab kind new tab stops get, read once from the settings.
ui::TabKind current_tab_kind(Chrome& chrome, Prefs& prefs);

}  // namespace viewer::shell
