#pragma once
// The window's title as the X desktop shows it. SDL converts the title
// through the process's locale, which stays "C": a title with any character
// beyond ASCII (the dash and dots of every document title) then reaches
// WM_NAME garbled and never reaches _NET_WM_NAME, the UTF-8 title window
// managers show. The title's bytes are set on both properties as UTF-8.

#include <string_view>

struct SDL_Window;

namespace viewer::shell {

// Sets _NET_WM_NAME and WM_NAME of an X11 window to `title` (UTF-8); false
// when the window is not an X11 window or the X client library SDL uses is
// not loaded.
bool set_x11_utf8_title(SDL_Window* window, std::string_view title);

}  // namespace viewer::shell
