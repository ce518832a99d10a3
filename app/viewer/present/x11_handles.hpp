#pragma once
// The X11 display and window behind an SDL window, for the EGL surface. Kept
// apart: X11's headers define names (Success, None, Status) that clash with
// ordinary C++ ones elsewhere.

#include <cstdint>
#include <expected>
#include <string>

#include "viewer/present/present_error.hpp"

struct SDL_Window;

namespace viewer::present {

struct X11Handles {
  void* display = nullptr;
  std::uintptr_t window = 0;
};

// "surface: …" when SDL cannot tell or the window is not an X11 one.
std::expected<X11Handles, PresentError> x11_handles(SDL_Window* window);

}  // namespace viewer::present
