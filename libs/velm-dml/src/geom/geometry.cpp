/*
 * Turns a shape definition and a size into concrete path elements and an optional text rectangle.
 * evaluate_shape_geometry fills one GuideEnv with the adjust guides and then the derived guides,
 * and the rectangle and the paths read their coordinates from it, so the guides must be finished
 * first. Within a path a current point is carried from command to command, because an arc is given
 * only by radii and angles and starts wherever the last command ended. The first error ends the
 * evaluation, and no partial geometry is returned.
 */
#include <cmath>
#include <numbers>
#include <unordered_map>

#include <fmt/format.h>

#include "velm_base/number.hpp"
#include "velm_dml/geom/geom.hpp"

namespace velm_dml::geom {
namespace {

// Literal coordinates are in the path's own extent and get scaled; guide
// values are already in shape units and do not.
std::expected<double, GeomError> eval_coord(const GuideEnv& env, const std::string& text, double scale) {
  double value = 0;
  if (const auto literal = velm_base::parse_f64(text)) {
    const auto checked = check_bounded(env.shape, "<coord-literal>", text, *literal, kBound53);
    if (!checked) return checked;
    // With a shape width of 500 and a path width of 100 the scale is 5, so the literal "20"
    // becomes 100, while the guide "hc" stays 250.
    value = *checked * scale;
  } else {
    const auto resolved = eval_operand(env, text);
    if (!resolved) return resolved;
    value = *resolved;
  }
  // Ordinary values return here so that the message below is not formatted for each coordinate.
  // The call that follows repeats the same test and therefore ends in an error.
  if (std::isfinite(value) && std::fabs(value) <= kBound53) return value;
  return check_bounded(env.shape, "<coord>",
                       fmt::format("{} (scale={}) -> {}", text, velm_base::format_plain(scale),
                                   velm_base::format_plain(value)),
                       value, kBound53);
}

std::expected<Point, GeomError> eval_point(const GuideEnv& env, const PointText& pt, double sx, double sy) {
  const auto x = eval_coord(env, pt.x, sx);
  if (!x) return std::unexpected(x.error());
  const auto y = eval_coord(env, pt.y, sy);
  if (!y) return std::unexpected(y.error());
  return Point{*x, *y};
}

// Replaces an elliptical arc by cubic curves that start at current, then moves current to the
// arc's end. Radii are scaled like other coordinates, each along its own axis.
std::expected<void, GeomError> append_arc(const GuideEnv& env, const ArcTo& arc, double sx, double sy,
                                          Point& current, std::vector<PathElem>& out) {
  const auto wr = eval_coord(env, arc.wR, sx);
  if (!wr) return std::unexpected(wr.error());
  const auto hr = eval_coord(env, arc.hR, sy);
  if (!hr) return std::unexpected(hr.error());
  // Angles use eval_operand directly, since a literal angle must not be stretched by the path
  // scale.
  const auto angle = [&](const std::string& text) -> std::expected<double, GeomError> {
    const auto value = eval_operand(env, text);
    if (!value) return value;
    return check_finite(env.shape, text, *value);
  };
  const auto st_raw = angle(arc.stAng);
  if (!st_raw) return std::unexpected(st_raw.error());
  const auto sw_raw = angle(arc.swAng);
  if (!sw_raw) return std::unexpected(sw_raw.error());
  const double st = *st_raw / 60000.0 * std::numbers::pi / 180.0;
  const double sw = *sw_raw / 60000.0 * std::numbers::pi / 180.0;
  const double rx = *wr;
  const double ry = *hr;
  // The angle is the ellipse's parameter, so it matches the visible direction of the point only at
  // the axes or when both radii are equal.
  const auto ellipse = [&](double a) { return Point{rx * std::cos(a), ry * std::sin(a)}; };

  const Point start_rel = ellipse(st);
  // The centre is found backwards from the start point: with current at (100, 50), both radii 50
  // and a start angle of 0, it lies at (50, 50).
  const Point centre{current.x - start_rel.x, current.y - start_rel.y};

  // Curves per full turn grow with the sixth root of the larger radius, so 64 times the radius
  // needs twice as many.
  double per_turn = std::pow(std::fmax(rx, ry) / 0.1 * 1.1163, 1.0 / 6.0);
  // Two negative radii make the power NaN, and the minimum is used instead. That minimum sits just
  // below 4 so that a quarter turn gives about 0.99999975, which rounds up to one curve and not
  // two.
  per_turn = std::isnan(per_turn) ? 3.999999 : std::fmax(per_turn, 3.999999);
  const double wanted = std::ceil(per_turn * std::fabs(sw) * 0.15915494309189535);
  // The limit must be tested before the cast, because converting a double that does not fit an
  // integer is undefined. It also caps how many elements one arc can add.
  if (wanted > static_cast<double>(kMaxArcSegments)) {
    return std::unexpected(GeomError::out_of_range(env.shape, "<arc-ang>", arc.swAng));
  }
  const auto segments = static_cast<std::uint64_t>(std::isnan(wanted) || wanted < 0 ? 0 : wanted);
  // A zero sweep has no curves, and skipping the block avoids dividing by zero.
  if (segments > 0) {
    const double step = sw / static_cast<double>(segments);
    // Length of the control arms as a share of the tangent, about 0.5523 for a quarter turn. It
    // takes the sign of the sweep so that the arms point along the direction of travel.
    const double arm = std::tan(std::fabs(step * 0.25)) * 4.0 / 3.0 * std::copysign(1.0, sw);
    Point rel0{current.x - centre.x, current.y - centre.y};
    double a0 = st;
    for (std::uint64_t k = 0; k < segments; ++k) {
      const double a1 = a0 + step;
      // A quarter turn further along the parameter gives (-rx sin a, ry cos a), which is the
      // ellipse's derivative at a.
      const Point tangent0 = ellipse(a0 + std::numbers::pi / 2);
      const Point rel1 = ellipse(a1);
      const Point tangent1 = ellipse(a1 + std::numbers::pi / 2);
      out.emplace_back(ElemCubic{
          {centre.x + rel0.x + arm * tangent0.x, centre.y + rel0.y + arm * tangent0.y},
          {centre.x + rel1.x - arm * tangent1.x, centre.y + rel1.y - arm * tangent1.y},
          {centre.x + rel1.x, centre.y + rel1.y},
      });
      rel0 = rel1;
      a0 += step;
    }
  }
  // Computed from the whole sweep rather than from the summed steps, so rounding in the loop does
  // not shift the start of the next command.
  const Point end_rel = ellipse(st + sw);
  current = {centre.x + end_rel.x, centre.y + end_rel.y};
  return {};
}

std::expected<GeomPath, GeomError> eval_path(const GuideEnv& env, const ShapePath& path, double width,
                                             double height) {
  const double pw = path.w ? static_cast<double>(*path.w) : width;
  const double ph = path.h ? static_cast<double>(*path.h) : height;
  // A missing path extent falls back to the shape's size, which makes the scale 1. A zero extent
  // also gives 1, avoiding a division by zero.
  const double sx = pw != 0 ? width / pw : 1.0;
  const double sy = ph != 0 ? height / ph : 1.0;
  GeomPath out{{}, path.fill, path.stroke, path.extrusionOk};
  Point current{0, 0};
  for (const PathCmd& command : path.commands) {
    // A return inside the visitor leaves only the lambda, so errors are carried out through this
    // variable and checked after each command.
    std::expected<void, GeomError> step{};
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<T, MoveTo> || std::is_same_v<T, LnTo>) {
            const auto pt = eval_point(env, c.pt, sx, sy);
            if (!pt) return void(step = std::unexpected(pt.error()));
            if constexpr (std::is_same_v<T, MoveTo>) {
              out.elements.emplace_back(ElemMove{*pt});
            } else {
              out.elements.emplace_back(ElemLine{*pt});
            }
            current = *pt;
          } else if constexpr (std::is_same_v<T, QuadBezTo>) {
            const auto control = eval_point(env, c.control, sx, sy);
            if (!control) return void(step = std::unexpected(control.error()));
            const auto end = eval_point(env, c.end, sx, sy);
            if (!end) return void(step = std::unexpected(end.error()));
            out.elements.emplace_back(ElemQuad{*control, *end});
            current = *end;
          } else if constexpr (std::is_same_v<T, CubicBezTo>) {
            const auto c1 = eval_point(env, c.control1, sx, sy);
            if (!c1) return void(step = std::unexpected(c1.error()));
            const auto c2 = eval_point(env, c.control2, sx, sy);
            if (!c2) return void(step = std::unexpected(c2.error()));
            const auto end = eval_point(env, c.end, sx, sy);
            if (!end) return void(step = std::unexpected(end.error()));
            out.elements.emplace_back(ElemCubic{*c1, *c2, *end});
            current = *end;
          } else if constexpr (std::is_same_v<T, ArcTo>) {
            step = append_arc(env, c, sx, sy, current, out.elements);
          } else {
            // Every alternative without a branch of its own lands here, so a new command type
            // would be emitted as a close until it gets one.
            out.elements.emplace_back(ElemClose{});
          }
        },
        command);
    if (!step) return std::unexpected(step.error());
  }
  return out;
}

}  // namespace

