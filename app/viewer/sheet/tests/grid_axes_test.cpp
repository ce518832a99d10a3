// The sheet's grid in pixels: column widths through the first font's digit
// width, row heights, merged ranges and frozen panes.
#include <gtest/gtest.h>

#include <cmath>

#include "viewer/sheet/grid_axes.hpp"

namespace viewer::sheet {
namespace {

using zuzi_dez::CellFont;
using zuzi_dez::ColumnInfo;
using zuzi_dez::Worksheet;

// Builds a new geometry from the sheet on each call, so a test can change the sheet and ask again
// with nothing left over from the call before. CellFont{} is the default first font; the 53 and 15
// pixel sizes expected below rest on it.
dozu_du::GridGeometry axes(const Worksheet& sheet, std::optional<CellFont> font = CellFont{}) {
  dozu_du::GridGeometry out;
  sheet_grid_axes(out, sheet, font);
  return out;
}

TEST(SheetGridAxes, DefaultsOfTheFirstFont) {
  struct Case {
    const char* name;
    std::optional<double> default_width;
    std::optional<std::uint32_t> base_width;
    float column;
  };
  // With a digit 6 pixels wide, no width at all gives 8 * 6 + 5 = 53 and a base width of 10 gives
  // 10 * 6 + 5 = 65. An explicit default width gets no 5 added: 8.43 * 6 = 50.58, which comes out
  // as 51.
  const Case cases[] = {
      {"Calibri 11 without widths", std::nullopt, std::nullopt, 53.0f},
      {"defaultColWidth 8.43", 8.43, std::nullopt, 51.0f},
      {"defaultColWidth over 255 is 255", 300.0, std::nullopt, static_cast<float>(column_pixels(255.0, 6))},
      {"a negative width is 0, raised to 4", -3.0, std::nullopt, 4.0f},
      {"baseColWidth 10", std::nullopt, 10u, 65.0f},
  };
  for (const Case& c : cases) {
    Worksheet sheet;
    sheet.format.default_column_width = c.default_width;
    sheet.format.base_column_width = c.base_width;
    const dozu_du::GridGeometry g = axes(sheet);
    EXPECT_EQ(g.columns.default_size, c.column) << c.name;
    EXPECT_TRUE(g.columns.overrides.empty()) << c.name;
    EXPECT_EQ(g.columns.count, 16384u) << c.name;
    EXPECT_EQ(g.rows.default_size, 15.0f) << c.name;
    EXPECT_EQ(g.rows.count, 1048576u) << c.name;
  }
}

TEST(SheetGridAxes, DigitWidthOfUnknownFonts) {
  EXPECT_EQ(max_digit_width(CellFont{"Calibri", 11.0}), 6u);
  // For an unknown face the width follows the point size but is held between 4 and 64 pixels, so 3
  // points gives the lower bound and 200 the upper. NaN has no usable size and gives 6, the same
  // as Calibri 11.
  EXPECT_EQ(max_digit_width(CellFont{"No Such Face", 20.0}), 10u);
  EXPECT_EQ(max_digit_width(CellFont{"No Such Face", 3.0}), 4u);
  EXPECT_EQ(max_digit_width(CellFont{"No Such Face", 200.0}), 64u);
  EXPECT_EQ(max_digit_width(CellFont{"No Such Face", NAN}), 6u);
  // Points become pixels at 96 / 72, so 30 points is 40. By the same rule 1000 points would be
  // 1333, and the 545 pixel cap applies instead.
  EXPECT_EQ(font_row_height(CellFont{"No Such Face", 30.0}), 40u);
  EXPECT_EQ(font_row_height(CellFont{"No Such Face", 1000.0}), 545u);
}

TEST(SheetGridAxes, ColumnRecordsInFileOrder) {
  Worksheet sheet;
  // Each record holds a width, a zero-based first and last column and the hidden flag, and a later
  // record wins where ranges overlap. The second one takes columns 3 and 4 from the first, which
  // leaves only column 2 wide.
  sheet.cols = {ColumnInfo{20.0, std::nullopt, 2, 4, false}, ColumnInfo{10.0, std::nullopt, 3, 100000, false},
                ColumnInfo{std::nullopt, std::nullopt, 7, 8, true},
                ColumnInfo{std::nullopt, std::nullopt, 9, 9, false},
                ColumnInfo{5.0, std::nullopt, 12, 11, false}};
  const dozu_du::GridGeometry g = axes(sheet);
  const float wide = static_cast<float>(column_pixels(20.0, 6));
  const float narrow = static_cast<float>(column_pixels(10.0, 6));
  EXPECT_EQ(dozu_du::axis_size_of(g.columns, 2), wide);
  EXPECT_EQ(dozu_du::axis_size_of(g.columns, 3), narrow);
  EXPECT_EQ(dozu_du::axis_size_of(g.columns, 16383), narrow);  // the last index is capped
  EXPECT_EQ(dozu_du::axis_size_of(g.columns, 7), 4.0f);        // hidden: size 4, hidden by the host
  EXPECT_EQ(dozu_du::axis_size_of(g.columns, 1), 53.0f);

  // A later all-columns record replaces the default and drops what came before.
  sheet.cols.push_back(ColumnInfo{30.0, std::nullopt, 0, 16383, false});
  const dozu_du::GridGeometry all = axes(sheet);
  EXPECT_EQ(all.columns.default_size, static_cast<float>(column_pixels(30.0, 6)));
  // With no overrides left, the once hidden columns 7 and 8 take the new default width too.
  EXPECT_TRUE(all.columns.overrides.empty());
}

TEST(SheetGridAxes, ManyOverlappingWideRecordsKeepTheLastWidthPerColumn) {
  Worksheet sheet;
  // Every record runs to the last column, so writing them out column by column could take about
  // 20000 * 16384, or 327 million, steps.
  for (std::uint32_t i = 0; i < 20000; ++i) {
    sheet.cols.push_back(ColumnInfo{static_cast<double>(1 + i % 40), std::nullopt, i % 50, 16383, false});
  }
  const dozu_du::GridGeometry g = axes(sheet);
  // Column c (c < 50) was last written by the last record starting at or
  // below it: record 19999 starts at 49 and covers everything from there.
  EXPECT_EQ(dozu_du::axis_size_of(g.columns, 16000), static_cast<float>(column_pixels(1 + 19999 % 40, 6)));
  // Only records that start at 0 cover column 0. The last of them is 19950, with width 1 + 30 =
  // 31, while record 19999 gives the far columns width 1 + 39 = 40.
  EXPECT_EQ(dozu_du::axis_size_of(g.columns, 0), static_cast<float>(column_pixels(1 + 19950 % 40, 6)));
}

TEST(SheetGridAxes, RowHeights) {
  Worksheet sheet;
  // 500 points would be 666 pixels, so this row meets the 545 cap.
  sheet.rows[0] = zuzi_dez::RowInfo{500.0, std::nullopt, false};
  sheet.rows[1] = zuzi_dez::RowInfo{std::nullopt, std::nullopt, true};
  // A row that is listed without a height is a case of its own: it keeps 15 even after the sheet's
  // default changes below.
  sheet.rows[2] = zuzi_dez::RowInfo{};
  EXPECT_EQ(dozu_du::axis_size_of(axes(sheet).rows, 0), 545.0f);
  EXPECT_EQ(dozu_du::axis_size_of(axes(sheet).rows, 1), 4.0f);
  EXPECT_EQ(dozu_du::axis_size_of(axes(sheet).rows, 2), 15.0f);

  sheet.format.custom_height = true;
  sheet.format.default_row_height = 30.0;
  const dozu_du::GridGeometry g = axes(sheet);
  EXPECT_EQ(g.rows.default_size, 40.0f);
  EXPECT_EQ(dozu_du::axis_size_of(g.rows, 2), 15.0f);  // a listed row takes the font's height
  EXPECT_EQ(dozu_du::axis_size_of(g.rows, 3), 40.0f);
}

TEST(SheetGridAxes, MergesAndFrozenPanes) {
  Worksheet sheet;
  // Sheet merges are written as row, column, while the CellRange expected below is left column,
  // top row, right column, bottom row. Rows 5 to 1 and columns 3 to 0 therefore come out sorted as
  // {0, 1, 3, 5}.
  sheet.merges.push_back({{5, 3}, {1, 0}});  // lower-right corner first
  sheet.merges.push_back({{2, 2}, {2, 2}});  // one cell: skipped
  // These ranges start at row 10, clear of the first merge. With that one they make 65537 real
  // merges, one over the limit; the single cell range counts neither as kept nor as dropped.
  for (std::uint32_t i = 0; i < 65536; ++i) sheet.merges.push_back({{10 + i, 0}, {10 + i, 1}});
  sheet.pane = zuzi_dez::SheetPane{2.0, 3.0, std::nullopt, "frozenSplit"};
  const dozu_du::GridGeometry g = axes(sheet);
  ASSERT_EQ(g.merges.size(), 65536u);
  EXPECT_EQ(g.merges_dropped, 1u);  // the 65537th range is counted, not kept
  EXPECT_EQ(g.merges.ranges()[0], (dozu_du::CellRange{0, 1, 3, 5}));
  EXPECT_EQ(g.frozen_cols, 2u);
  EXPECT_EQ(g.frozen_rows, 3u);

  // Only a frozen state turns the pane's numbers into row and column counts; with a plain split
  // the same 2.0 freezes nothing.
  sheet.pane->state = "split";
  EXPECT_EQ(axes(sheet).frozen_cols, 0u);
  // Pane positions are doubles from the sheet and must be bounded before they become counts, since
  // converting NaN or an out of range double to an integer is undefined in C++. NaN gives 0 and
  // 1e12 gives the full row count.
  sheet.pane = zuzi_dez::SheetPane{NAN, 1e12, std::nullopt, "frozen"};
  EXPECT_EQ(axes(sheet).frozen_cols, 0u);
  EXPECT_EQ(axes(sheet).frozen_rows, 1048576u);
}

}  // namespace
}  // namespace viewer::sheet
