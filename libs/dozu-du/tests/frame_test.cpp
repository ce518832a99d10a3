/*
 * Checks the Frame that drawing code fills and input code queries. A frame comes from frame_start
 * with an optional focused id; the push functions then append draw commands and hit regions in
 * paint order, so position in a list decides what lies on top. frame_begin_overlay marks the point
 * in both lists where overlays start, and the slice functions cut there. The remaining tests cover
 * lookups, geometry and style helpers, and frame_restart, which readies a used frame for another
 * pass. Most expectations compare the commands as text through commands_text.
 */
#include "dozu_du/frame.hpp"

#include <gtest/gtest.h>

#include "draw_text.hpp"

namespace dozu_du {
namespace {

using testing::commands_text;

const WidgetId kOk = WidgetId::plain(WidgetKind::ConfirmOk);
const WidgetId kCancel = WidgetId::plain(WidgetKind::ConfirmCancel);

// The focused id is pushed twice, and only its first region, from x 10 to 20, gets a ring.
// frame_push_hit emits the ring itself, so a control should push its hit before its own drawing if
// the ring is to precede it. focus_ring_drawn records that the ring is spent.
TEST(FrameHit, FocusRingPrecedesOnlyTheFirstRegionOfTheFocusedId) {
  Frame frame = frame_start(kOk);
  frame_push_hit(frame, {0, 0, 10, 10}, kCancel);
  frame_push_hit(frame, {10, 0, 20, 10}, kOk);
  frame_push_hit(frame, {20, 0, 30, 10}, kOk);
  EXPECT_EQ(commands_text(frame), (std::vector<std::string>{"FocusRing [10 0 20 10]"}));
  // The ring is limited to one region but the hits are not: both regions of the focused id are
  // kept.
  ASSERT_EQ(frame.regions.size(), 3u);
  EXPECT_TRUE(frame.focus_ring_drawn);
  // Without focus no ring is drawn at all.
  Frame unfocused = frame_start(std::nullopt);
  frame_push_hit(unfocused, {0, 0, 10, 10}, kOk);
  EXPECT_TRUE(unfocused.commands.empty());
}

// Regions are searched from the last pushed to the first, and a point on the left or top edge
// counts as inside while one on the right or bottom edge does not. Neighbours that share an edge
// therefore never both claim a point.
TEST(FrameHit, TopmostRegionWinsAndRightAndBottomEdgesAreOutside) {
  Frame frame = frame_start(std::nullopt);
  frame_push_hit(frame, {0, 0, 100, 100}, kCancel);
  frame_push_hit(frame, {50, 50, 150, 150}, kOk);
  frame_push_hit(frame, {5, 5, 5, 90}, WidgetId::plain(WidgetKind::Search));  // zero width
  struct Case {
    float x, y;
    std::optional<WidgetId> want;
  };
  // (60, 60) lies in both large regions and goes to the later one. (100, 10) is on the right edge
  // of the first and above the second, so nothing is hit. (5, 10) lies on the zero-width region,
  // which was pushed last but is passed over in favour of the one below.
  const Case cases[] = {
      {60, 60, kOk},           {10, 10, kCancel},       {0, 0, kCancel},  {100, 10, std::nullopt},
      {10, 100, std::nullopt}, {150, 60, std::nullopt}, {5, 10, kCancel}, {-1, 5, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(frame_topmost_hit(frame, c.x, c.y), c.want) << c.x << "," << c.y;
}

// Before any overlay begins, everything belongs to the base and both overlay slices are empty.
// Afterwards the mark holds the list lengths at that moment, here one command and one region.
TEST(FrameOverlay, SlicesSplitAtTheFirstOverlaysMark) {
  Frame frame = frame_start(std::nullopt);
  frame_push_fill(frame, {0, 0, 1, 1}, ThemeToken::WindowBackground, 0);
  frame_push_hit(frame, {0, 0, 1, 1}, kCancel);
  EXPECT_EQ(frame_base_commands(frame).size(), 1u);
  EXPECT_TRUE(frame_overlay_commands(frame).empty());
  EXPECT_TRUE(frame_overlay_regions(frame).empty());
  frame_begin_overlay(frame);
  // One shadow call appends two commands, the shadow and the panel's background, and also records
  // the rectangle in panels. Together with the later fill that makes the three overlay commands
  // expected below.
  frame_push_shadow(frame, {0, 0, 5, 5}, 8);
  frame_push_hit(frame, {0, 0, 5, 5}, kOk);
  // Had this call moved the mark, it would read {3, 2} and the first panel would wrongly count as
  // base content, leaving a single overlay command.
  frame_begin_overlay(frame);  // a second overlay keeps the first mark
  frame_push_fill(frame, {0, 0, 2, 2}, ThemeToken::Accent, 0);
  EXPECT_EQ(frame.overlay_mark, (OverlayMark{1, 1}));
  EXPECT_EQ(frame_base_commands(frame).size(), 1u);
  EXPECT_EQ(frame_overlay_commands(frame).size(), 3u);
  ASSERT_EQ(frame_overlay_regions(frame).size(), 1u);
  EXPECT_EQ(frame_overlay_regions(frame)[0].id, kOk);
  EXPECT_EQ(commands_text(frame)[1], "Shadow [0 0 5 5] r=8");
  EXPECT_EQ(commands_text(frame)[2], "Rect [0 0 5 5] MenuBackground r=8");
  EXPECT_EQ(frame.panels, (std::vector<Rect>{{0, 0, 5, 5}}));
}

// A text that is not a colour and a missing colour give the same swatch, drawn as "none" and still
// bordered. Only the first call is hovered, so it yields three commands against two for each of
// the others, with the hover layer last and therefore on top.
TEST(FrameSwatch, ParsesTheColourAndPushesBorderAndHover) {
  const FixedMeasure m(2.0f);
  Frame frame = frame_start(std::nullopt);
  frame_push_swatch(frame, {0, 0, 20, 20}, "#1a56c4", true, true, m);
  frame_push_swatch(frame, {0, 0, 20, 20}, "nonsense", false, false, m);
  frame_push_swatch(frame, {0, 0, 20, 20}, std::nullopt, false, false, m);
  EXPECT_EQ(commands_text(frame), (std::vector<std::string>{
                                      "Swatch [0 0 20 20] #1A56C4 selected",
                                      "Border [0 0 20 20] Border w=2 r=8",
                                      "Rect [0 0 20 20] ElementHover r=8",
                                      "Swatch [0 0 20 20] none",
                                      "Border [0 0 20 20] Border w=2 r=8",
                                      "Swatch [0 0 20 20] none",
                                      "Border [0 0 20 20] Border w=2 r=8",
                                  }));
}

TEST(FrameSwatch, MarkerColourFollowsTheLuma) {
  struct Case {
    std::optional<Rgba> colour;
    ThemeToken want;
  };
  // For a grey the luma equals the channel value, so 140 and 141 sit on either side of the limit:
  // 140 still counts as dark and gets the light marker token's counterpart WindowBackground, and
  // 141 switches to Text. A swatch without a colour is treated like a bright one.
  const Case cases[] = {
      {Rgba{255, 255, 255, 255}, ThemeToken::Text},
      {Rgba{0, 0, 0, 255}, ThemeToken::WindowBackground},
      {Rgba{140, 140, 140, 255}, ThemeToken::WindowBackground},  // luma exactly 140
      {Rgba{141, 141, 141, 255}, ThemeToken::Text},
      {std::nullopt, ThemeToken::Text},
  };
  for (const Case& c : cases) {
    const SwatchMarker marker = swatch_marker({{0, 0, 20, 10}, c.colour, true});
    EXPECT_EQ(marker.col, c.want) << testing::colour_short(c.colour);
    // Inset 0.22 × 20 on every side; the 1.2 left of the height is kept.
    EXPECT_NEAR(marker.r.x0, 4.4f, 1e-5f);
    // The vertical inset also comes from the width of 20, not from the height of 10: 4.4 from the
    // top and 10 − 4.4 = 5.6 at the bottom.
    EXPECT_NEAR(marker.r.y0, 4.4f, 1e-5f);
    EXPECT_NEAR(marker.r.x1, 15.6f, 1e-5f);
    EXPECT_NEAR(marker.r.y1, 5.6f, 1e-5f);
  }
}

TEST(FramePainterRules, DottedRuleSquaresAndIconSquare) {
  std::vector<float> xs;
  // The squares take the rule's thickness of 2 as their side and start every 6 units. The fifth
  // covers 24 to 26, and a sixth would start at 30, where the rule ends.
  for (const Rect& r : dotted_rule_squares({0, 0, 30, 2})) {
    EXPECT_EQ(r.width(), 2.0f);
    EXPECT_EQ(r.height(), 2.0f);
    xs.push_back(r.x0);
  }
  EXPECT_EQ(xs, (std::vector<float>{0, 6, 12, 18, 24}));
  EXPECT_EQ(dotted_rule_squares({0, 0, 2, 8}).size(), 2u);  // vertical: at 0 and 6
  // A thin swatch keeps a marker at least 1 high.
  EXPECT_NEAR(swatch_marker({{0, 0, 20, 4}, std::nullopt, true}).r.height(), 1.0f, 1e-6f);
  // The square takes the shorter side, 10, and is centred along the longer one: 10 + (30 − 10) / 2
  // = 20.
  EXPECT_EQ(icon_square({10, 0, 40, 10}), (Rect{20, 0, 30, 10}));
}

// With duplicate entries the first one answers, so Document gives 500 and not 20. Scroll areas
// follow the same rule, the reverse of hit regions: at (10, 10) both areas match and the one
// pushed first is returned.
TEST(FrameScroll, LookupsTakeTheFirstEntry) {
  Frame frame = frame_start(std::nullopt);
  frame.content_heights = {
      {ScrollId::Grid, 10.0f}, {ScrollId::Document, 500.0f}, {ScrollId::Document, 20.0f}};
  EXPECT_EQ(scroll_entry_lookup(frame, ScrollId::Document), 500.0f);
  EXPECT_EQ(scroll_entry_lookup(frame, ScrollId::FindResults), std::nullopt);
  frame_push_scroll_area(frame, ScrollId::HomeRecent, {0, 0, 100, 100});
  frame_push_scroll_area(frame, ScrollId::HomeRecovered, {0, 0, 50, 50});
  EXPECT_EQ(scroll_area_at(frame.scroll_areas, 10, 10), ScrollId::HomeRecent);
  EXPECT_EQ(scroll_area_at(frame.scroll_areas, 100, 10), std::nullopt);
}

TEST(FrameRect, ValidityAndText) {
  EXPECT_TRUE(rect_is_valid({0, 0, 1, 1}));
  EXPECT_FALSE(rect_is_valid({0, 0, 0, 1}));
  EXPECT_FALSE(rect_is_valid({0, 0, std::numeric_limits<float>::infinity(), 1}));
  EXPECT_EQ(rect_text({1.5f, 2, 11.5f, 4}), "Rect(1.5, 2, 10\u00d72)");
  // The callback runs only when the height is strictly above the limit: 30 passes and yields the
  // width 5, while a height of exactly 20 yields nothing.
  const auto taller = rect_taller_than(Rect{0, 0, 5, 30}, 20, [](const Rect& r) { return r.width(); });
  EXPECT_EQ(taller, 5.0f);
  EXPECT_FALSE(rect_taller_than(Rect{0, 0, 5, 20}, 20, [](const Rect& r) { return r.width(); }));
}

TEST(FrameStyle, FontSizesStateOpacitiesAndDocumentSizes) {
  EXPECT_FLOAT_EQ(ui_font_size(TextStyle::TitleLarge, 1.0f), 33.6f);
  EXPECT_FLOAT_EQ(ui_font_size(TextStyle::LabelSmall, 2.0f), 33.6f);
  EXPECT_FALSE(ui_font_bold(TextStyle::BodyMedium));
  EXPECT_FLOAT_EQ(state_layer_opacity(InteractionState::Dragged), 0.16f);
  // Sizes are doubled, rounded and clamped: 11.3 gives 22.6 and so 23, 0.2 is raised to the
  // minimum of 2, and 1000 is cut to 818. NaN has no place in that range and falls back to 22,
  // which is 11 points.
  EXPECT_EQ(doc_font_half_points(11.3f), 23u);
  EXPECT_EQ(doc_font_half_points(0.2f), 2u);
  EXPECT_EQ(doc_font_half_points(1000.0f), 818u);
  EXPECT_EQ(doc_font_half_points(std::numeric_limits<float>::quiet_NaN()), 22u);
}

// The members are filled first so that each check after the restart can fail; an already empty
// list would prove nothing. Both areas are given valid rectangles for the same reason.
TEST(FrameRestart, EmptiesEveryListAndTakesTheNewFocus) {
  Frame frame = frame_start(WidgetId::plain(WidgetKind::ConfirmOk));
  frame_push_hit(frame, {0, 0, 10, 10}, WidgetId::plain(WidgetKind::ConfirmOk));
  frame_begin_overlay(frame);
  frame_push_shadow(frame, {0, 0, 5, 5}, 2);
  frame_push_scroll_area(frame, ScrollId::Grid, {0, 0, 5, 5});
  frame_push_scroll_viewport(frame, ScrollId::Grid, ScrollAxis::Vertical, {4, 0, 5, 2});
  frame.content_heights.emplace_back(ScrollId::Grid, 9.0f);
  frame.content_widths.emplace_back(ScrollId::Grid, 9.0f);
  frame.combo_codes.push_back(3);
  frame.icon_controls.emplace_back(WidgetId::plain(WidgetKind::ConfirmOk), false);
  frame.notice_area = {0, 0, 1, 1};
  frame.content_area = {0, 0, 1, 1};
  // Taken while the list holds the ring and the two shadow commands, so it is not zero. The
  // restart must clear the list in place, which keeps its allocation for the next frame.
  const std::size_t capacity = frame.commands.capacity();

  frame_restart(frame, WidgetId::plain(WidgetKind::ConfirmCancel));
  EXPECT_FALSE(frame.overlay_mark);
  EXPECT_EQ(frame.focused, WidgetId::plain(WidgetKind::ConfirmCancel));
  EXPECT_TRUE(frame.regions.empty() && frame.commands.empty() && frame.panels.empty());
  EXPECT_TRUE(frame.scroll_areas.empty() && frame.scroll_thumbs.empty() && frame.content_heights.empty());
  EXPECT_TRUE(frame.content_widths.empty() && frame.combo_codes.empty() && frame.icon_controls.empty());
  EXPECT_FALSE(rect_is_valid(frame.notice_area) || rect_is_valid(frame.content_area));
  EXPECT_FALSE(frame.focus_ring_drawn);
  EXPECT_EQ(frame.commands.capacity(), capacity);
  // The new focus gets its ring again.
  frame_push_hit(frame, {0, 0, 10, 10}, WidgetId::plain(WidgetKind::ConfirmCancel));
  // The single command is the ring for the new id, which appears only if both the focused id and
  // the drawn flag were reset.
  EXPECT_EQ(frame.commands.size(), 1u);
}

}  // namespace
}  // namespace dozu_du
