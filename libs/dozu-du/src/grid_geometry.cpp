/*
 * Maps between cells and pixels for a scrolled grid with frozen columns and rows, and finds the
 * merged ranges that a cell or block touches. Each axis is handled on its own through a view built
 * from its sizes, scroll and frozen count; a rectangle exists only when both axes give a span.
 * Merges keep the caller's list order, which decides between overlapping ranges, beside a separate
 * index sorted by top row. That index holds positions in the list, so it is rebuilt whenever the
 * list is assigned.
 */
#include "dozu_du/grid_geometry.hpp"

#include "grid_cell_rects.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace dozu_du {
namespace {

bool contains(const CellRange& m, std::uint32_t col, std::uint32_t row) noexcept {
  return m.c0 <= col && col <= m.c1 && m.r0 <= row && row <= m.r1;
}

Rect rect_from(AxisSpan xs, AxisSpan ys) noexcept {
  return {xs.first, ys.first, std::max(xs.first, xs.second), std::max(ys.first, ys.second)};
}

double finite_or_zero(float value) noexcept { return std::isfinite(value) ? value : 0.0; }

// Only sized overrides carry a size to scale; other kinds pass through untouched. A product that
// is NaN or overflows falls to the minimum size. The extras are rebuilt last, from entry 0,
// because the default and any override may have changed.
void scale_axis(GridAxis& axis, float factor) noexcept {
  const auto scaled = [factor](float size) {
    const float product = size * factor;
    return std::isfinite(product) ? std::clamp(product, kAxisMinSize, kAxisMaxSize) : kAxisMinSize;
  };
  axis.default_size = scaled(axis.default_size);
  for (AxisOverride& o : axis.overrides) {
    if (o.kind == AxisOverrideKind::Sized) o.size = scaled(o.size);
  }
  axis_rebuild_extras(axis, 0);
}

}  // namespace

GridMerges::GridMerges(std::vector<CellRange> ranges) { assign(std::move(ranges)); }

void GridMerges::assign(std::vector<CellRange> ranges) {
  ranges_ = std::move(ranges);
  // The index and the containment tests rely on c0 <= c1 and r0 <= r1, so ranges given from the
  // opposite corner are turned round first.
  for (CellRange& m : ranges_) {
    if (m.c0 > m.c1) std::swap(m.c0, m.c1);
    if (m.r0 > m.r1) std::swap(m.r0, m.r1);
  }
  rebuild_index();
}

void GridMerges::rebuild_index() {
  const std::size_t n = ranges_.size();
  // Sorts positions and leaves the ranges in place, since a range's position in the list is its
  // priority in lookups. The top rows are copied out in sorted order for the binary search.
  by_top_.resize(n);
  for (std::size_t i = 0; i < n; ++i) by_top_[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(by_top_.begin(), by_top_.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return ranges_[a].r0 < ranges_[b].r0; });
  top_rows_.resize(n);
  for (std::size_t i = 0; i < n; ++i) top_rows_[i] = ranges_[by_top_[i]].r0;
  // Rounds the leaf count up to a power of two, so the children of a node are 2n and 2n + 1. Five
  // ranges get 8 leaves and 16 slots; an empty list still gets one leaf.
  leaves_ = 1;
  while (leaves_ < n) leaves_ *= 2;
  // Node 1 is the root; leaves start at `leaves_`. Empty leaves hold 0 and are
  // never reached, since queries stop at the count of ranges.
  max_r1_.assign(2 * leaves_, 0);
  for (std::size_t i = 0; i < n; ++i) max_r1_[leaves_ + i] = ranges_[by_top_[i]].r1;
  for (std::size_t node = leaves_ - 1; node >= 1; --node) {
    max_r1_[node] = std::max(max_r1_[2 * node], max_r1_[2 * node + 1]);
  }
}

// Visits the ranges that share a row with first_row..last_row, giving their list positions. Take
// ranges over rows 0-1, 0-9 and 5-6 and a query for row 4: two tops are at or above 4, so the
// limit is 2 and the third is cut off. Of the other two, the first reaches only row 1 and is
// pruned, and the second is visited.
template <typename Visit>
void GridMerges::visit_rows(std::uint32_t first_row, std::uint32_t last_row, Visit&& visit) const {
  if (ranges_.empty()) return;
  // Ranges starting at or above last_row form a prefix of `by_top_`; among
  // them the tree leads to those reaching down to first_row. The depth-first
  // stack never holds more than one pending sibling per level.
  const std::size_t limit = static_cast<std::size_t>(
      std::upper_bound(top_rows_.begin(), top_rows_.end(), last_row) - top_rows_.begin());
  if (limit == 0) return;
  struct Item {
    std::size_t node, lo, size;
  };
  std::array<Item, 80> stack;
  std::size_t depth = 0;
  stack[depth++] = {1, 0, leaves_};
  while (depth > 0) {
    const Item item = stack[--depth];
    if (item.lo >= limit || max_r1_[item.node] < first_row) continue;
    if (item.size == 1) {
      visit(by_top_[item.lo]);
      continue;
    }
    const std::size_t half = item.size / 2;
    // The right half goes on the stack first so that the left half is popped first, which makes
    // visits run in order of top row.
    stack[depth++] = {2 * item.node + 1, item.lo + half, half};
    stack[depth++] = {2 * item.node, item.lo, half};
  }
}

