/*
 * Holds two families of types joined by evaluate_shape_geometry. A ShapeDef carries guides,
 * handles, connection sites, a text rectangle and paths made of PathCmd; evaluation combines it
 * with a width, a height and adjust values, and returns a ShapeGeometry of doubles or a GeomError.
 * PathCmd has an arc alternative and PathElem has none, so an arc has to leave evaluation as other
 * elements, cubics according to the segment limit. The definition types compare member by member,
 * which makes two definitions equal only if their texts match exactly.
 */
#pragma once
// Shape definitions (presets and custom geometry) and their evaluation into
// outlines for one size. Definitions keep every coordinate as text; only
// evaluation turns them into numbers.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "velm_dml/geom/formula.hpp"

namespace velm_dml::geom {

struct PointText {
  std::string x;
  std::string y;
  friend bool operator==(const PointText&, const PointText&) = default;
};

struct MoveTo {
  PointText pt;
  friend bool operator==(const MoveTo&, const MoveTo&) = default;
};
struct LnTo {
  PointText pt;
  friend bool operator==(const LnTo&, const LnTo&) = default;
};
// Stores no end point, unlike the line and Bezier commands: where the arc ends follows from the
// point before it, the two radii and the two angles.
struct ArcTo {
  std::string wR, hR, stAng, swAng;
  friend bool operator==(const ArcTo&, const ArcTo&) = default;
};
struct QuadBezTo {
  PointText control, end;
  friend bool operator==(const QuadBezTo&, const QuadBezTo&) = default;
};
struct CubicBezTo {
  PointText control1, control2, end;
  friend bool operator==(const CubicBezTo&, const CubicBezTo&) = default;
};
struct Close {
  friend bool operator==(const Close&, const Close&) = default;
};
using PathCmd = std::variant<MoveTo, LnTo, ArcTo, QuadBezTo, CubicBezTo, Close>;

struct ShapePath {
  std::optional<std::int64_t> w;  // the path's own coordinate extent
  std::optional<std::int64_t> h;
  std::vector<PathCmd> commands;
  bool fill = true;
  bool stroke = true;
  bool extrusionOk = true;
  friend bool operator==(const ShapePath&, const ShapePath&) = default;
};

struct AdjustHandleXy {
  // An absent attribute stays distinct from one written as an empty string.
  std::optional<std::string> gdRefX, minX, maxX, gdRefY, minY, maxY;
  PointText pos;
  friend bool operator==(const AdjustHandleXy&, const AdjustHandleXy&) = default;
};
struct AdjustHandlePolar {
  std::optional<std::string> gdRefR, minR, maxR, gdRefAng, minAng, maxAng;
  PointText pos;
  friend bool operator==(const AdjustHandlePolar&, const AdjustHandlePolar&) = default;
};
using AdjustHandle = std::variant<AdjustHandleXy, AdjustHandlePolar>;

struct ConnectionSite {
  std::string ang;
  PointText pos;
  friend bool operator==(const ConnectionSite&, const ConnectionSite&) = default;
};

struct TextRectDef {
  std::string l, t, r, b;
  friend bool operator==(const TextRectDef&, const TextRectDef&) = default;
};

struct ShapeDef {
  std::vector<Guide> avLst;
  std::vector<Guide> gdLst;
  std::vector<AdjustHandle> ahLst;
  std::vector<ConnectionSite> cxnLst;
  std::optional<TextRectDef> rect;
  std::vector<ShapePath> pathLst;
  friend bool operator==(const ShapeDef&, const ShapeDef&) = default;
};

// ---- Evaluation -----------------------------------------------------------

struct AdjustValue {
  // The value is already an integer, unlike the coordinates of a definition, which remain text
  // until evaluation.
  std::string name;
  std::int64_t value = 0;
};

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct TextRect {
  double l = 0, t = 0, r = 0, b = 0;
  friend bool operator==(const TextRect&, const TextRect&) = default;
};

struct ElemMove {
  Point pt;
};
struct ElemLine {
  Point pt;
};
struct ElemQuad {
  Point control, end;
};
struct ElemCubic {
  Point control1, control2, end;
};
struct ElemClose {};
using PathElem = std::variant<ElemMove, ElemLine, ElemQuad, ElemCubic, ElemClose>;

// Has no equality operator, and neither do the elements it holds, so evaluated paths cannot be
// compared with == as definitions can.
struct GeomPath {
  std::vector<PathElem> elements;
  bool fill = true;
  bool stroke = true;
  bool extrusionOk = true;
};

struct ShapeGeometry {
  std::optional<TextRect> text_rect;
  std::vector<GeomPath> paths;
};

// Most cubic segments one arc may produce; a larger sweep (only a hostile
// custom geometry can carry one) is refused as out of range.
inline constexpr std::uint64_t kMaxArcSegments = 1024;

// The result must be tested before it is read, since a failure arrives as the GeomError and
// carries no partial geometry.
std::expected<ShapeGeometry, GeomError> evaluate_shape_geometry(const ShapeDef& def, std::int64_t width,
                                                                std::int64_t height,
                                                                const std::vector<AdjustValue>& adjust);

}  // namespace velm_dml::geom
