/*
 * Works on blocks of table cells given as inclusive row and column ranges within one table.
 * cell_block_of builds a block from two cells and widens it until no merged cell crosses its
 * border; the other functions then pick the boxes that lie wholly inside. Because of that order, a
 * block made here holds each cell either entirely or not at all.
 */
#include "viewer/doc_state/cell_block.hpp"

#include <algorithm>

namespace viewer::doc_state {

namespace {

// Both ranges include their ends, so ranges that share a single index meet: 0 to 2 and 2 to 5 do,
// 0 to 2 and 3 to 5 do not.
bool spans_meet(std::uint64_t a0, std::uint64_t a1, std::uint64_t b0, std::uint64_t b1) noexcept {
  return a0 <= b1 && b0 <= a1;
}

bool overlaps(const velm_layout::CellBox& cell, const CellBlock& block) noexcept {
  return cell.table_key == block.table && spans_meet(cell.row, last_row(cell), block.row0, block.row1) &&
         spans_meet(cell.col, last_col(cell), block.col0, block.col1);
}

}  // namespace

// A span of 0 counts as 1. Row 2 with span 3 ends at row 4; row 0 with span 0 ends at row 0, where
// a plain subtraction would wrap round to a huge number.
std::uint64_t last_row(const velm_layout::CellBox& cell) noexcept {
  return cell.row + std::max<std::uint64_t>(cell.row_span, 1) - 1;
}

std::uint64_t last_col(const velm_layout::CellBox& cell) noexcept {
  return cell.col + std::max<std::uint64_t>(cell.col_span, 1) - 1;
}

bool cell_inside(const velm_layout::CellBox& cell, const CellBlock& block) noexcept {
  return cell.table_key == block.table && cell.row >= block.row0 && last_row(cell) <= block.row1 &&
         cell.col >= block.col0 && last_col(cell) <= block.col1;
}

// Cells of different tables have no common block. The two cells may come in either order. Say they
// lie in row 0, columns 0 and 2, and the cell between them spans rows 0 and 1: the block grows to
// rows 0 to 1, and if a cell in row 1 then spans columns 2 and 3, it grows again to column 3.
std::optional<CellBlock> cell_block_of(const std::vector<velm_layout::CellBox>& cells, const velm_layout::CellBox& a,
                                       const velm_layout::CellBox& b) {
  if (a.table_key != b.table_key) return std::nullopt;
  CellBlock block{a.table_key, std::min(a.row, b.row), std::max(last_row(a), last_row(b)),
                  std::min(a.col, b.col), std::max(last_col(a), last_col(b))};
  // Each widening can bring in further straddling cells; a walk that widens
  // nothing ends it, and cells + 1 walks bound it.
  for (std::size_t walk = 0; walk <= cells.size(); ++walk) {
    bool widened = false;
    for (const velm_layout::CellBox& cell : cells) {
      // Only a cell that crosses the border widens the block. Once taken in it stays inside, since
      // the block never shrinks.
      if (!overlaps(cell, block) || cell_inside(cell, block)) continue;
      block.row0 = std::min(block.row0, cell.row);
      block.row1 = std::max(block.row1, last_row(cell));
      block.col0 = std::min(block.col0, cell.col);
      block.col1 = std::max(block.col1, last_col(cell));
      widened = true;
    }
    if (!widened) break;
  }
  return block;
}

std::vector<std::pair<std::size_t, std::size_t>> cells_in_rect(const std::vector<velm_layout::CellBox>& cells,
                                                               const CellBlock& block) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  for (const velm_layout::CellBox& cell : cells) {
    // Boxes without lines have no paragraphs to name, so their keys are not used.
    if (cell.has_lines == 0 || !cell_inside(cell, block)) continue;
    ranges.emplace_back(static_cast<std::size_t>(cell.first_para_key),
                        static_cast<std::size_t>(cell.last_para_key));
  }
  // Several boxes may name the same paragraphs; sorting puts equal ranges side by side, which
  // unique needs to drop them.
  std::ranges::sort(ranges);
  ranges.erase(std::unique(ranges.begin(), ranges.end()), ranges.end());
  return ranges;
}

std::vector<PageRect> cell_block_rects(const std::vector<velm_layout::CellBox>& cells, const CellBlock& block,
                                       std::uint64_t first_page, std::uint64_t last_page) {
  std::vector<PageRect> rects;
  for (const velm_layout::CellBox& cell : cells) {
    // Empty cells are kept here, as they are highlighted too.
    if (!cell_inside(cell, block) || cell.page < first_page || cell.page > last_page) continue;
    rects.push_back(PageRect{cell.page, cell.x0, cell.y0, cell.x1 - cell.x0, cell.y1 - cell.y0});
  }
  return rects;
}

}  // namespace viewer::doc_state
