/*
 * Checks how a shape definition becomes drawable paths: adjust guides are evaluated first, then
 * the ordinary guides, then the text rectangle and the path commands that refer to them by name.
 * Definitions are built in memory, so each case isolates one rule, such as coordinate scaling, arc
 * splitting or adjust overrides. Every evaluation yields either a geometry or an error that names
 * what was refused. Curved results are judged by their end points lying on the ideal ellipse, not
 * by exact control points.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "velm_dml/geom/geom.hpp"

namespace velm_dml::geom {
namespace {

Guide g(std::string_view name, std::string_view fmla) { return parse_guide("t", name, fmla).value(); }

// The corners are the built-in guide names l, t, r and b, so the outline follows whatever size the
// shape is evaluated at. No path size is set, hence no scaling takes place.
ShapeDef rect_def() {
  ShapeDef def;
  def.rect = TextRectDef{"l", "t", "r", "b"};
  ShapePath path;
  path.commands = {MoveTo{{"l", "t"}}, LnTo{{"r", "t"}}, LnTo{{"r", "b"}}, LnTo{{"l", "b"}}, Close{}};
  def.pathLst.push_back(path);
  return def;
}

// Close and quadratic elements fall through to the origin, so callers should pass only moves,
// lines and cubics.
Point end_of(const PathElem& e) {
  if (const auto* c = std::get_if<ElemCubic>(&e)) return c->end;
  if (const auto* m = std::get_if<ElemMove>(&e)) return m->pt;
  if (const auto* l = std::get_if<ElemLine>(&e)) return l->pt;
  return {};
}

TEST(ShapeGeometry, RectangleOutlineAndTextRect) {
  const auto geometry = evaluate_shape_geometry(rect_def(), 100, 50, {});
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->text_rect, (TextRect{0, 0, 100, 50}));
  ASSERT_EQ(geometry->paths.size(), 1u);
  const auto& e = geometry->paths[0].elements;
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(std::get<ElemMove>(e[0]).pt, (Point{0, 0}));
  EXPECT_EQ(std::get<ElemLine>(e[1]).pt, (Point{100, 0}));
  EXPECT_EQ(std::get<ElemLine>(e[2]).pt, (Point{100, 50}));
  EXPECT_EQ(std::get<ElemLine>(e[3]).pt, (Point{0, 50}));
  EXPECT_TRUE(std::holds_alternative<ElemClose>(e[4]));
}

TEST(ShapeGeometry, AdjustOverridesOnlyReplaceAdjustGuides) {
  ShapeDef def;
  def.avLst = {g("adj", "val 16667")};
  def.gdLst = {g("x1", "*/ ss adj 100000")};
  ShapePath path;
  path.commands = {MoveTo{{"x1", "0"}}};
  def.pathLst.push_back(path);
  // The result is dereferenced without a check, so the lambda is only fit for definitions that
  // evaluate.
  const auto x_of = [&](std::vector<AdjustValue> adjust) {
    return std::get<ElemMove>(evaluate_shape_geometry(def, 200, 100, adjust)->paths[0].elements[0]).pt.x;
  };
  // ss is the shorter side, 100, so x1 is 100 * 16667 / 100000 = 16.667; overriding adj with 50000
  // makes it 50. An override named x1 changes nothing, because x1 belongs to gdLst and not to
  // avLst.
  EXPECT_NEAR(x_of({}), 16.667, 1e-9);
  EXPECT_NEAR(x_of({{"adj", 50000}}), 50, 1e-9);
  EXPECT_NEAR(x_of({{"x1", 1}}), 16.667, 1e-9);
}

TEST(ShapeGeometry, LiteralCoordinatesScaleGuideValuesDoNot) {
  ShapeDef def;
  def.gdLst = {g("gx", "val 7")};
  ShapePath path;
  path.w = 21600;
  path.h = 21600;
  path.commands = {MoveTo{{"21600", "21600"}}, LnTo{{"gx", "gx"}}};
  def.pathLst.push_back(path);
  ShapePath unscaled;
  // A path width of 0 means no scaling and must not lead to a division by zero; the literal 5
  // stays 5.
  unscaled.w = 0;
  unscaled.commands = {MoveTo{{"5", "0"}}};
  def.pathLst.push_back(unscaled);
  const auto geometry = evaluate_shape_geometry(def, 43200, 10800, {});
  ASSERT_TRUE(geometry);
  // The path space of 21600 x 21600 is stretched by 43200 / 21600 = 2 across and 10800 / 21600 =
  // 0.5 down, giving (43200, 10800). The guide gx is already in shape units, so it stays 7 in both
  // directions.
  EXPECT_EQ(std::get<ElemMove>(geometry->paths[0].elements[0]).pt, (Point{43200, 10800}));
  EXPECT_EQ(std::get<ElemLine>(geometry->paths[0].elements[1]).pt, (Point{7, 7}));
  EXPECT_EQ(std::get<ElemMove>(geometry->paths[1].elements[0]).pt.x, 5);
}

