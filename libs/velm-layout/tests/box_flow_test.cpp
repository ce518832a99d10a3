// Paragraphs laid out in a box over real fonts: spacing collapsed between
// the paragraphs of one box, and whole tables whose columns are fitted to
// their measured text.

#include <gtest/gtest.h>

#include <string>

#include "layout_fonts_fixture.hpp"
#include "table_flow_fixture.hpp"
#include "velm_layout/box_flow.hpp"
#include "velm_layout/table_flow.hpp"

namespace velm_layout {
namespace {

using namespace table_flow_test;

// Lays real paragraphs and tables out in boxes and checks the resulting lines, glyphs and cell
// boxes. Bodies are parsed from small XML strings, then flowed through a BoxParagraphFlow built on
// the fixture's context, either directly or by the table flow. Text is measured with installed
// fonts, so the tests compare gaps, order and proportions instead of exact text widths, and are
// skipped when neither named font is installed.
class BoxFlow : public testing::Test {
 protected:
  void SetUp() override {
    if (!layout_test::installed("DejaVu Sans") && !layout_test::installed("Liberation Serif")) {
      GTEST_SKIP() << "no test fonts installed";
    }
    ctx.fonts = layout_test::system_fonts();
  }
  LayoutContext ctx;
};

// The text is the same in every paragraph, so results differ only by the properties passed in.
std::string spaced_para(std::string_view ppr) {
  return std::string("<w:p><w:pPr>") + std::string(ppr) + "</w:pPr><w:r><w:t>Text</w:t></w:r></w:p>";
}

TEST_F(BoxFlow, SpacingBetweenParagraphsOfOneBox) {
  struct Case {
    const char* name;
    const char* first;
    const char* second;
    float gap;
  };
  // Gaps run from the first paragraph's returned end to the second's line top. Without contextual
  // spacing the larger value wins, max(200, 300) = 300. When only the first is contextual, its 200
  // is taken off the second's 300, leaving 100. Autospacing gives 280 and overrides the explicit
  // before of 50.
  const Case cases[] = {
      {"larger of after and before", R"(<w:spacing w:after="200"/>)", R"(<w:spacing w:before="300"/>)", 300},
      {"both contextual", R"(<w:spacing w:after="200"/><w:contextualSpacing/>)",
       R"(<w:spacing w:before="300"/><w:contextualSpacing/>)", 0},
      {"contextual second only", R"(<w:spacing w:after="200"/>)", R"(<w:contextualSpacing/>)", 200},
      {"contextual first only", R"(<w:spacing w:after="200"/><w:contextualSpacing/>)",
       R"(<w:spacing w:before="300"/>)", 100},
      {"autospacing after a paragraph", "", R"(<w:spacing w:beforeAutospacing="1" w:before="50"/>)", 280},
  };
  for (const auto& c : cases) {
    const auto body = load_body(spaced_para(c.first) + spaced_para(c.second));
    std::vector<const velm_wml::WmlParagraph*> paragraphs;
    for (const auto& [position, block] : body->doc.body->blocks) {
      // These pointers refer into body, which must outlive both flow calls. std::get throws if a
      // block is not a paragraph.
      paragraphs.push_back(&std::get<velm_wml::WmlParagraph>(block));
    }
    BoxParagraphFlow flow(ctx);
    LayoutPage page;
    // Carries the first paragraph's spacing into the second call, so both calls must share it, in
    // document order, and each case needs a fresh one.
    PrevParaSpacing spacing;
    std::vector<LineBox> lines;
    velm_numbering::ListCounters counters;
    const float end =
        flow.flow_paragraph_in_box(body->tree, *paragraphs[0], page, spacing, 1, 0, 5000, 0, lines, counters);
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(lines[0].top, 0) << c.name;
    EXPECT_GT(end, 0) << c.name;
    // Starting at the returned end puts the second paragraph directly below the first; whatever
    // lies between them is then the collapsed spacing alone.
    flow.flow_paragraph_in_box(body->tree, *paragraphs[1], page, spacing, 2, 0, 5000, end, lines, counters);
    ASSERT_EQ(lines.size(), 2u) << c.name;
    EXPECT_FLOAT_EQ(lines[1].top - end, c.gap) << c.name;
  }
}

TEST_F(BoxFlow, FirstParagraphOfABoxGetsNoAutospacingBefore) {
  const auto body = load_body(spaced_para(R"(<w:spacing w:beforeAutospacing="1"/>)"));
  BoxParagraphFlow flow(ctx);
  LayoutPage page;
  PrevParaSpacing spacing;
  std::vector<LineBox> lines;
  velm_numbering::ListCounters counters;
  const auto& paragraph = std::get<velm_wml::WmlParagraph>(body->doc.body->blocks[0].second);
  flow.flow_paragraph_in_box(body->tree, paragraph, page, spacing, 1, 0, 5000, 100, lines, counters);
  ASSERT_EQ(lines.size(), 1u);
  // The line stays at the starting y of 100: with no paragraph before it in the box, the automatic
  // space is dropped.
  EXPECT_EQ(lines[0].top, 100);
  // The call must still record this paragraph, since a following one collapses its spacing against
  // that record.
  EXPECT_TRUE(spacing.present);
  EXPECT_FALSE(page.glyphs.empty());
}

TEST_F(BoxFlow, TableColumnsFitTheirTextAndGlyphsStayInTheirCells) {
  const auto body = load_body(
      table("", "",
            row("", cell("", "<w:p><w:r><w:t>Short</w:t></w:r></w:p>") +
                        cell("", "<w:p><w:r><w:t>A considerably longer cell text</w:t></w:r></w:p>"))));
  BoxParagraphFlow flow(ctx);
  auto cursor = cursor_on_page(1440, 15000);
  flow_table_on_page(cursor, TableFlowEnv{ctx, flow, body->tree}, table_in(*body), 0);
  const auto& boxes = cursor.cell_boxes;
  ASSERT_EQ(boxes.size(), 2u);
  const float first = boxes[0].x1 - boxes[0].x0;
  const float second = boxes[1].x1 - boxes[1].x0;
  EXPECT_GT(first, 20);
  // Columns follow their content: the longer text must get more than twice the width of the short
  // one.
  EXPECT_GT(second, 2 * first);
  EXPECT_LT(first + second, 9000);  // room to spare: every cell on one line
  EXPECT_EQ(boxes[0].x1, boxes[1].x0);
  EXPECT_GT(boxes[0].y1, boxes[0].y0);
  const auto& glyphs = cursor.pages[0].glyphs;
  ASSERT_FALSE(glyphs.empty());
  for (const auto& glyph : glyphs) {
    // The ranges are half-open, so a glyph exactly on the shared edge counts for the second cell
    // only.
    const bool in_first = glyph.x >= boxes[0].x0 && glyph.x < boxes[0].x1;
    const bool in_second = glyph.x >= boxes[1].x0 && glyph.x < boxes[1].x1;
    EXPECT_TRUE(in_first || in_second) << glyph.x;
    // Both cells are in the one row, so the first box's top and bottom serve for glyphs of either
    // cell.
    EXPECT_GT(glyph.y, boxes[0].y0);
    EXPECT_LT(glyph.y, boxes[0].y1);
  }
}

TEST_F(BoxFlow, NarrowFixedColumnWrapsItsTextOntoMoreLines) {
  const std::string text = "<w:p><w:r><w:t>one two three four five six seven eight</w:t></w:r></w:p>";
  // Fixed layout keeps the grid widths, 8000 and 900, instead of fitting the columns to the text,
  // so the same words wrap only by the width given.
  const auto wide = load_body(
      table(R"(<w:tblLayout w:type="fixed"/>)", R"(<w:gridCol w:w="8000"/>)", row("", cell("", text))));
  const auto narrow = load_body(
      table(R"(<w:tblLayout w:type="fixed"/>)", R"(<w:gridCol w:w="900"/>)", row("", cell("", text))));
  // Each table gets its own flow and cursor, so nothing carries over between the two measurements.
  // The checked at(0) throws if no cell box was recorded; an ASSERT macro cannot be used in a
  // lambda that returns a value.
  const auto height = [&](const LoadedBody& body) {
    BoxParagraphFlow flow(ctx);
    auto cursor = cursor_on_page(0, 100000);
    flow_table_on_page(cursor, TableFlowEnv{ctx, flow, body.tree}, table_in(body), 0);
    return cursor.cell_boxes.at(0).y1 - cursor.cell_boxes.at(0).y0;
  };
  // A ratio holds whatever font is installed, where an exact line count would depend on its
  // metrics.
  EXPECT_GT(height(*narrow), 3 * height(*wide));
}

}  // namespace
}  // namespace velm_layout