std::expected<ShapeGeometry, GeomError> evaluate_shape_geometry(const ShapeDef& def, std::int64_t width,
                                                                std::int64_t height,
                                                                const std::vector<AdjustValue>& adjust) {
  const auto w =
      check_bounded("", "<shape-w>", velm_base::format_integer(width), static_cast<double>(width), kBound53);
  if (!w) return std::unexpected(w.error());
  const auto h = check_bounded("", "<shape-h>", velm_base::format_integer(height),
                               static_cast<double>(height), kBound53);
  if (!h) return std::unexpected(h.error());

  std::unordered_map<std::string, double> overrides;
  // If a name is given twice the last value wins. Names that match no guide in avLst have no
  // effect.
  for (const auto& a : adjust) overrides[a.name] = static_cast<double>(a.value);

  GuideEnv env = new_guide_env(*w, *h);
  // Adjust guides go first because the derived formulas may refer to them, and only they can be
  // overridden.
  for (const Guide& guide : def.avLst) {
    const auto it = overrides.find(guide.name);
    const auto r = eval_guide(env, guide, it != overrides.end() ? std::optional(it->second) : std::nullopt);
    if (!r) return std::unexpected(r.error());
  }
  for (const Guide& guide : def.gdLst) {
    if (const auto r = eval_guide(env, guide, std::nullopt); !r) return std::unexpected(r.error());
  }

  ShapeGeometry result;
  if (def.rect) {
    const std::pair<const std::string*, const char*> edges[] = {{&def.rect->l, "<rect-l>"},
                                                                {&def.rect->t, "<rect-t>"},
                                                                {&def.rect->r, "<rect-r>"},
                                                                {&def.rect->b, "<rect-b>"}};
    double values[4]{};
    for (std::size_t i = 0; i < 4; ++i) {
      // Edges are resolved without a path scale, so literal edges are already in shape units.
      const auto value = eval_operand(env, *edges[i].first);
      if (!value) return std::unexpected(value.error());
      // Guide results are only known to be finite, so the tighter bound is applied here.
      const auto checked = check_bounded(env.shape, edges[i].second, *edges[i].first, *value, kBound53);
      if (!checked) return std::unexpected(checked.error());
      values[i] = *checked;
    }
    result.text_rect = TextRect{values[0], values[1], values[2], values[3]};
  }
  result.paths.reserve(def.pathLst.size());
  for (const ShapePath& path : def.pathLst) {
    auto evaluated = eval_path(env, path, *w, *h);
    if (!evaluated) return std::unexpected(evaluated.error());
    result.paths.push_back(std::move(*evaluated));
  }
  return result;
}

}  // namespace velm_dml::geom
