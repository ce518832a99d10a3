/*
 * Checks the painting of labels, buttons, switches, checkboxes, radios and dialogs by comparing
 * what a frame recorded with hand-worked text and geometry. A test starts a frame, with a widget
 * id when that widget should have focus, calls one or more paint functions on it, then turns the
 * commands into lines and compares them in order, so an added, missing or reordered draw call
 * fails. Hit regions, tooltips and icon records are read from the same frame. The dialog and
 * text-fitting tests need no frame and check returned values. A fixed character width makes the
 * expected x positions plain arithmetic.
 */
#include "dozu_du/widget.hpp"

#include <gtest/gtest.h>

#include "draw_text.hpp"

namespace dozu_du {
namespace {

using testing::baseline_in;
using testing::commands_text;
using testing::rect_short;
using Lines = std::vector<std::string>;

const FixedMeasure kMeasure(1.0f, 8.0f);  // every character 8 pixels wide
const WidgetId kId = WidgetId::tool(ToolId::Bold);

// Builds the line expected for one text command. The rect goes only into the baseline, which comes
// from baseline_in instead of a literal, so callers must work out x themselves, padding and
// centring included.
std::string text_line(float x, const Rect& in, std::string_view s, ThemeToken col, TextStyle role) {
  return fmt::format("Text ({} {}) '{}' {} role={}", x, baseline_in(in, role, kMeasure), s, token_name(col),
                     static_cast<int>(role));
}

// Returns views of string literals, so a result stays valid after the call.
std::string_view tooltip_text(std::uint8_t lang) { return lang == 0 ? "In đậm" : "Bold"; }

// At 8 pixels a character, width 40 holds five characters, one of which must be the suffix once
// the text is cut. The Vietnamese case counts characters, not bytes: four kept characters take six
// bytes, since U+1EBF alone takes three in UTF-8. Empty text stays empty and gets no suffix, even
// at width 0.
TEST(FitText, CutsAtCharacterBoundariesBeforeTheSuffix) {
  struct Case {
    std::string_view text;
    float width;
    std::string_view want;
  };
  const Case cases[] = {
      {"abcdefgh", 40, "abcd\u2026"},                   // four characters and the suffix fill 40
      {"abcdefgh", 64, "abcdefgh"},                     // fits as it is
      {"abcdefgh", 0, "\u2026"},                        // the suffix alone, even when it does not fit
      {"Ti\u1ebfng Vi\u1ec7t", 40, "Ti\u1ebfn\u2026"},  // never inside a multi-byte character
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fit_text(c.text, TextStyle::BodyMedium, "\u2026", c.width, kMeasure), c.want) << c.text;
  }
}

// The rect is 40 wide. The fitted label is cut to five characters and starts at the left edge, 10;
// the centred "abc" is 24 wide and starts at 10 + (40 - 24) / 2 = 18. The other three calls must
// leave no command: a centred label of 64 pixels is dropped, not cut, and neither empty text nor a
// zero-width rect draws.
TEST(Labels, FittedCentredAndEmpty) {
  Frame frame = frame_start(std::nullopt);
  const Rect r{10, 0, 50, 20};
  paint_label_fitted(frame, {"abcdefgh", ThemeToken::TextMuted, TextStyle::LabelSmall}, r, "\u2026",
                     kMeasure);
  paint_label_centered(frame, {"abc", ThemeToken::Text, TextStyle::BodyMedium}, r, kMeasure);
  paint_label_centered(frame, {"abcdefgh", ThemeToken::Text, TextStyle::BodyMedium}, r,
                       kMeasure);  // too wide
  paint_label_fitted(frame, {"", ThemeToken::Text, TextStyle::BodyMedium}, r, "\u2026", kMeasure);
  frame_push_text(frame, {"abc", ThemeToken::Text, TextStyle::BodyMedium}, {0, 0, 0, 10}, 0, kMeasure);
  EXPECT_EQ(commands_text(frame),
            (Lines{
                text_line(10, r, "abcd\u2026", ThemeToken::TextMuted, TextStyle::LabelSmall),
                text_line(18, r, "abc", ThemeToken::Text, TextStyle::BodyMedium),
            }));
}

// One painted control and its full list of commands in drawing order; the name is printed when a
// check fails.
struct ControlCase {
  const char* name;
  ControlSpec spec;
  Rect rect;
  Lines want;
};

TEST(Control, DrawCommandsByBackgroundStateAndContent) {
  const Rect r{0, 0, 100, 30};
  // The content area left by the outlined case's padding: 10 off the left, 5 off the right. Only
  // the text uses it; border and hover fill still cover the full rect.
  const Rect padded{10, 0, 95, 30};
  // With a background of its own, hovering adds a state layer over the fill instead of replacing
  // the colour. "Save" is 32 wide, so centring puts it at (100 - 32) / 2 = 34.
  ControlSpec accent;
  accent.id = kId;
  accent.content = std::string_view("Save");
  accent.background = ThemeToken::Accent;
  accent.on_background = ThemeToken::AccentForeground;
  accent.hovered = true;
  accent.centred = true;

  ControlSpec outlined;
  outlined.id = kId;
  outlined.content = std::string_view("Cut");
  outlined.state = ControlState::Outlined;
  outlined.hovered = true;
  outlined.padding = ControlPadding{10, 5};

  // Disabling changes the text colour but keeps the fill of the On state.
  ControlSpec on_disabled;
  on_disabled.id = kId;
  on_disabled.content = std::string_view("On");
  on_disabled.state = ControlState::On;
  on_disabled.enabled = false;
  on_disabled.radius = 2.0f;

  ControlSpec hover_paired;
  hover_paired.id = kId;
  hover_paired.content = std::string_view("Tab");
  hover_paired.hovered = true;
  hover_paired.style = TextStyle::BodyMedium;

  // Differs from the case above only in its tint. That tint has no foreground paired with it, so
  // the text falls back to the plain Text colour.
  ControlSpec hover_unpaired = hover_paired;
  hover_unpaired.tint = ThemeToken::BorderSubtle;

  // The label has 34 characters, 272 pixels against 100, so it is dropped and the background
  // remains. Hover is cleared to leave that fill as the sole command.
  ControlSpec too_wide = accent;
  too_wide.content = std::string_view("a label far wider than the control");
  too_wide.hovered = false;

  // On and hovered together pick ElementSelected, where On alone gave ElementActive. The explicit
  // foreground wins over the colour paired with the fill.
  ControlSpec explicit_fg = hover_paired;
  explicit_fg.foreground = ThemeToken::Error;
  explicit_fg.state = ControlState::On;

  const ControlCase cases[] = {
      {"accent background hovered",
       accent,
       r,
       {"Rect [0 0 100 30] Accent r=4", "StateLayer [0 0 100 30] AccentForeground Hover r=4",
        text_line(34, r, "Save", ThemeToken::AccentForeground, TextStyle::LabelLarge)}},
      {"outlined hovered with padding",
       outlined,
       r,
       {"Border [0 0 100 30] Border w=1 r=4", "Rect [0 0 100 30] ElementHover r=4",
        text_line(10, padded, "Cut", ThemeToken::Text, TextStyle::LabelLarge)}},
      {"on and disabled",
       on_disabled,
       r,
       {"Rect [0 0 100 30] ElementActive r=2",
        text_line(0, r, "On", ThemeToken::TextDisabled, TextStyle::LabelLarge)}},
      {"plain hovered, tint with a paired foreground",
       hover_paired,
       r,
       {"Rect [0 0 100 30] ElementHover r=4",
        text_line(0, r, "Tab", ThemeToken::ElementHoverForeground, TextStyle::BodyMedium)}},
      {"plain hovered, tint without one",
       hover_unpaired,
       r,
       {"Rect [0 0 100 30] BorderSubtle r=4",
        text_line(0, r, "Tab", ThemeToken::Text, TextStyle::BodyMedium)}},
      {"centred label wider than the control", too_wide, r, {"Rect [0 0 100 30] Accent r=4"}},
      {"explicit foreground, on and hovered",
       explicit_fg,
       r,
       {"Rect [0 0 100 30] ElementSelected r=4",
        text_line(0, r, "Tab", ThemeToken::Error, TextStyle::BodyMedium)}},
  };
  for (const ControlCase& c : cases) {
    Frame frame = frame_start(std::nullopt);
    paint_control(frame, c.spec, c.rect, kMeasure);
    EXPECT_EQ(commands_text(frame), c.want) << c.name;
    // Must stop the test on failure, because the next check indexes the first region. One region
    // covering the full rect is expected even for a disabled control or a dropped label.
    ASSERT_EQ(frame.regions.size(), 1u) << c.name;
    EXPECT_EQ(frame.regions[0], (HitRegion{c.rect, kId})) << c.name;
    EXPECT_TRUE(frame.icon_controls.empty()) << c.name;
  }
}

// The colour bar takes the bottom 4 pixels of the 44-high control, leaving a 40 by 40 area for the
// icon. The focus ring comes first because the frame starts with this control's id as the focused
// one.
TEST(Control, IconWithColourBarTooltipAndFocusRing) {
  ControlSpec spec;
  spec.id = kId;
  spec.content = IconId::ColorText;
  spec.swatch = ControlSwatch{"#FF0000"};
  spec.tooltip = &tooltip_text;
  Frame frame = frame_start(kId);
  const Rect r{0, 0, 40, 44};
  paint_control(frame, spec, r, kMeasure);
  const Rect area{0, 0, 40, 40};
  EXPECT_EQ(commands_text(frame), (Lines{
                                      "FocusRing [0 0 40 44]",
                                      "Swatch [0 40 40 44] #FF0000",
                                      "Border [0 40 40 44] Border w=1 r=4",
                                      "Icon " + rect_short(centred_square(area, 0.65f)) + " ColorText Text",
                                  }));
  // The expected icon line above calls centred_square itself, so these two checks pin its result
  // by number: 0.65 · 40 = 26 wide, starting at (40 - 26) / 2 = 7.
  EXPECT_NEAR(centred_square(area, 0.65f).width(), 26.0f, 1e-4f);
  EXPECT_NEAR(centred_square(area, 0.65f).x0, 7.0f, 1e-4f);
  ASSERT_EQ(frame.tooltips.size(), 1u);
  EXPECT_EQ(frame.tooltips[0].first, kId);
  EXPECT_EQ(frame.tooltips[0].second(1), "Bold");
  EXPECT_EQ(frame.icon_controls, (std::vector<std::pair<WidgetId, bool>>{{kId, true}}));

  // A swatch without colour still draws its bar; no tooltip is recorded.
  spec.swatch = ControlSwatch{};
  spec.tooltip = nullptr;
  Frame plain = frame_start(std::nullopt);
  paint_control(plain, spec, r, kMeasure);
  // The bar is the first command here because this frame has no focused widget and so no ring.
  EXPECT_EQ(commands_text(plain)[0], "Swatch [0 40 40 44] none");
  EXPECT_TRUE(plain.tooltips.empty());
  EXPECT_EQ(plain.icon_controls, (std::vector<std::pair<WidgetId, bool>>{{kId, false}}));
}

// The track is 36 by 18, centred in the row at y = (20 - 18) / 2 = 1. The 14-pixel knob keeps 2
// pixels from the track's edges: x = 2 when off, 36 - 2 - 14 = 20 when on. The label starts 8
// pixels after the track, at 44. A disabled switch that is on keeps its knob at the right and
// changes only the track and label colours.
TEST(Switch, TrackAndKnobInATwentyPixelRow) {
  const Rect r{0, 0, 200, 20};
  const Rect label{44, 0, 200, 20};
  struct Case {
    SwitchSpec spec;
    bool focused;
    Lines want;
  };
  const Case cases[] = {
      {{kId, "Wi-Fi", false, true, false},
       false,
       {"Rect [0 1 36 19] Border r=9", "Rect [2 3 16 17] AccentForeground r=7",
        text_line(44, label, "Wi-Fi", ThemeToken::Text, TextStyle::BodyMedium)}},
      {{kId, "Wi-Fi", true, true, true},
       true,
       {"FocusRing [0 0 200 20]", "Rect [0 0 200 20] ElementHover r=0", "Rect [0 1 36 19] Accent r=9",
        "Rect [20 3 34 17] AccentForeground r=7",
        text_line(44, label, "Wi-Fi", ThemeToken::Text, TextStyle::BodyMedium)}},
      {{kId, "Wi-Fi", true, false, false},
       false,
       {"Rect [0 1 36 19] TextDisabled r=9", "Rect [20 3 34 17] AccentForeground r=7",
        text_line(44, label, "Wi-Fi", ThemeToken::TextDisabled, TextStyle::BodyMedium)}},
  };
  for (const Case& c : cases) {
    Frame frame = frame_start(c.focused ? std::optional<WidgetId>(kId) : std::nullopt);
    paint_switch(frame, c.spec, r, kMeasure);
    EXPECT_EQ(commands_text(frame), c.want);
    // The disabled case registers its region too.
    EXPECT_EQ(frame.regions.size(), 1u);
  }
}

// The 18-pixel box is centred in the 24-high row, at y = 3, and the label starts 8 pixels after
// it. The indeterminate bar is 0.16 · 18 = 2.88 high, above the 1-pixel floor, and runs from y =
// 10.56 to 13.44 and from x = 3.96 to 14.04.
TEST(Checkbox, OffOnAndIndeterminate) {
  const Rect r{0, 0, 200, 24};
  const Rect box{0, 3, 18, 21};
  const Rect label{26, 0, 200, 24};
  const float s = 18.0f;
  const float bar_h = std::max(0.16f * s, 1.0f);
  const float bar_y = 3 + (s - bar_h) / 2.0f;
  const std::string label_line = text_line(26, label, "Wrap", ThemeToken::Text, TextStyle::BodyMedium);
  struct Case {
    CheckState state;
    Lines want;
  };
  const Case cases[] = {
      {CheckState::Off, {"Border [0 3 18 21] Border w=1 r=4", label_line}},
      {CheckState::On,
       {"Rect [0 3 18 21] Accent r=4",
        "Icon " + rect_short(centred_square(box, 0.65f)) + " Check AccentForeground", label_line}},
      {CheckState::Indeterminate,
       {"Rect [0 3 18 21] Accent r=4",
        "Rect " + rect_short({0.22f * s, bar_y, s - 0.22f * s, bar_y + bar_h}) + " AccentForeground r=0",
        label_line}},
  };
  for (const Case& c : cases) {
    Frame frame = frame_start(std::nullopt);
    paint_checkbox(frame, {kId, "Wrap", true, false, c.state}, r, kMeasure);
    EXPECT_EQ(commands_text(frame), c.want) << static_cast<int>(c.state);
  }
}

// The dot is inset by 0.28 · 18 = 5.04 on each side, giving a width of 7.92 and a radius of 3.96.
// That radius is computed here in float because the comparison is on text, where a rounded literal
// might print differently. A radius of 9, half the box, makes the outer shape a circle.
TEST(Radio, SelectedDotAndUnselectedRing) {
  const Rect r{0, 0, 100, 24};
  const Rect label{26, 0, 100, 24};
  const float v = 0.28f * 18.0f;
  Frame frame = frame_start(std::nullopt);
  paint_radio(frame, r, kId, "A4", true, kMeasure);
  paint_radio(frame, r, kId, "A5", false, kMeasure);
  EXPECT_EQ(commands_text(frame),
            (Lines{"Rect [0 3 18 21] Accent r=9",
                   "Rect " + rect_short({v, 3 + v, 18 - v, 21 - v}) +
                       " AccentForeground r=" + fmt::format("{}", (18.0f - 2 * v) / 2),
                   text_line(26, label, "A4", ThemeToken::Text, TextStyle::BodyMedium),
                   "Border [0 3 18 21] Border w=1 r=9",
                   text_line(26, label, "A5", ThemeToken::Text, TextStyle::BodyMedium)}));
}

// Rows are 24 high, so 100 pixels hold four and the fifth, which would end at 120, is neither
// drawn nor registered.
TEST(Radio, GroupShowsOnlyWholeRows) {
  const RadioItem items[] = {{WidgetId::indexed(WidgetKind::Template, 0), "a"},
                             {WidgetId::indexed(WidgetKind::Template, 1), "b"},
                             {WidgetId::indexed(WidgetKind::Template, 2), "c"},
                             {WidgetId::indexed(WidgetKind::Template, 3), "d"},
                             {WidgetId::indexed(WidgetKind::Template, 4), "e"}};
  Frame frame = frame_start(std::nullopt);
  paint_radio_group(frame, {items, 2}, {0, 0, 100, 100}, kMeasure);
  ASSERT_EQ(frame.regions.size(), 4u);
  EXPECT_EQ(frame.regions[3].rect, (Rect{0, 72, 100, 96}));
  // Each unselected row gives two commands, a ring and a label, so the third row starts at index
  // 4. Its box begins at 2 · 24 + 3 = 51.
  EXPECT_EQ(commands_text(frame)[4], "Rect [0 51 18 69] Accent r=9");  // the third row is selected
}

// A disabled box dims the icon but not the border. Painting it registers no hit region, unlike the
// controls above.
TEST(IconBox, BorderAndIconByEnabledState) {
  Frame frame = frame_start(std::nullopt);
  const Rect r{0, 0, 20, 20};
  paint_icon_box(frame, r, IconId::ChevronUp, false, kMeasure);
  EXPECT_EQ(commands_text(frame),
            (Lines{"Border [0 0 20 20] Border w=1 r=4",
                   "Icon " + rect_short(centred_square(r, 0.65f)) + " ChevronUp TextDisabled"}));
  EXPECT_TRUE(frame.regions.empty());
}

// Compares with a tolerance because heights such as 22.4 have no exact float value.
void expect_rect_near(const Rect& got, const Rect& want) {
  EXPECT_NEAR(got.x0, want.x0, 1e-3f);
  EXPECT_NEAR(got.y0, want.y0, 1e-3f);
  EXPECT_NEAR(got.x1, want.x1, 1e-3f);
  EXPECT_NEAR(got.y1, want.y1, 1e-3f);
}

TEST(Dialog, ButtonRowRightAlignedUnderTheBody) {
  const DialogButton buttons[] = {{WidgetId::plain(WidgetKind::ConfirmOk), "OK"},
                                  {WidgetId::plain(WidgetKind::ConfirmCancel), "Cancel"}};
  const DialogLayout layout = layout_button_row({buttons, "Delete?", 0, 100}, {0, 0, 800, 600}, kMeasure);
  // Height 2·20 + 22.4 + 16 + 100 + 16 + 36 = 230.4, width the 280 minimum.
  expect_rect_near(layout.dialog, {260, 184.8f, 540, 415.2f});
  // Title and body share the inner width, 20 pixels in from each side of the dialog.
  expect_rect_near(layout.title_rect, {280, 204.8f, 520, 227.2f});
  expect_rect_near(layout.body, {280, 243.2f, 520, 343.2f});
  ASSERT_EQ(layout.button_rects.size(), 2u);
  // A button is its label plus 32 pixels wide: 2 · 8 + 32 = 48 and 6 · 8 + 32 = 80. The row keeps
  // the order given, ends at the inner right edge, 520, and leaves 8 pixels between buttons.
  expect_rect_near(layout.button_rects[0], {384, 343.2f, 432, 379.2f});
  expect_rect_near(layout.button_rects[1], {440, 343.2f, 520, 379.2f});
}

// Without buttons the height loses both the row and its 16-pixel gap: 40 + 22.4 + 16 + 100 =
// 178.4. The second window, 200 by 100, is smaller than the dialog both ways, so the dialog takes
// exactly the window's rect.
TEST(Dialog, NoButtonsNoRowAndASmallWindowClamps) {
  const DialogLayout layout = layout_button_row({{}, "Delete?", 0, 100}, {0, 0, 800, 600}, kMeasure);
  EXPECT_TRUE(layout.button_rects.empty());
  EXPECT_NEAR(layout.dialog.height(), 40 + 22.4f + 16 + 100, 1e-3f);
  EXPECT_NEAR(layout.body.y1, layout.dialog.y1 - 20, 1e-3f);  // the body reaches the inner bottom
  const DialogLayout clamped = layout_button_row({{}, "Delete?", 0, 100}, {10, 10, 210, 110}, kMeasure);
  expect_rect_near(clamped.dialog, {10, 10, 210, 110});
  // A wide title widens the dialog past the minimum.
  const std::string title(40, 'x');
  const DialogLayout wide = layout_button_row({{}, title, 0, 0}, {0, 0, 800, 600}, kMeasure);
  EXPECT_NEAR(wide.dialog.width(), 40 * 8 + 40, 1e-3f);
}

// A measure that yields zero sizes collapses the track to a point at the left edge and vertical
// middle of the rect, y = 10. The hit region must still be recorded, so code that only needs the
// regions can paint with this measure.
TEST(NullMeasure, GivesZeroGeometryButStillRegisters) {
  const NullMeasure null;
  Frame frame = frame_start(std::nullopt);
  paint_switch(frame, {kId, "x", true, true, false}, {0, 0, 100, 20}, null);
  EXPECT_EQ(frame.regions.size(), 1u);
  EXPECT_EQ(commands_text(frame)[0], "Rect [0 10 0 10] Accent r=0");
}

}  // namespace
}  // namespace dozu_du
