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

namespace dozu_du {

enum class SvgSegmentKind : std::uint8_t { Move, Line, Quad, Cubic, Close };

struct SvgPoint {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const SvgPoint&) const = default;
};

struct SvgSegment {
  SvgSegmentKind kind = SvgSegmentKind::Move;
  // Control points first, end point last; only the first
  // `svg_segment_points(kind)` are used.
  std::array<SvgPoint, 3> points{};
};

constexpr std::size_t svg_segment_points(SvgSegmentKind kind) noexcept {
  switch (kind) {
    case SvgSegmentKind::Move:
    case SvgSegmentKind::Line:
      return 1;
    case SvgSegmentKind::Quad:
      return 2;
    case SvgSegmentKind::Cubic:
      return 3;
    case SvgSegmentKind::Close:
      return 0;
  }
  return 0;
}

// None when the data breaks the path grammar anywhere (an unknown command, a
// missing or malformed number, data before the first move). Empty data gives
// an empty list.
std::optional<std::vector<SvgSegment>> parse_svg_path(std::string_view data);

}  // namespace dozu_du
