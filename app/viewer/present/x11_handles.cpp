/*
 * Asks SDL for the window's native handles and hands them over only when the window runs on X11;
 * each failure returns an error placed within "surface".
 */
#include "viewer/present/x11_handles.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include <fmt/format.h>

namespace viewer::present {

std::expected<X11Handles, PresentError> x11_handles(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL checks this version before it fills the struct, so it is set first.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE)
    return std::unexpected(window_failed("", SDL_GetError()).within("surface"));
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) {
    return X11Handles{static_cast<void*>(info.info.x11.display),
                      static_cast<std::uintptr_t>(info.info.x11.window)};
  }
#endif
  return std::unexpected(
      present_error(PresentErrorKind::Unsupported, "the OpenGL ES back end draws only into X11 windows")
          .within("surface"));
}

}  // namespace viewer::present