TEST(ShapeGeometry, ArcsBecomeCubicsOnTheEllipse) {
  // An ellipse drawn as four quarter arcs from the left-middle point.
  ShapeDef def;
  ShapePath path;
  path.commands = {MoveTo{{"l", "vc"}}};
  // Each arc starts at the angle where the previous one stopped: 180, 270, 0 and 90 degrees, with
  // a sweep of 90 each. An arc has no centre of its own; it follows from the current point and the
  // start angle, so a wrong order would move the later arcs off the ellipse.
  for (int i = 0; i < 4; ++i) path.commands.push_back(ArcTo{"wd2", "hd2", i == 0 ? "cd2" : (i == 1 ? "3cd4" : (i == 2 ? "0" : "cd4")), "cd4"});
  path.commands.push_back(Close{});
  def.pathLst.push_back(path);
  const double w = 3657600, h = 1828800;
  const auto geometry = evaluate_shape_geometry(def, 3657600, 1828800, {});
  ASSERT_TRUE(geometry);
  const auto& e = geometry->paths[0].elements;
  EXPECT_EQ(std::get<ElemMove>(e[0]).pt, (Point{0, h / 2}));
  // More than six elements means that at least one quarter was split into several cubics, since a
  // move, four curves and a close would make exactly six.
  ASSERT_GT(e.size(), 6u);
  // The first and last elements are the move and the close and are skipped. Each remaining end
  // point is mapped to the unit circle, where x² + y² must be 1.
  for (std::size_t i = 1; i + 1 < e.size(); ++i) {
    const Point p = end_of(e[i]);
    const double dx = (p.x - w / 2) / (w / 2), dy = (p.y - h / 2) / (h / 2);
    EXPECT_NEAR(dx * dx + dy * dy, 1.0, 1e-9) << i;
  }
  EXPECT_NEAR(end_of(e[e.size() - 2]).x, 0, 1e-6);
}

TEST(ShapeGeometry, ArcSegmentCounts) {
  // Returns the number of path elements, or -1 when the evaluation fails. The path has no move, so
  // the count is that of the arc's segments alone.
  const auto count = [](std::string radius, std::string sweep) {
    ShapeDef def;
    ShapePath path;
    path.commands = {ArcTo{radius, radius, "0", sweep}};
    def.pathLst.push_back(path);
    const auto geometry = evaluate_shape_geometry(def, 1000, 1000, {});
    return geometry ? static_cast<long>(geometry->paths[0].elements.size()) : -1L;
  };
  // The number of segments grows with the radius as well as the sweep: a quarter turn at radius 50
  // takes one cubic, a full turn at radius 3657600 takes 19. A negative sweep counts like a
  // positive one, and a zero sweep adds nothing.
  EXPECT_EQ(count("50", "5400000"), 1);
  EXPECT_EQ(count("3657600", "21600000"), 19);
  EXPECT_EQ(count("50", "0"), 0);
  EXPECT_EQ(count("50", "-5400000"), 1);
  // A hostile sweep is refused instead of producing billions of segments.
  ShapeDef def;
  ShapePath path;
  // The literal itself is within the accepted number range, so the refusal comes from the arc's
  // own angle limit, as the "<arc-ang>" tag shows.
  path.commands = {ArcTo{"50", "50", "0", "9000000000000000"}};
  def.pathLst.push_back(path);
  const auto refused = evaluate_shape_geometry(def, 1000, 1000, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), GeomError::out_of_range("", "<arc-ang>", "9000000000000000"));
}

TEST(ShapeGeometry, ZeroSweepKeepsTheStartPoint) {
  ShapeDef def;
  ShapePath path;
  path.commands = {MoveTo{{"10", "20"}}, ArcTo{"5", "5", "0", "0"}, LnTo{{"0", "0"}}};
  def.pathLst.push_back(path);
  const auto geometry = evaluate_shape_geometry(def, 100, 100, {});
  ASSERT_TRUE(geometry);
  // Only the move and the line remain.
  EXPECT_EQ(geometry->paths[0].elements.size(), 2u);
}

TEST(ShapeGeometry, ErrorsStopTheEvaluation) {
  ShapeDef def = rect_def();
  def.gdLst = {g("bad", "*/ w 1 0")};
  auto r = evaluate_shape_geometry(def, 100, 50, {});
  ASSERT_FALSE(r);
  // The second field names the failing guide. The shape name is empty here, so the displayed text
  // begins with ": ".
  EXPECT_EQ(r.error().second, "bad");
  EXPECT_TRUE(display(r.error()).starts_with(": "));

  def.gdLst = {g("x", "val nowhere")};
  EXPECT_EQ(evaluate_shape_geometry(def, 100, 50, {}).error(), GeomError::unknown_guide("", "nowhere"));

  // Sizes are limited to 2^53 = 9007199254740992 in magnitude, the range in which a double holds
  // every integer; the values used are the next ones a double can represent beyond it, on either
  // side of zero.
  EXPECT_EQ(evaluate_shape_geometry(rect_def(), 9007199254740994, 5, {}).error(),
            GeomError::out_of_range("", "<shape-w>", "9007199254740994"));
  EXPECT_EQ(evaluate_shape_geometry(rect_def(), 5, -9007199254740994, {}).error(),
            GeomError::out_of_range("", "<shape-h>", "-9007199254740994"));

  ShapeDef coords;
  ShapePath path;
  // The coordinate is exactly at the limit and passes as a literal, but a path width of 1 on a
  // shape 4 wide scales it by 4 and pushes it over. The range is therefore checked again after
  // scaling. The message shows 2^55 with its shortest round-trip digits, hence the ending 970
  // instead of 968.
  path.w = 1;
  path.commands = {MoveTo{{"9007199254740992", "0"}}};
  coords.pathLst.push_back(path);
  const auto scaled = evaluate_shape_geometry(coords, 4, 4, {});
  ASSERT_FALSE(scaled);
  EXPECT_EQ(scaled.error().second, "<coord>");
  EXPECT_EQ(scaled.error().third, "9007199254740992 (scale=4) -> 36028797018963970");
}

}  // namespace
}  // namespace velm_dml::geom
