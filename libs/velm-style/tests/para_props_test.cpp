/*
 * Pins down how paragraph properties become a `PPrLayer`. Many tests pass bare `pPr` children to
 * `ppr_of`, while those built on `load_paragraph` go through the body model and
 * `parse_paragraph_props`, where typed numbering is capped and children kept verbatim are applied
 * over the typed ones. Throughout, an empty optional means that a value was missing or refused,
 * which is not the same as a zero, a false or an empty list.
 */
#include "velm_style/para_props.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace velm_style {
namespace {

using style_test::load_paragraph;
using style_test::parse_w;
using style_test::ppr_of;

// `left` wins over `start` whatever their order in the markup, and `start` steps in only when
// `left` does not read: "abc" with 720 gives 720, while 360 with 720 gives 360.
TEST(ParaProps, IndentationSidesAndRanges) {
  struct Case {
    const char* xml;
    std::optional<float> left, right, first_line, hanging;
  };
  // Values out of range are refused, not clamped: -40000 leaves the side empty, while 31680 is
  // taken. A side may be negative, as -500 shows, but a first line may not. In the last case the
  // second `ind` merges by attribute, so its unreadable `left` keeps 720 and its `right` adds 5.
  const Case cases[] = {
      {R"(<w:ind w:start="720" w:left="abc"/>)", 720.0f, {}, {}, {}},
      {R"(<w:ind w:left="360" w:start="720"/>)", 360.0f, {}, {}, {}},
      {R"(<w:ind w:left="-40000"/>)", {}, {}, {}, {}},
      {R"(<w:ind w:left="-500" w:end="15.5"/>)", -500.0f, 15.5f, {}, {}},
      {R"(<w:ind w:firstLine="-10" w:hanging="31680"/>)", {}, {}, {}, 31680.0f},
      {R"(<w:ind w:firstLine="720" w:hanging="360"/>)", {}, {}, 720.0f, 360.0f},
      {R"(<w:ind w:left=" 720"/>)", {}, {}, {}, {}},  // spaces make a number unreadable
      {R"(<w:ind w:left="720"/><w:ind w:left="x" w:right="5"/>)", 720.0f, 5.0f, {}, {}},
  };
  for (const auto& c : cases) {
    const auto layer = ppr_of(c.xml);
    EXPECT_EQ(layer.ind_left, c.left) << c.xml;
    EXPECT_EQ(layer.ind_right, c.right) << c.xml;
    EXPECT_EQ(layer.ind_first_line, c.first_line) << c.xml;
    EXPECT_EQ(layer.ind_hanging, c.hanging) << c.xml;
  }
}

TEST(ParaProps, SpacingLineRuleAndAutospacing) {
  // A line rule is stored only together with a line value, so on its own it leaves both fields
  // empty.
  auto layer = ppr_of(R"(<w:spacing w:lineRule="exact"/>)");
  EXPECT_FALSE(layer.line_rule);
  EXPECT_FALSE(layer.line);

  layer = ppr_of(R"(<w:spacing w:line="276" w:lineRule="auto" w:before="120" w:after="-5"/>)");
  EXPECT_EQ(layer.line, 276.0f);
  EXPECT_EQ(layer.line_rule, "auto");
  EXPECT_EQ(layer.space_before, 120.0f);
  // A negative space is refused without harm to the other attributes of the same element.
  EXPECT_FALSE(layer.space_after);

  layer = ppr_of(R"(<w:spacing w:beforeAutospacing="yes" w:afterAutospacing="on"/>)");
  // Autospacing reads "yes" as false, unlike the element toggles below, where the same word
  // switches the property on.
  EXPECT_EQ(layer.before_autospacing, false);
  EXPECT_EQ(layer.after_autospacing, true);

  // A line that does not read takes no rule with it.
  layer = ppr_of(R"(<w:spacing w:line="40000" w:lineRule="exact"/>)");
  EXPECT_FALSE(layer.line);
  EXPECT_FALSE(layer.line_rule);
}

TEST(ParaProps, ElementToggles) {
  struct Case {
    const char* xml;
    bool expected;
  };
  // In these cases only "off", "0" and "false" in exact lower case switch a toggle off. A missing
  // value, "yes" and even "False" leave it on.
  const Case cases[] = {
      {"<w:widowControl/>", true},
      {R"(<w:widowControl w:val="yes"/>)", true},
      {R"(<w:widowControl w:val="off"/>)", false},
      {R"(<w:widowControl w:val="0"/>)", false},
      {R"(<w:widowControl w:val="false"/>)", false},
      {R"(<w:widowControl w:val="False"/>)", true},
  };
  for (const auto& c : cases) EXPECT_EQ(ppr_of(c.xml).widow_control, c.expected) << c.xml;
  const auto layer = ppr_of(R"(<w:pageBreakBefore/><w:contextualSpacing w:val="0"/>)");
  EXPECT_EQ(layer.page_break_before, true);
  EXPECT_EQ(layer.contextual_spacing, false);
}

TEST(ParaProps, FrameDropCapReadsAsACapitalLetter) {
  struct Case {
    const char* xml;
    DropCap expected;
  };
  // Any frame here sets the field, with `None` when the attribute is missing, "none" or spelled
  // with a capital. That differs from a paragraph without a frame, where the field stays empty.
  const Case cases[] = {
      {R"(<w:framePr w:dropCap="drop" w:lines="3" w:wrap="around"/>)", DropCap::Drop},
      {R"(<w:framePr w:dropCap="margin" w:lines="2"/>)", DropCap::Margin},
      {R"(<w:framePr w:dropCap="none"/>)", DropCap::None},
      {R"(<w:framePr w:dropCap="Drop"/>)", DropCap::None},
      {R"(<w:framePr w:w="500" w:h="500"/>)", DropCap::None},
  };
  for (const auto& c : cases) EXPECT_EQ(ppr_of(c.xml).drop_cap, c.expected) << c.xml;
  EXPECT_FALSE(ppr_of("<w:jc w:val=\"left\"/>").drop_cap);

  // A body paragraph keeps its frame verbatim; it is read all the same.
  const auto loaded = load_paragraph(
      R"(<w:p><w:pPr><w:framePr w:dropCap="drop" w:lines="3"/><w:spacing w:line="600" w:lineRule="exact"/>)"
      R"(</w:pPr><w:r><w:t>D</w:t></w:r></w:p>)");
  EXPECT_EQ(parse_paragraph_props(loaded->paragraph()).layer.drop_cap, DropCap::Drop);
}

TEST(ParaProps, TabsKeepClearEntriesAndDropIncompleteOnes) {
  const auto layer = ppr_of(
      R"(<w:tabs><w:tab w:val="clear" w:pos="720"/><w:tab w:pos="1440"/><w:tab w:val="right" w:pos="9000" w:leader="dot"/>)"
      R"(<w:tab w:val="left" w:pos="40000"/></w:tabs>)");
  ASSERT_TRUE(layer.tabs);
  // Two of the four entries survive: the second has no `val`, and the position of the last, 40000,
  // is out of range. A `clear` entry has to stay, since it is what removes a tab inherited from a
  // style.
  ASSERT_EQ(layer.tabs->size(), 2u);
  EXPECT_EQ((*layer.tabs)[0], (TabStopDef{"clear", std::nullopt, 720.0f}));
  EXPECT_EQ((*layer.tabs)[1], (TabStopDef{"right", "dot", 9000.0f}));
  // An empty `tabs` still makes the list present.
  EXPECT_EQ(ppr_of("<w:tabs/>").tabs, std::vector<TabStopDef>{});
}

TEST(ParaProps, BordersWidthSpaceColourAndStyle) {
  auto layer = ppr_of(R"(<w:pBdr><w:bottom w:val="single" w:sz="4" w:space="1" w:color="auto"/></w:pBdr>)");
  ASSERT_TRUE(layer.borders && layer.borders->bottom);
  // Border width is written in eighths of a point and space in points, and both are stored in
  // twips: 4 / 8 * 20 gives 10, and 1 * 20 gives 20. The colour "auto" is stored as no colour.
  EXPECT_EQ(*layer.borders->bottom, (BorderSpec{std::nullopt, 10.0f, 20.0f, BorderStyle::Single}));

  layer = ppr_of(
      R"(<w:pBdr><w:top w:val="double" w:sz="4000" w:space="40" w:color="FF0000"/><w:left w:val="nil"/>)"
      R"(<w:right w:val="dashed" w:sz="x" w:color="AUTO"/><w:start w:val="single"/><w:bar w:sz="4"/></w:pBdr>)");
  ASSERT_TRUE(layer.borders);
  // Width and space are clamped where indents are refused: 4000 eighths would be 10000 twips but
  // stops at 3960, and 40 points would be 800 but stops at 620.
  EXPECT_EQ(*layer.borders->top, (BorderSpec{"FF0000", 3960.0f, 620.0f, BorderStyle::Double}));
  // The `start` border further on does not replace the `left` one, although `left` is "nil".
  EXPECT_EQ(layer.borders->left->style, BorderStyle::None);
  // A width that does not read becomes 0, "AUTO" counts as "auto", and a style without a value of
  // its own in the enum becomes `Other`.
  EXPECT_EQ(*layer.borders->right, (BorderSpec{std::nullopt, 0.0f, 0.0f, BorderStyle::Other}));
  EXPECT_FALSE(layer.borders->bar);  // no val: nothing
  EXPECT_FALSE(layer.borders->bottom);

  // A second pBdr in the same pPr merges slot by slot.
  layer = ppr_of(R"(<w:pBdr><w:top w:val="single"/></w:pBdr><w:pBdr><w:bottom w:val="wave"/></w:pBdr>)");
  EXPECT_TRUE(layer.borders->top);
  EXPECT_EQ(layer.borders->bottom->style, BorderStyle::Wave);

  const char* styles[] = {"single", "double", "dotted", "wave", "thinThickThinMediumGap",
                          "Single", "none",   "nil"};
  const BorderStyle expected[] = {BorderStyle::Single,
                                  BorderStyle::Double,
                                  BorderStyle::Dotted,
                                  BorderStyle::Wave,
                                  BorderStyle::ThinThickThinMediumGap,
                                  BorderStyle::Other,
                                  BorderStyle::None,
                                  BorderStyle::None};
  // The two arrays are matched by position, so an entry added to one needs its partner in the
  // other. "Single" with a capital gives `Other`, which shows that the match is case-sensitive.
  for (std::size_t i = 0; i < std::size(styles); ++i)
    EXPECT_EQ(border_style_from_val(styles[i]), expected[i]);
}

TEST(ParaProps, NumberingReferenceInStylesIsSigned) {
  const auto layer = ppr_of(R"(<w:numPr><w:ilvl w:val="12"/><w:numId w:val="-3"/></w:numPr>)");
  // The level is not capped on this route: 12 stays 12, where a typed body paragraph would give 8.
  EXPECT_EQ(layer.ilvl, 12);
  EXPECT_EQ(layer.num_id, -3);
  EXPECT_FALSE(ppr_of(R"(<w:numPr><w:numId w:val="x"/></w:numPr>)").num_id);
}

TEST(ParaProps, OtherPrefixesReadTheSame) {
  const auto tree =
      style_test::parse(R"(<pPr xmlns="urn:x"><x:jc xmlns:x="urn:y" val="center"/><ind left="100"/></pPr>)");
  // Elements and attributes are matched by their local names: neither the missing prefix nor the
  // unfamiliar namespaces keep `jc` and `ind` from being read.
  const auto layer = ppr_layer_from_values(velm_wml::read_ppr_children(tree, *tree.root));
  EXPECT_EQ(layer.jc, "center");
  EXPECT_EQ(layer.ind_left, 100.0f);
}

TEST(ParaProps, BodyParagraphTypedNumberingIsCapped) {
  struct Case {
    const char* num_id;
    const char* ilvl;
    std::int64_t expected_num_id;
    std::int64_t expected_ilvl;
  };
  // The level stops at 8, so 12 gives 8. The number 3000000000 comes down to 2147483647, but
  // 99999999999 reads as 0, the same as text that is no number. A leading plus is accepted.
  const Case cases[] = {
      {"3000000000", "12", 2147483647, 8},
      {"99999999999", "x", 0, 0},
      {"x", "+2", 0, 2},
      {"+7", "8", 7, 8},
  };
  for (const auto& c : cases) {
    const auto loaded =
        load_paragraph(std::string(R"(<w:p><w:pPr><w:numPr><w:ilvl w:val=")") + c.ilvl +
                       R"("/><w:numId w:val=")" + c.num_id + R"("/></w:numPr></w:pPr></w:p>)");
    // Makes sure that the model took the numbering into its typed record; otherwise the case would
    // test the verbatim route, which has no cap.
    ASSERT_TRUE(loaded->paragraph().ppr && loaded->paragraph().ppr->numPr) << c.num_id;
    const auto props = parse_paragraph_props(loaded->paragraph());
    EXPECT_EQ(props.layer.num_id, c.expected_num_id) << c.num_id;
    EXPECT_EQ(props.layer.ilvl, c.expected_ilvl) << c.ilvl;
  }
}

TEST(ParaProps, BodyParagraphVerbatimChildrenOverrideTyped) {
  // numId before ilvl is not the schema's order, so the model keeps the
  // element verbatim: it is read uncapped.
  const auto loaded = load_paragraph(
      R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/><w:numPr><w:numId w:val="4"/><w:ilvl w:val="12"/></w:numPr>)"
      R"(<w:tabs><w:tab w:val="left" w:pos="720"/></w:tabs><w:spacing w:before="100" w:line="240" w:lineRule="auto"/>)"
      R"(<w:ind w:left="360" w:firstLine="-5"/><w:jc w:val="center"/><w:keepNext/><w:widowControl w:val="0"/>)"
      R"(<w:tabs><w:tab w:val="center" w:pos="1440"/></w:tabs><w:ind w:left="720"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>)");
  const auto props = parse_paragraph_props(loaded->paragraph());
  EXPECT_EQ(props.style_id, "Heading1");
  EXPECT_EQ(props.layer.num_id, 4);
  EXPECT_EQ(props.layer.ilvl, 12);
  EXPECT_EQ(props.layer.jc, "center");
  EXPECT_EQ(props.layer.space_before, 100.0f);
  EXPECT_EQ(props.layer.line, 240.0f);
  EXPECT_EQ(props.layer.line_rule, "auto");
  // The second `ind` overrides the 360 of the first.
  EXPECT_EQ(props.layer.ind_left, 720.0f);
  // The negative first line is refused here just as it is in a style.
  EXPECT_FALSE(props.layer.ind_first_line);
  EXPECT_EQ(props.layer.widow_control, false);
  ASSERT_TRUE(props.layer.tabs);
  // Tab lists add up where indents replace each other: the entry from the second `tabs` follows
  // the one from the first.
  ASSERT_EQ(props.layer.tabs->size(), 2u);
  EXPECT_EQ((*props.layer.tabs)[0].kind, "left");
  EXPECT_EQ((*props.layer.tabs)[1].kind, "center");
}

