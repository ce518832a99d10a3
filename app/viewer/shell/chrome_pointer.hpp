#pragma once
// Pointer services of the chrome between frames, on the last painted
// frame: the pointer's shape, presses on the sidebar toggles and splitters,
// on the find list's and the document's scrollbars and on the dialogs, and
// the drags they start.

#include <cstdint>
#include <optional>

#include <dozu_du/frame.hpp>

#include "viewer/shell/app_state.hpp"

namespace viewer::shell {

// The pointer's shape: 0 "default", 1 "col-resize", 2 "row-resize", 3 "pointer".
enum class CursorClass : std::uint8_t { Default, ColResize, RowResize, Pointer };
CursorClass cursor_class(const AppState& app);
// Tells the window the shape when it changed since the last call.
void update_window_cursor(AppState& app);

void toggle_sidebar(AppState& app, dozu_du::Side side);
bool sidebar_click(AppState& app, float x, float y);

// The find results list's bar: a press on the thumb starts its drag, above
// or below it pages the list.
bool scrollbar_hit(AppState& app, float x, float y, Instant now);
// The document view's bars.
bool document_scrollbar_pointer(AppState& app, float x, float y, Instant now);
// A thumb drag in progress follows the pointer: true when it did.
bool scrollbar_drag_move(AppState& app, float x, float y, Instant now);

// Presses while a dialog is open: every press is the dialog's.
bool dialog_press(AppState& app, float x, float y);
// A dialog button was pressed.
void confirm_dialog(AppState& app, const dozu_du::WidgetId& button);

// The status bar's own buttons (sidebar toggles, zoom).
bool status_press(AppState& app, float x, float y);

// The primary button was released: drags end.
void chrome_release(AppState& app, float x, float y);

}  // namespace viewer::shell
