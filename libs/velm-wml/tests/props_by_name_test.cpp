// Property elements read by the local names of their children, as the
// styles part and the children a record keeps as written are read.

#include <velm_wml/props_by_name.hpp>

#include "support.hpp"

namespace {

using namespace velm_wml;
namespace xt = velm_xmltree;

using wml_test::parse;

// The start tag alone; the test closes the element itself. The pPr becomes the root of the tree,
// which is why the root is what goes to the reader.
constexpr std::string_view kParagraphPropsOpen =
    "<w:pPr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";

TEST(WmlPropsByName, ParagraphChildrenGiveOneValueEachInOrder) {
  const auto tree =
      parse(std::string(kParagraphPropsOpen) +
            "<w:pStyle w:val=\"H1\"/><w:pStyle/><w:jc w:val=\"both\"/><w:jc/>"
            "<w:ind w:start=\"10\" w:hanging=\"20\"/><w:spacing w:before=\"x\" w:line=\"240\"/>"
            "<w:tabs><w:tab w:val=\"clear\" w:pos=\"720\"/><w:tab w:val=\"left\"/></w:tabs>"
            "<w:numPr><w:ilvl w:val=\"1\"/><w:ilvl w:val=\"x\"/><w:numId w:val=\"-4\"/></w:numPr>"
            "<w:pBdr><w:top w:val=\"single\"/><w:top w:sz=\"4\"/><w:bar w:val=\"none\"/></w:pBdr>"
            "<w:widowControl/><w:pageBreakBefore w:val=\"off\"/><w:contextualSpacing w:val=\"x\"/>"
            "<w:framePr w:dropCap=\"drop\"/><w:keepNext/></w:pPr>");
  const auto values = read_ppr_children(tree, *tree.root);
  // Fourteen children give eleven values. The second pStyle and the second jc have no val, and
  // keepNext is not reported, so the indexes below follow source order with those three left out.
  ASSERT_EQ(values.size(), 11u);
  EXPECT_EQ(std::get<PprStyleRef>(values[0]).id, "H1");
  EXPECT_EQ(std::get<WmlJc>(values[1]).value(), Justify::Both);
  const auto& ind = std::get<PprInd>(values[2]);
  // The start attribute has its own member beside the indent record and does not fill left.
  EXPECT_FALSE(ind.ind.left);
  EXPECT_EQ(ind.start, "10");
  EXPECT_FALSE(ind.end);
  EXPECT_EQ(ind.ind.hanging->whole(), 20);
  const auto& spacing = std::get<WmlSpacing>(values[3]);
  // The measure is there, holding the text "x", but has no number.
  EXPECT_FALSE(spacing.before->number());
  EXPECT_EQ(spacing.line->whole(), 240);
  const auto& tabs = std::get<PprTabs>(values[4]).stops;
  ASSERT_EQ(tabs.size(), 1u) << "a tab without a position gives none";
  EXPECT_TRUE(tabs[0].val.value()->clears());
  EXPECT_EQ(tabs[0].pos.whole(), 720);
  // The second ilvl is unreadable and leaves the 1 read before it; a negative numId passes through
  // as it is.
  EXPECT_EQ(std::get<PprNumbering>(values[5]), (PprNumbering{1, -4}));
  const auto& borders = std::get<WmlParaBorders>(values[6]);
  ASSERT_TRUE(borders.top && borders.bar);
  EXPECT_EQ(borders.top->val, "single") << "a side that names no line leaves the one before";
  EXPECT_FALSE(borders.left);
  // A switch without a val is on, "off" turns it off, and a word that is not understood, such as
  // "x", still counts as on.
  EXPECT_EQ(std::get<PprSwitchValue>(values[7]), (PprSwitchValue{PprSwitch::WidowControl, true}));
  EXPECT_EQ(std::get<PprSwitchValue>(values[8]), (PprSwitchValue{PprSwitch::PageBreakBefore, false}));
  EXPECT_EQ(std::get<PprSwitchValue>(values[9]), (PprSwitchValue{PprSwitch::ContextualSpacing, true}));
  EXPECT_EQ(std::get<PprFrame>(values[10]).drop_cap, "drop");
  // The id one past the last node gives no value and is not used as an index.
  EXPECT_FALSE(read_ppr_child(tree, xt::NodeId{static_cast<std::uint32_t>(tree.nodes.size())}));
}

TEST(WmlPropsByName, RunChildrenGiveOneValueEachInOrder) {
  const auto tree = parse(
      "<w:rPr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:rStyle/><w:b/><w:i w:val=\"false\"/><w:strike w:val=\"1\"/><w:u/><w:sz w:val=\"x\"/><w:sz/>"
      "<w:highlight w:val=\"yellow\"/><w:vertAlign w:val=\"superscript\"/><w:color w:val=\" FF0000\"/>"
      "<w:shd w:val=\"clear\"/><w:shd w:fill=\"auto\"/><w:w w:val=\"150\"/><w:spacing w:val=\"-20\"/>"
      "<w:rFonts w:asciiTheme=\"minorHAnsi\" w:cstheme=\"minorBidi\" w:ascii=\"A\"/><w:kern "
      "w:val=\"2\"/></w:rPr>");
  const auto values = read_rpr_children(tree, *tree.root);
  // Sixteen children give thirteen values: the sz without a val, the shd without a fill and the
  // kern give none.
  ASSERT_EQ(values.size(), 13u);
  // An absent val means something different for each element: rStyle gives a value with no word, u
  // gives "single", and sz gives no value at all.
  EXPECT_EQ(std::get<RprWordValue>(values[0]), (RprWordValue{RprWord::Style, std::nullopt}));
  EXPECT_EQ(std::get<RprSwitchValue>(values[1]), (RprSwitchValue{RprSwitch::Bold, true}));
  EXPECT_EQ(std::get<RprSwitchValue>(values[2]), (RprSwitchValue{RprSwitch::Italic, false}));
  EXPECT_EQ(std::get<RprSwitchValue>(values[3]), (RprSwitchValue{RprSwitch::Strike, true}));
  EXPECT_EQ(std::get<RprWordValue>(values[4]), (RprWordValue{RprWord::Underline, "single"}));
  // Sizes are passed on as text at this stage, so "x" is not refused here.
  EXPECT_EQ(std::get<RprWordValue>(values[5]), (RprWordValue{RprWord::Size, "x"}));
  EXPECT_EQ(std::get<RprWordValue>(values[6]), (RprWordValue{RprWord::Highlight, "yellow"}));
  EXPECT_EQ(std::get<RprWordValue>(values[7]), (RprWordValue{RprWord::VertAlign, "superscript"}));
  const auto& colour = std::get<RprPaintValue>(values[8]);
  EXPECT_EQ(colour.which, RprPaint::Color);
  // The leading space does not stop the colour from being read, and the text beside it still has
  // the space.
  EXPECT_EQ(colour.val.rgb(), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(colour.val, " FF0000");
  const auto& fill = std::get<RprPaintValue>(values[9]);
  EXPECT_EQ(fill.which, RprPaint::ShadingFill);
  EXPECT_TRUE(fill.val.is_auto());
  EXPECT_EQ(std::get<RprLengthValue>(values[10]).val.whole(), 150);
  EXPECT_EQ(std::get<RprLengthValue>(values[11]).which, RprLength::Spacing);
  EXPECT_EQ(std::get<RprLengthValue>(values[11]).val.whole(), -20);
  const auto& fonts = std::get<RprFonts>(values[12]);
  // Font names and theme names sit in separate members, and an ascii name does not spread to
  // h_ansi.
  EXPECT_EQ(fonts.ascii, "A");
  EXPECT_EQ(fonts.ascii_theme, "minorHAnsi");
  EXPECT_EQ(fonts.cs_theme, "minorBidi");
  EXPECT_FALSE(fonts.h_ansi);
}

}  // namespace
