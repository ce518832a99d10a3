/*
 * Checks the two steps that bring drawings onto a page. The first walks the document model once
 * and pairs each picture's drawing element with its media bytes and crop; the second turns one
 * laid-out page's images and shapes into what the painter takes. The node id of the drawing
 * element links the two, so the tests parse real XML, gather those ids from the tree and use them
 * as keys into the collected map. The shape test needs no document, since layout's shapes already
 * carry all that is converted.
 */
#include "viewer/render/page_drawings.hpp"

#include <gtest/gtest.h>

#include <velm_xmltree/node.hpp>

namespace viewer::render {
namespace {

// Holds three drawings in this order: an inline picture rId5 with a crop, an anchored picture
// rId9, and an inline picture rId6 without a crop. The tests address them by position, and the
// second test replaces the whole body, so the order and the body tags matter.
constexpr const char* kPart =
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
    R"( xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")"
    R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
    R"( xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body><w:p><w:r>)"
    R"(<w:drawing><wp:inline><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed="rId5"/>)"
    R"(<a:srcRect l="10000" t="0" r="-200" b="5000"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>)"
    R"(</wp:inline></w:drawing><w:drawing><wp:anchor><a:graphic><a:graphicData><pic:pic><pic:blipFill>)"
    R"(<a:blip r:embed="rId9"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:anchor></w:drawing>)"
    R"(<w:drawing><wp:inline><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed="rId6"/>)"
    R"(</pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p></w:body></w:document>)";

// Collects the node ids of the drawing elements by trying each index of the node list. Ids come
// out in ascending order, which the tests rely on as document order. The comparison uses the local
// name, so the namespace prefix plays no part.
std::vector<std::uint32_t> drawing_ids(const velm_xmltree::XmlTree& tree) {
  std::vector<std::uint32_t> ids;
  for (std::uint32_t id = 0; id < tree.nodes.size(); ++id) {
    const auto element = velm_xmltree::element_view(tree, velm_xmltree::NodeId{id});
    if (element && velm_xmltree::element_local_name(*element) == "drawing") ids.push_back(id);
  }
  return ids;
}

TEST(PageDrawings, PicturesByDrawingElementWithTheirCrop) {
  auto tree = velm_xmltree::parse_xml(kPart);
  ASSERT_TRUE(tree);
  const auto ids = drawing_ids(*tree);
  ASSERT_EQ(ids.size(), 3u);
  velm_layout::MediaMap media;
  // Five bytes of value 1 are no real picture. That is enough here, because collecting only passes
  // the buffers on and does not decode them.
  const auto five = std::make_shared<const std::vector<std::uint8_t>>(5, 1);
  const auto six = std::make_shared<const std::vector<std::uint8_t>>(6, 2);
  media.emplace("rId5", five);
  media.emplace("rId6", six);  // rId9 is missing from the package
  const auto model = velm_wml::wml_read_document(*tree);
  ASSERT_TRUE(model);
  const PageDrawings drawings = collect_page_drawings(*model, media);
  // The anchored picture rId9 has no bytes in the media map, so it gets no entry at all instead of
  // an entry with a null buffer.
  ASSERT_EQ(drawings.pictures.size(), 2u);
  // Compares shared pointers, not contents: the entry must refer to the very buffer in the media
  // map and not to a copy.
  EXPECT_EQ(drawings.pictures.at(ids[0]).bytes, five);
  // The insets stay in the file's own units, where 100000 is the whole side, in the order left,
  // top, right, bottom. The negative right inset is kept as it is; limiting it to the picture is
  // left to the image code.
  EXPECT_EQ(drawings.pictures.at(ids[0]).crop, (ImageCrop{10000, 0, -200, 5000}));
  EXPECT_EQ(drawings.pictures.at(ids[2]).bytes, six);
  // Without a srcRect the crop is absent, which is not the same as a crop of zeros.
  EXPECT_FALSE(drawings.pictures.at(ids[2]).crop.has_value());

  velm_layout::LayoutPage page;
  // The placements run against document order on purpose. The result must follow the page's list,
  // so rId6 comes first, and the position and size come from the placement, not from the XML.
  page.images = {velm_layout::PlacedImage{ids[2], 10, 20, 30, 40},
                 velm_layout::PlacedImage{ids[1], 0, 0, 5, 5}, velm_layout::PlacedImage{ids[0], 1, 2, 3, 4}};
  const std::vector<PageImage> images = page_images(page, drawings);
  ASSERT_EQ(images.size(), 2u);  // the drawing without bytes is left out
  EXPECT_EQ(images[0].bytes, six);
  EXPECT_EQ(images[0].x, 10);
  EXPECT_EQ(images[0].height, 40);
  EXPECT_EQ(images[1].bytes, five);
}

// Pictures inside text boxes, in table cells and in chosen alternate content
// are placed by layout as well: each is found by its own drawing element.
TEST(PageDrawings, PicturesInTextBoxesCellsAndChosenBranches) {
  const std::string picture =
      R"(<w:drawing><wp:inline><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed="rId5"/>)"
      R"(</pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>)";
  std::string part = kPart;
  // The same picture appears in four places: in a text box, in a table cell, and in both branches
  // of one alternate content. Since all share rId5, only the id of the drawing element can tell
  // them apart.
  const std::string body =
      R"(<w:body><w:p><w:r><w:drawing><wp:anchor><a:graphic>)"
      R"(<a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp><wps:txbx>)"
      R"(<w:txbxContent><w:p><w:r>)" +
      picture +
      R"(</w:r></w:p></w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing>)"
      R"(</w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:r>)" +
      picture +
      R"(</w:r></w:p></w:tc></w:tr></w:tbl><w:p><mc:AlternateContent><mc:Choice Requires="wps"><w:r>)" +
      picture + R"(</w:r></mc:Choice><mc:Fallback><w:r>)" + picture +
      R"(</w:r></mc:Fallback></mc:AlternateContent></w:p></w:body>)";
  // Cuts from the opening body tag through the closing one; the 9 is the length of "</w:body>".
  // The closing document tag after it stays, so the part remains well formed.
  part.replace(part.find("<w:body>"), part.find("</w:body>") + 9 - part.find("<w:body>"), body);
  // A replace of length 0 is an insertion. The new body uses the mc and wps prefixes, which the
  // shared part does not declare, so both declarations must be added to the root element before
  // parsing.
  part.replace(part.find(" xmlns:r="), 0,
               R"( xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006")"
               R"( xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape")");
  auto tree = velm_xmltree::parse_xml(part);
  ASSERT_TRUE(tree);
  const auto ids = drawing_ids(*tree);
  ASSERT_EQ(ids.size(), 5u);  // the shape, the boxed picture, the cell's, the choice's, the fallback's
  const auto model = velm_wml::wml_read_document(*tree);
  ASSERT_TRUE(model);
  velm_layout::MediaMap media;
  media.emplace("rId5", std::make_shared<const std::vector<std::uint8_t>>(5, 1));
  const PageDrawings drawings = collect_page_drawings(*model, media);
  // Index 0, the shape around the text box, is left out of the check because it holds text and not
  // a picture of its own. The picture nested inside it has its own id at index 1.
  for (const std::size_t i : {1u, 2u, 3u}) EXPECT_TRUE(drawings.pictures.contains(ids[i])) << i;
  EXPECT_FALSE(drawings.pictures.contains(ids[4]));  // the branch not chosen is never placed
}

