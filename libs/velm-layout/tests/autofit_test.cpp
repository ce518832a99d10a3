// Column fitting: the grid rules when it has width; otherwise surplus is
// shared, columns shrink in proportion or scale below their minimums; then
// every cell is placed with its insets.

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "velm_layout/table.hpp"

namespace velm_layout {
namespace {

// Builds small table models by hand, runs autofit_columns on them with a left edge and an
// available width, and compares the placed cells with widths worked out beforehand. Cells without
// margins or borders get an inset of 10 twips on either side, so a measured content width of 1000
// shows up as a column of 1020. Tests that set no grid exercise the fitting by content or
// preferred width; those with a grid mostly check how it wins and how cells are placed on it.
TableCellModel model_cell(std::optional<float> pref_width = std::nullopt, std::uint32_t span = 1) {
  TableCellModel c;
  c.pref_width = pref_width;
  c.grid_span = span;
  return c;
}

TableModel one_row(std::vector<TableCellModel> cells) {
  TableModel model;
  model.rows.push_back(TableRowModel{.cells = std::move(cells)});
  return model;
}

std::vector<float> widths_of(const PlacedTable& placed, std::size_t row = 0) {
  // at() throws for a row that was not placed, so the test fails instead of reading past the end.
  std::vector<float> widths;
  for (const auto& c : placed.rows.at(row)) widths.push_back(c.width);
  return widths;
}

// Two columns measured at max 1000 and 3000, min 500 and 800.
TableModel measured_pair() {
  auto model = one_row({model_cell(), model_cell()});
  // With the insets of 10 on both sides the columns prefer 1020 and 3020, together 4040, and need
  // at least 520 and 820, together 1340. The expected widths in the tests that use this pair
  // follow from these sums.
  model.content_widths = std::vector<ColumnContentWidths>{{1000, 500}, {3000, 800}};
  return model;
}

TEST(Autofit, GridRulesWhenItHasWidth) {
  auto model = one_row({model_cell(), model_cell()});
  model.grid = {2000, 3000};
  model.width_kind = TableWidthKind::Dxa;
  // Neither the table width of 9000 nor the content widths may show in the result: the table is as
  // wide as its grid, 2000 + 3000.
  model.width = 9000;
  model.content_widths = std::vector<ColumnContentWidths>{{100, 50}, {100, 50}};
  const auto placed = autofit_columns(model, 0, 10000);
  EXPECT_EQ(widths_of(placed), (std::vector<float>{2000, 3000}));
  EXPECT_EQ(placed.width, 5000);
  EXPECT_EQ(placed.rows[0][1].x, 2000);
}

TEST(Autofit, FittedWidthsByTargetWidth) {
  struct Case {
    const char* name;
    TableWidthKind kind;
    float width;
    float available;
    float first, second;
  };
  // Too narrow at 3000: the 1660 above the minimums are shared by the room between minimum and
  // preference, 500 to 2200, so the first column gets 520 + 1660 x 500 / 2700 = 827.41. With
  // surplus the columns grow in proportion: 6000 x 1020 / 4040 = 1514.85. A percentage of 2500 is
  // half the available width, 5000. A dxa width of 100 stops at the minimums and the table is
  // wider than asked, while an auto table given 670 is scaled below them, to 260 and 410.
  const Case cases[] = {
      {"auto, room to spare", TableWidthKind::Auto, 0, 10000, 1020, 3020},
      {"auto, too narrow", TableWidthKind::Auto, 0, 3000, 827.4074f, 2172.5925f},
      {"dxa surplus by preference", TableWidthKind::Dxa, 6000, 10000, 1514.8515f, 4485.1485f},
      {"pct of the available width", TableWidthKind::Pct, 2500, 10000, 1262.3762f, 3737.6238f},
      {"dxa below the minimums", TableWidthKind::Dxa, 100, 10000, 520, 820},
      // Auto narrower than the minimums: scaled to the available width.
      {"auto below the minimums", TableWidthKind::Auto, 0, 670, 670.0f * 520 / 1340, 670.0f * 820 / 1340},
  };
  for (const auto& c : cases) {
    auto model = measured_pair();
    model.width_kind = c.kind;
    model.width = c.width;
    const auto placed = autofit_columns(model, 0, c.available);
    const auto widths = widths_of(placed);
    EXPECT_NEAR(widths[0], c.first, 0.01) << c.name;
    EXPECT_NEAR(widths[1], c.second, 0.01) << c.name;
    // The tolerance is twice that of a column, since the errors of both add up in the sum.
    EXPECT_NEAR(placed.width, c.first + c.second, 0.02) << c.name;
  }
}

TEST(Autofit, SurplusSkipsColumnsWithFixedWidths) {
  // If the surplus were shared in proportion here too, the first column would grow to about 3187
  // instead of keeping its 2000.
  auto model = one_row({model_cell(2000.0f), model_cell()});
  model.content_widths = std::vector<ColumnContentWidths>{{1000, 500}, {3000, 800}};
  model.width_kind = TableWidthKind::Dxa;
  model.width = 8000;
  const auto widths = widths_of(autofit_columns(model, 0, 10000));
  // pref 2000 (fixed) and 3020; the surplus 2980 goes to the second column.
  EXPECT_FLOAT_EQ(widths[0], 2000);
  EXPECT_FLOAT_EQ(widths[1], 6000);
}

TEST(Autofit, SurplusSharedOverAllWhenEveryColumnIsFixed) {
  // The columns ask for 4000 of 8000 and neither is free to take the rest, so both grow in the
  // ratio 1 to 3, and each doubles. Preferred widths count as they are, without the insets added.
  auto model = one_row({model_cell(1000.0f), model_cell(3000.0f)});
  model.content_widths = std::vector<ColumnContentWidths>{{0, 0}, {0, 0}};
  model.width_kind = TableWidthKind::Dxa;
  model.width = 8000;
  const auto widths = widths_of(autofit_columns(model, 0, 10000));
  EXPECT_FLOAT_EQ(widths[0], 2000);
  EXPECT_FLOAT_EQ(widths[1], 6000);
}

TEST(Autofit, FixedWidthNeverBelowContentMinimum) {
  // The preferred 100 is less than the content minimum of 500 plus 20 for the insets, so the
  // column gets 520. The second column has no preference and gets its content's 3020.
  auto model = one_row({model_cell(100.0f), model_cell()});
  model.content_widths = std::vector<ColumnContentWidths>{{1000, 500}, {3000, 800}};
  const auto widths = widths_of(autofit_columns(model, 0, 10000));
  EXPECT_FLOAT_EQ(widths[0], 520);
  EXPECT_FLOAT_EQ(widths[1], 3020);
}

TEST(Autofit, SpannedFirstRowCellsFixNothingAndSpanTheirColumns) {
  // The 5000 belongs to a cell over two columns and must not reach either of them. The columns
  // come from their content, 120, 220 and 320, and the spanning cell is the sum of the first two,
  // 340.
  auto model = one_row({model_cell(5000.0f, 2), model_cell()});
  model.rows.push_back(TableRowModel{.cells = {model_cell(), model_cell(), model_cell()}});
  model.content_widths = std::vector<ColumnContentWidths>{{100, 0}, {200, 0}, {300, 0}};
  const auto placed = autofit_columns(model, 0, 10000);
  EXPECT_EQ(widths_of(placed, 0), (std::vector<float>{340, 320}));
  EXPECT_EQ(widths_of(placed, 1), (std::vector<float>{120, 220, 320}));
  // A cell's column counts the spans before it, so the second cell of the row stands in column 2.
  EXPECT_EQ(placed.rows[0][1].col, 2u);
  EXPECT_EQ(placed.rows[0][0].span, 2u);
}

TEST(Autofit, ZeroWidthColumnsShareEvenly) {
  auto model = one_row({model_cell(), model_cell()});
  // Margins of 0 take away the default insets, so the columns really prefer 0. A share in
  // proportion would then divide by a sum of 0; the expected result is an even split of 1000.
  model.cell_margins = CellMargins{.left = 0, .right = 0};
  model.content_widths = std::vector<ColumnContentWidths>{{0, 0}, {0, 0}};
  model.width_kind = TableWidthKind::Dxa;
  model.width = 1000;
  EXPECT_EQ(widths_of(autofit_columns(model, 0, 5000)), (std::vector<float>{500, 500}));
}

TEST(Autofit, EmptyContentListGivesNoColumns) {
  auto model = one_row({model_cell(), model_cell()});
  // A list that is present but empty, unlike the missing list of the next test. The cells are
  // still placed, with no width.
  model.content_widths = std::vector<ColumnContentWidths>{};
  const auto placed = autofit_columns(model, 0, 10000);
  EXPECT_EQ(widths_of(placed), (std::vector<float>{0, 0}));
  EXPECT_EQ(placed.width, 0);
  // The insets of a cell without width must not make its content width negative.
  for (const auto& c : placed.rows[0]) EXPECT_EQ(c.content_width, 0);
}

TEST(Autofit, NoContentWidthsAndNoGridGivesZeroWidths) {
  auto model = one_row({model_cell(), model_cell()});
  EXPECT_EQ(widths_of(autofit_columns(model, 0, 10000)), (std::vector<float>{0, 0}));
}

TEST(Autofit, CellsBeyondTheGridAreCutOff) {
  // The first cell takes up both grid columns, 1000 + 2000. The other two start at columns 2 and
  // 3, past the end, and keep their column numbers but get no width.
  auto model = one_row({model_cell(std::nullopt, 2), model_cell(), model_cell()});
  model.grid = {1000, 2000};
  const auto placed = autofit_columns(model, 0, 10000);
  EXPECT_EQ(widths_of(placed), (std::vector<float>{3000, 0, 0}));
  EXPECT_EQ(placed.rows[0][2].col, 3u);
}

TEST(Autofit, FixedPercentageTableScalesPreferredWidths) {
  auto model = one_row({model_cell(3000.0f), model_cell(1500.0f)});
  model.fixed = true;
  model.width_kind = TableWidthKind::Pct;
  // 5000 stands for the full available width. The preferred widths add up to 4500 against a target
  // of 9000, so both are doubled.
  model.width = 5000;
  EXPECT_EQ(widths_of(autofit_columns(model, 0, 9000)), (std::vector<float>{6000, 3000}));

  // One first-row cell without a preferred width: the grid is scaled to the
  // percentage instead, and every cell takes its width from it.
  model.rows.front().cells.push_back(model_cell());
  // The grid adds up to 1000 and the target is 9000, so the columns grow ninefold. The preferred
  // 3000 and 1500 no longer count.
  model.grid = {100, 200, 700};
  const PlacedTable by_grid = autofit_columns(model, 0, 9000);
  EXPECT_EQ(widths_of(by_grid), (std::vector<float>{900, 1800, 6300}));
  EXPECT_FLOAT_EQ(by_grid.width, 9000);

  // Half the width, over a grid wider than the page: it shrinks.
  model.width = 2500;
  // The target is now 4500 and the grid adds up to 18000, so the columns shrink to a quarter.
  model.grid = {6000, 6000, 6000};
  EXPECT_EQ(widths_of(autofit_columns(model, 0, 9000)), (std::vector<float>{1500, 1500, 1500}));

  // No grid to scale: the grid rules as it stands, and preferred widths unscaled.
  model.grid = {};
  // The third cell has neither a preferred width nor a grid column to take one from, so it gets 0.
  EXPECT_EQ(widths_of(autofit_columns(model, 0, 9000)), (std::vector<float>{3000, 1500, 0}));
}

TEST(Autofit, FixedTableIgnoresContentWidths) {
  auto model = one_row({model_cell(1200.0f), model_cell()});
  model.fixed = true;
  // The preferred 1200 wins over the grid's 0, and the cell without a preference takes the grid's
  // 800. The content minimum of 5000 would widen both if it were looked at.
  model.grid = {0, 800};
  model.content_widths = std::vector<ColumnContentWidths>{{5000, 5000}, {5000, 5000}};
  EXPECT_EQ(widths_of(autofit_columns(model, 0, 9000)), (std::vector<float>{1200, 800}));
}

TEST(Autofit, TablePositionByJustification) {
  struct Case {
    TableJc jc;
    float indent;
    float x;
  };
  // The table is 6000 wide in 9000, which leaves 3000: centred it moves by 1500, at the end by the
  // full 3000. Half of the left border of 20 is added in each case. The indent of 360 counts only
  // at the start, which the last two cases show by setting it without effect.
  const Case cases[] = {
      {TableJc::Start, 0, 100 + 10},
      {TableJc::Start, 360, 100 + 360 + 10},
      {TableJc::Center, 360, 100 + 1500 + 10},
      {TableJc::End, 360, 100 + 3000 + 10},
  };
  for (const auto& c : cases) {
    auto model = one_row({model_cell()});
    model.grid = {6000};
    model.border_left = 20;
    model.jc = c.jc;
    model.indent = c.indent;
    const auto placed = autofit_columns(model, 100, 9000);
    EXPECT_EQ(placed.x, c.x) << static_cast<int>(c.jc);
    EXPECT_EQ(placed.rows[0][0].x, c.x);
  }
}

TEST(Autofit, TableWithoutRowsTakesTheGridWidth) {
  TableModel model;
  // Without rows there are no cells to add up, so the width has to come from the grid alone.
  model.grid = {1000, 500};
  const auto placed = autofit_columns(model, 0, 9000);
  EXPECT_TRUE(placed.rows.empty());
  EXPECT_EQ(placed.width, 1500);
}

TEST(Autofit, CellInsetsFromBordersAndMargins) {
  struct Case {
    const char* name;
    std::optional<float> cell_left_border;
    float table_left, inside_v, table_right;
    CellMargins cell_margins;
    // Second (last) cell's insets.
    float left_inset, right_inset;
  };
  // An inset is the larger of the margin, 10 when there is none, and half the line on that side. A
  // right margin of 108 beats half of 20; a margin of 0 gives way to half of 40; a left margin of
  // 5 gives way to half of 60. In the last case the cell's own border of 0 is present and so
  // replaces the inside line, leaving the margin of 5. An absent border would take the line of the
  // table.
  const Case cases[] = {
      {"defaults", std::nullopt, 0, 0, 0, {}, 10, 10},
      {"right margin and line", std::nullopt, 0, 0, 20, {.left = {}, .right = 108}, 10, 108},
      {"line wider than margin", std::nullopt, 0, 0, 40, {.left = {}, .right = 0}, 10, 20},
      {"inside line wider than margin", std::nullopt, 0, 60, 0, {.left = 5}, 30, 10},
      {"own nil left border", 0.0f, 0, 60, 0, {.left = 5}, 5, 10},
  };
  for (const auto& c : cases) {
    auto first = model_cell();
    auto second = model_cell();
    second.border_left = c.cell_left_border;
    second.margins = c.cell_margins;
    auto model = one_row({first, second});
    model.grid = {1000, 1000};
    model.border_left = c.table_left;
    model.border_inside_v = c.inside_v;
    model.border_right = c.table_right;
    const auto placed = autofit_columns(model, 0, 9000);
    const auto& last = placed.rows[0][1];
    // The insets are not stored, so they are read back from the gap between the cell's box and its
    // content box.
    EXPECT_FLOAT_EQ(last.content_x - last.x, c.left_inset) << c.name;
    EXPECT_FLOAT_EQ(last.x + last.width - (last.content_x + last.content_width), c.right_inset) << c.name;
  }
}

TEST(Autofit, FirstCellUsesTableLeftBorderAndOthersTheInsideLine) {
  auto model = one_row({model_cell(), model_cell()});
  model.grid = {1000, 1000};
  // Half of 100 gives the first cell an inset of 50, and half of 40 gives the second 20. The right
  // border is 0 so that a first cell using it by mistake would show a wider content.
  model.border_left = 100;
  model.border_inside_v = 40;
  model.border_right = 0;
  const auto placed = autofit_columns(model, 0, 9000);
  EXPECT_FLOAT_EQ(placed.rows[0][0].content_x - placed.rows[0][0].x, 50);
  EXPECT_FLOAT_EQ(placed.rows[0][1].content_x - placed.rows[0][1].x, 20);
  // The first cell's right edge is an inside line.
  EXPECT_FLOAT_EQ(placed.rows[0][0].content_width, 1000 - 50 - 20);
}

TEST(Autofit, VerticalMarginsAndContentNeverNegative) {
  auto narrow = model_cell();
  // Side margins of 600 each exceed the cell's 1000, so the content width stops at 0 instead of
  // -200. The top of -40 is present and so hides the table's 30, but is raised to 0. The missing
  // bottom takes the table's 45.
  narrow.margins = CellMargins{.left = 600, .right = 600, .top = -40, .bottom = {}};
  narrow.vmerge = VMerge::Restart;
  auto model = one_row({narrow, model_cell()});
  model.grid = {1000, 1000};
  model.cell_margins = CellMargins{.left = {}, .right = {}, .top = 30, .bottom = 45};
  const auto placed = autofit_columns(model, 0, 9000);
  EXPECT_EQ(placed.rows[0][0].content_width, 0);
  EXPECT_EQ(placed.rows[0][0].margin_top, 0);
  EXPECT_EQ(placed.rows[0][0].margin_bottom, 45);
  EXPECT_EQ(placed.rows[0][0].vmerge, VMerge::Restart);
  EXPECT_EQ(placed.rows[0][1].margin_top, 30);
}

TEST(Autofit, NotANumberContentAndHostileInputsStayFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto model = one_row({model_cell(), model_cell()});
  // A NaN counts as no content, which leaves the insets: 20 for the first column and 1000 + 20 for
  // the second, whose minimum alone is NaN.
  model.content_widths = std::vector<ColumnContentWidths>{{nan, nan}, {1000, nan}};
  const auto placed = autofit_columns(model, 0, 10000);
  EXPECT_EQ(widths_of(placed), (std::vector<float>{20, 1020}));

  // A fixed percentage table whose preferred widths are vanishingly small.
  auto tiny = one_row({model_cell(1e-30f), model_cell(1e-30f)});
  tiny.fixed = true;
  tiny.width_kind = TableWidthKind::Pct;
  tiny.width = 100000;
  const auto tiny_placed = autofit_columns(tiny, 0, kMaxTableLengthTwips);
  for (const auto& c : tiny_placed.rows[0]) {
    EXPECT_TRUE(std::isfinite(c.width));
    EXPECT_TRUE(std::isfinite(c.content_width));
  }

  // Both the left edge and the available width are infinite here, so neither may reach the placed
  // table unchecked.
  const auto infinite = autofit_columns(measured_pair(), std::numeric_limits<float>::infinity(),
                                        std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isfinite(infinite.x));
  for (const auto& c : infinite.rows[0]) EXPECT_TRUE(std::isfinite(c.width));
}

}  // namespace
}  // namespace velm_layout