std::optional<CellRange> GridMerges::lookup(std::uint32_t col, std::uint32_t row) const {
  std::optional<std::uint32_t> top_left;
  std::optional<std::uint32_t> containing;
  // Visits come in order of top row and not of the list, so the lowest position has to be tracked
  // by comparison. A range starting at the cell beats one that merely holds it, whatever their
  // positions.
  visit_rows(row, row, [&](std::uint32_t number) {
    const CellRange& m = ranges_[number];
    if (!contains(m, col, row)) return;
    if (m.c0 == col && m.r0 == row && (!top_left || number < *top_left)) top_left = number;
    if (!containing || number < *containing) containing = number;
  });
  if (top_left) return ranges_[*top_left];
  if (containing) return ranges_[*containing];
  return std::nullopt;
}

std::vector<CellRange> GridMerges::in_block(std::uint32_t first_col, std::uint32_t last_col,
                                            std::uint32_t first_row, std::uint32_t last_row) const {
  const CellRange block{first_col, first_row, last_col, last_row};
  return in_blocks(std::span<const CellRange>(&block, 1));
}

std::vector<CellRange> GridMerges::in_blocks(std::span<const CellRange> blocks) const {
  std::vector<std::uint32_t> numbers;
  for (const CellRange& block : blocks) {
    visit_rows(block.r0, block.r1, [&](std::uint32_t number) {
      const CellRange& m = ranges_[number];
      if (m.c1 >= block.c0 && m.c0 <= block.c1) numbers.push_back(number);
    });
  }
  // A merge that meets several blocks is collected once for each, so duplicates are dropped.
  // Sorting also restores list order, which lets a first-match scan over the result agree with the
  // single-cell lookup.
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  std::vector<CellRange> out;
  out.reserve(numbers.size());
  for (const std::uint32_t number : numbers) out.push_back(ranges_[number]);
  return out;
}

AxisView grid_column_view(const GridGeometry& geometry, const Rect& area) noexcept {
  return AxisView{geometry.columns, finite_or_zero(geometry.scroll_x), area.x0, area.x1,
                  std::min(geometry.columns.count, geometry.frozen_cols)};
}

AxisView grid_row_view(const GridGeometry& geometry, const Rect& area) noexcept {
  return AxisView{geometry.rows, finite_or_zero(geometry.scroll_y), area.y0, area.y1,
                  std::min(geometry.rows.count, geometry.frozen_rows)};
}

GridPane grid_pane_at(const GridGeometry& geometry, const Rect& area, float x, float y) noexcept {
  // NaN needs its own test because it fails every comparison below and would pass as inside. The
  // right and bottom edges are outside.
  if (std::isnan(x) || std::isnan(y) || x < area.x0 || x >= area.x1 || y < area.y0 || y >= area.y1) {
    return GridPane::Outside;
  }
  const double bx = axis_view_pane(grid_column_view(geometry, area), false).second;
  const double by = axis_view_pane(grid_row_view(geometry, area), false).second;
  const int column_part = x < bx ? 0 : 1;
  const int row_part = y < by ? 0 : 1;
  // The cast relies on the panes being numbered row by row: a point right of the frozen columns
  // and below the frozen rows gives 1 * 2 + 1 = 3.
  return static_cast<GridPane>(row_part * 2 + column_part);
}

std::optional<CellAddr> grid_hit_test(const GridGeometry& geometry, const Rect& area, float x, float y) {
  if (grid_pane_at(geometry, area, x, y) == GridPane::Outside) return std::nullopt;
  const auto col = axis_view_index_at(grid_column_view(geometry, area), x);
  const auto row = axis_view_index_at(grid_row_view(geometry, area), y);
  if (!col || !row) return std::nullopt;
  // A hit anywhere in a merge reports the cell where the merge starts, so callers need no merge
  // lookup of their own.
  if (const auto m = geometry.merges.lookup(col->second, row->second)) return CellAddr{m->c0, m->r0};
  return CellAddr{col->second, row->second};
}

