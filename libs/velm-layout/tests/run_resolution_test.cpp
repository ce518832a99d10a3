/*
 * Checks how WordprocessingML run and paragraph properties resolve into the values that layout
 * uses. Each test loads a small XML body, with extra styles where it needs them, and hands the
 * resulting sheet and run or paragraph to the resolver under test. Results are compared with
 * literal values, so rounding, defaults and the precedence of direct formatting over styles are
 * all pinned here. The drawing properties and the run facts are separate results: the first fill
 * in defaults, while the second leave unset values empty.
 */
#include <gtest/gtest.h>

#include "document_fixture.hpp"
#include "velm_layout/run_resolution.hpp"

namespace {

using namespace velm_layout;
using layout_test::load_document;

// Both arguments go into the XML unescaped, so they must already be well-formed there. The
// preserve attribute keeps leading and trailing spaces in the text significant.
std::string run_with(std::string_view rpr, std::string_view text = "x") {
  return "<w:p><w:r><w:rPr>" + std::string(rpr) + "</w:rPr><w:t xml:space=\"preserve\">" + std::string(text) +
         "</w:t></w:r></w:p>";
}

TEST(RunProps, VerticalAlignmentScalesAndShifts) {
  struct Case {
    std::string rpr;
    std::uint32_t render;
    std::int32_t shift;
    std::uint32_t nominal;
  };
  // Raised and lowered text is drawn at about two thirds of its size: 24 becomes 16, while 1 stays
  // 1 and does not vanish. The shifts fit 3.5 times the nominal size upwards (24 gives 84; 1 gives
  // 3.5, rounded to 4) and 0.75 times downwards (24 gives -18). The keyword is case-sensitive, so
  // "Superscript" changes nothing, and a run without a size gets 28.
  const Case cases[] = {
      {R"(<w:sz w:val="24"/><w:vertAlign w:val="superscript"/>)", 16, 84, 24},
      {R"(<w:sz w:val="24"/><w:vertAlign w:val="subscript"/>)", 16, -18, 24},
      {R"(<w:sz w:val="1"/><w:vertAlign w:val="superscript"/>)", 1, 4, 1},
      {R"(<w:sz w:val="24"/><w:vertAlign w:val="baseline"/>)", 24, 0, 24},
      {R"(<w:vertAlign w:val="Superscript"/>)", 28, 0, 28},
      {"", 28, 0, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rpr);
    const auto doc = load_document(run_with(c.rpr));
    const RunProps props = resolve_run_props(doc->sheet, std::nullopt, doc->run());
    EXPECT_EQ(props.render_size, c.render);
    EXPECT_EQ(props.baseline_shift, c.shift);
    EXPECT_EQ(props.nominal_size, c.nominal);
  }
}

TEST(RunProps, BackgroundUnderlineColourAndFonts) {
  struct Case {
    std::string rpr;
    std::optional<PackedRgb> highlight;
    bool underline;
    PackedRgb colour;
  };
  // Packed colours hold red in the low byte, so the text FF0000 becomes 0x0000FF and yellow
  // becomes 0x00FFFF. A real highlight wins over shading, but "none" lets the shading fill
  // through. An automatic fill in any letter case gives no background, a bare underline element
  // counts as underlined, and a colour with a leading # falls back to 0.
  const Case cases[] = {
      {R"(<w:highlight w:val="yellow"/><w:shd w:val="clear" w:fill="00FF00"/>)", 0x00FFFF, false, 0},
      {R"(<w:highlight w:val="none"/><w:shd w:val="clear" w:fill="00FF00"/>)", 0x00FF00, false, 0},
      {R"(<w:shd w:val="clear" w:fill="AUTO"/>)", std::nullopt, false, 0},
      {R"(<w:u w:val="none"/><w:color w:val="FF0000"/>)", std::nullopt, false, 0x0000FF},
      {R"(<w:u w:val="double"/><w:color w:val="ff0000"/>)", std::nullopt, true, 0x0000FF},
      {R"(<w:u/><w:color w:val="auto"/>)", std::nullopt, true, 0},
      {R"(<w:color w:val="#FF0000"/>)", std::nullopt, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rpr);
    const auto doc = load_document(run_with(c.rpr));
    const RunProps props = resolve_run_props(doc->sheet, std::nullopt, doc->run());
    EXPECT_EQ(props.highlight, c.highlight);
    EXPECT_EQ(props.underline, c.underline);
    EXPECT_EQ(props.color, c.colour);
  }
  const auto plain = load_document(run_with(""));
  const RunProps props = resolve_run_props(plain->sheet, std::nullopt, plain->run());
  EXPECT_EQ(props.family, "Times New Roman");
  EXPECT_EQ(props.east_asian_family, std::nullopt);
  EXPECT_EQ(props.script, ScriptClass::Other);
  const auto named = load_document(run_with(
      R"(<w:rFonts w:ascii="Carlito" w:eastAsia="SimSun"/><w:spacing w:val="-15"/><w:w w:val="150"/>)"));
  const RunProps fonts = resolve_run_props(named->sheet, std::nullopt, named->run());
  EXPECT_EQ(fonts.family, "Carlito");
  EXPECT_EQ(fonts.east_asian_family, "SimSun");
  EXPECT_EQ(fonts.char_spacing, -15);
  EXPECT_EQ(fonts.scale, 150);
}

// Both styles set bold, so using them together exercises the toggle rule. The size of 30 also
// gives the paragraph mark test a style size that differs from the mark's own 40.
constexpr std::string_view kBoldStyles = R"(
  <w:style w:type="paragraph" w:styleId="Strong"><w:rPr><w:b/><w:sz w:val="30"/></w:rPr></w:style>
  <w:style w:type="character" w:styleId="Em"><w:rPr><w:b/></w:rPr></w:style>)";

// Bold from a paragraph style and bold from a character style cancel each other, whereas a direct
// setting on the run decides alone. The drawing properties and the facts must agree on this.
TEST(RunProps, DirectTogglesReplaceStyledOnes) {
  struct Case {
    std::string run;
    bool bold;
  };
  const Case cases[] = {
      {R"(<w:b w:val="0"/>)", false},
      {R"(<w:rStyle w:val="Em"/>)", false},  // the two styles toggle off
      {R"(<w:rStyle w:val="Em"/><w:b/>)", true},
      {"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    const auto doc = load_document(run_with(c.run), kBoldStyles);
    EXPECT_EQ(resolve_run_props(doc->sheet, "Strong", doc->run()).bold, c.bold);
    EXPECT_EQ(resolve_run_facts(doc->sheet, "Strong", doc->run()).bold, c.bold);
  }
}

TEST(RunProps, ParagraphMarkFormatting) {
  {
    // Only an empty run with properties: the mark takes them.
    const auto doc = load_document(R"(<w:p><w:r><w:rPr><w:b/></w:rPr></w:r></w:p>)");
    EXPECT_TRUE(resolve_mark_run_props(doc->sheet, doc->paragraph(), std::nullopt).bold);
  }
  {
    // A run with text: the paragraph style alone.
    const auto doc = load_document(R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>x</w:t></w:r></w:p>)");
    EXPECT_FALSE(resolve_mark_run_props(doc->sheet, doc->paragraph(), std::nullopt).bold);
  }
  {
    // The mark's own size and font replace the drawn size and family; the
    // nominal size stays the style's.
    const auto doc = load_document(
        R"(<w:p><w:pPr><w:pStyle w:val="Strong"/><w:rPr><w:rFonts w:ascii="Caladea"/><w:sz w:val="40"/></w:rPr></w:pPr></w:p>)",
        kBoldStyles);
    const RunProps mark = resolve_mark_run_props(doc->sheet, doc->paragraph(), "Strong");
    EXPECT_EQ(mark.render_size, 40u);
    EXPECT_EQ(mark.nominal_size, 30u);
    EXPECT_EQ(mark.family, "Caladea");
    EXPECT_TRUE(mark.bold);
    // These two keep the values they have when nothing raises, lowers or highlights the mark.
    EXPECT_EQ(mark.baseline_shift, 0);
    EXPECT_EQ(mark.highlight, std::nullopt);
  }
}

TEST(RunFacts, ResolvedFacts) {
  const auto doc = load_document(run_with(
      R"(<w:rFonts w:ascii="Carlito"/><w:i/><w:strike/><w:u w:val="single"/><w:vertAlign w:val="subscript"/><w:sz w:val="22"/><w:color w:val="auto"/><w:shd w:val="clear" w:fill="FFEE00"/>)"));
  // Fields not set below keep their defaults, so the whole-object comparison also fails if a fact
  // such as bold is reported without being in the XML.
  RunFacts expected;
  expected.italic = true;
  expected.underline = true;
  expected.strike = true;
  expected.subscript = true;
  // The size is the one written in the XML, not the reduced size at which a subscript is drawn.
  expected.sz_half_pt = 22;
  expected.font = "Carlito";
  // An automatic text colour is kept as its keyword, unlike an automatic shading fill, which the
  // bare run below shows as empty.
  expected.color = "auto";
  expected.shd_fill = "FFEE00";
  EXPECT_EQ(resolve_run_facts(doc->sheet, std::nullopt, doc->run()), expected);
  EXPECT_EQ((RunFactsLookup{doc->sheet})(std::nullopt, doc->run()), expected);
  const auto bare = load_document(run_with(R"(<w:shd w:val="clear" w:fill="Auto"/>)"));
  const RunFacts facts = resolve_run_facts(bare->sheet, std::nullopt, bare->run());
  EXPECT_EQ(facts.sz_half_pt, std::nullopt);
  EXPECT_EQ(facts.font, std::nullopt);
  EXPECT_EQ(facts.shd_fill, std::nullopt);
}

TEST(ParagraphValues, RoundedFromTheParagraphAndItsStyles) {
  const auto doc = load_document(
      R"(<w:p/><w:p><w:pPr><w:spacing w:before="100.5" w:after="30" w:line="276.5" w:lineRule="auto"/>
         <w:ind w:left="-200" w:hanging="360"/></w:pPr></w:p>)");
  // The first paragraph sets nothing, so its line value is the default 240.
  EXPECT_EQ(para_line_value(doc->sheet, doc->paragraph(0)), 240);
  EXPECT_EQ(para_first_line_value(doc->sheet, doc->paragraph(0)), 0);
  // Halves round up here: 276.5 gives 277, and 100.5 below gives 101.
  EXPECT_EQ(para_line_value(doc->sheet, doc->paragraph(1)), 277);
  EXPECT_EQ(para_space_before_value(doc->sheet, doc->paragraph(1)), 101);
  EXPECT_EQ(para_space_after_value(doc->sheet, doc->paragraph(1)), 30);
  EXPECT_EQ(para_space_value(doc->sheet, doc->paragraph(1), SpaceSide::Before), 101);
  EXPECT_EQ(para_space_value(doc->sheet, doc->paragraph(1), SpaceSide::After), 30);
  // A hanging indent comes back as a negative first-line value, and a negative left indent keeps
  // its sign.
  EXPECT_EQ(para_first_line_value(doc->sheet, doc->paragraph(1)), -360);
  EXPECT_EQ(para_left_value(doc->sheet, doc->paragraph(1)), -200);
}

TEST(ParagraphInlineItems, CheckBoxesTakeTheFirstVisibleRunsSizeAndColour) {
  const std::string box =
      R"(<w:sdt><w:sdtPr><w14:checkbox xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml"><w14:checked w14:val="1"/><w14:checkedState w14:val="2612"/><w14:uncheckedState w14:val="2610"/></w14:checkbox></w:sdtPr><w:sdtContent><w:r><w:t>X</w:t></w:r></w:sdtContent></w:sdt>)";
  // The box sits between a run of size 40 holding only spaces and a run of size 30 that starts
  // with spaces but has a letter.
  const auto doc = load_document(
      R"(<w:p><w:r><w:rPr><w:sz w:val="40"/></w:rPr><w:t xml:space="preserve">  </w:t></w:r>)" + box +
      R"(<w:r><w:rPr><w:sz w:val="30"/><w:color w:val="0000FF"/></w:rPr><w:t xml:space="preserve">  x</w:t></w:r>
         <w:r><w:tab/><w:t>a b</w:t><w:br/><w:br w:type="page"/></w:r></w:p>)");
  const InlineOutputs out = paragraph_inline_items(doc->sheet, std::nullopt, doc->paragraph());
  std::vector<std::uint8_t> kinds;
  const InlineCheckBox* check = nullptr;
  for (const InlineItem& item : out.items) {
    kinds.push_back(inline_kind(item));
    // The pointer refers into the item list, so the loop must bind items by reference and the list
    // must outlive the checks below.
    if (const auto* c = std::get_if<InlineCheckBox>(&item)) check = c;
  }
  ASSERT_NE(check, nullptr);
  EXPECT_TRUE(check->checked);
  // The spaces-only run is passed over, so size 30 applies, as 300 in tenths of a half-point. Its
  // blue text colour packs to 0xFF0000.
  EXPECT_EQ(check->size, 300.0f);
  EXPECT_EQ(check->color, 0xFF0000u);
  // In order: spaces, the check box, spaces, "x", the tab, "a", a space, "b", the line break and
  // the page break. Text is split at spaces, and the X inside the box adds no item of its own.
  EXPECT_EQ(kinds, (std::vector<std::uint8_t>{1, 6, 1, 0, 2, 0, 1, 0, 3, 4}));
}

}  // namespace
