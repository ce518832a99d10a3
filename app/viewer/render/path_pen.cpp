/*
 * Collects path commands in pixels and replays them into cairo. Callers add moves, lines, curves
 * and closes in drawing order, may check the result with empty or all_finite, and then emit it.
 * Emitting leaves the commands untouched, so one pen can be emitted several times, for a fill and
 * then a stroke. Coordinates are stored as given and clamped only on the way to cairo.
 */
#include "viewer/render/path_pen.hpp"

#include <algorithm>
#include <cmath>

#include "viewer/render/pixmap.hpp"

namespace viewer::render {

void PathPen::move_to(float x, float y) {
  if (!commands_.empty() && commands_.back().verb == PathVerb::Move) {
    commands_.back().p[0] = {x, y};
    return;
  }
  commands_.push_back({PathVerb::Move, {{x, y}}});
}

void PathPen::line_to(float x, float y) { commands_.push_back({PathVerb::Line, {{x, y}}}); }

void PathPen::quad_to(float cx, float cy, float x, float y) {
  commands_.push_back({PathVerb::Quad, {{cx, cy}, {x, y}}});
}

void PathPen::curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  commands_.push_back({PathVerb::Cubic, {{c1x, c1y}, {c2x, c2y}, {x, y}}});
}

void PathPen::close() {
  if (!commands_.empty() && commands_.back().verb == PathVerb::Close) return;
  commands_.push_back({PathVerb::Close, {}});
}

// True for a pen without commands as well; a close on its own already makes it false.
bool PathPen::empty() const noexcept {
  return std::ranges::all_of(commands_, [](const PathCommand& c) { return c.verb == PathVerb::Move; });
}

bool PathPen::all_finite() const noexcept {
  return std::ranges::all_of(commands_, [&](const PathCommand& c) {
    // Only the points the verb uses are tested, so a close, which has none, passes.
    for (std::size_t i = 0; i < dozu_du::path_verb_points(c.verb); ++i) {
      if (!std::isfinite(c.p[i].x) || !std::isfinite(c.p[i].y)) return false;
    }
    return true;
  });
}

void PathPen::emit(cairo_t* cr) const {
  // Cairo adds to whatever path is current, so leftovers from earlier drawing would be painted
  // along with this one.
  cairo_new_path(cr);
  const auto cx = [](float v) { return static_cast<double>(clamp_coordinate(v)); };
  for (const PathCommand& c : commands_) {
    switch (c.verb) {
      case PathVerb::Move:
        cairo_move_to(cr, cx(c.p[0].x), cx(c.p[0].y));
        break;
      case PathVerb::Line:
        cairo_line_to(cr, cx(c.p[0].x), cx(c.p[0].y));
        break;
      case PathVerb::Quad: {
        // Cairo has cubics only; a quadratic is the cubic with its controls
        // two thirds of the way to the one control point.
        double x0 = 0;
        double y0 = 0;
        // The start point is read from cairo because after a close it is the start of the subpath,
        // not the last point added. Without a current point the start counts as 0, 0.
        if (cairo_has_current_point(cr)) cairo_get_current_point(cr, &x0, &y0);
        const double qx = cx(c.p[0].x), qy = cx(c.p[0].y), x = cx(c.p[1].x), y = cx(c.p[1].y);
        // Along one axis, start 0, control 30 and end 60 give cubic controls at 20 and 40.
        cairo_curve_to(cr, x0 + 2.0 / 3.0 * (qx - x0), y0 + 2.0 / 3.0 * (qy - y0), x + 2.0 / 3.0 * (qx - x),
                       y + 2.0 / 3.0 * (qy - y), x, y);
        break;
      }
      case PathVerb::Cubic:
        cairo_curve_to(cr, cx(c.p[0].x), cx(c.p[0].y), cx(c.p[1].x), cx(c.p[1].y), cx(c.p[2].x),
                       cx(c.p[2].y));
        break;
      case PathVerb::Close:
        cairo_close_path(cr);
        break;
    }
  }
}

}  // namespace viewer::render
