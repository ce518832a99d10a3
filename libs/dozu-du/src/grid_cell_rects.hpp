#pragma once
// Cell rectangles for a merge already found. Painting knows the merges that
// meet the visible block (the frame's merge regions), so it looks cells up
// there instead of in the sheet's whole merge index.

#include <optional>
#include <span>

#include "dozu_du/grid.hpp"

namespace dozu_du::detail {

// The visible part of the cell, or of `merge` when it is given.
std::optional<Rect> merged_cell_rect(const GridGeometry& geometry, const Rect& area, std::uint32_t col,
                                     std::uint32_t row, const CellRange* merge);
// The whole cell or `merge`, unclipped, when any of it is visible.
std::optional<Rect> full_cell_rect(const GridGeometry& geometry, const Rect& area, std::uint32_t col,
                                   std::uint32_t row, const CellRange* merge);
// The merge of a visible cell among the regions, by the rule of the merge
// lookup: the first region the cell starts, else the first that holds it.
const CellRange* region_merge(std::span<const MergeRegion> regions, std::uint32_t col, std::uint32_t row);

}  // namespace dozu_du::detail
