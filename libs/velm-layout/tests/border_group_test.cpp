// Border rules: edge styles, patterns that fall back to one rule, and
// closing a group on the page where it began or on a later one.

#include <gtest/gtest.h>

#include "velm_layout/border_group.hpp"
#include "velm_layout/cursor_page.hpp"

namespace velm_layout {
namespace {

using velm_style::BorderSpec;
using velm_style::BorderStyle;

// Checks the drawing of paragraph border rules through two calls: draw_edge_rule for one edge, and
// close_border_group for a whole group. Each test starts from empty pages and compares the
// rectangles left on them, along with the returned thickness or the moved y. Expected positions
// are worked out by hand from the widths and spaces given here, so changing a fixture number means
// recomputing them.
BorderSpec edge(BorderStyle style, float width, float space = 0) {
  BorderSpec spec;
  spec.style = style;
  spec.width = width;
  spec.space = space;
  return spec;
}

TEST(BorderRules, EdgeStylesDrawTheirRectangles) {
  struct Case {
    const char* name;
    BorderStyle style;
    float width;
    float x1;
    std::size_t rects;
    float thickness;
  };
  // Thickness is the height the whole pattern takes, not the width of one rule: a double edge of
  // width 10 counts 10 + 10 + 10 = 30 but draws two rectangles. An empty span draws nothing and
  // still reports its thickness.
  const Case cases[] = {
      {"single", BorderStyle::Single, 10, 1000, 1, 10},
      {"other", BorderStyle::Other, 10, 1000, 1, 10},
      {"double", BorderStyle::Double, 10, 1000, 2, 30},
      {"thin thick thin", BorderStyle::ThinThickThinMediumGap, 30, 1000, 3, 80},
      {"dotted", BorderStyle::Dotted, 10, 100, 6, 10},      // n = 11 steps, every second one
      {"dotted long", BorderStyle::Dotted, 1, 1000, 1, 1},  // more than 512 dots: one rule
      {"wave", BorderStyle::Wave, 10, 100, 10, 62},
      {"wave long", BorderStyle::Wave, 1, 1000, 1, 53},
      {"none", BorderStyle::None, 10, 1000, 0, 0},
      {"empty span", BorderStyle::Single, 10, 0, 0, 10},
  };
  for (const auto& c : cases) {
    LayoutPage page;
    const float t = draw_edge_rule(page, edge(c.style, c.width), 0x123456, 0, c.x1, 500);
    EXPECT_EQ(t, c.thickness) << c.name;
    EXPECT_EQ(page.rects.size(), c.rects) << c.name;
    for (const FillRect& r : page.rects) {
      EXPECT_EQ(r.color, 0x123456u) << c.name;
      EXPECT_EQ(r.dark_adapt, 0) << c.name;
    }
  }
}

TEST(BorderRules, EdgeColourIsReadAsRgbElseTheDefault) {
  LayoutPage page;
  BorderSpec red = edge(BorderStyle::Single, 4);
  red.color = "FF0000";
  draw_edge_rule(page, red, 0x00FF00, 0, 100, 0);
  BorderSpec bad = red;
  // Not hex digits, so the colour passed as the default is expected instead.
  bad.color = "zzzzzz";
  draw_edge_rule(page, bad, 0x00FF00, 0, 100, 0);
  ASSERT_EQ(page.rects.size(), 2u);
  EXPECT_EQ(page.rects[0].color, 0x0000FFu);  // red in the lowest byte
  EXPECT_EQ(page.rects[1].color, 0x00FF00u);
}

// The three edges differ so that each shows in the results: the double right edge is 30 thick, and
// only the bottom has a space, 40. No top edge is set, so closing has none to account for.
BorderGroup boxed_group(std::uint64_t page) {
  BorderGroup group;
  group.borders.left = edge(BorderStyle::Single, 10);
  group.borders.right = edge(BorderStyle::Double, 10);
  group.borders.bottom = edge(BorderStyle::Single, 20, 40);
  group.x_left = 1000;
  group.x_right = 5000;
  group.page = page;
  group.seg_top = 2000;
  return group;
}

TEST(BorderRules, ClosingOnTheStartPageDrawsSidesAndBottom) {
  std::vector<LayoutPage> pages(1);
  PageGeometry g;
  g.y = 3000;
  std::optional<BorderGroup> open = boxed_group(0);
  close_border_group(open, g, pages);
  EXPECT_FALSE(open.has_value());
  // The bottom rule starts after its space, at 3000 + 40 = 3040, and y ends below its 20 of
  // thickness, at 3060.
  EXPECT_EQ(g.y, 3000 + 40 + 20);
  ASSERT_EQ(pages[0].rects.size(), 3u);
  // The sides reach down through the bottom space to meet the bottom rule: 3040 - 2000 = 1040
  // high. The right one is set inwards by its full thickness, so it ends at 5000.
  EXPECT_EQ(pages[0].rects[0], (FillRect{1, 0, 1000, 2000, 10, 1040, 0}));
  EXPECT_EQ(pages[0].rects[1], (FillRect{1, 0, 5000 - 30, 2000, 30, 1040, 0}));
  EXPECT_EQ(pages[0].rects[2], (FillRect{1, 0, 1000, 3040, 4000, 20, 0}));
}

TEST(BorderRules, ClosingOnALaterPageDrawsOnlyTheBottom) {
  std::vector<LayoutPage> pages(2);
  PageGeometry g;
  g.page = 1;
  g.y = 1500;
  std::optional<BorderGroup> open = boxed_group(0);
  close_border_group(open, g, pages);
  // The group began on page 0 but closes on page 1, so closing adds no sides to either page.
  EXPECT_TRUE(pages[0].rects.empty());
  ASSERT_EQ(pages[1].rects.size(), 1u);
  EXPECT_EQ(pages[1].rects[0].y, 1540.0f);
  EXPECT_EQ(g.y, 1560.0f);

  // Without the page, nothing is drawn and y still moves by the edge.
  std::vector<LayoutPage> none;
  PageGeometry past;
  past.y = 100;
  // Closing empties the optional, so the group has to be set again before the second close.
  open = boxed_group(0);
  close_border_group(open, past, none);
  EXPECT_EQ(past.y, 160.0f);
}

}  // namespace
}  // namespace velm_layout
