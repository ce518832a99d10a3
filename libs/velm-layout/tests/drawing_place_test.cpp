// Anchored drawings in paragraph flow: where they land, the areas text
// keeps out of, what is drawn, and text boxes laid out inside shapes.
// Bodies are written by hand; 914400 EMU is 1440 twips.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drawing_place.hpp"
#include "page_fixture.hpp"
#include "text_box.hpp"
#include "velm_layout/pagination.hpp"

namespace velm_layout {
namespace {

// These declarations go on the root element that lay_out writes, so the fragments below can use
// the prefixes without declaring them. A fragment that needs another prefix must have it added
// here.
constexpr std::string_view kNamespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
    "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
    "xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\"";

// Each field is a raw piece of XML that drawing_run splices in unescaped, so an override must be
// well formed and fit its slot: h, v and wrap are whole elements, extent, effect and attrs only
// attributes. The defaults give a 1440 x 1440 twip picture at the column's left edge and the
// paragraph's top, with text on both sides and no distances.
struct Anchor {
  std::string h = "<wp:positionH relativeFrom=\"column\"><wp:posOffset>0</wp:posOffset></wp:positionH>";
  std::string v = "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV>";
  std::string extent = "cx=\"914400\" cy=\"914400\"";
  std::string effect = "l=\"0\" t=\"0\" r=\"0\" b=\"0\"";
  std::string wrap = "<wp:wrapSquare wrapText=\"bothSides\"/>";
  std::string attrs = "distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"";
  std::string behind = "0";
  std::string graphic;  // a picture of rId5 when empty
};

std::string picture_graphic() {
  return "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
         "<pic:pic><pic:nvPicPr/><pic:blipFill><a:blip r:embed=\"rId5\"/></pic:blipFill>"
         "<pic:spPr><a:prstGeom prst=\"rect\"/></pic:spPr></pic:pic></a:graphicData></a:graphic>";
}

// The pieces are joined in the order properties, style, text box, body properties. An empty style
// or text_box leaves that element out.
std::string shape_graphic(std::string_view sp_pr, std::string_view style, std::string_view text_box,
                          std::string_view body_pr) {
  return "<a:graphic><a:graphicData "
         "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"
         "<wps:wsp><wps:cNvSpPr/><wps:spPr>" +
         std::string(sp_pr) + "</wps:spPr>" + std::string(style) + std::string(text_box) +
         std::string(body_pr) + "</wps:wsp></a:graphicData></a:graphic>";
}

std::string drawing_run(const Anchor& a) {
  // The fixed relativeHeight of 5 is the value the tests expect back as z_order.
  return "<w:r><w:drawing><wp:anchor " + a.attrs + " simplePos=\"0\" relativeHeight=\"5\" behindDoc=\"" +
         a.behind + "\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>" +
         a.h + a.v + "<wp:extent " + a.extent + "/><wp:effectExtent " + a.effect + "/>" + a.wrap +
         "<wp:docPr id=\"1\" name=\"D\"/>" + (a.graphic.empty() ? picture_graphic() : a.graphic) +
         "</wp:anchor></w:drawing></w:r>";
}

// A group of 2880 x 1440 twips whose child space is twice as large: its
// members are drawn at half their size in child units.
std::string group_graphic(std::string_view members) {
  // The child space starts at 100, 200, so a member at that offset lands on the group's own top
  // left corner, not 100, 200 units inside it.
  return "<a:graphic><a:graphicData "
         "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\">"
         "<wpg:wgp><wpg:cNvGrpSpPr/><wpg:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
         "<a:ext cx=\"1828800\" cy=\"914400\"/><a:chOff x=\"100\" y=\"200\"/>"
         "<a:chExt cx=\"3657600\" cy=\"1828800\"/></a:xfrm></wpg:grpSpPr>" +
         std::string(members) + "</wpg:wgp></a:graphicData></a:graphic>";
}

// Position and size are in the child units of the group around the member, not in EMU on the page;
// the fill is an RRGGBB hex string.
std::string member(std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy, std::string_view fill) {
  return "<wps:wsp><wps:cNvSpPr/><wps:spPr><a:xfrm><a:off x=\"" + std::to_string(x) + "\" y=\"" +
         std::to_string(y) + "\"/><a:ext cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) +
         "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val=\"" +
         std::string(fill) + "\"/></a:solidFill></wps:spPr><wps:bodyPr/></wps:wsp>";
}

std::string text_run(std::string_view text) { return "<w:r><w:t>" + std::string(text) + "</w:t></w:r>"; }

// A fixed line height with no space around paragraphs lets the tests work out positions without
// font metrics: five one-line paragraphs take 5 * 300 twips.
constexpr std::string_view kExact =
    "<w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"300\" "
    "w:lineRule=\"exact\"/></w:pPr>";

std::string para(std::string_view runs) {
  return "<w:p>" + std::string(kExact) + std::string(runs) + "</w:p>";
}

// The body sits behind a pointer so that its address stays the same when a Laid is returned or
// moved. It is kept beside the layout because the nesting test goes back to its tree and document.
struct Laid {
  std::unique_ptr<layout_test::Body> body = std::make_unique<layout_test::Body>();
  DocLayout layout;
};

// Wraps the given body children in a document, parses it, reads it and lays it out with one
// picture available. The checks use EXPECT because ASSERT's bare return does not compile in a
// function that returns a value; on a failure the caller gets an empty layout.
Laid lay_out(std::string_view children) {
  Laid out;
  auto tree = velm_xmltree::parse_xml("<w:document " + std::string(kNamespaces) + "><w:body>" +
                                      std::string(children) + "</w:body></w:document>");
  EXPECT_TRUE(tree);
  if (!tree) return out;
  // The tree goes to its final place before the document is read from it, so reading and layout
  // both work on the same stored tree.
  out.body->tree = std::move(*tree);
  auto doc = velm_wml::wml_read_document(out.body->tree);
  EXPECT_TRUE(doc);
  if (!doc) return out;
  out.body->doc = std::move(*doc);
  LayoutContext ctx = layout_test::context();
  LayoutParts parts;
  auto media = std::make_shared<MediaMap>();
  // picture_graphic embeds rId5, so the map needs an entry for it. Four zero bytes are enough
  // because the tests look at where a picture lands, not at its pixels.
  media->emplace("rId5", std::make_shared<const std::vector<std::uint8_t>>(4, 0));
  parts.media = media;
  out.layout = layout_parsed_body(out.body->doc, out.body->tree, ctx, parts, std::nullopt);
  return out;
}

// The floats registered once the document is laid out: those the last
// block's checkpoint holds plus what the last paragraph added are not
// visible, so fixtures end with a plain paragraph.
const std::vector<FloatArea>& floats_after(const DocLayout& layout) { return layout.blocks.back().floats; }

TEST(AnchoredDrawing, PageRightAlignedPicture) {
  Anchor a;
  a.h = "<wp:positionH relativeFrom=\"page\"><wp:align>right</wp:align></wp:positionH>";
  const Laid laid = lay_out(para(drawing_run(a) + text_run("x")) + para(text_run("after")));
  ASSERT_EQ(laid.layout.pages[0].images.size(), 1u);
  const PlacedImage& image = laid.layout.pages[0].images[0];
  // The page is 11906 twips wide, so a 1440 wide picture flush with its right edge starts at 11906
  // - 1440 = 10466.
  EXPECT_EQ(image.x, 10466);
  EXPECT_EQ(image.w, 1440);
  EXPECT_EQ(image.h, 1440);
  EXPECT_EQ(image.y, 1440);  // the paragraph's first line
  EXPECT_EQ(image.z_order, 5u);
  ASSERT_EQ(floats_after(laid.layout).size(), 1u);
  EXPECT_EQ(floats_after(laid.layout)[0].side, WrapSide::Both);
}

TEST(AnchoredDrawing, VerticalPositionsByReference) {
  struct Case {
    std::string v;
    float y;
  };
  // The page is 16838 tall with margins of 1440 at top and bottom. An offset of 635000 EMU is 1000
  // twips, giving 1440 + 1000 = 2440; centring in the margins gives 1440 + 12518 / 2 = 7699;
  // centring on the line gives 1440 - 570 = 870, which is above the line itself.
  const Case cases[] = {
      // Alignment is not applied relative to the paragraph.
      {"<wp:positionV relativeFrom=\"paragraph\"><wp:align>bottom</wp:align></wp:positionV>", 1440},
      {"<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>635000</wp:posOffset></wp:positionV>", 2440},
      {"<wp:positionV relativeFrom=\"page\"><wp:align>bottom</wp:align></wp:positionV>", 16838 - 1440},
      {"<wp:positionV relativeFrom=\"margin\"><wp:align>center</wp:align></wp:positionV>",
       1440 + (16838 - 2880 - 1440) / 2.0f},
      // Centred on the first line (300 exact) at its spot.
      {"<wp:positionV relativeFrom=\"line\"><wp:align>center</wp:align></wp:positionV>",
       1440 + (300 - 1440) / 2.0f},
      {"<wp:positionV relativeFrom=\"topMargin\"><wp:posOffset>63500</wp:posOffset></wp:positionV>", 100},
  };
  for (const Case& c : cases) {
    Anchor a;
    a.v = c.v;
    // Without wrapping the picture pushes no text away, so the first line stays at 1440, the spot
    // that the paragraph and line cases measure from.
    a.wrap = "<wp:wrapNone/>";
    const Laid laid = lay_out(para(drawing_run(a) + text_run("x")));
    ASSERT_EQ(laid.layout.pages[0].images.size(), 1u) << c.v;
    EXPECT_FLOAT_EQ(laid.layout.pages[0].images[0].y, c.y) << c.v;
  }
}

TEST(AnchoredDrawing, WrapDistancesEffectExtentsAndSides) {
  Anchor a;
  // The anchor's own distL is 100 twips here and differs from the wrap's on purpose, so the gap
  // checked below shows which of the two counts.
  a.attrs = "distT=\"0\" distB=\"0\" distL=\"63500\" distR=\"0\"";
  // In twips these are a left distance of 200, a right distance of 100 and a top distance of 10.
  a.wrap = "<wp:wrapSquare wrapText=\"left\" distL=\"127000\" distR=\"63500\" distT=\"6350\"/>";
  a.effect = "l=\"6350\" t=\"-6350\" r=\"0\" b=\"0\"";
  const Laid laid = lay_out(para(drawing_run(a) + text_run("x")) + para(text_run("after")));
  ASSERT_EQ(floats_after(laid.layout).size(), 1u);
  const FloatArea& f = floats_after(laid.layout)[0];
  EXPECT_EQ(f.side, WrapSide::Left);
  EXPECT_EQ(f.gap_left, 200 + 10);  // the wrap's distL, then the positive effect extent
  // The wrap's distR of 63500 EMU replaces the anchor's 0, and the right effect extent adds
  // nothing.
  EXPECT_EQ(f.gap_right, 100);
  EXPECT_EQ(f.wrap_rect.y0, f.box_rect.y0 - 10);  // a negative effect extent adds nothing
  EXPECT_EQ(f.wrap_rect.x0, f.box_rect.x0 - 210);
  EXPECT_FALSE(f.polygon);

  // A drawing behind the text is still registered, but with side None in place of the Left its
  // wrap asks for.
  a.behind = "1";
  const Laid behind = lay_out(para(drawing_run(a) + text_run("x")) + para(text_run("after")));
  ASSERT_EQ(floats_after(behind.layout).size(), 1u);
  EXPECT_EQ(floats_after(behind.layout)[0].side, WrapSide::None);
}

TEST(AnchoredDrawing, WrapPolygons) {
  Anchor a;
  // Polygon points are given on a grid of 21600 units across the drawing's box, whatever its size,
  // so 21600 stands for the right or bottom edge. The last point has an x that is not a number.
  a.wrap =
      "<wp:wrapTight wrapText=\"bothSides\"><wp:wrapPolygon edited=\"0\"><wp:start x=\"0\" y=\"0\"/>"
      "<wp:lineTo x=\"21600\" y=\"0\"/><wp:lineTo x=\"21600\" y=\"21600\"/><wp:lineTo x=\"bad\" y=\"1\"/>"
      "</wp:wrapPolygon></wp:wrapTight>";
  const Laid laid = lay_out(para(drawing_run(a) + text_run("x")) + para(text_run("after")));
  ASSERT_EQ(floats_after(laid.layout).size(), 1u);
  const FloatArea& f = floats_after(laid.layout)[0];
  ASSERT_TRUE(f.polygon);
  // The unreadable point is dropped, which leaves three, and the ring is closed by repeating the
  // first: 3 + 1 = 4.
  ASSERT_EQ(f.polygon->size(), 4u);
  EXPECT_EQ(f.polygon->back(), f.polygon->front());
  EXPECT_EQ((*f.polygon)[1], (FloatPoint{f.box_rect.x1, f.box_rect.y0}));
  EXPECT_EQ((*f.polygon)[2], (FloatPoint{f.box_rect.x1, f.box_rect.y1}));

  // Two points enclose no area, so the float must fall back to its wrap rectangle although the
  // wrap type asks for a polygon.
  a.wrap =
      "<wp:wrapThrough wrapText=\"bothSides\"><wp:wrapPolygon><wp:start x=\"0\" y=\"0\"/>"
      "<wp:lineTo x=\"21600\" y=\"0\"/></wp:wrapPolygon></wp:wrapThrough>";
  const Laid two = lay_out(para(drawing_run(a) + text_run("x")) + para(text_run("after")));
  ASSERT_EQ(floats_after(two.layout).size(), 1u);
  EXPECT_FALSE(floats_after(two.layout)[0].polygon);  // the rectangle alone
}

TEST(AnchoredDrawing, NegativeAndZeroExtents) {
  Anchor line;
  // The negative width counts as zero while the height still gives 1440 twips. One side with a
  // size is enough to keep the drawing.
  line.extent = "cx=\"-5000\" cy=\"914400\"";
  const Laid laid = lay_out(para(drawing_run(line) + text_run("x")) + para(text_run("after")));
  ASSERT_EQ(floats_after(laid.layout).size(), 1u);
  const FloatArea& f = floats_after(laid.layout)[0];
  EXPECT_EQ(f.box_rect.x1 - f.box_rect.x0, 0);  // a zero-width line stays valid
  EXPECT_EQ(f.box_rect.y1 - f.box_rect.y0, 1440);

  Anchor none;
  // With both sides negative nothing is left to place, so the drawing is neither registered as a
  // float nor drawn.
  none.extent = "cx=\"-5000\" cy=\"-1\"";
  const Laid skipped = lay_out(para(drawing_run(none) + text_run("x")) + para(text_run("after")));
  EXPECT_TRUE(floats_after(skipped.layout).empty());
  EXPECT_TRUE(skipped.layout.pages[0].images.empty());
}

TEST(AnchoredDrawing, TextFlowsBesideASquareFloat) {
  Anchor a;  // 1440 x 1440 at the column's left edge, from the first line down
  std::string words;
  for (int i = 0; i < 60; ++i) words += "word ";
  const Laid laid = lay_out(para(drawing_run(a) + text_run(words)) + para(text_run("after")));
  ASSERT_FALSE(laid.layout.lines.empty());
  // The first run tells where the text starts; a line without runs reads as 0.
  const auto text_x = [](const LineBox& line) { return line.runs.empty() ? 0.0f : line.runs.front().x; };
  EXPECT_GE(text_x(laid.layout.lines.front()), 1440 + 1440);  // right of the float
  bool below_returns_left = false;
  for (const LineBox& line : laid.layout.lines) {
    // The float ends at 2880, so a line from there down should start near the column's left edge
    // at 1440 again; 100 twips of slack are allowed. The "after" paragraph counts as well, since
    // the loop does not ask which paragraph a line belongs to.
    if (line.top >= 1440 + 1440 && text_x(line) < 1440 + 100) below_returns_left = true;
  }
  EXPECT_TRUE(below_returns_left);
}

TEST(AnchoredDrawing, FloatAboveItsParagraphReflowsTheEarlierBlocks) {
  Anchor a;  // at the top of the page, anchored in the second paragraph
  // 914400 EMU from the page's top is 1440 twips, just where "first" would stand. The float only
  // becomes known at the second paragraph, when the first has already been placed, so the page
  // must be laid out again.
  a.v = "<wp:positionV relativeFrom=\"page\"><wp:posOffset>914400</wp:posOffset></wp:positionV>";
  a.wrap = "<wp:wrapTopAndBottom/>";
  const Laid laid =
      lay_out(para(text_run("first")) + para(drawing_run(a) + text_run("second")) + para(text_run("third")));
  const LineBox* first = nullptr;
  for (const LineBox& line : laid.layout.lines) {
    // Key 0 is the first paragraph in the body. The pointer refers into laid, which lives to the
    // end of the test.
    if (line.para_key == 0) first = &line;
  }
  ASSERT_NE(first, nullptr);
  EXPECT_GE(first->top, 1440 + 1440);  // pushed below the picture
  const auto& floats = floats_after(laid.layout);
  ASSERT_EQ(floats.size(), 1u);
  EXPECT_EQ(floats[0].carried, 0);
  // Laying the page out again must not leave a second copy of the picture behind.
  EXPECT_EQ(laid.layout.pages[0].images.size(), 1u);
}

TEST(AnchoredDrawing, RewindsForFloatsAboveTheirParagraphsAreBounded) {
  // Every paragraph places a float above itself, each asking the driver to
  // lay the page out again; past the cap the requests are let go.
  std::string body;
  // Six more than the cap, so the last paragraphs make their requests when no more restarts are
  // granted.
  const std::size_t n = kMaxFloatRestarts + 6;
  for (std::size_t i = 0; i < n; ++i) {
    Anchor a;
    // Each picture is 10 twips square. They start 20 twips apart, at 100, 120, 140 and so on, so
    // none overlaps its neighbour, and at 100 from the page's top they all lie above the first
    // line at 1440.
    a.extent = "cx=\"6350\" cy=\"6350\"";
    a.h = fmt::format(R"(<wp:positionH relativeFrom="page"><wp:posOffset>{}</wp:posOffset></wp:positionH>)",
                      635 * (100 + 20 * i));
    a.v = "<wp:positionV relativeFrom=\"page\"><wp:posOffset>63500</wp:posOffset></wp:positionV>";
    body += para(drawing_run(a) + text_run(fmt::format("p{}", i)));
  }
  body += para(text_run("end"));
  const Laid laid = lay_out(body);
  std::size_t images = 0;
  for (const LayoutPage& page : laid.layout.pages) images += page.images.size();
  EXPECT_EQ(images, n);  // each drawn once, however often its page was laid out
  // One line for each anchoring paragraph and one for "end". Lines left over from an abandoned
  // pass would raise this count.
  EXPECT_EQ(laid.layout.lines.size(), n + 1);
  for (const FloatArea& f : floats_after(laid.layout)) EXPECT_EQ(f.carried, 0);
}

// A zero width alone does not drop an anchored drawing, which stays registered as a line; an
// inline drawing of the same size must not reach the registry.
TEST(AnchoredDrawing, InlineDrawingWithoutWidthIsNeverAFloat) {
  const std::string inline_drawing =
      "<w:r><w:drawing><wp:inline><wp:extent cx=\"0\" cy=\"914400\"/><wp:docPr id=\"2\" name=\"I\"/>" +
      picture_graphic() + "</wp:inline></w:drawing></w:r>";
  const Laid laid = lay_out(para(inline_drawing + text_run("x")) + para(text_run("after")));
  EXPECT_TRUE(floats_after(laid.layout).empty());
}

// Only the line reference varies: index 0 means no line, index 1 the theme's first line style. The
// line takes accent1 and the fill accent2, so a mix-up of the two shows in the colour.
std::string style_refs(int line_index) {
  return "<wps:style><a:lnRef idx=\"" + std::to_string(line_index) +
         "\"><a:schemeClr val=\"accent1\"/></a:lnRef><a:fillRef idx=\"1\"><a:schemeClr val=\"accent2\"/>"
         "</a:fillRef><a:effectRef idx=\"0\"><a:schemeClr val=\"accent1\"/></a:effectRef>"
         "<a:fontRef idx=\"minor\"><a:schemeClr val=\"lt1\"/></a:fontRef></wps:style>";
}

// The result refers into laid, so the caller must keep that in a named variable; passing a
// temporary would leave the reference dangling. With no shape on the page, at() throws instead of
// reading past the end.
const PlacedShape& only_shape(const Laid& laid) {
  EXPECT_EQ(laid.layout.pages[0].shapes.size(), 1u);
  return laid.layout.pages[0].shapes.at(0);
}

TEST(AnchoredShape, FillAndLineFromTheShapeOrItsStyle) {
  Anchor a;
  a.graphic =
      shape_graphic("<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>", style_refs(0), "", "<wps:bodyPr/>");
  const Laid no_line = lay_out(para(drawing_run(a) + text_run("x")));
  const PlacedShape& s0 = only_shape(no_line);
  ASSERT_TRUE(s0.outline);
  EXPECT_FALSE(s0.line);
  ASSERT_TRUE(s0.fill);
  EXPECT_EQ(*s0.fill, 0x317DEDu);  // accent2 ED7D31 from the style

  // The same shape with line index 1 now gets an outline although its own properties name none.
  a.graphic =
      shape_graphic("<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>", style_refs(1), "", "<wps:bodyPr/>");
  const Laid with_line = lay_out(para(drawing_run(a) + text_run("x")));
  const PlacedShape& s1 = only_shape(with_line);
  ASSERT_TRUE(s1.line);
  EXPECT_EQ(s1.line_width, 15);
  // Packed colours hold red in the lowest byte, so accent1 4472C4 reads as C47244.
  EXPECT_EQ(*s1.line, 0xC47244u);

  // The shape's own properties contradict its style here: a direct fill against accent2, and
  // noFill on the line against line index 1. The direct ones must win.
  a.graphic = shape_graphic(
      "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr "
      "val=\"112233\"/></a:solidFill>"
      "<a:ln w=\"25400\"><a:noFill/></a:ln>",
      style_refs(1), "", "<wps:bodyPr/>");
  const Laid direct = lay_out(para(drawing_run(a) + text_run("x")));
  const PlacedShape& s2 = only_shape(direct);
  EXPECT_EQ(s2.fill, std::optional<PackedRgb>(0x332211u));
  EXPECT_FALSE(s2.line);
  // The width is kept even though no line is drawn: 25400 / 635 = 40 twips.
  EXPECT_EQ(s2.line_width, 40);
}

std::string text_box(std::string_view paragraphs) {
  return "<wps:txbx><w:txbxContent>" + std::string(paragraphs) + "</w:txbxContent></wps:txbx>";
}

TEST(TextBox, ContentCentredInTheBox) {
  Anchor a;  // 2880 x 1440, default insets 144, 72, 144, 72
  a.extent = "cx=\"1828800\" cy=\"914400\"";
  a.wrap = "<wp:wrapNone/>";
  a.graphic = shape_graphic("<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>", "",
                            text_box(para(text_run("in the box"))), "<wps:bodyPr anchor=\"ctr\"/>");
  const Laid laid = lay_out(para(drawing_run(a) + text_run("x")));
  const PlacedShape& shape = only_shape(laid);
  ASSERT_TRUE(shape.text);
  const TextBoxContent& content = *shape.text;
  // The extra 22 is added once for the whole content, not for each line; five lines in
  // ShapeGrowsToFitItsText give 5 * 300 + 22.
  EXPECT_EQ(content.content_height, 300 + 22);
  ASSERT_EQ(content.lines.size(), 1u);
  // The insets leave 1440 - 72 - 72 = 1296 for the text. Half of the spare 1296 - 322 is 487, so
  // the line's top is 72 + 487 + 9 = 568 below the shape's.
  EXPECT_FLOAT_EQ(content.lines[0].top, shape.y + 72 + (1296 - 322) / 2.0f + 9);
  EXPECT_GE(content.lines[0].x0, shape.x + 144);
  EXPECT_FALSE(content.glyphs.empty());
  // Bottom-anchored.
  a.graphic = shape_graphic("<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>", "",
                            text_box(para(text_run("in the box"))), "<wps:bodyPr anchor=\"b\"/>");
  const Laid bottom = lay_out(para(drawing_run(a) + text_run("x")));
  const PlacedShape& b = only_shape(bottom);
  ASSERT_TRUE(b.text);
  // All the spare height goes above the text: 72 + 974 + 9 = 1055 below the shape's top.
  EXPECT_FLOAT_EQ(b.text->lines.at(0).top, b.y + 72 + 1296 - 322 + 9);
}

TEST(TextBox, ShapeGrowsToFitItsText) {
  Anchor a;
  a.extent = "cx=\"1828800\" cy=\"914400\"";
  std::string five;
  for (int i = 0; i < 5; ++i) five += para(text_run("line"));
  a.graphic = shape_graphic("<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>", "", text_box(five),
                            "<wps:bodyPr><a:spAutoFit/></wps:bodyPr>");
  const Laid laid = lay_out(para(drawing_run(a) + text_run("x")) + para(text_run("after")));
  const PlacedShape& shape = only_shape(laid);
  ASSERT_TRUE(shape.text);
  // 1522 twips, more than the 1296 that the given height leaves between the insets, so the shape
  // has to grow from 1440 to 72 + 1522 + 72 = 1666.
  const float ch = 5 * 300 + 22;
  EXPECT_EQ(shape.text->content_height, ch);
  EXPECT_EQ(shape.h, 72 + ch + 72);
  const FloatArea& f = floats_after(laid.layout).at(0);
  // The registered area has to grow with the shape; with the old height, text after it would run
  // into the lower part of the box.
  EXPECT_EQ(f.box_rect.y1 - f.box_rect.y0, 72 + ch + 72);
  EXPECT_EQ(f.wrap_rect.y1, f.box_rect.y1);
}

TEST(TextBox, UnwrappedTextWidensTheBox) {
  Anchor a;
  a.extent = "cx=\"914400\" cy=\"914400\"";
  std::string words;
  // The insets leave 1440 - 288 = 1152 twips inside the box, too little for twelve words, so a
  // single line shows that the width did not limit the text.
  for (int i = 0; i < 12; ++i) words += "wide ";
  a.graphic = shape_graphic("<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>", "",
                            text_box(para(text_run(words))), "<wps:bodyPr wrap=\"none\"/>");
  const Laid laid = lay_out(para(drawing_run(a) + text_run("x")));
  const PlacedShape& shape = only_shape(laid);
  ASSERT_TRUE(shape.text);
  ASSERT_EQ(shape.text->lines.size(), 1u);  // one unbroken line
  // Finds where the visible text ends. The words end in a space, so runs made of spaces alone are
  // passed over, as they would push the edge too far right.
  float right = 0;
  for (const RunBox& run : shape.text->lines[0].runs) {
    if (shape.text->lines[0].text_of(run).find_first_not_of(' ') != std::string_view::npos)
      right = std::max(right, run.x + run.width);
  }
  EXPECT_GT(shape.w, 1440);
  // The text's own width runs from the left inset to its right edge; both insets of 144 and the
  // extra 22 are added to it. Measuring from shape.x keeps the check independent of where the
  // widened box stands.
  EXPECT_FLOAT_EQ(shape.w, right - (shape.x + 144) + 144 + 144 + 22);
}

TEST(AnchoredDrawing, GroupMembersAreMappedFromTheChildSpace) {
  Anchor a;
  a.h = "<wp:positionH relativeFrom=\"page\"><wp:posOffset>635000</wp:posOffset></wp:positionH>";
  a.v = "<wp:positionV relativeFrom=\"page\"><wp:posOffset>1270000</wp:posOffset></wp:positionV>";
  a.extent = "cx=\"1828800\" cy=\"914400\"";
  a.wrap = "<wp:wrapNone/>";
  // A nested group at the child space's far half, with its own child space
  // equal to its extent.
  const std::string nested =
      "<wpg:grpSp><wpg:grpSpPr><a:xfrm><a:off x=\"1828900\" y=\"200\"/><a:ext cx=\"1828800\" "
      "cy=\"1828800\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"1828800\" cy=\"1828800\"/></a:xfrm>"
      "</wpg:grpSpPr>" +
      member(0, 914400, 1828800, 914400, "0000FF") + "</wpg:grpSp>";
  // The first member fills the left half of the child space. The nested group starts at 100 +
  // 1828800, the middle, and its member covers only the lower half of it.
  a.graphic = group_graphic(member(100, 200, 1828800, 1828800, "FF0000") + nested);
  const Laid laid = lay_out(para(drawing_run(a) + text_run("x")));
  const auto& shapes = laid.layout.pages[0].shapes;
  // Groups draw nothing themselves, so only the two members count, in document order.
  ASSERT_EQ(shapes.size(), 2u);
  // The group's box: 1000, 2000, 2880 x 1440 twips; child units scale by 1/1270.
  EXPECT_FLOAT_EQ(shapes[0].x, 1000);
  EXPECT_FLOAT_EQ(shapes[0].y, 2000);
  EXPECT_FLOAT_EQ(shapes[0].w, 1440);
  EXPECT_FLOAT_EQ(shapes[0].h, 1440);
  EXPECT_EQ(shapes[0].fill, PackedRgb{0x0000FF});
  // The nested group's offset gives (1828900 - 100) / 1270 = 1440 across, and the member's own
  // offset gives 914400 / 1270 = 720 down.
  EXPECT_FLOAT_EQ(shapes[1].x, 1000 + 1440);
  EXPECT_FLOAT_EQ(shapes[1].y, 2000 + 720);
  EXPECT_FLOAT_EQ(shapes[1].w, 1440);
  EXPECT_FLOAT_EQ(shapes[1].h, 720);
  EXPECT_EQ(shapes[1].fill, PackedRgb{0xFF0000});
  // Members have no height order of their own and take the anchor's, even inside a nested group.
  EXPECT_EQ(shapes[1].z_order, 5u);
}

TEST(TextBox, ContentControlsShowTheirParagraphs) {
  Anchor a;
  a.wrap = "<wp:wrapNone/>";
  // One control holds a paragraph and, after it, a second control with a paragraph of its own, so
  // reading just one level would lose "title".
  const std::string controlled = "<w:sdt><w:sdtPr/><w:sdtContent>" + para(text_run("name")) +
                                 "<w:sdt><w:sdtContent>" + para(text_run("title")) +
                                 "</w:sdtContent></w:sdt></w:sdtContent></w:sdt>";
  a.graphic = shape_graphic("<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>", "",
                            text_box(controlled + para(text_run("plain"))), "<wps:bodyPr/>");
  const Laid laid = lay_out(para(drawing_run(a) + text_run("x")));
  const PlacedShape& shape = only_shape(laid);
  ASSERT_TRUE(shape.text);
  std::vector<std::string> lines;
  for (const LineBox& line : shape.text->lines) {
    lines.push_back(line.text);
  }
  // The controls vanish and their paragraphs stand in document order, before the plain one that
  // follows.
  EXPECT_EQ(lines, (std::vector<std::string>{"name", "title", "plain"}));
}

TEST(TextBox, VerticalTextDrawsThePlainShape) {
  Anchor a;
  // Vertical text is not laid out, so the shape keeps its outline but gets no content, rather than
  // showing the words horizontally.
  a.graphic = shape_graphic("<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>", "",
                            text_box(para(text_run("up"))), "<wps:bodyPr vert=\"vert\"/>");
  const Laid laid = lay_out(para(drawing_run(a) + text_run("x")));
  const PlacedShape& shape = only_shape(laid);
  EXPECT_TRUE(shape.outline);
  EXPECT_FALSE(shape.text);
}

TEST(TextBox, BoxesNestedPastTheLimitStayEmptyWithOneDiagnostic) {
  Anchor a;
  a.graphic = shape_graphic("<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>", "",
                            text_box(para(text_run("deep"))), "<wps:bodyPr/>");
  // This pass only supplies a parsed anchor and shape. The depth is then handed to layout_text_box
  // directly, which spares the test a document with seventeen boxes inside each other.
  const Laid laid = lay_out(para(drawing_run(a) + text_run("x")));
  const auto& paragraph = std::get<velm_wml::WmlParagraph>(laid.body->doc.body->blocks.at(0).second);
  const ParagraphAnchors anchors = paragraph_anchors(paragraph);
  ASSERT_EQ(anchors.size(), 1u);
  const velm_wml::WmlAnchor& anchor = *anchors.begin()->second;
  ASSERT_TRUE(anchor.drawing);
  const auto& shape = std::get<velm_dml::DmlShape>(anchor.drawing->content);
  LayoutContext ctx = layout_test::context();
  const FloatRect box{0, 0, 2880, 1440};
  // Depth counts from 0, so 15 is the sixteenth box and the last one that gets content.
  EXPECT_TRUE(layout_text_box(ctx, laid.body->tree, anchor, shape, box, kMaxBoxDepth - 1).content);
  // Capturing starts after the accepted call and the whole output is compared, so the refused call
  // must print its message exactly once.
  testing::internal::CaptureStderr();
  const TextBoxLayout deep = layout_text_box(ctx, laid.body->tree, anchor, shape, box, kMaxBoxDepth);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "text box nested 17 deep left empty (limit 16)\n");
  EXPECT_FALSE(deep.content);
}

}  // namespace
}  // namespace velm_layout
