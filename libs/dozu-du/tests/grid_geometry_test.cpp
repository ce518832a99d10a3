/*
 * Pins the mapping between screen coordinates and cells: which pane and cell a point falls in,
 * which rectangle a cell or range occupies, and how far scrolling may go. The geometry tests start
 * from a sheet of equal cells, change frozen counts, scroll offsets, merges or sizes, and compare
 * with numbers worked out by hand. The merge index is instead compared with a plain scan of
 * generated ranges. Most expected rectangles rest on one relation: a scrolled cell appears at area
 * origin plus content offset minus scroll, while a frozen one ignores the scroll.
 */
#include "dozu_du/grid_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace dozu_du {
namespace {

// Columns 64 wide, rows 20 high; the cells area starts at (100, 50).
GridGeometry sheet(std::uint32_t frozen_cols = 0, std::uint32_t frozen_rows = 0) {
  GridGeometry g;
  g.columns = GridAxis{{}, 64.0f, kGridColumns};
  g.rows = GridAxis{{}, 20.0f, kGridRows};
  g.frozen_cols = frozen_cols;
  g.frozen_rows = frozen_rows;
  return g;
}

// The area is 640 × 400, so ten default columns and twenty default rows fit exactly.
const Rect kArea{100.0f, 50.0f, 740.0f, 450.0f};

TEST(GridGeometry, PanesAndHitsWithFrozenColumnsAndScroll) {
  GridGeometry g = sheet(2, 1);
  // Frozen columns end at 100 + 2 × 64 = 228 and the frozen row at 70. The point (300, 75) lies
  // past both, so its column comes from 500 + 200 = 700, which is inside column 10. The right edge
  // 740 is exclusive.
  g.scroll_x = 500.0f;
  struct Case {
    float x, y;
    GridPane pane;
    std::optional<CellAddr> cell;
  };
  const Case cases[] = {
      {99.0f, 60.0f, GridPane::Outside, std::nullopt},  // header band
      {110.0f, 49.0f, GridPane::Outside, std::nullopt},
      {110.0f, 55.0f, GridPane::TopLeft, CellAddr{0, 0}},
      {227.9f, 55.0f, GridPane::TopLeft, CellAddr{1, 0}},
      // Just right of the boundary (228): content 500 + 128 → column 9.
      {228.0f, 55.0f, GridPane::TopRight, CellAddr{9, 0}},
      {110.0f, 70.0f, GridPane::BottomLeft, CellAddr{0, 1}},
      {300.0f, 75.0f, GridPane::BottomRight, CellAddr{10, 1}},
      {740.0f, 75.0f, GridPane::Outside, std::nullopt},
      {std::nanf(""), 75.0f, GridPane::Outside, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grid_pane_at(g, kArea, c.x, c.y), c.pane) << c.x << "," << c.y;
    EXPECT_EQ(grid_hit_test(g, kArea, c.x, c.y), c.cell) << c.x << "," << c.y;
  }
}

TEST(GridGeometry, MergedRangesAnswerTheirTopLeftCell) {
  GridGeometry g = sheet();
  g.merges.assign({{1, 1, 3, 4}});  // B2:D5
  // The first point is in C4, inside the merge, so it answers B2. The last is in column 4, just
  // past the inclusive end column 3, so it answers its own cell.
  EXPECT_EQ(grid_hit_test(g, kArea, 100.0f + 64.0f * 2.5f, 50.0f + 20.0f * 3.5f), (CellAddr{1, 1}));
  EXPECT_EQ(grid_hit_test(g, kArea, 100.0f + 64.0f * 1.5f, 50.0f + 20.0f * 1.5f), (CellAddr{1, 1}));
  EXPECT_EQ(grid_hit_test(g, kArea, 100.0f + 64.0f * 4.5f, 50.0f + 20.0f * 1.5f), (CellAddr{4, 1}));
  const Rect whole{164.0f, 70.0f, 356.0f, 150.0f};
  EXPECT_EQ(grid_merged_cell_rect(g, kArea, 2, 3), whole);
  EXPECT_EQ(grid_cell_rect_merged(g, kArea, 3, 4), whole);
  EXPECT_EQ(grid_range_rect(g, kArea, 3, 4, 1, 1), whole);  // corners in reverse order
  EXPECT_EQ(grid_range_rect(g, kArea, 1, 1, 3, 4), whole);
}

TEST(GridGeometry, MergeUnderTheFrozenPaneIsClippedOnlyInItsVisibleRect) {
  GridGeometry g = sheet(1, 0);
  g.merges.assign({{1, 0, 3, 0}});  // B1:D1, scrolling columns
  g.scroll_x = 32.0f;               // B is half under the frozen column A
  // Unclipped, the merge starts at 100 + 64 − 32 = 132; its visible part starts at the frozen edge
  // 164. Both end at 100 + 256 − 32 = 324.
  EXPECT_EQ(grid_merged_cell_rect(g, kArea, 2, 0), (Rect{164.0f, 50.0f, 324.0f, 70.0f}));
  EXPECT_EQ(grid_cell_rect_merged(g, kArea, 2, 0), (Rect{132.0f, 50.0f, 324.0f, 70.0f}));
}

TEST(GridGeometry, ScrollToCellAndScrollBy) {
  GridGeometry g = sheet(0, 2);
  // The row pane runs from 90 to 450 (360 px): row 40 ends at 820 in content.
  grid_scroll_to_cell(g, kArea, 0, 40);
  EXPECT_EQ(g.scroll_y, 820.0f - 40.0f - 360.0f);
  // A row above the visible ones: its top meets the frozen boundary.
  grid_scroll_to_cell(g, kArea, 0, 5);
  EXPECT_EQ(g.scroll_y, 100.0f - 40.0f);
  grid_scroll_to_cell(g, kArea, kGridColumns, 5);  // out of range: unchanged
  EXPECT_EQ(g.scroll_y, 60.0f);
  g.scroll_y = 0.0f;
  grid_scroll_by(g, kArea, -10.0f, -10.0f);
  EXPECT_EQ(g.scroll_x, 0.0f);
  EXPECT_EQ(g.scroll_y, 0.0f);
  grid_scroll_by(g, kArea, 1e30f, std::nanf(""));
  // A huge step stops where the last column meets the right edge: content width minus the 640 px
  // view.
  EXPECT_EQ(g.scroll_x, 64.0f * kGridColumns - 640.0f);
  EXPECT_EQ(g.scroll_y, 0.0f);
}

TEST(GridGeometry, ScaleSizesClampsAndKeepsOffsetsConsistent) {
  GridGeometry g = sheet();
  axis_set_size(g.columns, 3, 1500.0f);
  axis_set_size(g.rows, 7, 10.0f);
  axis_hide(g.rows, 9);
  grid_scale_sizes(g, 2.0f);
  // 1500 × 2 = 3000 is capped at 2000, and the offset of column 5 must include the capped size. A
  // hidden row stays at 0 and is not raised to the minimum of 4.
  EXPECT_EQ(axis_size_of(g.columns, 3), 2000.0f);
  EXPECT_EQ(g.columns.default_size, 128.0f);
  EXPECT_EQ(axis_size_of(g.rows, 9), 0.0f);
  EXPECT_EQ(axis_offset_of(g.columns, 5), 128.0f * 4.0f + 2000.0f);
  grid_scale_sizes(g, 0.125f);
  EXPECT_EQ(axis_size_of(g.rows, 7), 4.0f);                          // 20 × 0.125 = 2.5, clamped
  EXPECT_EQ(axis_offset_of(g.rows, 10), 5.0f * 7.0f + 4.0f + 5.0f);  // rows 0-6, 7, 8, hidden 9
  for (const float bad : {1.0f, 0.0f, -2.0f, std::nanf(""), INFINITY}) {
    const GridAxis before = g.columns;
    grid_scale_sizes(g, bad);
    EXPECT_EQ(g.columns, before) << bad;
  }
}

// The indexed lookups answer exactly as a scan of the list in order would,
// overlapping ranges included.
TEST(GridMerges, IndexAgreesWithAScanInListOrder) {
  // The fixed seed repeats the same ranges on every run, so a failure can be reproduced.
  std::minstd_rand random(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<CellRange> ranges;
    const int n = static_cast<int>(random() % 60);
    for (int k = 0; k < n; ++k) {
      const auto c = static_cast<std::uint32_t>(random() % 20), r = static_cast<std::uint32_t>(random() % 40);
      ranges.push_back(
          {c, r, static_cast<std::uint32_t>(c + random() % 4), static_cast<std::uint32_t>(r + random() % 6)});
    }
    const GridMerges merges(ranges);
    for (std::uint32_t col = 0; col < 25; ++col) {
      for (std::uint32_t row = 0; row < 50; ++row) {
        std::optional<CellRange> expected;
        // A range that starts at the cell wins over an earlier one that merely covers it. With
        // {0,0,3,3} then {1,1,2,2}, cell (1,1) gives the second and (2,1) the first.
        for (const CellRange& m : ranges) {
          if (m.c0 == col && m.r0 == row) {
            expected = m;
            break;
          }
        }
        if (!expected) {
          for (const CellRange& m : ranges) {
            if (m.c0 <= col && col <= m.c1 && m.r0 <= row && row <= m.r1) {
              expected = m;
              break;
            }
          }
        }
        ASSERT_EQ(merges.lookup(col, row), expected) << col << "," << row;
      }
    }
    const auto a = static_cast<std::uint32_t>(random() % 20), c = static_cast<std::uint32_t>(random() % 40);
    const auto b = static_cast<std::uint32_t>(a + random() % 8),
               d = static_cast<std::uint32_t>(c + random() % 10);
    std::vector<CellRange> expected;
    for (const CellRange& m : ranges) {
      // Bounds are inclusive, so touching one shared cell counts; a and b are columns, c and d
      // rows. The result must also keep list order.
      if (m.r0 <= d && m.c1 >= a && m.c0 <= b && m.r1 >= c) expected.push_back(m);
    }
    EXPECT_EQ(grid_merges_in(merges, a, b, c, d), expected);
  }
}

TEST(GridMerges, CornersAreOrderedOnAssign) {
  const GridMerges merges({{3, 4, 1, 1}});
  EXPECT_EQ(merges.ranges()[0], (CellRange{1, 1, 3, 4}));
  EXPECT_EQ(merges.lookup(2, 2), (CellRange{1, 1, 3, 4}));
  EXPECT_EQ(GridMerges().lookup(0, 0), std::nullopt);
}

}  // namespace
}  // namespace dozu_du
