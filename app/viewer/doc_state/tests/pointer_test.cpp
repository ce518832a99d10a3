// Click counting by time and distance, the innermost table cell under a
// point, and the selection a word or paragraph drag makes.

#include "viewer/doc_state/pointer.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"

namespace viewer::doc_state {
namespace {

using doc_state_test::open_body;
using doc_state_test::para;

// Each row gives the previous press and a new one, and the count the new press should get. A press
// that is too late or too far away starts again at 1.
TEST(ClickCount, TimeAndDistanceTable) {
  struct Case {
    const char* name;
    std::optional<LastPress> last;
    std::uint64_t ms;
    float x;
    float y;
    std::uint8_t count;
  };
  const LastPress single{1000, 100, 100, 1};
  const LastPress twice{1000, 100, 100, 2};
  const LastPress thrice{1000, 100, 100, 3};
  // Both limits are inclusive and the distance is taken on each axis by itself: 6 px across and 6
  // px up still counts, though the straight distance is about 8.5 px. The count stops at 3, and a
  // time before the last press starts a new count.
  const Case cases[] = {
      {"first press", std::nullopt, 1000, 100, 100, 1},
      {"300 ms and 6 px each way", single, 1300, 106, 94, 2},
      {"301 ms", single, 1301, 100, 100, 1},
      {"6.5 px across", single, 1100, 106.5f, 100, 1},
      {"6.5 px down", single, 1100, 100, 93.5f, 1},
      {"third quick press", twice, 1200, 101, 101, 3},
      {"fourth quick press stays 3", thrice, 1200, 100, 100, 3},
      {"clock went backwards", single, 900, 100, 100, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(click_count_after(c.last, c.ms, c.x, c.y), c.count);
  }
}

// Builds a cell box from its page and corners. The tests use the row as a label to tell which box
// was found.
velm_layout::CellBox box(std::uint64_t page, float x0, float y0, float x1, float y1, std::uint64_t row) {
  velm_layout::CellBox cell;
  cell.page = page;
  cell.x0 = x0;
  cell.y0 = y0;
  cell.x1 = x1;
  cell.y1 = y1;
  cell.row = row;
  return cell;
}

TEST(InnermostCell, TheSmallestBoxOnThePageWinsAndEqualAreasKeepTheFirst) {
  // The outer box has an area of 1,000,000 and the nested ones 160,000 each, so at 300, 300 the
  // choice falls between two equal boxes and the order in the list decides.
  const std::vector<velm_layout::CellBox> cells = {
      box(0, 0, 0, 1000, 1000, 0),    // outer cell
      box(0, 100, 100, 500, 500, 1),  // nested cell
      box(0, 100, 100, 500, 500, 2),  // same area, later
      box(1, 100, 100, 200, 200, 3),  // other page
  };
  EXPECT_EQ(innermost_cell_at(cells, 0, 300, 300)->row, 1u);
  EXPECT_EQ(innermost_cell_at(cells, 0, 500, 500)->row, 1u) << "edges included";
  // This point is outside the nested boxes, so the outer one is the only candidate left.
  EXPECT_EQ(innermost_cell_at(cells, 0, 800, 800)->row, 0u);
  EXPECT_EQ(innermost_cell_at(cells, 1, 150, 150)->row, 3u);
  // One unit past the right edge of the outer box, next to the included edge tested above.
  EXPECT_FALSE(innermost_cell_at(cells, 0, 1001, 10));
  // The same coordinates hit a box on page 1, so only the page number rules it out.
  EXPECT_FALSE(innermost_cell_at(cells, 2, 150, 150));
}

TEST(DragUnits, WordAndParagraphDragsJoinTheOrigin) {
  auto state = open_body(para("alpha beta gamma") + para("second line"));
  ASSERT_TRUE(state);
  // The word first pressed, 6 to 10 in "alpha beta gamma". It stays selected wherever the pointer
  // goes.
  const std::pair<TextPos, TextPos> beta{{0, 6}, {0, 10}};
  struct Case {
    const char* name;
    PressUnit unit;
    TextPos pointer;
    TextPos anchor;
    TextPos caret;
  };
  // A forward drag anchors at the start of "beta" and puts the caret at the end of the unit under
  // the pointer. A backward drag swaps the ends: with the pointer at 2 the anchor becomes 10 and
  // the caret 0, since an anchor at 6 would drop "beta" from the selection. In the second
  // paragraph the word unit ends at 6, after "second", and the paragraph unit at 11.
  const Case cases[] = {
      {"forward into gamma", PressUnit::Words, {0, 12}, {0, 6}, {0, 16}},
      {"back into alpha", PressUnit::Words, {0, 2}, {0, 10}, {0, 0}},
      {"inside the origin", PressUnit::Words, {0, 7}, {0, 6}, {0, 10}},
      {"next paragraph by words", PressUnit::Words, {1, 1}, {0, 6}, {1, 6}},
      {"next paragraph whole", PressUnit::Paragraphs, {1, 1}, {0, 6}, {1, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [anchor, caret] = join_with_origin(*state, c.unit, beta, c.pointer);
    EXPECT_EQ(anchor, c.anchor);
    EXPECT_EQ(caret, c.caret);
  }
}

}  // namespace
}  // namespace viewer::doc_state
