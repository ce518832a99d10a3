/*
 * Defines the frame's constructor and destructor where `RedrawCache` is complete, which its
 * `unique_ptr` member needs.
 */
#include "viewer/shell/window_frame.hpp"

#include "viewer/shell/redraw_cache.hpp"

namespace viewer::shell {

WindowFrame::WindowFrame() = default;
WindowFrame::~WindowFrame() = default;

void request_redraw(const WindowFrame& frame) {
  if (frame.window) frame.window->request_redraw();
}

}  // namespace viewer::shell
