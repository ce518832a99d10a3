/*
 * Replays a vector path, verb by verb, as the current path of a cairo context, raising quadratic
 * curves to cubics because cairo has no quadratic call.
 */
#include "dozu_du/path_cairo.hpp"

#include <cairo.h>

namespace dozu_du {

void set_cairo_path(cairo_t* cr, const VectorPath& path) {
  // Drops the path the context already holds, which would otherwise be extended.
  cairo_new_path(cr);
  const auto points = path.points();
  std::size_t at = 0;
  PathPoint current{};
  PathPoint start{};
  for (const PathVerb verb : path.verbs()) {
    switch (verb) {
      case PathVerb::Move:
        current = start = points[at];
        cairo_move_to(cr, current.x, current.y);
        break;
      case PathVerb::Line:
        current = points[at];
        cairo_line_to(cr, current.x, current.y);
        break;
      case PathVerb::Quad: {
        // The cubic with the same curve: controls two thirds of the way from
        // each end point to the quadratic's control.
        const PathPoint c = points[at];
        const PathPoint p = points[at + 1];
        // From (0, 0) with control (3, 3) to (6, 0), the cubic's controls are (2, 2) and (4, 2).
        const double c1x = current.x + 2.0 / 3.0 * (static_cast<double>(c.x) - current.x);
        const double c1y = current.y + 2.0 / 3.0 * (static_cast<double>(c.y) - current.y);
        const double c2x = p.x + 2.0 / 3.0 * (static_cast<double>(c.x) - p.x);
        const double c2y = p.y + 2.0 / 3.0 * (static_cast<double>(c.y) - p.y);
        cairo_curve_to(cr, c1x, c1y, c2x, c2y, p.x, p.y);
        current = p;
        break;
      }
      case PathVerb::Cubic: {
        const PathPoint c1 = points[at];
        const PathPoint c2 = points[at + 1];
        current = points[at + 2];
        cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, current.x, current.y);
        break;
      }
      case PathVerb::Close:
        cairo_close_path(cr);
        // Closing returns to the start of the subpath, so a Quad that follows has to be computed
        // from there.
        current = start;
        break;
    }
    // Must match the number of points each case reads.
    at += path_verb_points(verb);
  }
}

}  // namespace dozu_du
