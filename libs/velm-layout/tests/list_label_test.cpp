/*
 * Checks how a numbered paragraph gets its label, from counter to placed text. Resolved paragraph
 * properties and a running counter set go into list_label_for_paragraph; its result passes through
 * label_inputs, which adds indents, tabs and paragraph mark formatting, and build_label_run then
 * yields positions. The tests share one numbering definition, but each creates its own counters.
 * Within a test the order of calls matters, because each label depends on those requested before
 * it.
 */
#include <gtest/gtest.h>

#include "document_fixture.hpp"
#include "layout_fonts_fixture.hpp"
#include "list_label.hpp"

namespace {

using namespace velm_layout;

// Only levels 0, 1 and 8 are defined, so level 4 can stand for a missing one. The xml delimiter is
// needed because the level 1 text contains a closing parenthesis followed by a quote, which would
// end a plain raw string early.
constexpr std::string_view kNumbering = R"xml(
  <w:abstractNum w:abstractNumId="0">
    <w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/>
      <w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl>
    <w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="lowerLetter"/><w:lvlText w:val="%1.%2)"/>
      <w:suff w:val="space"/><w:pPr><w:ind w:left="1440" w:hanging="360"/></w:pPr></w:lvl>
    <w:lvl w:ilvl="8"><w:start w:val="1"/><w:numFmt w:val="upperRoman"/><w:lvlText w:val="%9"/>
      <w:suff w:val="nothing"/><w:lvlJc w:val="right"/>
      <w:rPr><w:rFonts w:ascii="DejaVu Sans"/><w:b/><w:sz w:val="32"/><w:color w:val="FF0000"/></w:rPr></w:lvl>
  </w:abstractNum>
  <w:num w:numId="3"><w:abstractNumId w:val="0"/></w:num>)xml";

velm_style::ResolvedPPr listed(std::int64_t num_id, std::optional<std::int64_t> ilvl) {
  velm_style::ResolvedPPr ppr;
  ppr.num_id = num_id;
  ppr.ilvl = ilvl;
  return ppr;
}

TEST(ListLabels, CountersAdvanceOnlyForLabelledParagraphs) {
  const auto doc = layout_test::load_document("<w:p/>", "", kNumbering);
  const velm_numbering::NumberingDefs& defs = doc->numbering.defs;
  velm_numbering::ListCounters counters;
  EXPECT_FALSE(list_label_for_paragraph(defs, counters, listed(0, 0)));
  EXPECT_FALSE(list_label_for_paragraph(defs, counters, velm_style::ResolvedPPr{}));
  EXPECT_FALSE(list_label_for_paragraph(defs, counters, listed(9, 0)));  // no such list
  EXPECT_FALSE(list_label_for_paragraph(defs, counters, listed(3, 4)));  // no such level
  // The four rejected calls must leave no entry behind; otherwise the next label would not start
  // at "1.".
  EXPECT_TRUE(counters.empty());

  auto first = list_label_for_paragraph(defs, counters, listed(3, 0));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->label.text, "1.");
  EXPECT_EQ(first->num_id, 3u);
  EXPECT_EQ(first->ilvl, 0);
  EXPECT_EQ(first->level.lvl_text, "%1.");
  EXPECT_EQ(list_label_for_paragraph(defs, counters, listed(3, 0))->label.text, "2.");
  // The level 1 pattern prints both counters: level 0 still stands at 2 and level 1 starts at a,
  // giving "2.a)".
  EXPECT_EQ(list_label_for_paragraph(defs, counters, listed(3, 1))->label.text, "2.a)");
  EXPECT_EQ(list_label_for_paragraph(defs, counters, listed(3, 1))->label.text, "2.b)");
  EXPECT_EQ(list_label_for_paragraph(defs, counters, listed(3, 0))->label.text, "3.");
  // Level 11 counts as level 8; a missing ilvl as 0.
  auto deep = list_label_for_paragraph(defs, counters, listed(3, 11));
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->ilvl, 8);
  EXPECT_EQ(deep->label.text, "I");
  // Level 0 last gave "3.", and the level 8 label in between did not reset it, so this one is
  // "4.".
  EXPECT_EQ(list_label_for_paragraph(defs, counters, listed(3, std::nullopt))->label.text, "4.");
}

