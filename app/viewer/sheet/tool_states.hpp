#pragma once
// Which toolbar buttons the selection shows pressed: a button is `On` when
// every cell of the selection has its format, `Outlined` when only some do.

#include <optional>
#include <utility>
#include <vector>

#include <dozu_du/frame_ids.hpp>
#include <dozu_du/widget.hpp>
#include <velm_base/colour.hpp>

#include "viewer/sheet/session.hpp"

namespace viewer::sheet {

using ToolStates = std::vector<std::pair<dozu_du::ToolId, dozu_du::ControlState>>;

// The states of the selection from `active` to `range_end` (the active cell
// alone without one), plain buttons left out: bold, italic, a set
// horizontal alignment, a vertical alignment other than the bottom, wrapped
// text, the currency and percent number formats, then merged cells. A cell not stored counts with the
// workbook's first cell style, as the grid draws it.
ToolStates selection_tool_states(const LiveCells& cells, CellAddr active, std::optional<CellAddr> range_end);

// What the text- and fill-colour buttons show under their icons: the active
// cell's font colour and its fill, as the grid paints them. A cell not stored
// takes the workbook's first cell style's font and has no fill; a font in the
// automatic colour and an unfilled cell give none (an empty swatch).
struct ToolColours {
  std::optional<velm_base::Rgba> text;
  std::optional<velm_base::Rgba> fill;
  bool operator==(const ToolColours&) const = default;
};
ToolColours active_cell_colours(const LiveCells& cells, CellAddr active);

}  // namespace viewer::sheet
