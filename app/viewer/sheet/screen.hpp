#pragma once
// The spreadsheet screen painted into a frame from the screen model: the
// toolbar, the formula bar, the bottom bar with the sheet tabs and the zoom,
// and the grid with its cells, headers and editor.

#include <optional>
#include <vector>

#include <dozu_du/frame.hpp>
#include <dozu_du/frame_ids.hpp>

#include "viewer/sheet/session.hpp"

namespace viewer::ui {
struct UiState;
}

namespace viewer::sheet {

struct SheetScreenInput {
  const SheetGridModel& model;
  std::optional<dozu_du::WidgetId> hovered;
  std::optional<dozu_du::WidgetId> focused;
  bool english = false;
  bool caret_on = true;
  bool legacy_scrollbars = false;
  bool recently_scrolled = false;
  // The window's chrome state: with it the screen also paints the menu bar,
  // its open menu, the combo panel, the tooltip and the notices.
  const ui::UiState* chrome = nullptr;
};

struct SheetScreenResult {
  std::optional<dozu_du::Rect> grid_viewport;  // the cells area
  std::vector<dozu_du::ToolId> overflow;       // toolbar slots that did not fit
};

SheetScreenResult paint_sheet_screen(dozu_du::Frame& frame, const SheetScreenInput& input,
                                     const dozu_du::Rect& window, const dozu_du::TextMeasure& measure);

}  // namespace viewer::sheet
