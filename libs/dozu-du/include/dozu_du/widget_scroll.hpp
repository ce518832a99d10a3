#pragma once
// Scrolling and numeric-value widgets: the scroll position of a list of
// equal rows, scrollbar bands and thumbs in both scroller styles, thumb
// dragging, the linear or logarithmic slider, the spin field's buttons and
// value, and the process-wide millisecond clock for repeats and double
// clicks.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "dozu_du/frame.hpp"

namespace dozu_du {

struct ListScroll {
  std::uint64_t first = 0;  // first visible row
  float offset = 0.0f;      // pixels of that row scrolled out
  float row_height = 0.0f;
  bool operator==(const ListScroll&) const = default;
};

// The half-open range of rows to draw.
std::pair<std::uint64_t, std::uint64_t> list_visible_range(const ListScroll& scroll, std::uint64_t count,
                                                           float viewport_height);
// Sets `first` and `offset` from a pixel position, clamped to the content.
void list_clamp_scroll(ListScroll& scroll, std::uint64_t count, float wanted_y, float viewport_height);
// Scrolls the least amount that shows the row; the offset becomes 0.
void list_scroll_to_row(ListScroll& scroll, std::uint64_t row, std::uint64_t count, float viewport_height);

enum class ScrollerStyle : std::uint8_t { Overlay = 0, Legacy = 1 };

struct ScrollbarSizes {
  float band = 10.0f;  // thickness of a scrollbar band
  float cross = 10.0f;
  float min_thumb = 18.0f;
};

struct ScrollbarGeometry {
  bool vertical_present = false;
  Rect vertical;
  bool horizontal_present = false;
  Rect horizontal;
};

ScrollbarGeometry scrollbar_geometry(const Rect& viewport, ScrollerStyle style, const ScrollbarSizes& sizes);
// The thumb along the track's vertical extent; none when everything fits.
std::optional<Rect> scroll_thumb_span(const Rect& track, const ScrollbarSizes& sizes, float content,
                                      float viewport, float offset);
// The scroll offset for a thumb dragged to `thumb_position` (its top).
float scroll_drag_offset(const Rect& track, float thumb_length, float thumb_position, float content,
                         float viewport);

struct SliderSpec {
  double min = 0.0;
  double max = 1.0;
  double value = 0.0;
  double step = 0.0;
  bool log = false;
};

double slider_value_at(const SliderSpec& slider, const Rect& track, float x);
double slider_clamp_step(const SliderSpec& slider, std::int32_t steps, bool coarse);
// Track, filled part and knob; the focus ring around the knob when
// `focus_id` is focused. No hit region. Returns the knob.
Rect paint_slider(Frame& frame, const SliderSpec& slider, const Rect& track,
                  const std::optional<WidgetId>& focus_id, const TextMeasure& measure);

struct SpinFieldRects {
  Rect text;
  Rect decrement;
  Rect increment;
};

// The text area on the left and the two step buttons on the right.
SpinFieldRects spin_field_rects(const Rect& rect, const TextMeasure& measure);
// The two step buttons (decrement: chevron down, increment: chevron up).
void paint_spin_buttons(Frame& frame, const SpinFieldRects& rects, bool decrement_enabled,
                        bool increment_enabled, const TextMeasure& measure);
// The number typed, "," read as the decimal point; `current` when the text
// is not a finite number.
double spin_field_value(std::string_view text, double current);

// Milliseconds since the first call in this process.
std::uint64_t monotonic_millis();
bool within_one_second(std::optional<std::uint64_t> earlier, std::uint64_t later) noexcept;

}  // namespace dozu_du
