#pragma once
// The open workbook on screen: its session and what the last frame of it
// left for the next one.

#include <memory>
#include <optional>

#include <dozu_du/frame.hpp>

#include "viewer/render/scroll_reuse.hpp"
#include "viewer/sheet/host.hpp"

namespace viewer::ui::painter {
class Painter;
}

namespace viewer::shell {

struct SheetWindow {
  SheetWindow();
  ~SheetWindow();
  sheet::SheetApp sheet;
  std::unique_ptr<ui::painter::Painter> painter;  // made once per theme and scale
  float painter_scale = 0.0f;
  bool painter_dark = false;
  // The last frame's pixels and commands, so a frame repaints what changed
  // and a scroll step moves the grid's pixels instead of painting them.
  render::ReusedFrame pixels;
  std::optional<dozu_du::Rect> pixels_grid;
  float pixels_scroll_x = 0.0f;
  float pixels_scroll_y = 0.0f;
};

}  // namespace viewer::shell
