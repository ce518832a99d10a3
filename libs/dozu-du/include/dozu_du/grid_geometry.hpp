#pragma once
// The layout state of one spreadsheet grid: both axes, the merged ranges,
// the scroll offsets and the frozen counts. Given the cells area on screen it
// turns cells and ranges into rectangles, finds the cell under the pointer,
// scrolls and applies the zoom.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dozu_du/frame_rect.hpp"
#include "dozu_du/grid_axis.hpp"

namespace dozu_du {

// Columns c0..=c1 and rows r0..=r1.
struct CellRange {
  std::uint32_t c0 = 0;
  std::uint32_t r0 = 0;
  std::uint32_t c1 = 0;
  std::uint32_t r1 = 0;
  bool operator==(const CellRange&) const = default;
};

// The merged ranges of a sheet with an index over their rows, so that the
// merge of one cell and the merges of a visible block are found without
// scanning every range. The list keeps the order it was given in; lookups
// answer as a scan of that order would.
class GridMerges {
 public:
  GridMerges() = default;
  explicit GridMerges(std::vector<CellRange> ranges);
  // Replaces the ranges; each is stored with its corners ordered.
  void assign(std::vector<CellRange> ranges);
  std::span<const CellRange> ranges() const noexcept { return ranges_; }
  bool empty() const noexcept { return ranges_.empty(); }
  std::size_t size() const noexcept { return ranges_.size(); }

  // The first range whose top-left cell is the cell, else the first range
  // that contains it.
  std::optional<CellRange> lookup(std::uint32_t col, std::uint32_t row) const;
  // Every range meeting columns first_col..=last_col and rows
  // first_row..=last_row, in list order.
  std::vector<CellRange> in_block(std::uint32_t first_col, std::uint32_t last_col, std::uint32_t first_row,
                                  std::uint32_t last_row) const;
  // Every range meeting any of the blocks, once each, in list order.
  std::vector<CellRange> in_blocks(std::span<const CellRange> blocks) const;

  bool operator==(const GridMerges& other) const { return ranges_ == other.ranges_; }

 private:
  void rebuild_index();
  // Calls `visit` with the number of every range with r0 ≤ last_row and
  // r1 ≥ first_row.
  template <typename Visit>
  void visit_rows(std::uint32_t first_row, std::uint32_t last_row, Visit&& visit) const;

  std::vector<CellRange> ranges_;
  std::vector<std::uint32_t> by_top_;    // range numbers sorted by r0
  std::vector<std::uint32_t> top_rows_;  // r0 of by_top_, ascending
  std::vector<std::uint32_t> max_r1_;    // implicit tree of the largest r1 over by_top_
  std::size_t leaves_ = 0;
};

struct GridGeometry {
  GridAxis columns;
  GridAxis rows;
  GridMerges merges;
  std::uint64_t merges_dropped = 0;  // ranges the builder left out; not read here
  float scroll_x = 0.0f;
  float scroll_y = 0.0f;
  std::uint32_t frozen_cols = 0;
  std::uint32_t frozen_rows = 0;
};

// The sheet grid's entry counts.
inline constexpr std::uint32_t kGridColumns = 16384;
inline constexpr std::uint32_t kGridRows = 1048576;

AxisView grid_column_view(const GridGeometry& geometry, const Rect& area) noexcept;
AxisView grid_row_view(const GridGeometry& geometry, const Rect& area) noexcept;

enum class GridPane : std::uint8_t {
  TopLeft = 0,
  TopRight = 1,
  BottomLeft = 2,
  BottomRight = 3,
  Outside = 4
};

// A cell of the user interface: column, then row, both zero-based.
struct CellAddr {
  std::uint32_t col = 0;
  std::uint32_t row = 0;
  bool operator==(const CellAddr&) const = default;
};

GridPane grid_pane_at(const GridGeometry& geometry, const Rect& area, float x, float y) noexcept;
std::optional<CellAddr> grid_hit_test(const GridGeometry& geometry, const Rect& area, float x, float y);
std::optional<Rect> grid_merged_cell_rect(const GridGeometry& geometry, const Rect& area, std::uint32_t col,
                                          std::uint32_t row);
std::optional<Rect> grid_cell_rect_merged(const GridGeometry& geometry, const Rect& area, std::uint32_t col,
                                          std::uint32_t row);
std::optional<Rect> grid_range_rect(const GridGeometry& geometry, const Rect& area, std::uint32_t c0,
                                    std::uint32_t r0, std::uint32_t c1, std::uint32_t r1) noexcept;
std::vector<CellRange> grid_merges_in(const GridMerges& merges, std::uint32_t first_col,
                                      std::uint32_t last_col, std::uint32_t first_row,
                                      std::uint32_t last_row);
void grid_scroll_to_cell(GridGeometry& geometry, const Rect& area, std::uint32_t col,
                         std::uint32_t row) noexcept;
void grid_scroll_by(GridGeometry& geometry, const Rect& area, float dx, float dy) noexcept;
void grid_scale_sizes(GridGeometry& geometry, float factor) noexcept;

}  // namespace dozu_du
