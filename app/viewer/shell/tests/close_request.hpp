#pragma once
// What a window manager's close button sends: WM_DELETE_WINDOW to the window,
// through a connection of its own to the display DISPLAY names. Kept apart
// from the tests that use it, so Xlib's macros reach no other test file.

#include <string>

namespace viewer::shell::testing {

// False when the display cannot be opened or the window id is not a number.
bool send_close_request(const std::string& window);

}  // namespace viewer::shell::testing
