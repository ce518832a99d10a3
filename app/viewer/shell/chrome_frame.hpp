#pragma once
// The window's chrome: the pointer presses and moves that open and close
// its menus, the context menu's keys, and the chrome's part of the
// snapshot the toolbar and panels are drawn from.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include <dozu_du/frame.hpp>
#include <velm_doc/marks.hpp>

#include "viewer/keys/key_table.hpp"
#include "viewer/shell/app_state.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/ui/chrome/ui_state.hpp"

namespace viewer::shell {

// A pointer press: true when the chrome took it.
// `time_ms` is the platform's time of the press (0 unknown): a double
// click is told by it even when the first click's edit took a while.
// `now` is the instant the press happened.
bool chrome_press(AppState& app, float x, float y, bool right_button, Instant now, std::uint32_t time_ms = 0);
// Keys while the document's context menu is open: Up and Down move the
// highlight over the rows that can run (wrapping), Enter runs the highlighted
// row, Escape closes; every other key is kept. False when no context menu is
// open.
bool context_menu_key(AppState& app, keys::NamedKey key, Instant now);
// The pointer moved: true when what it is over changed what the chrome shows.
bool chrome_pointer_moved(AppState& app, Instant now);

}  // namespace viewer::shell
