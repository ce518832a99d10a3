#pragma once
// Reader of SVG path data ("M16.59 8.59 12 13.17 ... z") into absolute move,
// line, quadratic, cubic and close segments: relative commands are made
// absolute, horizontal and vertical lines become lines, smooth curves get
// their reflected control points and elliptical arcs become cubic curves.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "dozu_du/vector_path.hpp"

namespace dozu_du {

struct SvgPoint {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const SvgPoint&) const = default;
};

// One segment in the outline's verbs, in double precision.
struct SvgSegment {
  PathVerb kind = PathVerb::Move;
  // Control points first, end point last; only the first
  // `path_verb_points(kind)` are used.
  std::array<SvgPoint, 3> points{};
};

// None when the data breaks the path grammar anywhere (an unknown command, a
// missing or malformed number, data before the first move). Empty data gives
// an empty list.
std::optional<std::vector<SvgSegment>> parse_svg_path(std::string_view data);

}  // namespace dozu_du