TEST(PageDrawings, ShapesCarryTheOutlineColoursAndTextLayoutGaveThem) {
  // The arguments are id, x, y, width, height and the flag that comes out as behind_text.
  velm_layout::PlacedShape framed{7, 100, 200, 50, 50, true};
  // Layout keeps a step's x values and y values in separate arrays with a count of the points
  // used. The conversion pairs them up, so the cubic's third point is (150, 250).
  framed.outline = velm_layout::ShapeOutline{
      velm_layout::OutlineStep{velm_layout::PathOp::Move, 1, {100, 0, 0}, {200, 0, 0}},
      velm_layout::OutlineStep{velm_layout::PathOp::Cubic, 3, {110, 120, 150}, {210, 220, 250}},
      velm_layout::OutlineStep{velm_layout::PathOp::Close, 0, {}, {}},
  };
  // Layout's colours have red in the lowest byte. 0x112233 therefore becomes red 0x33, green 0x22,
  // blue 0x11, and 0x0000FF is pure red; alpha is set to 255.
  framed.fill = 0x112233;
  framed.line = 0x0000FF;
  framed.line_width = 20;
  framed.z_order = 4000000000u;  // beyond the painter's signed range
  velm_layout::TextBoxContent text;
  text.rects = {velm_layout::FillRect{1, 0, 101, 202, 3, 4, 0}};
  text.glyphs = {velm_layout::PositionedGlyph{"F", 1, 105, 206, 24, 0}};
  framed.text = text;
  // Has text but no outline, fill or line, and must still come through as a page shape, or its
  // text would be lost.
  velm_layout::PlacedShape text_only{8, 0, 0, 1, 1, false};
  text_only.text = text;
  velm_layout::LayoutPage page;
  page.shapes = {framed, text_only};

  const std::vector<PageShape> shapes = page_shapes(page);
  ASSERT_EQ(shapes.size(), 2u);
  const PageShape& first = shapes[0];
  ASSERT_EQ(first.outline.size(), 3u);
  EXPECT_EQ(first.outline[0].kind, ShapePathKind::Move);
  EXPECT_EQ(first.outline[0].points[0], (std::array<double, 2>{100, 200}));
  EXPECT_EQ(first.outline[1].kind, ShapePathKind::Cubic);
  EXPECT_EQ(first.outline[1].points[2], (std::array<double, 2>{150, 250}));
  EXPECT_EQ(first.outline[2].kind, ShapePathKind::Close);
  ASSERT_TRUE(first.fill);
  EXPECT_EQ(*first.fill, (dozu_du::Rgba{0x33, 0x22, 0x11, 255}));
  ASSERT_TRUE(first.stroke);
  EXPECT_EQ(first.stroke->colour, (dozu_du::Rgba{255, 0, 0, 255}));
  EXPECT_EQ(first.stroke->width, 20);
  // The z-order is held at the largest signed 32-bit value. A plain conversion would turn
  // 4000000000 into a negative number and move the shape behind the others.
  EXPECT_EQ(first.z_order, 2147483647);
  EXPECT_TRUE(first.behind_text);
  EXPECT_EQ(first.rects, text.rects);  // already on the page: not moved again
  EXPECT_EQ(first.glyphs, text.glyphs);
  EXPECT_TRUE(shapes[1].outline.empty());
  EXPECT_FALSE(shapes[1].fill || shapes[1].stroke);
  EXPECT_EQ(shapes[1].rects.size(), 1u);
}

}  // namespace
}  // namespace viewer::render
