#pragma once
// Keys and typed text on the open paragraph, custom page and Tabs dialogs:
// while one is open it takes the keyboard, its focused field is edited in
// place, Enter applies it, Tab walks its focus ring and Escape closes it.

#include <string_view>

#include "viewer/keys/command.hpp"
#include "viewer/shell/app_state.hpp"
#include "viewer/shell/window_event_types.hpp"

namespace viewer::shell {

// An editing command (caret, deletion, clipboard, undo) on the focused
// field of the paragraph or custom page dialog; false when neither is open
// or the command is not a field's.
bool dialog_field_edit_key(WindowFrame& frame, Chrome& chrome, const keys::Command& command);

// A key while one of the three dialogs is open: true when it took the key
// (an open dialog takes every key, whether or not it did anything).
bool dialog_key(AppState& app, const KeyPressed& key);

// Typed text while a dialog is open: one printable character goes into the
// focused field; true when a dialog is open.
bool dialog_text(AppState& app, std::string_view text);

}  // namespace viewer::shell
