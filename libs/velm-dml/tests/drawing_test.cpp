// The drawing reader: classification of a:graphic content and the typed
// reading of pictures, shapes, groups, properties, fills and text boxes.

#include "velm_dml/drawing.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "velm_opc/raw.hpp"
#include "velm_xmltree/node.hpp"

namespace velm_dml {
namespace {

namespace xt = velm_xmltree;

// Declares six prefixes on the root; KeepsTheRestOfTheGraphic checks that count, so adding one
// here means changing it there.
constexpr std::string_view kDecls =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
    " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
    " xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

struct Parsed {
  xt::XmlTree tree;
  Drawing drawing;
};

// Wraps `inner` in an a:graphic root and reads it. The tree is returned with the drawing because
// the drawing refers to nodes by id, and those ids mean something only together with their tree.
Parsed read(std::string_view inner, std::string_view graphic_attrs = "") {
  std::string text = "<a:graphic" + std::string(kDecls) + std::string(graphic_attrs) + ">" +
                     std::string(inner) + "</a:graphic>";
  auto tree = xt::parse_xml(std::move(text));
  EXPECT_TRUE(tree) << (tree ? "" : display(tree.error()));
  Parsed parsed{std::move(*tree), {}};
  parsed.drawing = read_drawing(parsed.tree, *parsed.tree.root);
  return parsed;
}

std::string graphic_data(std::string_view uri, std::string_view content) {
  return "<a:graphicData uri=\"" + std::string(uri) + "\">" + std::string(content) + "</a:graphicData>";
}

// Returns a copy of the shape while its tree is destroyed, so node ids in the result can be
// compared or tested for none but not looked up. If the content is not a shape, the expectation
// fails and an empty shape lets the test carry on.
DmlShape shape_of(std::string_view wsp_inner) {
  auto parsed = read(graphic_data(kShapeUri, "<wps:wsp>" + std::string(wsp_inner) + "</wps:wsp>"));
  const auto* shape = std::get_if<DmlShape>(&parsed.drawing.content);
  EXPECT_NE(shape, nullptr);
  return shape ? *shape : DmlShape{};
}

// Both the uri and the child must agree for a typed result. Index 5 is OtherGraphic, the fallback
// for a mismatch, an unknown uri or an empty graphicData.
TEST(ReadDrawing, ClassifiesByUriAndFirstChild) {
  struct Case {
    std::string_view uri;
    std::string_view content;
    std::size_t index;  // GraphicContent alternative
  };
  const Case cases[] = {
      {kPictureUri, "<pic:pic/>", 0},
      {kPictureUri, "<p2:pic xmlns:p2=\"urn:other\"/>", 0},  // matched by local name
      {kShapeUri, "<wps:wsp/>", 1},
      {kGroupUri, "<wpg:wgp/>", 2},
      {kChartUri, "<c:chart xmlns:c=\"x\"/>", 3},
      {kDiagramUri, "<dgm:relIds xmlns:dgm=\"x\"/>", 4},
      {kShapeUri, "<pic:pic/>", 5},  // the child does not fit the uri
      {"urn:other", "<x/>", 5},
      {kChartUri, "", 5},  // a chart needs a child
  };
  for (const auto& c : cases) {
    auto parsed = read(graphic_data(c.uri, c.content));
    EXPECT_EQ(parsed.drawing.content.index(), c.index) << c.uri << " " << c.content;
    EXPECT_NE(parsed.drawing.graphic_data, parsed.drawing.node);
  }
  // The fallback keeps the uri, even one that names a known kind.
  auto other = read(graphic_data(kShapeUri, "<pic:pic/>"));
  EXPECT_EQ(std::get<OtherGraphic>(other.drawing.content).uri, kShapeUri);
}

// Only the first graphicData is read. What surrounds it is kept with its child position, so extLst
// is at 0 and the second graphicData at 2, with the one that was read in between at 1.
TEST(ReadDrawing, KeepsTheRestOfTheGraphic) {
  auto parsed = read("<a:extLst/>" + graphic_data("urn:x&amp;y", "<x/>") + "<a:graphicData uri=\"second\"/>",
                     " noChangeAspect=\"1\"");
  // The uri is compared after entity decoding, so &amp; arrives as a plain ampersand.
  EXPECT_EQ(std::get<OtherGraphic>(parsed.drawing.content).uri, "urn:x&y");
  ASSERT_EQ(parsed.drawing.other_children.size(), 2u);
  EXPECT_EQ(parsed.drawing.other_children[0].first, 0u);
  EXPECT_EQ(parsed.drawing.other_children[1].first, 2u);
  ASSERT_EQ(parsed.drawing.element.attrs.size(), 1u);
  EXPECT_EQ(parsed.drawing.element.attrs[0].local, "noChangeAspect");
  EXPECT_EQ(parsed.drawing.element.decls.size(), 6u);

  auto none = read("<a:extLst/>");
  EXPECT_TRUE(std::get<OtherGraphic>(none.drawing.content).uri.empty());
  // Without a graphicData element the id falls back to the graphic itself, which is why the
  // classification test can use inequality to show that one was found.
  EXPECT_EQ(none.drawing.graphic_data, none.drawing.node);

  // An id beyond the tree gives an empty drawing with a none node.
  const Drawing outside = read_drawing(none.tree, xt::NodeId{999});
  EXPECT_TRUE(outside.node.is_none());
  EXPECT_TRUE(std::get<OtherGraphic>(outside.content).uri.empty());
}

// Mixes valid and invalid values in one picture to show that a bad value costs only its own field.
// The x offset sits on the lowest accepted value and y lies one below it, so x is kept and y reads
// as 0.
TEST(ReadDrawing, PictureWithBlipAndSourceRectangle) {
  auto parsed = read(graphic_data(kPictureUri, R"(<pic:pic><pic:nvPicPr/>
      <pic:blipFill dpi="96"><a:blip r:embed="rId4" cstate="print"/><a:srcRect l="100" t="99999999999"/><a:stretch/></pic:blipFill>
      <pic:spPr><a:xfrm rot="5400000" flipH="1"><a:off x="-27273042329600" y="-27273042329601"/><a:ext cx="914400" cy="-1"/></a:xfrm>
      <a:prstGeom prst="rect"><a:avLst><a:gd name="adj" fmla="val 5000"/><a:gd name="x" fmla="*/ 1 2 3"/>
      <a:gd name="big" fmla="val 4294967296"/></a:avLst></a:prstGeom><a:noFill/><a:ln w="-1"><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill>
      <a:prstDash val="dash" extra="1"/><a:round/></a:ln></pic:spPr></pic:pic>)"));
  const auto& pic = std::get<DmlPicture>(parsed.drawing.content);
  EXPECT_EQ(pic.embed, "rId4");
  EXPECT_FALSE(pic.link.has_value());
  // The oversized t falls back to 0 while l keeps its 100.
  EXPECT_EQ(pic.src_rect, (SrcRect{100, 0, 0, 0}));
  ASSERT_EQ(pic.other_children.size(), 1u);  // nvPicPr
  // cstate and dpi stay for writing back.
  std::vector<std::string> kept;
  for (const auto& a : pic.element.attrs) kept.push_back(a.local);
  // The embed attribute is held in its typed field and no longer listed here. What remains comes
  // in order from two elements, blipFill first and then blip.
  EXPECT_EQ(kept, (std::vector<std::string>{"dpi", "cstate"}));
  const auto& xfrm = *pic.props.xfrm;
  EXPECT_EQ(xfrm.rot, 5400000);
  EXPECT_TRUE(xfrm.flip_h);
  EXPECT_EQ(xfrm.off, (DmlPoint{-27273042329600, 0}));
  EXPECT_EQ(xfrm.ext, (DmlSize{914400, 0}));
  const auto& preset = std::get<PresetGeometry>(*pic.props.geometry);
  EXPECT_EQ(preset.prst, "rect");
  EXPECT_EQ(preset.adjust, (std::vector<std::pair<std::string, std::int32_t>>{{"adj", 5000}}));
  EXPECT_EQ(pic.props.fill.kind, DmlFill::Kind::NoFill);
  const auto& line = *pic.props.line;
  // A negative width is treated as not given, not as zero.
  EXPECT_FALSE(line.width.has_value());
  EXPECT_EQ(line.fill.kind, DmlFill::Kind::Solid);
  EXPECT_EQ(line.dash, "dash");
  // The unknown attribute on prstDash is kept on the line's own element, and a:round stays as its
  // one other child.
  ASSERT_EQ(line.element.attrs.size(), 1u);
  EXPECT_EQ(line.element.attrs[0].local, "extra");
  ASSERT_EQ(line.other_children.size(), 1u);
}

TEST(ReadDrawing, ShapeBodyStyleAndTextBox) {
  const DmlShape shape = shape_of(
      R"(<wps:cNvSpPr/><wps:spPr><a:solidFill><a:scrgbClr r="0" g="0" b="0"/></a:solidFill></wps:spPr>
      <wps:style><a:lnRef idx="x"><a:schemeClr val="accent1"/></a:lnRef><a:fillRef idx="2"/><a:effectRef idx="0"><a:srgbClr val="000000"/></a:effectRef>
      <a:fontRef idx="minor"><a:schemeClr val="lt1"/></a:fontRef></wps:style>
      <wps:txbx><w:txbxContent><w:p/></w:txbxContent></wps:txbx>
      <wps:bodyPr lIns="99999999999" anchor="q" wrap="square" vert="vert270" rot="0"><a:normAutofit fontScale="10"/><a:prstTxWarp/></wps:bodyPr>)");
  // The scrgbClr form is not among the colour elements read_color accepts, so this solid fill
  // cannot be typed and becomes Other.
  EXPECT_EQ(shape.props.fill.kind, DmlFill::Kind::Other);
  ASSERT_TRUE(shape.style);
  // An idx that is not a number reads as 0, while the reference and its colour are still kept.
  EXPECT_EQ(shape.style->ln_ref->idx, 0u);
  EXPECT_EQ(shape.style->ln_ref->color->scheme, SchemeColor::accent1);
  EXPECT_EQ(shape.style->fill_ref->idx, 2u);
  EXPECT_FALSE(shape.style->fill_ref->color.has_value());
  // The effectRef does hold an srgbClr, yet no colour is reported, in contrast to the schemeClr
  // read from lnRef.
  EXPECT_FALSE(shape.style->effect_ref->color.has_value());
  EXPECT_EQ(shape.style->font_ref->idx, "minor");
  ASSERT_TRUE(shape.body);
  // The oversized inset and the unknown anchor each fall back to their default, and the valid wrap
  // and vert beside them are still read.
  EXPECT_EQ(shape.body->layout.l_ins, kDefaultInsetLeftRight);
  EXPECT_EQ(shape.body->layout.anchor, TextAnchor::Top);
  EXPECT_TRUE(shape.body->layout.wrap);
  EXPECT_EQ(shape.body->layout.vert, "vert270");
  EXPECT_EQ(shape.body->layout.autofit.kind, Autofit::Kind::Normal);
  // The fontScale of 10 is not taken over; the result is 100000.
  EXPECT_EQ(shape.body->layout.autofit.font_scale, 100000);
  EXPECT_EQ(shape.body->other_children.size(), 1u);
  ASSERT_TRUE(shape.text_box);
  // The bodyPr follows the txbx in the source, so its layout must reach the text box whichever of
  // the two comes first.
  EXPECT_EQ(shape.text_box->layout.vert, "vert270");
  EXPECT_FALSE(shape.text_box->content.is_none());
  ASSERT_EQ(shape.other_children.size(), 1u);  // cNvSpPr
}

TEST(ReadDrawing, TextBoxDefaultsAndRemoval) {
  const DmlShape plain = shape_of("<wps:txbx><w:txbxContent/></wps:txbx>");
  ASSERT_TRUE(plain.text_box);
  // The expected value borrows its content id from the result, so this comparison checks the
  // layout defaults only.
  EXPECT_EQ(
      *plain.text_box,
      (DmlTextBox{{91440, 45720, 91440, 45720, TextAnchor::Top, false, true, std::nullopt, false, Autofit{}},
                  plain.text_box->content}));
  // A later txbx without content removes the text box found before it, and a bodyPr alone does not
  // create one.
  EXPECT_FALSE(shape_of("<wps:txbx><w:txbxContent/></wps:txbx><wps:txbx/>").text_box);
  EXPECT_FALSE(shape_of("<wps:bodyPr/>").text_box);
  EXPECT_FALSE(shape_of(R"(<wps:bodyPr wrap="none"/>)").body->layout.wrap);
  const auto body = *shape_of(R"(<wps:bodyPr anchor="ctr"><a:normAutofit/><a:spAutoFit/></wps:bodyPr>)").body;
  EXPECT_EQ(body.layout.anchor, TextAnchor::Center);
  // When several autofit elements are present, the last one decides.
  EXPECT_EQ(body.layout.autofit.kind, Autofit::Kind::Shape);
}

TEST(ReadDrawing, CustomGeometryFromTheSource) {
  const DmlShape shape = shape_of(
      R"(<wps:spPr><a:custGeom><a:pathLst><a:path w="10" h="10"><a:moveTo><a:pt x="0" y="0"/></a:moveTo>
      </a:path></a:pathLst></a:custGeom></wps:spPr>)");
  const auto* def = std::get_if<geom::ShapeDef>(&*shape.props.geometry);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->pathLst.size(), 1u);
  // The custom geometry comes second and fails because its curve has a single point without
  // coordinates. The valid preset before it must not survive as the shape's geometry.
  const DmlShape broken = shape_of(R"(<wps:spPr><a:prstGeom prst="rect"/><a:custGeom><a:pathLst><a:path>
      <a:cubicBezTo><a:pt/></a:cubicBezTo></a:path></a:pathLst></a:custGeom></wps:spPr>)");
  EXPECT_FALSE(broken.props.geometry.has_value());
  EXPECT_EQ(broken.props.other_children.size(), 1u);
}

// Nests 33 groups inside the top one, which is more than the reader follows, to show that the
// excess becomes an opaque member and the outer levels stay intact.
TEST(ReadDrawing, GroupsNestToTheirLimit) {
  std::string nested;
  for (int i = 0; i < 33; ++i) nested += "<wpg:grpSp>";
  nested += "<wps:wsp/>";
  for (int i = 0; i < 33; ++i) nested += "</wpg:grpSp>";
  auto parsed = read(
      graphic_data(kGroupUri, R"(<wpg:wgp><wpg:grpSpPr bwMode="auto"><a:xfrm><a:chOff x="1" y="2"/></a:xfrm>
      </wpg:grpSpPr><pic:pic/><wpg:graphicFrame/><wpg:cNvGrpSpPr/>)" +
                                  nested + "</wpg:wgp>"));
  const auto& top = std::get<DmlGroup>(parsed.drawing.content);
  EXPECT_EQ(top.xfrm->ch_off, (DmlPoint{1, 2}));
  // The picture, the graphicFrame and the outermost nested group are members. The cNvGrpSpPr is
  // kept as an other child, and grpSpPr is counted in neither list because its contents go to the
  // group itself.
  ASSERT_EQ(top.children.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<DmlPicture>(top.children[0]));
  EXPECT_TRUE(std::holds_alternative<OpaqueMember>(top.children[1]));
  EXPECT_EQ(top.other_children.size(), 1u);
  // Levels 1 (the top group) to 32 are read; the 33rd is opaque.
  const DmlGroup* level = &top;
  int levels = 1;
  while (true) {
    // The nested group is the last member at the top and the only one further down, so following
    // back() walks straight down the chain until an opaque member ends it.
    const auto& last = level->children.back();
    if (const auto* boxed = std::get_if<Boxed<DmlGroup>>(&last)) {
      level = &**boxed;
      ++levels;
    } else {
      EXPECT_TRUE(std::holds_alternative<OpaqueMember>(last));
      break;
    }
  }
  EXPECT_EQ(levels, 32);
  EXPECT_EQ(top.element.attrs.size(), 1u);  // bwMode from grpSpPr
}

// Runs the reader over real documents. Files that do not open as a zip, lack word/document.xml or
// do not parse are passed over, so the counters at the end are what stop an empty run from
// passing.
TEST(ReadDrawing, CorpusDrawingsAreClassified) {
  const std::filesystem::path corpus = std::filesystem::path(VELM_CORPUS_DIR) / "docx";
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  std::size_t drawings = 0;
  std::size_t shapes_with_text = 0;
  for (const auto& file : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(file.path(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    velm_opc::Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    auto archive = velm_opc::open_zip(std::move(bytes));
    if (!archive) continue;
    const auto part = velm_opc::read_part(*archive, "word/document.xml");
    if (!part) continue;
    auto tree = xt::parse_xml(std::string(velm_opc::as_text(*part)));
    if (!tree) continue;
    // Scans every node instead of descending from the root, so graphics at any depth are found,
    // whatever prefix they use.
    for (std::uint32_t i = 0; i < tree->nodes.size(); ++i) {
      if (!node_local_name_is(*tree, xt::NodeId{i}, "graphic")) continue;
      const Drawing drawing = read_drawing(*tree, xt::NodeId{i});
      EXPECT_EQ(drawing.node, xt::NodeId{i});
      ++drawings;
      if (const auto* shape = std::get_if<DmlShape>(&drawing.content); shape && shape->text_box)
        ++shapes_with_text;
      if (const auto* other = std::get_if<OtherGraphic>(&drawing.content)) {
        // Pictures and shapes in real files should always be typed; groups, charts and diagrams
        // are not checked here.
        EXPECT_FALSE(other->uri == kPictureUri || other->uri == kShapeUri) << file.path();
      }
    }
  }
  EXPECT_GT(drawings, 0u);
  EXPECT_GT(shapes_with_text, 0u);
}

}  // namespace
}  // namespace velm_dml
