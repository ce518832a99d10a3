/*
 * Checks the arithmetic behind scrolling lists, scrollbars, sliders and spin fields, and the draw
 * commands that the slider and the spin buttons emit. The geometry tests pass plain numbers and
 * compare the results; the painting tests start a Frame, paint into it and compare its commands as
 * text, in paint order. Broken input such as NaN, a track without width or a list without rows
 * must still give a defined result.
 */
#include "dozu_du/widget_scroll.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "draw_text.hpp"

namespace dozu_du {
namespace {

using testing::commands_text;
using Range = std::pair<std::uint64_t, std::uint64_t>;

const FixedMeasure kScrollMeasure(1.0f, 8.0f);
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

TEST(ListScroll, VisibleRange) {
  struct Case {
    ListScroll scroll;
    std::uint64_t count;
    float viewport;
    Range want;
  };
  // A ListScroll holds the first row, a pixel offset and the row height; the end of a range is
  // exclusive. Away from the list's end, the expected ends match the widened viewport divided by
  // the row height, rounded up, plus one row. For offset -25, row 3 starts at 60, so the view
  // starts at 35: row 1, remainder 15. Then 65 / 20 rounds up to 4, and 1 + 4 + 1 = 6.
  const Case cases[] = {
      {{0, 30, 20}, 10, 50, {1, 5}},  // the remainder 10 widens the viewport to 60
      {{0, 0, 20}, 10, 50, {0, 4}},
      {{9, 10, 20}, 10, 50, {9, 10}},  // the last row keeps no remainder
      {{3, -25, 20}, 10, 50, {1, 6}},  // a negative offset moves back, remainder 15
      {{0, 0, 20}, 0, 50, {0, 0}},     // no rows
      {{0, 0, 20}, 10, 0, {0, 0}},     // no viewport
      {{0, 0, 20}, 10, kNan, {0, 0}},
      {{12, kNan, 20}, 10, 50, {9, 10}},  // a non-finite offset keeps first, limited to the last row
      {{5, 0, 0}, 10, 50, {0, 1}},        // an invalid row height starts at row 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list_visible_range(c.scroll, c.count, c.viewport), c.want)
        << c.scroll.first << " " << c.scroll.offset << " " << c.count << " " << c.viewport;
  }
}

TEST(ListScroll, ClampStopsAtTheContentEnd) {
  ListScroll s{0, 0, 20};
  list_clamp_scroll(s, 10, 1000, 50);  // largest offset 200 − 50 = 150
  // The offset 150 is split into whole rows and a remainder: 7 × 20 + 10.
  EXPECT_EQ(s, (ListScroll{7, 10, 20}));
  // The third argument is an absolute offset, not a step: moving by -5 from 150 would give 145,
  // but the result is the top.
  list_clamp_scroll(s, 10, -5, 50);
  EXPECT_EQ(s, (ListScroll{0, 0, 20}));
  list_clamp_scroll(s, 10, 45, 50);
  EXPECT_EQ(s, (ListScroll{2, 5, 20}));
  list_clamp_scroll(s, 2, 30, 100);  // a viewport taller than the content
  EXPECT_EQ(s, (ListScroll{0, 0, 20}));
  s = {4, 3, 20};
  list_clamp_scroll(s, 10, kNan, 50);
  EXPECT_EQ(s, (ListScroll{0, 0, 20}));
}

TEST(ListScroll, ScrollToRowMovesTheLeast) {
  struct Case {
    ListScroll before;
    std::uint64_t row;
    ListScroll after;
  };
  // For row 6, two whole rows fit in 50, so the first row becomes 6 - 2 + 1 = 5. Row 99 is first
  // limited to row 9, which gives 8 the same way.
  const Case cases[] = {
      {{2, 5, 20}, 3, {2, 0, 20}},   // already visible: only the offset resets
      {{4, 0, 20}, 1, {1, 0, 20}},   // above: it becomes the first row
      {{0, 0, 20}, 6, {5, 0, 20}},   // below: it becomes the last whole row (two fit in 50)
      {{0, 30, 20}, 2, {1, 0, 20}},  // the offset counts towards the current first row
      {{0, 0, 20}, 99, {8, 0, 20}},  // a row past the end means the last row
  };
  for (const Case& c : cases) {
    ListScroll s = c.before;
    list_scroll_to_row(s, c.row, 10, 50);
    EXPECT_EQ(s, c.after) << c.row;
  }
  ListScroll untouched{3, 4, 20};
  // Without rows, or with a negative viewport, there is nothing to scroll to, and even the offset
  // 4 is kept.
  list_scroll_to_row(untouched, 1, 0, 50);
  list_scroll_to_row(untouched, 1, 10, -1);
  EXPECT_EQ(untouched, (ListScroll{3, 4, 20}));
}

TEST(Scrollbars, GeometryInBothStyles) {
  const ScrollbarSizes sizes{10, 10, 18};
  // Legacy bars lie outside the given rectangle, so the view keeps its full 100 by 50.
  const ScrollbarGeometry legacy = scrollbar_geometry({0, 0, 100, 50}, ScrollerStyle::Legacy, sizes);
  EXPECT_TRUE(legacy.vertical_present && legacy.horizontal_present);
  EXPECT_EQ(legacy.vertical, (Rect{100, 0, 110, 50}));
  EXPECT_EQ(legacy.horizontal, (Rect{0, 50, 100, 60}));
  // Overlay bars lie inside the rectangle. Each stops 10 short of the far end, so the two do not
  // overlap in the corner.
  const ScrollbarGeometry overlay = scrollbar_geometry({0, 0, 100, 50}, ScrollerStyle::Overlay, sizes);
  EXPECT_EQ(overlay.vertical, (Rect{90, 0, 100, 40}));
  EXPECT_EQ(overlay.horizontal, (Rect{0, 40, 90, 50}));
  // With the vertical bar gone there is no corner to spare, and the horizontal bar runs the full
  // width of 25.
  const ScrollbarGeometry narrow = scrollbar_geometry({0, 0, 25, 50}, ScrollerStyle::Overlay, sizes);
  EXPECT_FALSE(narrow.vertical_present);  // 3 × 10 is not below 25
  EXPECT_TRUE(narrow.horizontal_present);
  EXPECT_EQ(narrow.horizontal, (Rect{0, 40, 25, 50}));
}

TEST(Scrollbars, ThumbSpanAndDrag) {
  const ScrollbarSizes sizes{10, 10, 18};
  const Rect track{90, 0, 100, 100};
  // The thumb takes the visible share of the track, 100 × 100 / 400 = 25, which leaves 75 of
  // travel for the largest offset, 400 - 100 = 300. An offset beyond that is limited to the end.
  EXPECT_EQ(scroll_thumb_span(track, sizes, 400, 100, 0), (Rect{90, 0, 100, 25}));
  EXPECT_EQ(scroll_thumb_span(track, sizes, 400, 100, 300), (Rect{90, 75, 100, 100}));
  EXPECT_EQ(scroll_thumb_span(track, sizes, 400, 100, 9999), (Rect{90, 75, 100, 100}));
  EXPECT_EQ(scroll_thumb_span(track, sizes, 10000, 100, 0), (Rect{90, 0, 100, 18}));  // the shortest thumb
  // Content that fits, or whose length is not finite, has no thumb.
  EXPECT_EQ(scroll_thumb_span(track, sizes, 100, 100, 0), std::nullopt);
  EXPECT_EQ(scroll_thumb_span(track, sizes, kInf, 100, 0), std::nullopt);
  // Dragging is the inverse of the thumb's position: 37.5 of 75 travel is half of 300, so 150. A
  // pointer past the end is limited to 300.
  EXPECT_FLOAT_EQ(scroll_drag_offset(track, 25, 37.5f, 400, 100), 150.0f);
  EXPECT_FLOAT_EQ(scroll_drag_offset(track, 25, 500, 400, 100), 300.0f);
  EXPECT_FLOAT_EQ(scroll_drag_offset(track, 100, 50, 400, 100), 0.0f);  // no travel
  EXPECT_FLOAT_EQ(scroll_drag_offset(track, 25, 50, 100, 400), 0.0f);
}

TEST(Slider, ValuesAlongTheTrack) {
  const Rect track{0, 0, 100, 10};
  const SliderSpec log{1, 100, 5, 1, true};
  // On a logarithmic track the middle is the geometric mean, √(1 × 100) = 10.
  EXPECT_NEAR(slider_value_at(log, track, 50), 10.0, 1e-12);
  const SliderSpec linear{10, 0, 5, 2, false};  // bounds in either order
  // A quarter of the range 0 to 10 is 2.5. The step of 2 does not round it.
  EXPECT_DOUBLE_EQ(slider_value_at(linear, track, 25), 2.5);
  EXPECT_DOUBLE_EQ(slider_value_at(linear, track, -40), 0.0);
  EXPECT_DOUBLE_EQ(slider_value_at(linear, {0, 0, 0, 10}, 25), 5.0);  // no width: unchanged
  // A NaN bound must not spread into the result; the usable bound 8 is returned.
  const SliderSpec nan_bound{std::nan(""), 8, 5, 1, false};
  EXPECT_DOUBLE_EQ(slider_value_at(nan_bound, track, 100), 8.0);
}

TEST(Slider, StepsStayInRange) {
  // The sign of the step is ignored, so one step up from 5 is 5.5. Passing true takes a larger
  // step, and -100 steps, which would reach -45, stop at 0.
  const SliderSpec s{0, 10, 5, -0.5, false};
  EXPECT_DOUBLE_EQ(slider_clamp_step(s, 1, false), 5.5);
  EXPECT_DOUBLE_EQ(slider_clamp_step(s, 1, true), 10.0);
  EXPECT_DOUBLE_EQ(slider_clamp_step(s, -3, false), 3.5);
  EXPECT_DOUBLE_EQ(slider_clamp_step(s, -100, false), 0.0);
}

TEST(Slider, PaintsTrackFillKnobAndItsOwnFocusRing) {
  const WidgetId zoom = WidgetId::status(StatusId::ZoomSlider);
  Frame frame = frame_start(zoom);
  // Value 50 of 200 puts the knob's centre at 10 + 0.25 × 100 = 35, and a knob 12 wide then spans
  // 29 to 41. The ring appears because the frame was started with this slider's id.
  const Rect knob = paint_slider(frame, {0, 200, 50, 1, false}, {10, 0, 110, 20}, zoom, kScrollMeasure);
  EXPECT_EQ(knob, (Rect{29, 4, 41, 16}));  // a quarter along the track
  EXPECT_EQ(commands_text(frame), (std::vector<std::string>{
                                      "Rect [10 8 110 12] BorderSubtle r=2",
                                      "Rect [10 8 35 12] Accent r=2",
                                      "Rect [29 4 41 16] Accent r=6",
                                      "Border [29 4 41 16] AccentForeground w=1 r=6",
                                      "FocusRing [29 4 41 16]",
                                  }));
  // Painting adds no region to the frame.
  EXPECT_TRUE(frame.regions.empty());
  // At the low end there is no filled part, and an unfocused slider no ring.
  Frame low = frame_start(std::nullopt);
  // The value -5 is limited to 0, which leaves three commands: the track, the knob and the knob's
  // border.
  paint_slider(low, {0, 200, -5, 1, false}, {10, 0, 110, 20}, zoom, kScrollMeasure);
  EXPECT_EQ(low.commands.size(), 3u);
  // Logarithmic: 10 on 1 to 100 is the middle.
  Frame log = frame_start(std::nullopt);
  // The knob's centre is at 50, so its left edge is at 50 - 6 = 44.
  EXPECT_NEAR(paint_slider(log, {1, 100, 10, 1, true}, {0, 0, 100, 20}, std::nullopt, kScrollMeasure).x0,
              44.0f, 1e-4f);
}

TEST(SpinField, ButtonsAndValue) {
  // Both buttons are 20 wide and taken from the right edge, increment outermost; the text gets the
  // remaining 60.
  const SpinFieldRects rects = spin_field_rects({0, 0, 100, 24}, kScrollMeasure);
  EXPECT_EQ(rects.increment, (Rect{80, 0, 100, 24}));
  EXPECT_EQ(rects.decrement, (Rect{60, 0, 80, 24}));
  EXPECT_EQ(rects.text, (Rect{0, 0, 60, 24}));
  Frame frame = frame_start(std::nullopt);
  // The first flag belongs to the decrement button, which is painted first and here disabled; the
  // second belongs to increment.
  paint_spin_buttons(frame, rects, false, true, kScrollMeasure);
  const auto text = commands_text(frame);
  ASSERT_EQ(text.size(), 4u);
  EXPECT_EQ(text[0], "Border [60 0 80 24] Border w=1 r=4");
  EXPECT_NE(text[1].find("ChevronDown TextDisabled"), std::string::npos);
  EXPECT_EQ(text[2], "Border [80 0 100 24] Border w=1 r=4");
  EXPECT_NE(text[3].find("ChevronUp Text"), std::string::npos);
  // Surrounding spaces are skipped and a comma counts as the decimal point. Text that is not one
  // finite number returns the second argument, so nan never becomes the field's value.
  EXPECT_DOUBLE_EQ(spin_field_value("  12,5 ", 1), 12.5);
  EXPECT_DOUBLE_EQ(spin_field_value("-3", 1), -3);
  EXPECT_DOUBLE_EQ(spin_field_value("twelve", 7), 7);
  EXPECT_DOUBLE_EQ(spin_field_value("1,2,3", 7), 7);
  EXPECT_DOUBLE_EQ(spin_field_value("nan", 7), 7);
}

TEST(Clock, WithinOneSecond) {
  EXPECT_FALSE(within_one_second(std::nullopt, 5));
  // The limit is exclusive: 999 ms apart is within a second, 1000 ms is not.
  EXPECT_TRUE(within_one_second(1000, 1999));
  EXPECT_FALSE(within_one_second(1000, 2000));
  // An absolute difference of 1000 would give false, so the expected true means that a clock
  // running backwards counts as no time passed.
  EXPECT_TRUE(within_one_second(3000, 2000));  // a later instant before the earlier one
  const std::uint64_t a = monotonic_millis();
  // Equality is allowed because both readings can fall in the same millisecond.
  EXPECT_LE(a, monotonic_millis());
}

}  // namespace
}  // namespace dozu_du
