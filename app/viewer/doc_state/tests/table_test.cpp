// Tables in the open document: Tab and Shift+Tab walking the cells, Tab in
// the last cell adding a row, vertical motion between cells, cell blocks
// copied, emptied and kept valid, and the block functions over cell boxes.

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "viewer/doc_state/cell_block.hpp"

namespace viewer::doc_state {
namespace {

using doc_state_test::merged_cells_table;
using doc_state_test::open_body;
using doc_state_test::para;
using doc_state_test::table;
using doc_state_test::text_of;

// Paragraphs: 0 "before", 1 a, 2 b, 3 c, 4 d, 5 "after".
std::unique_ptr<DocState> two_by_two() {
  // The cells hold one paragraph each, row by row, so the cell at a row and column is paragraph 1
  // + 2 * row + column: d at row 1, column 1 is paragraph 4.
  return open_body(para("before") + table({{"a", "b"}, {"c", "d"}}) + para("after"));
}

std::uint64_t table_key(const DocState& state) {
  // EXPECT reports the failure but does not leave the function, so the return below still has to
  // avoid front() on an empty list and gives 0 instead.
  EXPECT_FALSE(state.layout.cell_boxes.empty());
  return state.layout.cell_boxes.empty() ? 0 : state.layout.cell_boxes.front().table_key;
}

// Tab selects the content of the cell it reaches: the anchor goes to the cell's start and the
// caret to its end, so moving to b gives {2, 0} and {2, 1}.
TEST(TableTab, WalksCellsAndAddsARowFromTheLast) {
  auto state = two_by_two();
  ASSERT_TRUE(state);
  state->caret = TextPos{1, 0};
  const struct {
    bool forward;
    TableNav want;
    TextPos anchor;
    TextPos caret;
  } steps[] = {
      {true, TableNav::CaretMoved, {2, 0}, {2, 1}},   // a -> b
      {true, TableNav::CaretMoved, {3, 0}, {3, 1}},   // b -> c, across the row end
      {false, TableNav::CaretMoved, {2, 0}, {2, 1}},  // c -> b
      {false, TableNav::CaretMoved, {1, 0}, {1, 1}},  // b -> a
  };
  // The steps build on each other, each starting from the cell the one before reached, so their
  // order matters.
  for (const auto& step : steps) {
    EXPECT_EQ(table_tab(*state, step.forward), step.want);
    EXPECT_EQ(state->caret, step.caret);
    EXPECT_EQ(std::get<TextSelection>(state->selection).anchor, step.anchor);
  }
  // Unchanged means the caret is in a table with no cell to go to; NotHandled, checked at the end,
  // means it is in no table.
  EXPECT_EQ(table_tab(*state, false), TableNav::Unchanged) << "Shift+Tab in the first cell";

  state->caret = TextPos{4, 1};
  state->selection = TextSelection{};
  const std::size_t before = velm_doc::para_count(*state->doc);
  EXPECT_EQ(table_tab(*state, true), TableNav::Edited);
  // The new row has two cells with one empty paragraph each, so the count grows by two. Its first
  // cell becomes paragraph 5, and "after" moves from 5 to 7.
  EXPECT_EQ(velm_doc::para_count(*state->doc), before + 2);
  EXPECT_EQ(state->caret, (TextPos{5, 0}));
  EXPECT_EQ(text_of(*state, 5), "");
  EXPECT_EQ(text_of(*state, 7), "after");
  // The new row must also survive a fresh layout without the caret moving from its first cell.
  relayout(*state);
  EXPECT_EQ(state->caret, (TextPos{5, 0}));

  state->caret = TextPos{0, 0};
  EXPECT_EQ(table_tab(*state, true), TableNav::NotHandled) << "outside tables";
}

TEST(TableMotion, LineMotionMovesToTheCellBelowAndLeavesFromTheLastRow) {
  auto state = two_by_two();
  ASSERT_TRUE(state);
  state->caret = TextPos{1, 1};  // a
  ASSERT_TRUE(apply_motion(*state, Motion::Line, Direction::Next, false));
  EXPECT_EQ(state->caret.para, 3u) << "c lies below a";
  state->caret = TextPos{4, 0};  // d
  // An x position remembered from the motion before would steer this one, so it is cleared
  // whenever the test places the caret by hand.
  state->remembered_x = {};
  ASSERT_TRUE(apply_motion(*state, Motion::Line, Direction::Next, false));
  EXPECT_EQ(state->caret.para, 5u) << "from the last row the motion leaves the table";
  state->caret = TextPos{4, 0};
  state->remembered_x = {};
  ASSERT_TRUE(apply_motion(*state, Motion::Line, Direction::Prev, false));
  EXPECT_EQ(state->caret.para, 2u) << "b lies above d";
}

TEST(CellBlockSelection, CopiesCellsWithTabsAndLineBreaks) {
  auto state = two_by_two();
  ASSERT_TRUE(state);
  // After the table key come first and last row, then first and last column, all inclusive: 0, 1,
  // 0, 1 is the whole table, and 1, 1, 0, 1 below is the second row alone.
  select_cell_block(*state, CellBlock{table_key(*state), 0, 1, 0, 1});
  EXPECT_EQ(selected_text(*state), "a\tb\nc\td");
  select_cell_block(*state, CellBlock{table_key(*state), 1, 1, 0, 1});
  EXPECT_EQ(selected_text(*state), "c\td");

  // A cell block refuses typing, formatting and paste.
  velm_doc::RunMarks bold;
  bold.bold = velm_doc::Toggle::On;
  // Each of these reports false and leaves the block selected.
  EXPECT_FALSE(type_text(*state, "x"));
  EXPECT_FALSE(apply_mark_to_selection(*state, bold));
  EXPECT_FALSE(apply_alignment(*state, velm_wml::Justify::Center));
  EXPECT_FALSE(paste_text(*state, "x"));

  // An extending motion turns it into a text selection at the old caret.
  state->caret = TextPos{3, 0};
  ASSERT_TRUE(apply_motion(*state, Motion::Char, Direction::Next, true));
  EXPECT_EQ(std::get<TextSelection>(state->selection).anchor, (TextPos{3, 0}));
}

TEST(CellBlockSelection, AHorizontallyMergedCellGivesOneField) {
  auto state = open_body(merged_cells_table() + para("after"));
  ASSERT_TRUE(state);
  // "wide" covers both columns of row 0, so that row gives one field and no tab, while row 1 still
  // gives two.
  select_cell_block(*state, CellBlock{table_key(*state), 0, 1, 0, 1});
  EXPECT_EQ(selected_text(*state), "wide\nc\td");
  // The result is an empty string that is present, unlike an empty text selection, for which
  // selected_text gives no value. Comparing with "" fails if there is none.
  select_cell_block(*state, CellBlock{table_key(*state), 0, 0, 1, 1});
  EXPECT_EQ(selected_text(*state), "") << "a position covered by the merged cell";
}

// Deleting a block empties its cells and keeps the table's shape: c remains paragraph 3. The caret
// moves from d to the block's first cell, and the block stays selected because its cells still
// exist.
TEST(CellBlockSelection, DeleteEmptiesTheCellsAsOneUndoableEdit) {
  auto state = two_by_two();
  ASSERT_TRUE(state);
  state->caret = TextPos{4, 1};
  select_cell_block(*state, CellBlock{table_key(*state), 0, 0, 0, 1});
  ASSERT_TRUE(delete_selected(*state));
  EXPECT_EQ(text_of(*state, 1), "");
  EXPECT_EQ(text_of(*state, 2), "");
  EXPECT_EQ(text_of(*state, 3), "c");
  EXPECT_EQ(state->caret, (TextPos{1, 0}));
  EXPECT_TRUE(std::holds_alternative<CellBlock>(state->selection));
  // One undo has to be enough, however many cells the deletion emptied.
  ASSERT_TRUE(undo_or_redo(*state, false));
  EXPECT_EQ(text_of(*state, 1), "a");
}

TEST(CellBlockSelection, ABlockCoveringANestedTableIsNotDeleted) {
  const std::string inner = table({{"in"}});
  const std::string body =
      para("x") +
      R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/></w:tblGrid><w:tr>)"
      R"(<w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/></w:tcPr>)" +
      inner + para("") + R"(</w:tc><w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/></w:tcPr>)" + para("b") +
      "</w:tc></w:tr></w:tbl>" + para("y");
  auto state = open_body(body);
  ASSERT_TRUE(state);
  std::optional<std::uint64_t> outer;
  for (const velm_layout::CellBox& cell : state->layout.cell_boxes) {
    // Both tables have cell boxes, so the first box's key could belong to either. Only the outer
    // table has a cell that itself holds a table, which singles out its key.
    if (cell.has_table != 0) outer = cell.table_key;
  }
  ASSERT_TRUE(outer) << "the layout marks the cell holding a table";
  // The generation is compared afterwards to show that a refused deletion leaves the document
  // untouched, not merely that it reports false.
  const std::uint64_t generation = state->doc->generation;
  select_cell_block(*state, CellBlock{*outer, 0, 0, 0, 1});
  EXPECT_FALSE(delete_selected(*state));
  EXPECT_EQ(state->doc->generation, generation);
  // Column 1 holds only "b", so the same table accepts a deletion once the block leaves out the
  // cell with the nested table.
  select_cell_block(*state, CellBlock{*outer, 0, 0, 1, 1});
  EXPECT_TRUE(delete_selected(*state)) << "a block beside the nested table";
}

TEST(CellBlockSelection, ClampKeepsABlockOnlyWhileItHoldsAWholeCell) {
  auto state = two_by_two();
  ASSERT_TRUE(state);
  const std::uint64_t key = table_key(*state);
  select_cell_block(*state, CellBlock{key, 1, 1, 1, 1});
  clamp_selection(*state);
  EXPECT_TRUE(std::holds_alternative<CellBlock>(state->selection));
  // Rows 5 and 6 do not exist in a table of two rows, so the block holds no cell and clamping
  // falls back to a text selection without an anchor.
  select_cell_block(*state, CellBlock{key, 5, 6, 0, 1});
  clamp_selection(*state);
  EXPECT_EQ(state->selection, Selection{TextSelection{}});
}

velm_layout::CellBox box(std::uint64_t table, std::uint64_t row, std::uint64_t col,
                         std::uint64_t row_span = 1, std::uint64_t col_span = 1, std::uint64_t first = 0,
                         std::uint64_t page = 0) {
  velm_layout::CellBox cell;
  cell.table_key = table;
  cell.row = row;
  cell.col = col;
  cell.row_span = row_span;
  cell.col_span = col_span;
  cell.has_lines = 1;
  cell.first_para_key = first;
  cell.last_para_key = first;
  cell.page = page;
  // Places follow row and column on a grid of 100 by 50. Spans do not stretch the box: a cell over
  // three columns is still 100 wide here, so tests of spans must go by row and column, not by the
  // edges.
  cell.x0 = static_cast<float>(col * 100);
  cell.x1 = cell.x0 + 100;
  cell.y0 = static_cast<float>(row * 50);
  cell.y1 = cell.y0 + 50;
  return cell;
}

TEST(CellBlockOf, GrowsOverStraddlingCells) {
  // Row 0: A (down to row 1), B, C; row 1: D, E beside A; row 2: F, then G
  // over columns 1 to 3. Table 9 is another table.
  const std::vector<velm_layout::CellBox> cells = {
      box(1, 0, 0, 2), box(1, 0, 1),       box(1, 0, 2), box(1, 1, 1), box(1, 1, 2),
      box(1, 2, 0),    box(1, 2, 1, 1, 3), box(9, 0, 0), box(9, 0, 1),
  };
  EXPECT_EQ(cell_block_of(cells, cells[1], cells[2]), (CellBlock{1, 0, 0, 1, 2}))
      << "one row, nothing crosses";
  // A and B both start in row 0, but A reaches into row 1, and a block may not cut a cell in two,
  // so its last row becomes 1.
  EXPECT_EQ(cell_block_of(cells, cells[0], cells[1]), (CellBlock{1, 0, 1, 0, 1})) << "A spans two rows";
  // E is at row 1, column 2, and G covers columns 1 to 3 of row 2; holding both whole takes rows 1
  // to 2 and columns 1 to 3.
  EXPECT_EQ(cell_block_of(cells, cells[4], cells[6]), (CellBlock{1, 1, 2, 1, 3}))
      << "the merge pulls to col 3";
  EXPECT_EQ(cell_block_of(cells, cells[1], cells[7]), std::nullopt) << "cells of two tables";
}

TEST(CellsInRect, SortedWithoutRepeatsAndRectsByPage) {
  const std::vector<velm_layout::CellBox> cells = {box(1, 0, 1, 1, 1, 7, 1), box(1, 0, 0, 1, 1, 4, 0),
                                                   box(1, 0, 1, 1, 1, 7, 0), box(1, 1, 0, 1, 1, 9, 0)};
  const CellBlock row0{1, 0, 0, 0, 1};
  // The cell with paragraph 7 has a box on each of two pages but is listed once, and paragraph 4
  // comes first although its box is second in the list. Paragraph 9 is in row 1, outside the
  // block.
  EXPECT_EQ(cells_in_rect(cells, row0), (std::vector<std::pair<std::size_t, std::size_t>>{{4, 4}, {7, 7}}));
  EXPECT_EQ(cell_block_rects(cells, row0, 0, 0).size(), 2u);
  // The last two arguments bound the pages. On page 1 only the second box of column 1 remains,
  // with x 100, y 0, width 100 and height 50.
  EXPECT_EQ(cell_block_rects(cells, row0, 1, 1), (std::vector<PageRect>{{1, 100, 0, 100, 50}}));
}

}  // namespace
}  // namespace viewer::doc_state
