#pragma once
// The side panels' chrome: how wide each panel may be in a window, the row
// of tabs at a panel's top, and the splitter handle that resizes a panel.
// The last two record draw commands and hit regions; they paint nothing.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "dozu_du/frame.hpp"

namespace viewer::ui::painter {

// Stored widths in logical pixels; none hides that side's panel.
struct StoredPanelWidths {
  std::optional<std::uint32_t> left;
  std::optional<std::uint32_t> right;
};

struct PanelWidths {
  float left = 0.0f;  // device pixels, 0 for a hidden panel
  float right = 0.0f;
  bool operator==(const PanelWidths&) const = default;
};

// Panels between 200 logical pixels and 40 % of the window; the document
// column keeps 320 logical pixels while the window allows, by shrinking the
// panels, then hiding the right one, then the left one.
PanelWidths clamp_panel_width(const StoredPanelWidths& stored, float window_width, float scale);

struct TabItem {
  dozu_du::WidgetId id;
  std::string_view label;
};

// What the chrome reads of the UI state: the widget under the pointer and
// the side whose splitter is being dragged.
struct PanelPointerState {
  std::optional<dozu_du::WidgetId> hovered;
  std::optional<dozu_du::Side> dragging_splitter;
};

// A row of equal tabs at the cursor's top; the cursor's top moves below the
// row and its separator. Nothing when the row does not fit.
void paint_tab_row(dozu_du::Frame& frame, dozu_du::Rect& cursor, std::span<const TabItem> items,
                   std::size_t selected, const PanelPointerState& state, const dozu_du::TextMeasure& measure);

void paint_splitter_handle(dozu_du::Frame& frame, const dozu_du::Rect& rect, dozu_du::Side side,
                           const PanelPointerState& state, const dozu_du::TextMeasure& measure);

}  // namespace viewer::ui::painter
