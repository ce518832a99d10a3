/*
 * Checks the built-in preset table and the reader for custom geometry, which both deliver the same
 * kind of shape definition. The preset tests look up definitions by name and run them through the
 * evaluator at several sizes, so a formula that fails for one preset shows up with its name and
 * size. The custom geometry tests feed small XML snippets to the reader and pin its defaults, its
 * tolerance and the exact errors it returns. Several rules differ between an element that closes
 * itself and one written with an end tag.
 */
#include "velm_dml/geom/preset.hpp"

#include <gtest/gtest.h>

#include "velm_dml/geom/geom.hpp"

namespace velm_dml::geom {
namespace {

TEST(PresetTable, HoldsTheStandardsPresets) {
  // The exact byte count and the final newline pin the embedded text, so a truncated or converted
  // copy is noticed even if it still parses.
  EXPECT_EQ(preset_shape_definitions_text().size(), 538970u);
  EXPECT_EQ(preset_shape_definitions_text().back(), '\n');
  const auto& table = preset_shapes();
  EXPECT_EQ(table.size(), 187u);
  for (const char* name : {"rect", "roundRect", "ellipse", "wedgeRoundRectCallout", "accentBorderCallout1"}) {
    EXPECT_TRUE(table.contains(name)) << name;
  }
  EXPECT_FALSE(table.contains("notAShape"));
  const ShapeDef& round = table.at("roundRect");
  ASSERT_EQ(round.avLst.size(), 1u);
  EXPECT_EQ(round.avLst[0].name, "adj");
  // The default is kept as text in the first operand; it becomes a number only when the shape is
  // evaluated.
  EXPECT_EQ(round.avLst[0].formula, (GuideFormula{GuideOp::Val, {"16667", "", ""}}));
  EXPECT_TRUE(round.rect.has_value());
  EXPECT_EQ(round.pathLst.size(), 1u);
}

TEST(PresetTable, EveryPresetEvaluatesAtSeveralSizes) {
  for (const auto& [name, def] : preset_shapes()) {
    // The sizes cover a square, the smallest whole size, and strongly flat and narrow shapes,
    // where guides that divide by a side or a difference are most likely to fail. The first entry
    // spells out the pair type, since the nested braces cannot supply it.
    for (const auto& [w, h] : {std::pair<std::int64_t, std::int64_t>{914400, 914400}, {1, 1}, {3657600, 457200},
                               {12700, 2743200}}) {
      const auto geometry = evaluate_shape_geometry(def, w, h, {});
      EXPECT_TRUE(geometry.has_value()) << name << " " << w << "x" << h << ": "
                                        << (geometry ? "" : display(geometry.error()));
    }
  }
}

TEST(PresetTable, RectAndRoundRectEvaluate) {
  const auto rect = evaluate_shape_geometry(preset_shapes().at("rect"), 100, 50, {});
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->text_rect, (TextRect{0, 0, 100, 50}));
  ASSERT_EQ(rect->paths.size(), 1u);
  // A move, three lines and a close.
  EXPECT_EQ(rect->paths[0].elements.size(), 5u);

