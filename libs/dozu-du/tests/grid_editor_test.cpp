#include <gtest/gtest.h>

#include "dedi_rareravu/line_edit.hpp"
#include "dozu_du/grid.hpp"
#include "draw_text.hpp"
#include "grid_test_support.hpp"

namespace dozu_du {
namespace {

using testing::commands_text;
using testing::MapSource;
using testing::small_sheet;

// Columns 50 wide, rows 20 high; the cells area is 200 × 80 at (30, 20).
// A 12-point character is 8 px wide with the fixed measure; a line 19.2 high.
const Rect kCells{30.0f, 20.0f, 230.0f, 100.0f};
const DocFont kFont{"Body", 12.0f, false, false, false};

dedi_rareravu::LineEdit edit_of(std::string_view text, std::uint32_t caret, std::uint32_t anchor) {
  dedi_rareravu::LineEdit edit = dedi_rareravu::textline_new(text);
  edit.caret = caret;
  edit.anchor = anchor;
  return edit;
}

TEST(CellEditor, BoxGrowsRightwardsToTheTextAndStopsAtTheCellsArea) {
  const GridGeometry g = small_sheet(50.0f, 20.0f);
  const FixedMeasure m;
  struct Case {
    std::string text;
    std::uint32_t col;
    float right;
  };
  const Case cases[] = {
      {"ab", 0, 80.0f},                         // never smaller than the cell
      {"abcdefghij", 0, 30.0f + 80.0f + 9.0f},  // text + 2 × pad + 1
      {"abcdefghijabcdefghijabcdefghij", 1, 230.0f},
  };
  for (const Case& c : cases) {
    const auto edit = dedi_rareravu::textline_new(c.text);
    const auto layout = grid_cell_editor_layout({edit, kFont, c.col, 0, true}, g, kCells, m);
    ASSERT_TRUE(layout) << c.text;
    EXPECT_EQ(layout->rect.x1, c.right) << c.text;
    EXPECT_EQ(layout->rect.y0, 20.0f);
    EXPECT_EQ(layout->rect.y1, 40.0f);
  }
  // A cell scrolled out of view has no editor.
  const auto edit = dedi_rareravu::textline_new("x");
  EXPECT_FALSE(grid_cell_editor_layout({edit, kFont, 40, 0, true}, g, kCells, m));
}

TEST(CellEditor, ScrollsByWholeCharactersToShowTheCaret) {
  const GridGeometry g = small_sheet(50.0f, 20.0f);
  const FixedMeasure m;
  // 40 characters (320 px) in column B: the box spans 80..230, text from 84,
  // 142 px available; with the caret at the end, 320 − 142 = 178 px must scroll
  // out: 23 characters (184 px).
  const std::string text(40, 'x');
  const auto at_end = edit_of(text, 40, 40);
  const auto layout = grid_cell_editor_layout({at_end, kFont, 1, 0, true}, g, kCells, m);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->text_x, 84.0f);
  EXPECT_EQ(layout->avail, 142.0f);
  EXPECT_EQ(layout->first_char, 23u);
  EXPECT_EQ(layout->scroll_px, 184.0f);
  EXPECT_EQ(layout->caret_rect, (Rect{84.0f + 320.0f - 184.0f, 20.4f, 221.0f, 39.6f}));
  EXPECT_FLOAT_EQ(layout->baseline, 20.4f + 14.4f);
  const auto home = edit_of(text, 0, 0);
  const auto at_home = grid_cell_editor_layout({home, kFont, 1, 0, true}, g, kCells, m);
  ASSERT_TRUE(at_home);
  EXPECT_EQ(at_home->first_char, 0u);
  EXPECT_EQ(at_home->caret_rect.x0, 84.0f);
}

std::vector<std::string> editor_commands(const dedi_rareravu::LineEdit& edit, std::uint32_t col,
                                         bool caret_on, const GridGeometry& g) {
  const FixedMeasure m;
  const MapSource source;
  const GridSelection selection{std::nullopt, 100, 100};
  Frame frame = frame_start(std::nullopt);
  const GridPaintInput input{CellEditorView{edit, kFont, col, 0, caret_on},
                             source,
                             {},
                             g,
                             selection,
                             30.0f,
                             20.0f,
                             0.0f,
                             0.0f,
                             false,
                             false,
                             false};
  grid_cell_editor_paint(input, frame, g, kCells, m);
  return commands_text(frame);
}

TEST(CellEditor, PaintsBoxSelectionTextCompositionAndCaret) {
  const GridGeometry g = small_sheet(50.0f, 20.0f);
  // 40 characters in column B with the caret at 30: 240 − 142 = 98 px must
  // scroll out, 13 characters (104 px). The selection from 30 back to 5 is
  // clipped at the text's left edge.
  auto edit = edit_of(std::string(40, 'x'), 30, 5);
  edit.preedit = dedi_rareravu::CharSpan{28, 30};
  const std::vector<std::string> expected = {
      "Rect [80 20 230 40] DocumentPage r=0",
      "Border [80 20 230 40] Accent w=2 r=0",
      "Rect [84 20.4 220 39.6] DocumentSelection r=0",
      "DocText (84 34.8) 'xxxxxxxxxxxxxxxxxxxxxxxxxxx' none",  // from character 13, not cut on the right
      "Rect [204 38.1 220 39.6] Accent r=0",                   // the composition bar
      "Rect [220 20.4 221 39.6] Accent r=0",                   // the caret
  };
  EXPECT_EQ(editor_commands(edit, 1, true, g), expected);
  // Blink off: everything but the caret.
  EXPECT_EQ(editor_commands(edit, 1, false, g),
            (std::vector<std::string>(expected.begin(), expected.end() - 1)));
}

TEST(CellEditor, MergedCellGetsABoxOverTheWholeRange) {
  GridGeometry g = small_sheet(50.0f, 20.0f);
  g.merges.assign({{1, 0, 2, 1}});  // B1:C2
  const auto edit = dedi_rareravu::textline_new("ab");
  const auto layout = grid_cell_editor_layout({edit, kFont, 1, 0, true}, g, kCells, FixedMeasure());
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->rect, (Rect{80.0f, 20.0f, 180.0f, 60.0f}));
  EXPECT_FLOAT_EQ(layout->text_top, 20.0f + (40.0f - 19.2f) / 2.0f);
}

}  // namespace
}  // namespace dozu_du
