#pragma once
// Which toolbar buttons the selection shows pressed: a button is `On` when
// every cell of the selection has its format, `Outlined` when only some do.

#include <optional>
#include <utility>
#include <vector>

#include <dozu_du/frame_ids.hpp>
#include <dozu_du/widget.hpp>

#include "viewer/sheet/session.hpp"

namespace viewer::sheet {

using ToolStates = std::vector<std::pair<dozu_du::ToolId, dozu_du::ControlState>>;

// The states of the selection from `active` to `range_end` (the active cell
// alone without one), plain buttons left out: bold, italic, a set
// horizontal alignment, a vertical alignment other than the bottom, wrapped
// text, the currency and percent number formats, then merged cells. A cell not stored counts with the
// workbook's first cell style, as the grid draws it.
ToolStates selection_tool_states(const LiveCells& cells, CellAddr active, std::optional<CellAddr> range_end);

}  // namespace viewer::sheet
