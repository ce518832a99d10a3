/*
 * Turns sizes, offsets and track positions into row ranges, scrollbar and thumb rectangles, slider
 * values and spin field parts, and pushes slider and spin button drawing into a Frame. A list
 * position is a row index plus a pixel offset into that row; the list functions pass it through
 * normalise_first to bring it into range. Reading a slider position and painting the knob share
 * slider_range and log_range, so the two mappings agree. scroll_drag_offset is likewise the
 * inverse of scroll_thumb_span. Apart from the start time in monotonic_millis, nothing is kept
 * between calls.
 */
#include "dozu_du/widget_scroll.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "dozu_du/widget.hpp"
#include "velm_base/number.hpp"
#include "velm_base/text_repair.hpp"

namespace dozu_du {
namespace {

bool positive_finite(float v) { return std::isfinite(v) && v > 0.0f; }

// The first row after moving `first` by whole rows of the offset, and the
// remainder of the offset that still counts.
struct NormalisedFirst {
  std::uint64_t first = 0;
  // Pixels of the first row hidden above the viewport, at least 0 and less than one row height.
  float remainder = 0.0f;
};

// Moves whole rows out of the offset and into the index. With 20 px rows, first 2 and offset 50
// become row 4 and remainder 10; offset -5 becomes row 1 and remainder 15, because floor rounds
// towards the earlier row. An empty list or an unusable row height gives row 0 with no remainder.
NormalisedFirst normalise_first(const ListScroll& scroll, std::uint64_t count) {
  if (count == 0) return {};
  const std::uint64_t last = count - 1;
  if (!positive_finite(scroll.row_height)) return {};
  // A NaN or infinite offset says nothing about distance, so the row is kept, limited to the last
  // one.
  if (!std::isfinite(scroll.offset)) return {std::min(scroll.first, last), 0.0f};
  const double k = std::floor(static_cast<double>(scroll.offset) / scroll.row_height);
  const double moved = static_cast<double>(scroll.first) + k;
  const std::uint64_t first =
      moved <= 0.0 ? 0 : std::min(velm_base::saturating_cast<std::uint64_t>(moved), last);
  float r = static_cast<float>(scroll.offset - k * scroll.row_height);
  // A NaN, negative or subnormal remainder is rounding residue and counts as zero.
  if (!(r > 0.0f) || !std::isnormal(r)) r = 0.0f;
  // The last row always sits at its top, and a remainder that rounded up to a full row in float
  // would break the range rule.
  if (first == last || !(r < scroll.row_height)) r = 0.0f;
  return {first, r};
}

constexpr double kSmallestNormal = 2.2250738585072014e-308;

// Accepts bounds in either order, since std::clamp needs lo <= hi. fmin and fmax skip a NaN, so
// one NaN bound collapses the range onto the other bound.
std::pair<double, double> slider_range(const SliderSpec& s) {
  return {std::fmin(s.min, s.max), std::fmax(s.min, s.max)};
}

// Makes the bounds fit for logarithms: lo becomes positive, and hi ends up at least one rounding
// step above lo. The ratio hi / lo then stays above 1, so its logarithm can be a divisor.
std::pair<double, double> log_range(double lo, double hi) {
  const double lo_log = std::max(lo, kSmallestNormal);
  const double hi_log = std::max(hi, lo_log * 1.0000000000000002);
  return {lo_log, hi_log};
}

}  // namespace

// Returns a half-open range [first, end). For 30 px rows, a 100 px viewport and a remainder of 10,
// ceil(110 / 30) + 1 gives 5 rows, one more than the pixels need.
std::pair<std::uint64_t, std::uint64_t> list_visible_range(const ListScroll& scroll, std::uint64_t count,
                                                           float viewport_height) {
  if (count == 0 || !positive_finite(viewport_height)) return {0, 0};
  const NormalisedFirst n = normalise_first(scroll, count);
  if (!positive_finite(scroll.row_height)) return {n.first, std::min(count, n.first + 1)};
  const double viewport = static_cast<double>(viewport_height) + n.remainder;
  const double rows = std::ceil(viewport / scroll.row_height) + 1.0;
  const std::uint64_t end = n.first + velm_base::saturating_cast<std::uint64_t>(rows);
  // A sum that wrapped around is smaller than n.first and means the range runs to the end of the
  // list.
  return {n.first, std::min(count, end < n.first ? count : end)};
}

// Takes a position in pixels from the top of the content and stores it as row and offset. With 100
// rows of 20 px and a 90 px viewport the limit is 1910, so a wanted 5000 becomes row 95 with
// offset 10.
void list_clamp_scroll(ListScroll& scroll, std::uint64_t count, float wanted_y, float viewport_height) {
  const double content = static_cast<double>(count) * scroll.row_height;
  const double largest = std::isfinite(viewport_height) ? std::max(content - viewport_height, 0.0) : 0.0;
  const double y = std::isfinite(wanted_y) ? std::clamp(static_cast<double>(wanted_y), 0.0, largest) : 0.0;
  if (count == 0 || !positive_finite(scroll.row_height) || !std::isfinite(largest)) {
    scroll.first = 0;
    scroll.offset = 0.0f;
    return;
  }
  const double rows = std::floor(y / scroll.row_height);
  scroll.first = velm_base::saturating_cast<std::uint64_t>(rows);
  scroll.offset = static_cast<float>(y - rows * scroll.row_height);
  const NormalisedFirst n = normalise_first(scroll, count);
  scroll.first = n.first;
  scroll.offset = n.remainder;
}

// Scrolls the least that brings the row into view, counting only rows that fit whole. With 20 px
// rows and a 90 px viewport, 4 fit; from first row 10, row 13 needs no move, while row 14 gives
// first = 14 + 1 - 4 = 11. The offset is dropped in every case, so the first row ends up flush
// with the top.
void list_scroll_to_row(ListScroll& scroll, std::uint64_t row, std::uint64_t count, float viewport_height) {
  if (count == 0 || !positive_finite(viewport_height)) return;
  const bool valid_height = positive_finite(scroll.row_height);
  const std::uint64_t visible =
      valid_height
          ? std::max<std::uint64_t>(
                velm_base::saturating_cast<std::uint64_t>(std::floor(viewport_height / scroll.row_height)), 1)
          : 1;
  const std::uint64_t r = std::min(row, count - 1);
  const std::uint64_t current = valid_height ? normalise_first(scroll, count).first : 0;
  std::uint64_t first = current;
  if (r < current) {
    first = r;
  } else if (r >= current + visible) {
    first = r + 1 - visible;
  }
  scroll.first = std::min(first, count - 1);
  scroll.offset = 0.0f;
}

// Legacy bars lie outside the viewport, along its right and bottom edges. Other styles lie inside
// it, and a bar appears only if the viewport is more than three bands across.
ScrollbarGeometry scrollbar_geometry(const Rect& viewport, ScrollerStyle style, const ScrollbarSizes& sizes) {
  const float l = sizes.band;
  ScrollbarGeometry out;
  if (style == ScrollerStyle::Legacy) {
    out.vertical = {viewport.x1, viewport.y0, viewport.x1 + l, viewport.y1};
    out.horizontal = {viewport.x0, viewport.y1, viewport.x1, viewport.y1 + l};
    out.vertical_present = rect_is_valid(out.vertical);
    out.horizontal_present = rect_is_valid(out.horizontal);
    return out;
  }
  const float width = viewport.width();
  const float height = viewport.height();
  out.vertical_present = 3.0f * l < width;
  out.horizontal_present = 3.0f * l < height;
  if (out.vertical_present) {
    // Where both bars show, each stops one band short, which leaves the corner free and keeps them
    // from overlapping.
    const float bottom = out.horizontal_present ? std::max(viewport.y1 - l, viewport.y0) : viewport.y1;
    out.vertical = {viewport.x1 - std::min(width, l), viewport.y0, viewport.x1, bottom};
  }
  if (out.horizontal_present) {
    const float right = out.vertical_present ? std::max(viewport.x1 - l, viewport.x0) : viewport.x1;
    out.horizontal = {viewport.x0, viewport.y1 - std::min(height, l), right, viewport.y1};
  }
  return out;
}

// The thumb takes the same share of the track as the viewport takes of the content. For content
// 1000, viewport 250 and a 200 px track it is 50 long; offset 375 is half of the 750 scrollable,
// so it starts 75 down the track. Content that fits gives no thumb.
std::optional<Rect> scroll_thumb_span(const Rect& track, const ScrollbarSizes& sizes, float content,
                                      float viewport, float offset) {
  const float length = track.height();
  if (!std::isfinite(content) || !std::isfinite(viewport) || !std::isfinite(length)) return std::nullopt;
  if (!(viewport > 0.0f && viewport < content) || !(length > 0.0f)) return std::nullopt;
  const float t = std::min(length, std::max(sizes.min_thumb, viewport / content * length));
  const float f = std::isfinite(offset) ? std::clamp(offset / (content - viewport), 0.0f, 1.0f) : 0.0f;
  const float y = track.y0 + std::max(length - t, 0.0f) * f;
  return Rect{track.x0, y, track.x0 + std::max(track.width(), 0.0f), y + t};
}

// Expects the thumb length that was drawn: in the example above, a 50 px thumb at 75 gives 75 /
// 150 * 750 = 375 again.
float scroll_drag_offset(const Rect& track, float thumb_length, float thumb_position, float content,
                         float viewport) {
  const float travel = std::max(track.height() - thumb_length, 0.0f);
  if (!std::isfinite(content) || !std::isfinite(viewport) || !(content > viewport) || !(travel > 0.0f))
    return 0.0f;
  return std::clamp((thumb_position - track.y0) / travel, 0.0f, 1.0f) * (content - viewport);
}

// A track without width keeps the current value. On a log slider equal distances multiply the
// value equally: the middle of 1 to 100 is 10.
double slider_value_at(const SliderSpec& slider, const Rect& track, float x) {
  const float w = track.width();
  if (!(w > 0.0f)) return slider.value;
  const double t = std::clamp(static_cast<double>(x - track.x0) / w, 0.0, 1.0);
  const auto [lo, hi] = slider_range(slider);
  if (!slider.log) return lo + t * (hi - lo);
  const auto [lo_log, hi_log] = log_range(lo, hi);
  return lo_log * std::pow(hi_log / lo_log, t);
}

// Steps add linearly on log sliders too. The sign of slider.step is ignored, so the sign of steps
// alone sets the direction.
double slider_clamp_step(const SliderSpec& slider, std::int32_t steps, bool coarse) {
  const auto [lo, hi] = slider_range(slider);
  const double moved = slider.value + steps * (coarse ? 10.0 : 1.0) * std::fabs(slider.step);
  return std::clamp(moved, lo, hi);
}

// Pushes track, filled part, knob, outline and focus ring in that order, and returns the knob
// rectangle. The knob is centred on the value, so at either end half of it reaches past the track.
Rect paint_slider(Frame& frame, const SliderSpec& slider, const Rect& track,
                  const std::optional<WidgetId>& focus_id, const TextMeasure& measure) {
  const float knob_size = measure.scale_px(12.0f);
  const float band = measure.scale_px(4.0f);
  const float width = std::max(track.width(), 0.0f);
  const float yc = (track.y0 + track.y1) / 2.0f;
  frame_push_fill(frame, {track.x0, yc - band / 2, track.x0 + width, yc + band / 2}, ThemeToken::BorderSubtle,
                  band / 2);

  const auto [lo, hi] = slider_range(slider);
  const double value = std::clamp(slider.value, lo, hi);
  double fraction = 0.0;
  if (slider.log) {
    const auto [lo_log, hi_log] = log_range(lo, hi);
    fraction = std::log(std::max(value, kSmallestNormal) / lo_log) / std::log(hi_log / lo_log);
  } else if (hi - lo > 2.220446049250313e-16) {
    fraction = (value - lo) / (hi - lo);
  }
  // A NaN fraction (both bounds NaN) puts the knob at the start.
  if (!std::isfinite(fraction)) fraction = 0.0;
  const float xk = track.x0 + width * static_cast<float>(std::clamp(fraction, 0.0, 1.0));
  const float filled = std::min(width, std::max(xk - track.x0, 0.0f));
  if (filled > 0.0f) {
    frame_push_fill(frame, {track.x0, yc - band / 2, track.x0 + filled, yc + band / 2}, ThemeToken::Accent,
                    band / 2);
  }
  const Rect knob{xk - knob_size / 2, yc - knob_size / 2, xk + knob_size / 2, yc + knob_size / 2};
  frame_push_fill(frame, knob, ThemeToken::Accent, knob_size / 2);
  frame_push_stroke(frame, knob, ThemeToken::AccentForeground, measure.scale_px(1.0f), knob_size / 2);
  if (focus_id) frame_push_focus_ring_for(frame, knob, *focus_id);
  return knob;
}

SpinFieldRects spin_field_rects(const Rect& rect, const TextMeasure& measure) {
  // Each rectangle below starts from the edge of the one before, working leftwards from the right
  // side: a 100 px field with 20 px buttons leaves 60 px for text.
  const float d = std::min(std::max(measure.scale_px(20.0f), 0.0f), std::max(rect.width(), 0.0f));
  SpinFieldRects out;
  out.increment = {rect.x1 - d, rect.y0, rect.x1, rect.y1};
  out.decrement = {out.increment.x0 - d, rect.y0, out.increment.x0, rect.y1};
  out.text = {rect.x0, rect.y0, out.decrement.x0, rect.y1};
  return out;
}

void paint_spin_buttons(Frame& frame, const SpinFieldRects& rects, bool decrement_enabled,
                        bool increment_enabled, const TextMeasure& measure) {
  paint_icon_box(frame, rects.decrement, IconId::ChevronDown, decrement_enabled, measure);
  paint_icon_box(frame, rects.increment, IconId::ChevronUp, increment_enabled, measure);
}

// A decimal comma is accepted, so "1,5" reaches the parser as "1.5". Text that gives no finite
// number keeps the current value.
double spin_field_value(std::string_view text, double current) {
  std::string number(velm_base::trim_unicode_white_space(text));
  std::ranges::replace(number, ',', '.');
  const std::optional<double> value = velm_base::parse_f64(number);
  return value && std::isfinite(*value) ? *value : current;
}

// The first call fixes the zero point, so values can be compared only within one run of the
// process.
std::uint64_t monotonic_millis() {
  using Clock = std::chrono::steady_clock;
  static const Clock::time_point start = Clock::now();
  const auto elapsed = Clock::now() - start;
  if (elapsed.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// No earlier time counts as too long ago. A later time before the earlier one counts as no time
// passed, and testing that first keeps the unsigned subtraction from wrapping. 999 ms is inside,
// 1000 is not.
bool within_one_second(std::optional<std::uint64_t> earlier, std::uint64_t later) noexcept {
  if (!earlier) return false;
  return later < *earlier || later - *earlier < 1000;
}

}  // namespace dozu_du
