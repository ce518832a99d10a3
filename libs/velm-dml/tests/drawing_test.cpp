// Classification of `a:graphic` content.

#include <gtest/gtest.h>
#include <velm_dml/drawing.hpp>
#include <velm_xmltree/node.hpp>

namespace {

using namespace velm_dml;
namespace xt = velm_xmltree;

constexpr std::string_view kDecls =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
    " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
    " xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\""
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

struct Parsed {
  xt::XmlTree tree;
  Drawing drawing;
};

Parsed read(std::string_view inner, std::string_view graphic_attrs = "") {
  std::string text = "<a:graphic" + std::string(kDecls) + std::string(graphic_attrs) + ">" + std::string(inner) +
                     "</a:graphic>";
  auto tree = xt::parse_xml(std::move(text));
  EXPECT_TRUE(tree);
  Parsed parsed{std::move(*tree), {}};
  parsed.drawing = read_drawing(parsed.tree, *parsed.tree.root);
  return parsed;
}

std::string graphic_data(std::string_view uri, std::string_view content) {
  return "<a:graphicData uri=\"" + std::string(uri) + "\">" + std::string(content) + "</a:graphicData>";
}

TEST(ReadDrawing, ClassifiesByUriAndFirstChild) {
  struct Case {
    std::string_view uri;
    std::string_view content;
    std::size_t index;  // variant index expected
  };
  const Case cases[] = {
      {kPictureUri, "<pic:pic/>", 0},
      {kShapeUri, "<wps:wsp/>", 1},
      {kGroupUri, "<wpg:wgp/>", 2},
      {kChartUri, "<c:chart xmlns:c=\"x\"/>", 3},
      {kDiagramUri, "<dgm:relIds xmlns:dgm=\"x\"/>", 4},
      {kPictureUri, "<wps:wsp/>", 5},  // the child does not fit the uri
      {"urn:other", "<x/>", 5},
      {kChartUri, "", 5},  // a chart needs a child
  };
  for (const auto& c : cases) {
    auto parsed = read(graphic_data(c.uri, c.content));
    EXPECT_EQ(parsed.drawing.content.index(), c.index) << c.uri << " " << c.content;
    EXPECT_TRUE(parsed.drawing.graphic_data.has_value());
  }
}

TEST(ReadDrawing, ShapeRecordsItsTextBoxContent) {
  auto parsed = read(graphic_data(kShapeUri,
                                  "<wps:wsp><wps:spPr/><wps:txbx><w:txbxContent><w:p/></w:txbxContent></wps:txbx>"
                                  "<wps:bodyPr/></wps:wsp>"));
  const auto* shape = std::get_if<Shape>(&parsed.drawing.content);
  ASSERT_NE(shape, nullptr);
  ASSERT_TRUE(shape->txbx_content.has_value());
  auto view = xt::element_view(parsed.tree, *shape->txbx_content);
  EXPECT_EQ(view->name, "w:txbxContent");
}

TEST(ReadDrawing, OtherKeepsTheUriAndTheRestOfTheGraphic) {
  auto parsed = read("<a:extLst/>" + graphic_data("urn:x&amp;y", "<x/>") + "<a:graphicData uri=\"second\"/>",
                     " noChangeAspect=\"1\"");
  const auto* other = std::get_if<OtherContent>(&parsed.drawing.content);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->uri, "urn:x&y");
  ASSERT_EQ(parsed.drawing.kept.size(), 2u);
  EXPECT_EQ(parsed.drawing.kept[0].first, 0u);
  EXPECT_EQ(parsed.drawing.kept[1].first, 2u);
  ASSERT_FALSE(parsed.drawing.rest.empty());
  EXPECT_EQ(parsed.drawing.rest.back().name, "noChangeAspect");
}

TEST(ReadDrawing, NoGraphicDataOrNoElementGivesEmptyOther) {
  auto parsed = read("<a:extLst/>");
  const auto* other = std::get_if<OtherContent>(&parsed.drawing.content);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(other->uri.empty());
  EXPECT_FALSE(parsed.drawing.graphic_data);

  const Drawing outside = read_drawing(parsed.tree, xt::NodeId{999});
  EXPECT_TRUE(std::get<OtherContent>(outside.content).uri.empty());
  EXPECT_FALSE(outside.graphic);
}

}  // namespace
