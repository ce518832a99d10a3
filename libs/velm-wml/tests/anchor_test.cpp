// Drawings in runs: placement, wrap kinds, extents, chosen branches and text
// boxes.

#include "support.hpp"

namespace {

using namespace velm_wml;
namespace xt = velm_xmltree;
using wml_test::document;
using wml_test::first_paragraph;
using wml_test::load;

// Expects the first item of the first paragraph to be a run and returns the anchor of the first
// drawing in it; std::get throws if that item is anything else. The reference points into the
// loaded model, so the caller must keep loaded in a named variable for as long as it uses the
// result.
const WmlAnchor& anchor_of(const wml_test::Loaded& loaded) {
  const auto& run = std::get<WmlRun>(first_paragraph(loaded).items.at(0).second);
  for (const auto& [position, item] : run.items) {
    if (const auto* drawing = std::get_if<RunDrawing>(&item)) return *drawing->anchor;
  }
  // The fallback is static so that the returned reference stays valid after a failure. ADD_FAILURE
  // is used because the fatal gtest macros return void and can't be used in a function that
  // returns a value.
  static const WmlAnchor none;
  ADD_FAILURE() << "no drawing";
  return none;
}

// Wraps the given markup in one paragraph, one run and one drawing, which is the shape anchor_of
// expects.
wml_test::Loaded drawing(std::string_view inner) {
  return load(document("<w:p><w:r><w:drawing>" + std::string(inner) + "</w:drawing></w:r></w:p>"));
}

TEST(WmlAnchorRead, InlineDrawing) {
  // The drawing holds an inline element followed by an empty anchor, and the first of the two is
  // the one read. The wrapSquare inside the inline checks that a wrap element does not create a
  // placement there.
  auto loaded = drawing(
      "<wp:inline><wp:extent cx=\"100\" cy=\"-1\"/><wp:docPr id=\"1\" name=\"Pic\"/>"
      "<wp:wrapSquare/><a:graphic><a:graphicData "
      "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
      "<pic:pic "
      "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"/></a:graphicData></a:graphic>"
      "</wp:inline><wp:anchor/>");
  const auto& anchor = anchor_of(loaded);
  EXPECT_TRUE(anchor.inline_);
  EXPECT_FALSE(anchor.placement);
  EXPECT_EQ(anchor.name, "Pic");
  EXPECT_EQ(anchor.cx, 100);
  // A negative extent is not kept: cy="-1" reads as 0, while cx="100" comes through as it is.
  EXPECT_EQ(anchor.cy, 0);
  ASSERT_TRUE(anchor.drawing);
  EXPECT_TRUE(std::holds_alternative<velm_dml::DmlPicture>(anchor.drawing->content));
}

TEST(WmlAnchorRead, AnchorAttributesAndPositions) {
  // Here the anchor comes first and the inline second, the reverse of InlineDrawing, so the two
  // tests together show that order decides and not the kind of element.
  auto loaded = drawing(
      "<wp:anchor behindDoc=\"on\" locked=\"true\" layoutInCell=\"1\" allowOverlap=\"0\" distL=\"-5\" "
      "distT=\"7\" relativeHeight=\"+7\" simplePos=\"0\">"
      "<wp:positionH><wp:posOffset> 12 </wp:posOffset></wp:positionH>"
      "<wp:positionV relativeFrom=\"page\"><wp:align> center </wp:align></wp:positionV>"
      "<wp:effectExtent l=\"1\" t=\"-2\" r=\"x\" b=\"4\"/><wp:extent cx=\"5\" cy=\"6\"/>"
      "</wp:anchor><wp:inline/>");
  const auto& anchor = anchor_of(loaded);
  EXPECT_FALSE(anchor.inline_);
  ASSERT_TRUE(anchor.placement);
  const auto& p = *anchor.placement;
  // The flags accept "true" and "1", but "on" is not a true value for this attribute and reads as
  // false.
  EXPECT_FALSE(p.behindDoc);
  EXPECT_TRUE(p.locked);
  EXPECT_TRUE(p.layoutInCell);
  EXPECT_FALSE(p.allowOverlap);
  // Distances are unsigned, so distL="-5" becomes 0. A leading plus sign is accepted, which is why
  // relativeHeight="+7" reads as 7.
  EXPECT_EQ(p.distL, 0u);
  EXPECT_EQ(p.distT, 7u);
  EXPECT_EQ(p.relativeHeight, 7u);
  // positionH has no relativeFrom, so the horizontal default Column applies. The blanks around 12
  // and around "center" are trimmed before the values are used.
  EXPECT_EQ(p.positionH.relativeFrom, RelFrom::Column);
  EXPECT_EQ(p.positionH.posOffset, 12);
  EXPECT_EQ(p.positionV.relativeFrom, RelFrom::Page);
  EXPECT_EQ(p.positionV.align, "center");
  // Effect extents are signed, unlike the distances: t="-2" stays -2. The unreadable r="x" becomes
  // 0 without spoiling its three neighbours.
  EXPECT_EQ(p.effectExtent, (WmlEffectExtent{1, -2, 0, 4}));
  // No wrap element is present in this anchor, and that reads the same as an explicit wrapNone.
  EXPECT_TRUE(std::holds_alternative<WrapNone>(p.wrap));
  EXPECT_EQ(anchor.cx, 5);
}

TEST(WmlAnchorRead, EveryWrapKind) {
  struct Case {
    std::string wrap;
    WmlWrap expected;
  };
  // Keywords are case sensitive, so "Left" falls back to BothSides while "left" is taken.
  // WrapTight carries left and right distances only, so its distT="9" leaves no trace, and
  // distL="x" reads as 0. When two wrap elements follow each other the later one wins, as the last
  // case shows.
  const Case cases[] = {
      {"<wp:wrapNone/>", WrapNone{}},
      {"<wp:wrapSquare wrapText=\"largest\" distT=\"1\" distB=\"2\" distL=\"3\" distR=\"4\"/>",
       WrapSquare{WrapText::Largest, 1, 2, 3, 4}},
      {"<wp:wrapSquare wrapText=\"Left\"/>", WrapSquare{WrapText::BothSides, 0, 0, 0, 0}},
      {"<wp:wrapTight wrapText=\"left\" distL=\"5\" distR=\"6\" distT=\"9\"><wp:wrapPolygon/></wp:wrapTight>",
       WrapTight{WrapText::Left, 5, 6}},
      {"<wp:wrapThrough wrapText=\"right\" distL=\"x\"/>", WrapThrough{WrapText::Right, 0, 0}},
      {"<wp:wrapTopAndBottom distT=\"8\" distB=\"9\"/>", WrapTopAndBottom{8, 9}},
      {"<wp:wrapSquare/><wp:wrapTopAndBottom/>", WrapTopAndBottom{0, 0}},
  };
  for (const auto& c : cases) {
    auto loaded = drawing("<wp:anchor>" + c.wrap + "</wp:anchor>");
    const auto& anchor = anchor_of(loaded);
    ASSERT_TRUE(anchor.placement) << c.wrap;
    EXPECT_EQ(anchor.placement->wrap, c.expected) << c.wrap;
  }
}

TEST(WmlAnchorRead, PositionOffsetsAndRelativeFrom) {
  struct Case {
    std::string position;
    RelFrom from;
    std::optional<std::int64_t> offset;
  };
  // The offset is stored in 64 bits but must fit in 32: 2147483648 is one more than the largest
  // signed 32-bit value and leaves the offset empty. In the last case the second posOffset
  // replaces the first even though "x" can't be read, so the earlier 1 is lost and the offset is
  // empty again.
  const Case cases[] = {
      {"<wp:positionH relativeFrom=\"paragraph\"><wp:posOffset>-3</wp:posOffset></wp:positionH>",
       RelFrom::Paragraph, -3},
      {"<wp:positionH relativeFrom=\"Page\"><wp:posOffset>2147483648</wp:posOffset></wp:positionH>",
       RelFrom::Column, std::nullopt},
      {"<wp:positionH "
       "relativeFrom=\"leftMargin\"><wp:posOffset>1</wp:posOffset><wp:posOffset>x</wp:posOffset>"
       "</wp:positionH>",
       RelFrom::LeftMargin, std::nullopt},
  };
  for (const auto& c : cases) {
    auto loaded = drawing("<wp:anchor>" + c.position + "</wp:anchor>");
    const auto& p = *anchor_of(loaded).placement;
    EXPECT_EQ(p.positionH.relativeFrom, c.from) << c.position;
    EXPECT_EQ(p.positionH.posOffset, c.offset) << c.position;
  }
  // A missing attribute gives the same result as an unknown word such as "Left" in EveryWrapKind.
  EXPECT_EQ(parse_wrap_text(std::nullopt), WrapText::BothSides);
}

// Word writes a percentage position in alternate content with a plain
// offset in the fallback; the plain offset places the drawing.
TEST(WmlAnchorRead, PositionsInsideAlternateContent) {
  struct Case {
    std::string branches;
    RelFrom from;
    std::optional<std::int64_t> offset;
  };
  // The branch names its reference frame but gives a percentage in place of posOffset. Read alone
  // it therefore yields Page with no offset, which is the second case below.
  const std::string choice =
      "<mc:Choice xmlns:wp14=\"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing\" "
      "Requires=\"wp14\"><wp:positionH relativeFrom=\"page\"><wp14:pctPosHOffset>5900</wp14:pctPosHOffset>"
      "</wp:positionH></mc:Choice>";
  // In the first case the offset 458470 comes from the fallback although a choice stands before
  // it. In the last, the fallback's extent of 9 is ignored and cx stays at the 5 written directly
  // in the anchor.
  const Case cases[] = {
      {choice + "<mc:Fallback><wp:positionH relativeFrom=\"page\"><wp:posOffset>458470</wp:posOffset>"
                "</wp:positionH></mc:Fallback>",
       RelFrom::Page, 458470},
      {choice, RelFrom::Page, std::nullopt},
      // Only positions are taken from a branch.
      {"<mc:Fallback><wp:extent cx=\"9\" cy=\"9\"/><wp:positionH relativeFrom=\"margin\">"
       "<wp:posOffset>7</wp:posOffset></wp:positionH></mc:Fallback>",
       RelFrom::Margin, 7},
  };
  for (const auto& c : cases) {
    auto loaded = drawing("<wp:anchor><mc:AlternateContent>" + c.branches +
                          "</mc:AlternateContent><wp:extent cx=\"5\" cy=\"6\"/></wp:anchor>");
    const auto& anchor = anchor_of(loaded);
    ASSERT_TRUE(anchor.placement) << c.branches;
    EXPECT_EQ(anchor.placement->positionH.relativeFrom, c.from) << c.branches;
    EXPECT_EQ(anchor.placement->positionH.posOffset, c.offset) << c.branches;
    EXPECT_EQ(anchor.cx, 5) << c.branches;
  }
}

TEST(WmlAnchorRead, WordprocessingShapesAndTheirTextBoxes) {
  auto loaded = load(document(
      "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><wp:wrapNone/>"
      "<a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"
      "<wps:wsp><wps:txbx><w:txbxContent><w:p><w:r><w:t>in box</w:t></w:r></w:p><w:tbl/><w:p/>"
      "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>"
      "<mc:Fallback><w:pict/></mc:Fallback></mc:AlternateContent></w:r></w:p>"));
  const auto& run = std::get<WmlRun>(first_paragraph(loaded).items.at(0).second);
  const auto& selection = std::get<AltSelection>(run.items.at(0).second);
  ASSERT_EQ(selection.kind, AltKind::Choice);
  // The run item records just which branch was selected; the drawing inside is read here, on
  // request. The tree passed in must be the one the selection was loaded from.
  auto anchor = wml_read_choice_drawing(loaded.tree, selection);
  ASSERT_TRUE(anchor);
  ASSERT_TRUE(anchor->drawing);
  const auto* shape = std::get_if<velm_dml::DmlShape>(&anchor->drawing->content);
  ASSERT_NE(shape, nullptr);
  ASSERT_TRUE(shape->text_box);
  // Text box content is read in a further step, starting from the shape's content and the anchor's
  // node. The box holds a paragraph, a table and an empty paragraph, and two entries come back:
  // the table is left out and the empty paragraph is kept.
  const auto paragraphs = wml_read_blocks_at(loaded.tree, anchor->node, shape->text_box->content);
  ASSERT_EQ(paragraphs.size(), 2u);
  std::string text;
  inline_plain_text(paragraphs[0].items, text);
  EXPECT_EQ(text, "in box");

  // The copy differs from the working selection in kind alone, so the empty result shows that kind
  // is checked before any search for a drawing.
  AltSelection fallback = selection;
  fallback.kind = AltKind::Fallback;
  EXPECT_FALSE(wml_read_choice_drawing(loaded.tree, fallback));
}

TEST(WmlAnchorRead, DrawingSearchDepth) {
  // Builds levels - 1 wrapper elements around the drawing, since the loop starts at 1: nested(8)
  // has seven wrappers and puts the drawing eight levels below the choice.
  auto nested = [](int levels) {
    std::string open, close;
    for (int i = 1; i < levels; ++i) {
      open += "<x:g xmlns:x=\"urn:x\">";
      close = "</x:g>" + close;
    }
    return "<mc:AlternateContent><mc:Choice Requires=\"w\">" + open + "<w:drawing><wp:inline/></w:drawing>" +
           close + "</mc:Choice></mc:AlternateContent>";
  };
  // The two values sit on either side of the search limit: a drawing at level 8 is found and one
  // at level 9 is not. A change to the limit in the reader must move both.
  for (int levels : {8, 9}) {
    auto loaded = load(document("<w:p>" + nested(levels) + "</w:p>"));
    const auto& selection = std::get<AltSelection>(first_paragraph(loaded).items.at(0).second);
    EXPECT_EQ(wml_read_choice_drawing(loaded.tree, selection).has_value(), levels == 8) << levels;
  }
}

}  // namespace