std::optional<Rect> grid_range_rect(const GridGeometry& geometry, const Rect& area, std::uint32_t c0,
                                    std::uint32_t r0, std::uint32_t c1, std::uint32_t r1) noexcept {
  const auto xs = axis_view_range_span(grid_column_view(geometry, area), std::min(c0, c1), std::max(c0, c1));
  const auto ys = axis_view_range_span(grid_row_view(geometry, area), std::min(r0, r1), std::max(r0, r1));
  if (!xs || !ys) return std::nullopt;
  return rect_from(*xs, *ys);
}

std::optional<Rect> detail::merged_cell_rect(const GridGeometry& geometry, const Rect& area,
                                             std::uint32_t col, std::uint32_t row, const CellRange* merge) {
  if (merge != nullptr) return grid_range_rect(geometry, area, merge->c0, merge->r0, merge->c1, merge->r1);
  const auto xs = axis_view_span(grid_column_view(geometry, area), col);
  const auto ys = axis_view_span(grid_row_view(geometry, area), row);
  if (!xs || !ys) return std::nullopt;
  return rect_from(*xs, *ys);
}

std::optional<Rect> detail::full_cell_rect(const GridGeometry& geometry, const Rect& area, std::uint32_t col,
                                           std::uint32_t row, const CellRange* merge) {
  // Extents are not cut at the area. For a column 80 wide with its first 30 scrolled out, the
  // result here is 80 wide, while the visible rectangle is 50.
  const AxisView columns = grid_column_view(geometry, area);
  const AxisView rows = grid_row_view(geometry, area);
  std::optional<AxisSpan> xs;
  std::optional<AxisSpan> ys;
  if (merge != nullptr) {
    xs = axis_view_range_extent(columns, merge->c0, merge->c1);
    ys = axis_view_range_extent(rows, merge->r0, merge->r1);
  } else {
    xs = axis_view_extent(columns, col);
    ys = axis_view_extent(rows, row);
  }
  if (!xs || !ys) return std::nullopt;
  return rect_from(*xs, *ys);
}

// The result points into the caller's regions and lasts only as long as that storage stays in
// place.
const CellRange* detail::region_merge(std::span<const MergeRegion> regions, std::uint32_t col,
                                      std::uint32_t row) {
  const CellRange* holding = nullptr;
  for (const MergeRegion& region : regions) {
    const CellRange& m = region.range;
    if (m.c0 == col && m.r0 == row) return &m;
    if (holding == nullptr && contains(m, col, row)) holding = &m;
  }
  return holding;
}

std::optional<Rect> grid_merged_cell_rect(const GridGeometry& geometry, const Rect& area, std::uint32_t col,
                                          std::uint32_t row) {
  const auto m = geometry.merges.lookup(col, row);
  return detail::merged_cell_rect(geometry, area, col, row, m ? &*m : nullptr);
}

std::optional<Rect> grid_cell_rect_merged(const GridGeometry& geometry, const Rect& area, std::uint32_t col,
                                          std::uint32_t row) {
  const auto m = geometry.merges.lookup(col, row);
  return detail::full_cell_rect(geometry, area, col, row, m ? &*m : nullptr);
}

std::vector<CellRange> grid_merges_in(const GridMerges& merges, std::uint32_t first_col,
                                      std::uint32_t last_col, std::uint32_t first_row,
                                      std::uint32_t last_row) {
  return merges.in_block(first_col, last_col, first_row, last_row);
}

void grid_scroll_to_cell(GridGeometry& geometry, const Rect& area, std::uint32_t col,
                         std::uint32_t row) noexcept {
  // A cell beyond either count leaves both scroll positions as they were. The cell's own column
  // and row are revealed, without a look at merges.
  if (col >= geometry.columns.count || row >= geometry.rows.count) return;
  const float x = axis_view_reveal(grid_column_view(geometry, area), col);
  const float y = axis_view_reveal(grid_row_view(geometry, area), row);
  geometry.scroll_x = x;
  geometry.scroll_y = y;
}

void grid_scroll_by(GridGeometry& geometry, const Rect& area, float dx, float dy) noexcept {
  // A delta that is not finite skips its own axis only. The sum starts from the view's scroll,
  // where a stored NaN or infinity already counts as 0.
  if (std::isfinite(dx)) {
    const AxisView view = grid_column_view(geometry, area);
    geometry.scroll_x = axis_view_clamp_scroll(view, view.scroll + dx);
  }
  if (std::isfinite(dy)) {
    const AxisView view = grid_row_view(geometry, area);
    geometry.scroll_y = axis_view_clamp_scroll(view, view.scroll + dy);
  }
}

void grid_scale_sizes(GridGeometry& geometry, float factor) noexcept {
  // The negated comparison also turns away NaN. Since sizes are clamped, scaling by 2 and then by
  // 0.5 need not bring back the old sizes.
  if (!std::isfinite(factor) || !(factor > 0.0f) || factor == 1.0f) return;
  scale_axis(geometry.columns, factor);
  scale_axis(geometry.rows, factor);
}

}  // namespace dozu_du
