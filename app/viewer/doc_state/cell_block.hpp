#pragma once
// Rectangular blocks of table cells over the layout's cell boxes: the
// smallest block holding two cells with no cell straddling its border, the
// paragraph ranges of the cells inside a block, and the rectangles that
// highlight it on the pages.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "viewer/doc_state/doc_state.hpp"
#include "velm_layout/cell_box.hpp"

namespace viewer::doc_state {

std::uint64_t last_row(const velm_layout::CellBox& cell) noexcept;
std::uint64_t last_col(const velm_layout::CellBox& cell) noexcept;
bool cell_inside(const velm_layout::CellBox& cell, const CellBlock& block) noexcept;

std::optional<CellBlock> cell_block_of(const std::vector<velm_layout::CellBox>& cells, const velm_layout::CellBox& a,
                                       const velm_layout::CellBox& b);

// (first, last) global paragraph index of each cell inside the block that
// holds paragraphs, ascending, without repeats.
std::vector<std::pair<std::size_t, std::size_t>> cells_in_rect(const std::vector<velm_layout::CellBox>& cells,
                                                               const CellBlock& block);

struct PageRect {
  std::uint64_t page = 0;
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool operator==(const PageRect&) const = default;
};
// Pages `first_page` to `last_page` inclusive.
std::vector<PageRect> cell_block_rects(const std::vector<velm_layout::CellBox>& cells, const CellBlock& block,
                                       std::uint64_t first_page, std::uint64_t last_page);

}  // namespace viewer::doc_state
