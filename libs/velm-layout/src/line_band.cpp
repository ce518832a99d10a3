/*
 * Finds where text can run beside floats at a line's height. The search starts from the line's
 * full extent, subtracts each wrapping float on the frame's page, and moves the band down and
 * tries again when nothing is left. Cutting is done in page x, because float rectangles are, and
 * the results go back to x from the text area's edge. The caller's band carries all state, and its
 * frame must be set first.
 */
#include "line_band.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velm_layout {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Edges flatter than this count both end points instead, since interpolating would divide by a
// height near zero.
constexpr float kFlatEdge = 0.000001f;

struct Span {
  float start = 0;
  float end = 0;
};

// The line's full extent, x from the text area's left edge.
Segment full_extent(const LineBand& band) {
  const LineFrame& frame = *band.frame;
  if (band.line_counter == 0) return Segment{frame.first_offset, frame.first_width};
  return Segment{0.0f, frame.width};
}

void set_single(LineBand& band) {
  band.segments.clear();
  band.segments.push_back(full_extent(band));
}

bool wraps(const FloatArea& area) { return area.side != WrapSide::None; }

// The float's horizontal exclusion for the band, before its wrap side
// widens it; none when its outline does not cross the band.
std::optional<Span> outline_exclusion(const FloatArea& area, float y, float height) {
  if (!area.polygon) return Span{area.wrap_rect.x0, area.wrap_rect.x1};
  const std::vector<FloatPoint>& points = *area.polygon;
  const float lo = y - (area.box_rect.y0 - area.wrap_rect.y0);
  const float hi = y + height + (area.wrap_rect.y1 - area.box_rect.y1);
  float smallest = kInfinity;
  float largest = -kInfinity;
  bool counted = false;
  auto count = [&](float x) {
    smallest = std::min(smallest, x);
    largest = std::max(largest, x);
    counted = true;
  };
  // Only consecutive points form edges, so an outline is closed only if its last point repeats the
  // first. Fewer than two points exclude nothing.
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const FloatPoint p = points[i];
    const FloatPoint q = points[i + 1];
    const float a = p.y;
    const float b = q.y;
    if (lo > std::max(a, b) || hi < std::min(a, b)) continue;
    if (std::fabs(b - a) < kFlatEdge) {
      count(p.x);
      count(q.x);
      continue;
    }
    // Gives the edge's x at a height clamped to the band. An edge from (100, 0) to (200, 100) with
    // lo 20 and hi 50 counts x 150 and 120.
    auto x_at = [&](float at) { return (at - a) * (q.x - p.x) / (b - a) + p.x; };
    count(x_at(std::min(hi, std::max(lo, b))));
    count(x_at(std::min(hi, std::max(lo, a))));
  }
  if (!counted) return std::nullopt;
  return Span{smallest - area.gap_left, largest + area.gap_right};
}

// Cuts the free stretches of one band attempt; page x throughout.
void cut_segments(const LineBand& band, std::vector<Span>& free) {
  const LineFrame& frame = *band.frame;
  const Segment extent = full_extent(band);
  const float line_start = extent.x + frame.left;
  const float line_end = extent.x + frame.left + extent.width;
  free.clear();
  if (line_end > line_start) free.push_back(Span{line_start, line_end});
  std::vector<Span> next;
  for (const FloatArea& area : *frame.floats) {
    if (area.page != frame.page || !wraps(area)) continue;
    // A float that only touches the band's top or bottom does not narrow it. The negated tests
    // also skip NaN edges.
    if (!(area.wrap_rect.y1 > band.y) || !(area.wrap_rect.y0 < band.y + band.height)) continue;
    std::optional<Span> exclusion = outline_exclusion(area, band.y, band.height);
    // An outline with non-finite points cannot say what it covers.
    if (!exclusion || std::isnan(exclusion->start) || std::isnan(exclusion->end)) continue;
    switch (area.side) {
      case WrapSide::Left:
        exclusion->end = kInfinity;
        break;
      case WrapSide::Right:
        exclusion->start = -kInfinity;
        break;
      case WrapSide::TopAndBottom:
        exclusion->start = -kInfinity;
        exclusion->end = kInfinity;
        break;
      case WrapSide::Largest:
        if (exclusion->start - line_start >= line_end - exclusion->end) {
          exclusion->end = kInfinity;
        } else {
          exclusion->start = -kInfinity;
        }
        break;
      case WrapSide::Both:
      case WrapSide::None:
        break;
    }
    next.clear();
    for (const Span& s : free) {
      if (s.start >= exclusion->end || exclusion->start >= s.end) {
        next.push_back(s);
        continue;
      }
      // A stretch can split in two, left part first, so the list stays in x order.
      if (exclusion->start > s.start) next.push_back(Span{s.start, exclusion->start});
      if (s.end > exclusion->end) next.push_back(Span{exclusion->end, s.end});
    }
    free.swap(next);
  }
}

// The y a blocked band moves to: the nearest float edge below it, or one
// band height (at least one twip) further down.
float next_band_y(const LineBand& band) {
  const LineFrame& frame = *band.frame;
  std::optional<float> nearest;
  for (const FloatArea& area : *frame.floats) {
    if (area.page != frame.page || !wraps(area)) continue;
    for (float edge : {area.wrap_rect.y0, area.wrap_rect.y1}) {
      // Strictly below, so every move makes progress.
      if (edge > band.y && (!nearest || edge < *nearest)) nearest = edge;
    }
  }
  if (nearest && band.y < *nearest) return *nearest;
  // A height that is NaN or below one twip still moves the band.
  const float step = band.height > 1.0f ? band.height : 1.0f;
  return band.y + step;
}

}  // namespace

void find_line_band(LineBand& band) {
  band.current = 0;
  const LineFrame& frame = *band.frame;
  // `floats_reach` in line_reuse.cpp repeats this test to decide whether kept lines may be used;
  // the two must agree.
  if (band.ignore_floats || frame.floats == nullptr ||
      std::none_of(frame.floats->begin(), frame.floats->end(),
                   [&](const FloatArea& area) { return wraps(area) && area.page >= frame.page; })) {
    set_single(band);
    return;
  }
  std::vector<Span> free;
  for (int attempt = 1;; ++attempt) {
    cut_segments(band, free);
    band.segments.clear();
    for (const Span& s : free) {
      const float width = s.end - s.start;
      if (width > 0) band.segments.push_back(Segment{s.start - frame.left, width});
    }
    if (!band.segments.empty()) return;
    band.y = next_band_y(band);
    band.position = RowPosition{frame.page, band.y};
    // After the last move the line is taken whole without another cut, so the band has a segment
    // even if floats cover it.
    if (attempt == kMaxBandMoves) {
      set_single(band);
      return;
    }
  }
}

}  // namespace velm_layout
