// Hit testing: lines that contain the point rank by their nearest caret
// stop; otherwise the nearest line wins by a fixed order of distances,
// compared in the total order so that NaN geometry still ranks.

#include "velm_layout/hit_test.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "velm_layout/caret.hpp"

namespace velm_layout {
namespace {

// Finds the line box that a point on a page belongs to and returns its index. hit_test_lines tries
// three steps, each only when the one before found nothing: lines on the page that contain the
// point, the closest line on that page, and the closest line on the nearest page that has lines.
// Ties keep the earlier line, and only an empty list gives no result.
float range_distance(float v, float lo, float hi) {
  if (v < lo) return lo - v;
  if (v > hi) return v - hi;
  return 0;
}

// IEEE total order of 32-bit floats.
std::int32_t total_order_key(float value) {
  const auto bits = std::bit_cast<std::int32_t>(value);
  // Negative floats grow in bits as they fall in value, so their lower 31 bits are flipped to make
  // integer order match. -0.0 becomes -1, just below +0.0 at 0.
  return bits < 0 ? static_cast<std::int32_t>(bits ^ 0x7FFFFFFF) : bits;
}

int compare_total(float a, float b) {
  const auto ka = total_order_key(a);
  const auto kb = total_order_key(b);
  return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

struct Distances {
  float box = 0;
  float span = 0;
  float horizontal = 0;
  float vertical = 0;
  float middle = 0;
};

Distances distances(const velm_layout::LineBox& line, float x, float y) {
  Distances d;
  d.box = range_distance(x, line.x0, line.x1);
  // Starting from the empty caret gives a line without runs a span of one point instead of none.
  float lo = line.empty_caret_x;
  float hi = line.empty_caret_x;
  for (const velm_layout::RunBox& run : line.runs) {
    lo = std::min(lo, run.x);
    hi = std::max(hi, run.x + run.width);
  }
  d.span = range_distance(x, lo, hi);
  // Zero when x lies in either the box or the text span, so text that sticks out of its box can
  // still be hit.
  d.horizontal = std::isnan(d.box) ? d.span : std::min(d.box, d.span);
  d.vertical = range_distance(y, line.top, line.top + line.height);
  d.middle = std::fabs(y - (line.top + line.height * 0.5f));
  return d;
}

// Subtracts the smaller from the larger, as an unsigned difference would otherwise wrap round.
std::uint64_t page_distance(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; }

}  // namespace

bool line_contains(const velm_layout::LineBox& line, float x, float y) {
  const Distances d = distances(line, x, y);
  return d.horizontal == 0 && d.vertical == 0;
}

// The distance to the nearest caret stop ranks first and the distance to the line's middle second,
// which settles overlapping lines.
std::pair<float, float> line_hit_key(const velm_layout::LayoutFonts& fonts, float x, float y,
                                     const velm_layout::LineBox& line) {
  const float c = caret_x(fonts, line, char_index_at_x(fonts, line, x));
  return {std::fabs(c - x), std::fabs(y - (line.top + line.height * 0.5f))};
}

// The first distance that differs decides, so a line level with the point loses to one that is
// nearer horizontally.
int compare_line_distance(float x, float y, const velm_layout::LineBox& a, const velm_layout::LineBox& b) {
  const Distances da = distances(a, x, y);
  const Distances db = distances(b, x, y);
  for (const auto& [ka, kb] :
       {std::pair{da.horizontal, db.horizontal}, std::pair{da.vertical, db.vertical},
        std::pair{da.box, db.box}, std::pair{da.span, db.span}, std::pair{da.middle, db.middle}}) {
    const int order = compare_total(ka, kb);
    if (order != 0) return order;  // positive: b's key is smaller
  }
  return 0;
}

std::optional<std::size_t> hit_test_lines(const std::vector<velm_layout::LineBox>& lines,
                                          const velm_layout::LayoutFonts& fonts, std::uint64_t page, float x,
                                          float y) {
  if (lines.empty()) return std::nullopt;
  std::optional<std::size_t> choice;
  std::pair<float, float> best_key;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].page != page || !line_contains(lines[i], x, y)) continue;
    const auto key = line_hit_key(fonts, x, y, lines[i]);
    const int first = compare_total(key.first, best_key.first);
    // best_key means nothing until a line is chosen, so `!choice` has to be tested first.
    if (!choice || first < 0 || (first == 0 && compare_total(key.second, best_key.second) < 0)) {
      choice = i;
      best_key = key;
    }
  }
  if (choice) return choice;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].page != page) continue;
    if (!choice || compare_line_distance(x, y, lines[*choice], lines[i]) > 0) choice = i;
  }
  if (choice) return choice;
  std::size_t nearest = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto di = page_distance(lines[i].page, page);
    const auto dc = page_distance(lines[nearest].page, page);
    // Page distance outranks any distance within the page: for page 5, a line on page 6 beats one
    // on page 3.
    if (di < dc || (di == dc && compare_line_distance(x, y, lines[nearest], lines[i]) > 0)) nearest = i;
  }
  return nearest;
}

}  // namespace velm_layout