TEST(ParaProps, BodyParagraphBordersAndNoProperties) {
  const auto loaded = load_paragraph(
      R"(<w:p><w:pPr><w:pBdr><w:top w:val="single" w:sz="8" w:color="00FF00"/><w:between w:val="nil"/></w:pBdr></w:pPr></w:p>)");
  const auto props = parse_paragraph_props(loaded->paragraph());
  ASSERT_TRUE(props.layer.borders);
  // A width of 8 eighths is one point, so 20 twips, and a missing space is 0.
  EXPECT_EQ(*props.layer.borders->top, (BorderSpec{"00FF00", 20.0f, 0.0f, BorderStyle::Single}));
  // A "nil" border is kept as a present entry with style `None`, which sets it apart from a side
  // that was never mentioned.
  EXPECT_EQ(props.layer.borders->between->style, BorderStyle::None);

  const auto bare = load_paragraph("<w:p><w:r><w:t>x</w:t></w:r></w:p>");
  const auto empty = parse_paragraph_props(bare->paragraph());
  // A paragraph without properties has to equal a default-built layer, so the reader may not fill
  // in any field unasked.
  EXPECT_EQ(empty.layer, PPrLayer{});
  EXPECT_FALSE(empty.style_id);
}

TEST(ParaProps, StylePprValuesGiveStyleAndEverything) {
  const auto tree = parse_w(
      R"(<w:pPr><w:pStyle w:val="Title"/><w:jc w:val="right"/><w:numPr><w:numId w:val="3000000000"/></w:numPr></w:pPr>)");
  // The style id and the layer are read from the same values, because the layer itself does not
  // carry the reference.
  const auto values = velm_wml::read_ppr_children(tree, *tree.root);
  const auto layer = ppr_layer_from_values(values);
  EXPECT_EQ(velm_test_support::ppr_style_id(values), "Title");
  EXPECT_EQ(layer.jc, "right");
  // Stays whole, where a typed body paragraph would be capped at 2147483647, so the field has to
  // be wider than a signed 32-bit number.
  EXPECT_EQ(layer.num_id, 3000000000);
}

}  // namespace
}  // namespace velm_style