  // With adj 50000 the corner radius is half the shorter side: the first
  // point sits on the left edge halfway down.
  const auto round = evaluate_shape_geometry(preset_shapes().at("roundRect"), 200, 100, {{"adj", 50000}});
  ASSERT_TRUE(round);
  const auto& first = std::get<ElemMove>(round->paths[0].elements[0]).pt;
  EXPECT_EQ(first, (Point{0, 50}));
}

TEST(CustomGeometry, ReadsPathsAndAttributes) {
  // The snippet packs many rules together: a text rectangle without its l attribute, a line with
  // two points, both spellings of arcTo and close, fractional and unreadable sizes, and several
  // spellings of false.
  const auto def = parse_cust_geom_text(R"(<a:custGeom><a:avLst/><a:gdLst><a:gd name="g" fmla="val 5"/></a:gdLst>
    <a:rect t="t" r="r" b="b"/>
    <a:pathLst>
      <a:path w="21600" h="21600" stroke="false" fill="norm"><a:moveTo><a:pt x="0" y="0"/></a:moveTo>
        <a:lnTo><a:pt x="21600" y="0"/><a:pt x="9" y="9"/></a:lnTo><a:arcTo wR="1" hR="2" stAng="0" swAng="cd4"/>
        <a:arcTo wR="1" hR="1" stAng="0" swAng="0"></a:arcTo><a:close></a:close><a:close/></a:path>
      <a:path w="12.5" h="-12.5" stroke="0"/>
      <a:path w="abc" extrusionOk="no"/>
    </a:pathLst></a:custGeom>)");
  ASSERT_TRUE(def) << display(def.error());
  ASSERT_EQ(def->gdLst.size(), 1u);
  // The missing l attribute falls back to the guide name "l".
  EXPECT_EQ(def->rect, (TextRectDef{"l", "t", "r", "b"}));
  ASSERT_EQ(def->pathLst.size(), 3u);
  const ShapePath& p = def->pathLst[0];
  EXPECT_EQ(p.w, 21600);
  EXPECT_FALSE(p.stroke);
  EXPECT_TRUE(p.fill);
  ASSERT_EQ(p.commands.size(), 4u);  // arcTo and close written with end tags give nothing
  // Only the first point of a lnTo counts; the second one, (9, 9), is dropped.
  EXPECT_EQ(std::get<LnTo>(p.commands[1]).pt, (PointText{"21600", "0"}));
  EXPECT_EQ(std::get<ArcTo>(p.commands[2]), (ArcTo{"1", "2", "0", "cd4"}));
  EXPECT_TRUE(std::holds_alternative<Close>(p.commands[3]));
  // Fractional sizes are rounded half away from zero: 12.5 becomes 13 and -12.5 becomes -13.
  EXPECT_EQ(def->pathLst[1].w, 13);
  EXPECT_EQ(def->pathLst[1].h, -13);
  EXPECT_FALSE(def->pathLst[1].stroke);
  // Text that is not a number leaves the size unset instead of failing the whole definition.
  EXPECT_FALSE(def->pathLst[2].w.has_value());
  EXPECT_FALSE(def->pathLst[2].extrusionOk);
}

TEST(CustomGeometry, HandlesAndSites) {
  // Element names are matched without a prefix here and with one in the test above, so the prefix
  // does not matter.
  const auto def = parse_cust_geom_text(R"(<custGeom><ahLst><ahXY gdRefX="adj" minX="0"><pos x="adj" y="t"/></ahXY>
    <ahPolar gdRefAng="a"><pos x="1" y="2"/></ahPolar><ahXY/></ahLst>
    <cxnLst><cxn ang="cd4"><pos x="hc" y="t"/></cxn><cxn/></cxnLst></custGeom>)");
  ASSERT_TRUE(def) << display(def.error());
  // The self-closed ahXY is left out, so two of the three handles remain.
  ASSERT_EQ(def->ahLst.size(), 2u);
  const auto& xy = std::get<AdjustHandleXy>(def->ahLst[0]);
  EXPECT_EQ(xy.gdRefX, "adj");
  EXPECT_FALSE(xy.maxX.has_value());
  EXPECT_EQ(xy.pos, (PointText{"adj", "t"}));
  // Unlike a handle, a self-closed cxn is kept and gets defaults: angle "0" and the position (l,
  // t).
  ASSERT_EQ(def->cxnLst.size(), 2u);
  EXPECT_EQ(def->cxnLst[1].ang, "0");
  EXPECT_EQ(def->cxnLst[1].pos, (PointText{"l", "t"}));
}

TEST(CustomGeometry, ReadingErrors) {
  struct Case {
    const char* text;
    GeomError expected;
  };
  // The errors carry "custGeom" in place of a shape name and a second text that says what was
  // wrong. A cxn with an end tag but no pos is an error, although the self-closed form is
  // accepted. A guide with a missing or bad formula is reported by its own name, and input that
  // ends early names the element being read. A path size that is numeric but too large is refused,
  // while unreadable text is merely ignored.
  const Case cases[] = {
      {"<custGeom><pathLst><path><cubicBezTo><pt/><pt/></cubicBezTo></path></pathLst></custGeom>",
       GeomError::bad_formula("custGeom", "cubicBezTo can 3 pt, co 2")},
      {"<custGeom><pathLst><path><moveTo></moveTo></path></pathLst></custGeom>",
       GeomError::bad_formula("custGeom", "moveTo thieu pt")},
      {"<custGeom><cxnLst><cxn ang=\"0\"></cxn></cxnLst></custGeom>",
       GeomError::bad_formula("custGeom", "cxn thieu pos")},
      {"<custGeom><gdLst><gd fmla=\"val 1\"/></gdLst></custGeom>",
       GeomError::bad_formula("custGeom", "gd thieu attr name")},
      {"<custGeom><gdLst><gd name=\"q\"/></gdLst></custGeom>", GeomError::bad_formula("custGeom", "q")},
      {"<custGeom><gdLst><gd name=\"q\" fmla=\"VAL 1\"/></gdLst></custGeom>", GeomError::bad_formula("custGeom", "q")},
      {"<custGeom><avLst>", GeomError::bad_formula("custGeom", "EOF som trong avLst")},
      {"<custGeom>", GeomError::bad_formula("custGeom", "EOF som trong preset body")},
      {"<other/>", GeomError::bad_formula("custGeom", "EOF som trong custGeom element")},
      {"<custGeom><pathLst><path w=\"1e300\"/></pathLst></custGeom>",
       GeomError::out_of_range("custGeom", "w", "1e300")},
  };
  for (const auto& c : cases) {
    const auto r = parse_cust_geom_text(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.expected) << c.text << " -> " << display(r.error());
  }
  const auto malformed = parse_cust_geom_text("<custGeom><a></b></custGeom>");
  ASSERT_FALSE(malformed);
  // Only the prefix is compared, because the rest of the message comes from the XML parser.
  EXPECT_TRUE(malformed.error().second.starts_with("loi xml: ")) << malformed.error().second;
  // Elements before custGeom are skipped, even as a sibling at the top level, and an empty
  // custGeom gives a definition with nothing in it.
  EXPECT_EQ(parse_cust_geom_text("<x/><custGeom/>").value(), ShapeDef{});
}

}  // namespace
}  // namespace velm_dml::geom