TEST(ListLabels, EverySuffixPlacesTheTextAfterTheLabel) {
  if (!layout_test::installed("DejaVu Sans")) GTEST_SKIP() << "DejaVu Sans not installed";
  const auto doc = layout_test::load_document("<w:p/>", "", kNumbering);
  LayoutFonts fonts = layout_test::system_fonts();
  velm_numbering::ListCounters counters;
  RunProps mark;
  mark.family = "DejaVu Sans";
  mark.render_size = mark.nominal_size = 24;

  struct Case {
    std::int64_t ilvl;
    float ind_left;
    float hanging;
    LabelSuffix suffix;
  };
  const Case cases[] = {
      {0, 720, 360, LabelSuffix::Tab},
      {1, 1440, 360, LabelSuffix::Space},
      {8, 2000, 0, LabelSuffix::Nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ilvl);
    velm_style::ResolvedPPr ppr = listed(3, c.ilvl);
    // The indents are set by hand because listed() fills in only the list id and level.
    ppr.ind_left = c.ind_left;
    ppr.ind_hanging = c.hanging;
    const auto label = list_label_for_paragraph(doc->numbering.defs, counters, ppr);
    ASSERT_TRUE(label);
    const LabelInputs inputs = label_inputs(*label, ppr, mark, std::nullopt, 720);
    EXPECT_EQ(inputs.suffix, c.suffix);
    const auto run = build_label_run(fonts, inputs);
    ASSERT_TRUE(run);
    const float width = run->end - run->x;
    EXPECT_GT(width, 0.0f);
    switch (c.suffix) {
      case LabelSuffix::Tab:
        // From the hanging start to the left indent, which acts as a stop.
        EXPECT_EQ(run->x, 360.0f);
        EXPECT_EQ(run->text_start, 720.0f);
        break;
      case LabelSuffix::Space: {
        // Shaped with the mark's family and size 24, so its width matches the gap expected after
        // the label.
        const auto space = shape_text_with_font(fonts, "DejaVu Sans", false, false, " ", 24, 0);
        // 1440 - 360 = 1080.
        EXPECT_EQ(run->x, 1080.0f);
        EXPECT_FLOAT_EQ(run->text_start, run->end + space->width);
        break;
      }
      case LabelSuffix::Nothing:
        // Right-aligned against the indent, in the level's own formatting.
        EXPECT_FLOAT_EQ(run->end, 2000.0f);
        EXPECT_EQ(run->text_start, run->end);
        EXPECT_EQ(run->family, "DejaVu Sans");
        // Red sits in the low byte, so FF0000 in the XML becomes 0x0000FF. The level's size 32
        // likewise replaces the mark's 24.
        EXPECT_EQ(run->glyphs.front().color(), 0x0000FFu);
        EXPECT_EQ(run->glyphs.front().size_half_pt(), 32u);
        break;
    }
  }
}

TEST(ListLabels, MarkFormattingReachesTheLabel) {
  const auto doc = layout_test::load_document(
      R"(<w:p><w:pPr><w:rPr><w:color w:val="00FF00"/><w:highlight w:val="yellow"/></w:rPr></w:pPr></w:p>)",
      "", kNumbering);
  const auto mark_rpr = velm_wml::paragraph_mark_rpr(*doc->paragraph().ppr);
  ASSERT_TRUE(mark_rpr);
  velm_numbering::ListCounters counters;
  velm_style::ResolvedPPr ppr = listed(3, 0);
  // The clear entry at 300 must produce no stop, leaving just the right tab at 900.
  ppr.tabs = {{"clear", std::nullopt, 300}, {"right", std::nullopt, 900}};
  const auto label = list_label_for_paragraph(doc->numbering.defs, counters, ppr);
  ASSERT_TRUE(label);
  // RunProps is left at its defaults, so the expected colour and highlight can come only from
  // mark_rpr.
  const LabelInputs inputs = label_inputs(*label, ppr, RunProps{}, mark_rpr, 500);
  EXPECT_EQ(inputs.mark_color, "00FF00");
  EXPECT_EQ(inputs.mark_highlight, 0x00FFFFu);
  EXPECT_EQ(inputs.tabs, (std::vector<TabStop>{{900, TabKind::Right}}));
  EXPECT_EQ(inputs.default_tab_stop, 500.0f);
  EXPECT_EQ(label_run_props(inputs).color, 0x00FF00u);
  EXPECT_EQ(label_run_props(inputs).highlight, 0x00FFFFu);
}

}  // namespace
