// What a drawing carries beyond its placement, read where it enters the
// model: wrap polygons, pictures, the drawing of chosen alternate content,
// text box blocks, and a paragraph's frame.

#include "support.hpp"

namespace {

using namespace velm_wml;
using wml_test::document;
using wml_test::first_paragraph;
using wml_test::load;

// Looks only at the first item of the first paragraph, which must be a run: `at(0)` throws on an
// empty paragraph and `std::get` on another kind of item. Within the run, the first drawing or
// alternate content decides and later items are not looked at. The result points into `loaded`, so
// the caller has to keep that object alive while using it.
const WmlAnchor* first_drawing_of(const wml_test::Loaded& loaded) {
  const auto& run = std::get<WmlRun>(first_paragraph(loaded).items.at(0).second);
  for (const auto& [position, item] : run.items) {
    if (const auto* drawing = std::get_if<RunDrawing>(&item)) return &*drawing->anchor;
    // Null when the selection carries no drawing, so a null result does not tell that case from a
    // run with neither kind of item.
    if (const auto* selection = std::get_if<AltSelection>(&item)) return selection->drawing.get();
  }
  return nullptr;
}

// Callers store the result in a named local, because the anchor they then fetch points into it.
wml_test::Loaded with_drawing(std::string_view inner) {
  return load(document("<w:p><w:r><w:drawing>" + std::string(inner) + "</w:drawing></w:r></w:p>"));
}

// Each paragraph's text ends with a '|', so an empty paragraph still shows as a lone bar. Other
// blocks add nothing: a table leaves no mark here and has to be checked apart.
std::string blocks_plain_text(const BlockList& list) {
  std::string text;
  for (const auto& [position, block] : list.blocks) {
    if (const auto* paragraph = std::get_if<WmlParagraph>(&block)) {
      inline_plain_text(paragraph->items, text);
      text += '|';
    }
  }
  return text;
}

// Opens three elements that `kShapeClose` closes in reverse order; the two are used as a pair, or
// the XML does not parse.
constexpr std::string_view kShapeOpen =
    "<a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"
    "<wps:wsp>";
constexpr std::string_view kShapeClose = "</wps:wsp></a:graphicData></a:graphic>";

// The first tight or through wrap settles the answer even when it has no polygon: in the last case
// the empty tight wrap hides the through wrap's point (1, 1). Points that cannot be read are
// dropped one by one, so the second case loses its `curveTo` and the point with x="a" but keeps
// (1, 2) and (5, 6).
TEST(WmlDrawingValues, WrapPolygonOfTheFirstTightOrThroughWrap) {
  using Points = std::vector<velm_dml::DmlPoint>;
  struct Case {
    std::string name;
    std::string wraps;
    // None means no polygon at all, which compares unequal to a polygon with an empty list of
    // points.
    std::optional<Points> expected;
  };
  const Case cases[] = {
      {"tight, points as written",
       "<wp:wrapTight><wp:wrapPolygon edited=\"0\"><wp:start x=\"0\" y=\"-5\"/><wp:lineTo x=\"21600\" "
       "y=\"0\"/>"
       "<wp:lineTo x=\"21600\" y=\"21600\"/></wp:wrapPolygon></wp:wrapTight>",
       Points{{0, -5}, {21600, 0}, {21600, 21600}}},
      {"through, others and unreadable points left out",
       "<wp:wrapThrough><wp:wrapPolygon><wp:start x=\"1\" y=\"2\"/><wp:curveTo x=\"3\" y=\"3\"/>"
       "<wp:lineTo x=\"a\" y=\"4\"/><wp:lineTo x=\"5\" y=\"6\"/></wp:wrapPolygon></wp:wrapThrough>",
       Points{{1, 2}, {5, 6}}},
      {"tight without a polygon", "<wp:wrapTight/>", std::nullopt},
      {"square wraps have none",
       "<wp:wrapSquare><wp:wrapPolygon><wp:start x=\"1\" y=\"1\"/></wp:wrapPolygon>"
       "</wp:wrapSquare>",
       std::nullopt},
      {"the first of two wraps gives it",
       "<wp:wrapTight/><wp:wrapThrough><wp:wrapPolygon><wp:start x=\"1\" y=\"1\"/></wp:wrapPolygon>"
       "</wp:wrapThrough>",
       std::nullopt},
  };
  for (const Case& c : cases) {
    const auto loaded = with_drawing("<wp:anchor>" + c.wraps + "</wp:anchor>");
    const WmlAnchor* anchor = first_drawing_of(loaded);
    ASSERT_NE(anchor, nullptr) << c.name;
    EXPECT_EQ(anchor->wrap_polygon, c.expected) << c.name;
  }
}

// The crop belongs to the fill that supplies the blip. In the third case the first fill has l="1"
// but no blip, so the result is rId8 without a crop. In the first case the crop stands before the
// blip and is still read; its missing top and its unreadable b="x" both become 0.
TEST(WmlDrawingValues, PictureOfTheFirstBlipFillWithAnEmbeddedBlip) {
  struct Case {
    std::string name;
    std::string graphic;
    std::optional<WmlDrawingPicture> expected;
  };
  const Case cases[] = {
      {"a picture with its crop",
       "<a:graphic><a:graphicData><pic:pic xmlns:pic=\"urn:pic\"><pic:blipFill><a:srcRect l=\"10000\" "
       "r=\"-200\" b=\"x\"/><a:blip r:embed=\"rId5\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>",
       WmlDrawingPicture{"rId5", velm_dml::SrcRect{10000, 0, -200, 0}}},
      {"a shape's picture fill",
       std::string(kShapeOpen) + "<wps:spPr><a:blipFill><a:blip r:embed=\"rId7\"/></a:blipFill></wps:spPr>" +
           std::string(kShapeClose),
       WmlDrawingPicture{"rId7", std::nullopt}},
      {"a fill without a blip is passed over with its crop",
       std::string(kShapeOpen) + "<wps:spPr><a:blipFill><a:srcRect l=\"1\"/></a:blipFill></wps:spPr>" +
           "<wps:bodyPr><a:blipFill><a:blip r:embed=\"rId8\"/></a:blipFill></wps:bodyPr>" +
           std::string(kShapeClose),
       WmlDrawingPicture{"rId8", std::nullopt}},
      {"no fill", std::string(kShapeOpen) + "<wps:spPr/>" + std::string(kShapeClose), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto loaded = with_drawing("<wp:inline>" + c.graphic + "</wp:inline>");
    const WmlAnchor* anchor = first_drawing_of(loaded);
    ASSERT_NE(anchor, nullptr) << c.name;
    EXPECT_EQ(anchor->picture, c.expected) << c.name;
  }
}

TEST(WmlDrawingValues, ChosenAlternateContentCarriesItsDrawing) {
  const std::string choice =
      "<mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><wp:extent cx=\"5\" cy=\"6\"/></wp:anchor>"
      "</w:drawing></mc:Choice>";
  const auto chosen =
      load(document("<w:p><w:r><mc:AlternateContent>" + choice +
                    "<mc:Fallback><w:pict/></mc:Fallback></mc:AlternateContent></w:r></w:p>"));
  // Reached through the alternate content branch of the helper, since the run holds no drawing of
  // its own.
  const WmlAnchor* anchor = first_drawing_of(chosen);
  ASSERT_NE(anchor, nullptr);
  EXPECT_EQ(anchor->cx, 5);
  EXPECT_TRUE(anchor->placement);

  // A choice that needs what the reader does not understand falls back:
  // the fallback's content is not read.
  const auto fallen = load(document(
      "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"w14\" xmlns:w14=\"urn:unknown\"><w:drawing>"
      "<wp:anchor/></w:drawing></mc:Choice><mc:Fallback><w:drawing><wp:anchor/></w:drawing></mc:Fallback>"
      "</mc:AlternateContent></w:r></w:p>"));
  // Taken apart by hand because `first_drawing_of` would give null here whether or not a selection
  // was recorded; `std::get` throws if the run's item is not one.
  const auto& run = std::get<WmlRun>(first_paragraph(fallen).items.at(0).second);
  const auto& selection = std::get<AltSelection>(run.items.at(0).second);
  EXPECT_EQ(selection.kind, AltKind::Fallback);
  // Both branches hold a drawing in the source, so an empty pointer shows that neither was taken
  // over.
  EXPECT_FALSE(selection.drawing);
}

TEST(WmlDrawingValues, TextBoxBlocksWithTheirContentControlsOpened) {
  const auto loaded = with_drawing(
      "<wp:anchor>" + std::string(kShapeOpen) +
      "<wps:txbx><w:txbxContent><w:p><w:r><w:t>one</w:t></w:r></w:p><w:sdt><w:sdtPr/><w:sdtContent>"
      "<w:p><w:r><w:t>two</w:t></w:r></w:p></w:sdtContent></w:sdt><w:tbl/></w:txbxContent></wps:txbx>"
      "<wps:bodyPr/>" +
      std::string(kShapeClose) + "</wp:anchor>");
  const WmlAnchor* anchor = first_drawing_of(loaded);
  ASSERT_NE(anchor, nullptr);
  ASSERT_TRUE(anchor->drawing);
  const auto& shape = std::get<velm_dml::DmlShape>(anchor->drawing->content);
  ASSERT_TRUE(shape.text_box);
  // The blocks are looked up by the node of the text box's content, which the shape records.
  const BlockList* blocks = text_box_blocks(*anchor, shape.text_box->content);
  ASSERT_NE(blocks, nullptr);
  // The paragraph inside the content control stands level with the one before it. The table adds
  // no text, hence two bars for three blocks.
  EXPECT_EQ(blocks_plain_text(*blocks), "one|two|");
  ASSERT_EQ(blocks->blocks.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<WmlTable>(blocks->blocks[2].second));
  // A node that is not the content of one of the anchor's text boxes finds nothing.
  EXPECT_EQ(text_box_blocks(*anchor, anchor->node), nullptr);
}

// A text box in a text box, `levels` deep, the innermost holding "deep".
std::string text_boxes_nested(std::uint32_t levels) {
  // Built from the inside out: each pass wraps what exists so far, so the last pass makes the
  // outermost box, and zero levels leave the bare paragraph.
  std::string body = "<w:p><w:r><w:t>deep</w:t></w:r></w:p>";
  for (std::uint32_t i = 0; i < levels; ++i) {
    body = "<w:p><w:r><w:drawing><wp:anchor>" + std::string(kShapeOpen) + "<wps:txbx><w:txbxContent>" + body +
           "</w:txbxContent></wps:txbx>" + std::string(kShapeClose) + "</wp:anchor></w:drawing></w:r></w:p>";
  }
  return body;
}

TEST(WmlDrawingValues, TextBoxesInsideTextBoxesAreReadToTheContentDepth) {
  // Each level puts the next content 9 elements deeper: document, body,
  // then paragraph, run, drawing, anchor, graphic, data, shape, text box
  // and its content (at 10, 19, ..., 64 for the seventh).
  for (const std::uint32_t levels : {7u, 8u}) {
    // Seven and eight stand on either side of the limit: the seventh content at depth 64 is still
    // read, the eighth at 73 is not. A change to the limit, or to the elements wrapped around each
    // level, moves that boundary and these counts with it.
    const auto loaded = load(document(text_boxes_nested(levels)));
    const std::vector<const WmlAnchor*> anchors = anchors_of(wml_test::blocks(loaded));
    // Every drawing is found, outermost first; the innermost box is read
    // only within the depth.
    ASSERT_EQ(anchors.size(), levels) << levels;
    for (std::size_t i = 1; i < anchors.size(); ++i) EXPECT_LT(anchors[i - 1]->node, anchors[i]->node);
    const WmlAnchor& innermost = *anchors.back();
    // The box past the limit still has its entry; only its blocks come out empty.
    ASSERT_EQ(innermost.text_boxes.size(), 1u) << levels;
    EXPECT_EQ(blocks_plain_text(*innermost.text_boxes[0].blocks), levels == 7 ? "deep|" : "") << levels;
  }
}

// Covers a drawing in a hyperlink, one in a table cell, and one in alternate content that wraps
// the whole run instead of sitting inside it.
TEST(WmlDrawingValues, AnchorsOfEveryPlaceInDocumentOrder) {
  const auto loaded = load(document(
      "<w:p><w:hyperlink><w:r><w:drawing><wp:inline/></w:drawing></w:r></w:hyperlink></w:p>"
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:drawing><wp:anchor/></w:drawing></w:r></w:p></w:tc></w:tr></w:tbl>"
      "<w:p><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:r><w:drawing><wp:inline/></w:drawing></w:r>"
      "</mc:Choice></mc:AlternateContent></w:p>"));
  const std::vector<const WmlAnchor*> anchors = anchors_of(wml_test::blocks(loaded));
  ASSERT_EQ(anchors.size(), 3u);
  // Only the middle drawing is an anchor, so the flags catch it out of place; the first and last
  // look alike here and are told apart by the node comparisons below.
  EXPECT_TRUE(anchors[0]->inline_);
  EXPECT_FALSE(anchors[1]->inline_);
  EXPECT_TRUE(anchors[2]->inline_);
  EXPECT_LT(anchors[0]->node, anchors[1]->node);
  EXPECT_LT(anchors[1]->node, anchors[2]->node);
}

TEST(WmlDrawingValues, ParagraphFrameReadFromItsKeptElement) {
  struct Case {
    std::string ppr;
    // The inner none is a frame without a drop cap, as in the second case, where
    // `std::optional<std::string>()` fills the outer value with an empty inner one.
    std::optional<std::optional<std::string>> drop_cap;  // outer none: no frame
  };
  const Case cases[] = {
      {"<w:pPr><w:framePr w:dropCap=\"drop\" w:lines=\"3\"/></w:pPr>", std::optional<std::string>("drop")},
      {"<w:pPr><w:jc w:val=\"center\"/><w:framePr w:w=\"200\"/></w:pPr>", std::optional<std::string>()},
      {"<w:pPr><w:jc w:val=\"center\"/></w:pPr>", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto loaded = load(document("<w:p>" + c.ppr + "</w:p>"));
    const WmlParagraph& paragraph = first_paragraph(loaded);
    ASSERT_TRUE(paragraph.ppr) << c.ppr;
    // Stops the test on a mismatch, so the frame is known to be there when its drop cap is read
    // below.
    ASSERT_EQ(paragraph.ppr->framePr.has_value(), c.drop_cap.has_value()) << c.ppr;
    if (c.drop_cap) {
      EXPECT_EQ(paragraph.ppr->framePr->dropCap, *c.drop_cap) << c.ppr;
    }
  }
}

}  // namespace
