#pragma once
// A page of a real document drawn into the document area with a block of
// table cells selected, so the highlight of cell blocks (merged cells
// included) can be reviewed on real files.

#include <string_view>

#include "dozu_du/frame.hpp"
#include "dozu_du/theme.hpp"
#include "viewer/render/pixmap.hpp"

namespace viewer::ui_oracle {

// `request` is PATH or PATH|r0,c0,r1,c1[,table]. Draws the page of the first
// corner cell with the block highlighted into `area` of `target` and prints
// the CELL-DOC line; false, with the reason on standard error and nothing
// drawn, when the block, the file or the cells cannot be had.
bool render_cell_doc(std::string_view request, render::Pixmap& target, const dozu_du::Rect& area,
                     const dozu_du::Theme& theme, bool dark_paper);

}  // namespace viewer::ui_oracle
