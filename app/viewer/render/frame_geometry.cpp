// Exact-byte arithmetic: compiled without floating-point contraction.
#include "viewer/render/frame_geometry.hpp"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "dozu_du/frame.hpp"
#include "dozu_du/path_cairo.hpp"

namespace viewer::render {

using dozu_du::Rect;

namespace {

// cairo keeps coordinates in 24.8 fixed point; beyond this they would wrap.
constexpr float kCoordinateLimit = 4194304.0f;

// A NaN passes through std::clamp unchanged, so callers test for finite coordinates first. The
// limit is half of what 24.8 fixed point can hold, which leaves room for offsets added afterwards.
float clamp_coordinate(float v) noexcept { return std::clamp(v, -kCoordinateLimit, kCoordinateLimit); }

void set_paint(cairo_t* cr, const Paint& paint) {
  cairo_set_source_rgba(cr, paint.r, paint.g, paint.b, paint.a);
}

}  // namespace

Paint paint_of(dozu_du::Rgba colour) noexcept { return velm_base::to_float(colour); }

// Each edge is rounded on its own, so rectangles that share an edge still meet after snapping, but
// a size can change: 0.4..1.4 becomes 0..1, while 0.6..1.4 becomes 1..1 and is empty.
Rect snap_rect(const Rect& rect) noexcept {
  const auto snap = [](float v) { return std::isfinite(v) ? std::round(v) : v; };
  return {snap(rect.x0), snap(rect.y0), snap(rect.x1), snap(rect.y1)};
}

// The path starts after the top-left corner and runs clockwise on screen. k is the distance from a
// corner curve's end to its control point that makes one cubic follow a quarter circle: for r = 10
// it is about 5.52. The radius must be at most half the shorter side, otherwise the straight edges
// run backwards; fill_shape and stroke_centre_line ensure this.
std::optional<dozu_du::VectorPath> rounded_rect_path(const Rect& rect, float r) {
  const float k = 0.5522848f * r;
  const float x0 = rect.x0;
  const float y0 = rect.y0;
  const float x1 = rect.x1;
  const float y1 = rect.y1;
  dozu_du::PathBuilder b;
  b.move_to({x0 + r, y0});
  b.line_to({x1 - r, y0});
  b.cubic_to({x1 - r + k, y0}, {x1, y0 + r - k}, {x1, y0 + r});
  b.line_to({x1, y1 - r});
  b.cubic_to({x1, y1 - r + k}, {x1 - r + k, y1}, {x1 - r, y1});
  b.line_to({x0 + r, y1});
  b.cubic_to({x0 + r - k, y1}, {x0, y1 - r + k}, {x0, y1 - r});
  b.line_to({x0, y0 + r});
  b.cubic_to({x0, y0 + r - k}, {x0 + r - k, y0}, {x0 + r, y0});
  b.close();
  return std::move(b).finish();
}

// The fill uses up cairo's current path, while the fill rule and the colour stay set on the
// context afterwards.
void fill_path(cairo_t* cr, const dozu_du::VectorPath& path, const Paint& paint) {
  dozu_du::set_cairo_path(cr, path);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  set_paint(cr, paint);
  cairo_fill(cr);
}

// Validity is tested after snapping, so a sliver that rounds to no width or height gives no shape.
// Clamping comes last because it needs finite values.
std::optional<RoundedRect> fill_shape(const Rect& rect, float radius) noexcept {
  Rect s = snap_rect(rect);
  if (!finite_rect(s) || s.x1 <= s.x0 || s.y1 <= s.y0) return std::nullopt;
  s = {clamp_coordinate(s.x0), clamp_coordinate(s.y0), clamp_coordinate(s.x1), clamp_coordinate(s.y1)};
  float r = 0.0f;
  // A radius that is not finite leaves the corners square, and a negative one becomes 0. For a
  // 100×20 rectangle a radius of 16 is cut to 10, which makes the short ends half circles.
  if (std::isfinite(radius))
    r = std::max(0.0f, std::min({radius, (s.x1 - s.x0) / 2.0f, (s.y1 - s.y0) / 2.0f}));
  return RoundedRect{s, r};
}

// For a rectangle 0, 0, 10, 6 with width 2 and radius 4, the line runs through 1, 1, 9, 5. The
// radius drops to 3 for the inset and then to 2, half the inner height of 4.
std::optional<RoundedRect> stroke_centre_line(const Rect& rect, float width, float radius) noexcept {
  Rect s = snap_rect(rect);
  if (!finite_rect(s) || s.x0 >= s.x1 || s.y0 >= s.y1) return std::nullopt;
  // isnormal turns away zero, subnormal, infinite and NaN widths, which leaves only the negative
  // ones to test for.
  if (!std::isnormal(width) || width < 0.0f) return std::nullopt;
  s = {clamp_coordinate(s.x0), clamp_coordinate(s.y0), clamp_coordinate(s.x1), clamp_coordinate(s.y1)};
  const float u = width / 2.0f;
  const float inner_w = std::max(0.0f, s.x1 - s.x0 - width);
  const float inner_h = std::max(0.0f, s.y1 - s.y0 - width);
  // A stroke as wide as the rectangle or wider leaves no centre line inside it, so nothing is
  // drawn.
  if (!(inner_w > 0.0f) || !(inner_h > 0.0f)) return std::nullopt;
  const Rect inner{s.x0 + u, s.y0 + u, s.x0 + u + inner_w, s.y0 + u + inner_h};
  // Square corners stay square. A radius smaller than half the stroke width goes negative here and
  // is raised to 0 below.
  const float e = std::isfinite(radius) && radius > 0.0f ? radius - u : 0.0f;
  float r = 0.0f;
  if (std::isfinite(e)) r = std::max(0.0f, std::min({e, inner_w / 2.0f, inner_h / 2.0f}));
  return RoundedRect{inner, r};
}

SwatchMark swatch_mark(const dozu_du::cmd::Swatch& swatch, float scale) {
  const dozu_du::SwatchMarker marker = dozu_du::swatch_marker(swatch);
  Rect r = marker.r;
  // Only the far edge is replaced, so a NaN near edge stays NaN and fill_shape later rejects the
  // mark.
  if (std::isnan(r.x1 - r.x0)) r.x1 = r.x0 + 1.0f;
  if (std::isnan(r.y1 - r.y0)) r.y1 = r.y0 + 1.0f;
  return {r, marker.col, kSwatchCorner * scale * 0.5f};
}

float state_layer_alpha(std::uint8_t alpha, dozu_du::InteractionState state) noexcept {
  // Percent opacity of a state layer's class.
  constexpr std::array<float, 4> kPercent = {8.0f, 10.0f, 10.0f, 16.0f};
  // A state beyond the table takes the last entry instead of reading past its end.
  const auto index = std::min<std::size_t>(static_cast<std::size_t>(state), kPercent.size() - 1);
  return std::clamp(static_cast<float>(alpha) / 255.0f * kPercent[index] / 100.0f, 0.0f, 1.0f);
}

void fill_rounded_rect(cairo_t* cr, const Rect& rect, const Paint& paint, float radius) {
  const std::optional<RoundedRect> shape = fill_shape(rect, radius);
  if (!shape) return;
  const Rect& s = shape->r;
  // The exact comparison works because fill_shape yields exactly 0 for square corners. These need
  // no curves, so a plain rectangle is enough.
  if (shape->radius == 0.0f) {
    cairo_new_path(cr);
    cairo_rectangle(cr, s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0);
    set_paint(cr, paint);
    cairo_fill(cr);
    return;
  }
  if (const auto path = rounded_rect_path(s, shape->radius)) fill_path(cr, *path, paint);
}

// The rectangle is the outer bound of the stroke, not its centre line; stroke_centre_line moves
// the path inwards first, so the same rectangle can be filled and bordered without the border
// spilling over.
void stroke_rounded_rect(cairo_t* cr, const Rect& rect, const Paint& paint, float width, float radius) {
  const std::optional<RoundedRect> line = stroke_centre_line(rect, width, radius);
  if (!line) return;
  const Rect& inner = line->r;
  const float r = line->radius;
  std::optional<dozu_du::VectorPath> path;
  if (r > 0.0f) {
    path = rounded_rect_path(inner, r);
  } else {
    dozu_du::PathBuilder b;
    b.move_to({inner.x0, inner.y0});
    b.line_to({inner.x1, inner.y0});
    b.line_to({inner.x1, inner.y1});
    b.line_to({inner.x0, inner.y1});
    b.close();
    path = std::move(b).finish();
  }
  if (!path) return;
  dozu_du::set_cairo_path(cr, *path);
  set_paint(cr, paint);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  // A right angle has a miter ratio of about 1.41, well below 4, so square corners stay sharp
  // instead of being bevelled.
  cairo_set_miter_limit(cr, 4.0);
  cairo_stroke(cr);
}

std::vector<Rect> pattern_cells(const Rect& rect) {
  if (!dozu_du::rect_is_valid(rect)) return {};
  const float e = std::min(rect.width(), rect.height());
  const float f = 3.0f * e;
  // Rejects a zero thickness, which would otherwise be a divisor below, and one so large that
  // three times it overflows.
  if (!std::isnormal(f)) return {};
  // A strip of more dots than any screen has pixels is degenerate (a
  // hairline many kilometres long); it would only exhaust memory.
  if (std::max(rect.width(), rect.height()) / f > 1'000'000.0f) return {};
  return dozu_du::dotted_rule_squares(rect);
}

}  // namespace viewer::render
