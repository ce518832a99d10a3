#pragma once
// The handler that routes each of the window's events.

#include "viewer/shell/app_state.hpp"
#include "viewer/shell/window_event_types.hpp"

namespace viewer::shell {

void on_window_event(AppState& app, const WindowEvent& event, Instant now);

// A button pressed: the chrome, the find panel, then the document.
void pointer_pressed(AppState& app, const MousePressed& press, Instant now);

// The wheel over the document: Ctrl zooms, otherwise it scrolls.
void on_mouse_wheel(AppState& app, const MouseWheel& wheel, Instant now);

// A key press: the open menu's keys, else the key table's command on the
// open document and what it asks of the application.
void dispatch_ui_input(AppState& app, const KeyPressed& key, Instant now);

}  // namespace viewer::shell
