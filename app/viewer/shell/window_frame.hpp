#pragma once
// The window and its frames: the platform's window and presenter, what the
// last frame left for the pointer, the document view's zoom and scroll, the
// keyboard's modifiers and the pointer, and the event loop's own services.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "viewer/present/diag.hpp"
#include "viewer/present/presenter.hpp"
#include "viewer/shell/window_port.hpp"

namespace viewer::ui {
class Clipboard;
}

namespace viewer::shell {

class LoopProbe;
struct RedrawCache;

struct RelayoutTime {
  double ms = 0;
  bool pages_changed = false;
};

struct WindowFrame {
  WindowFrame();
  ~WindowFrame();
  WindowFrame(const WindowFrame&) = delete;
  WindowFrame& operator=(const WindowFrame&) = delete;

  bool cpu_present = false;  // the launch asked for the CPU presenter
  std::shared_ptr<WindowPort> window;
  std::optional<present::Presenter> presenter;
  std::string presenter_line;
  // Presentation diagnostics ("diag.log"); absent until the window exists.
  std::optional<present::PresentDiag> present_diag;
  std::optional<LastFrame> last_frame;
  float ui_scale = 1.0f;
  bool first_frame_presented = false;
  std::unique_ptr<RedrawCache> redraw_cache;  // page images and the frame, kept between redraws
  std::optional<RelayoutTime> relayout_ms;

  // Zoom and scroll of the document view.
  float zoom = 1.0f;
  bool manual_zoom = false;
  float scroll_x = 0;
  float scroll_y = 0;

  // Input.
  std::uint16_t modifiers = 0;
  float pointer_x = 0;
  float pointer_y = 0;
  bool pointer_inside = false;
  // The desktop's clipboard.
  std::shared_ptr<ui::Clipboard> clipboard;

  // Wakes the event loop from another thread (a background search or the
  // Save As dialog that finished); set by the windowed run.
  std::function<void()> wake_loop;
  // The performance probe watching the loop; none in normal runs.
  std::shared_ptr<LoopProbe> loop_probe;
  // The loop ends after the current turn.
  bool exit_requested = false;
};

// Asks the window (when there is one) for a redraw.
void request_redraw(const WindowFrame& frame);

}  // namespace viewer::shell
