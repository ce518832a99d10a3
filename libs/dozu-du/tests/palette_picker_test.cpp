/*
 * Checks the colour picker's arithmetic and its painting. The first tests cover HSV conversion,
 * the mapping from a pointer position to saturation, value and hue, and the list of recent
 * colours. The paint tests call palette_paint, which appends draw commands to a frame and returns
 * the rectangles it laid out; they then compare both. Several checks find a command by its
 * position in the frame, so adding, removing or reordering a command in the painter shifts them.
 */
#include "dozu_du/palette_picker.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "dozu_du/palette.hpp"
#include "draw_text.hpp"

namespace dozu_du {
namespace {

using testing::command_text;

struct HsvCase {
  Hsv hsv;
  std::string hex;
};

TEST(PickerColour, HsvToRgb) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Hue wraps round the circle: -90 equals 270, and 720.5 equals 0.5, whose green is 255 * 0.5 /
  // 60, about 2. Saturation and value are clamped to 0 to 1. A hue that is NaN or infinite counts
  // as 0, and so does a NaN saturation. Halves round up, so 127.5 gives 80.
  const std::vector<HsvCase> cases = {
      {{0, 1, 1}, "#FF0000"},         {{120, 1, 1}, "#00FF00"},
      {{240, 1, 1}, "#0000FF"},       {{360, 1, 1}, "#FF0000"},
      {{-120, 1, 1}, "#0000FF"},      {{-90, 1, 1}, "#8000FF"},
      {{270, 1, 1}, "#8000FF"},       {{77, 0, 1}, "#FFFFFF"},
      {{300, 0, 1}, "#FFFFFF"},       {{30, 1, 1}, "#FF8000"},
      {{210, 0.5f, 0.5f}, "#406080"}, {{0, 2, -1}, "#000000"},
      {{720.5f, 1, 1}, "#FF0200"},    {{nan, 1, 1}, "#FF0000"},
      {{0, nan, 1}, "#FFFFFF"},       {{std::numeric_limits<float>::infinity(), 1, 1}, "#FF0000"},
  };
  for (const HsvCase& c : cases) {
    EXPECT_EQ(hex_color_text(hsv_to_rgb(c.hsv)), c.hex) << c.hsv.h << " " << c.hsv.s << " " << c.hsv.v;
  }
}

TEST(PickerColour, PointsMapToSaturationValueAndHue) {
  const Rect square{10, 20, 110, 120};
  using SV = std::pair<float, float>;
  EXPECT_EQ(palette_point_to_sv(square, 110, 20), (SV{1, 1}));
  EXPECT_EQ(palette_point_to_sv(square, 10, 120), (SV{0, 0}));
  // Saturation grows to the right and value grows upwards: (60 - 10) / 100 = 0.5 and 1 - (45 - 20)
  // / 100 = 0.75. Points outside are clamped to the nearest edge, as the next two lines show.
  EXPECT_EQ(palette_point_to_sv(square, 60, 45), (SV{0.5f, 0.75f}));
  EXPECT_EQ(palette_point_to_sv(square, -500, 900), (SV{0, 0}));
  EXPECT_EQ(palette_point_to_sv(square, 900, -500), (SV{1, 1}));
  // A rectangle without width gives a fixed (0, 1) instead of a division by zero. The y position
  // doesn't count here either, or value would be about 0.96.
  EXPECT_EQ(palette_point_to_sv({5, 5, 5, 50}, 7, 7), (SV{0, 1}));
  // Hue runs from left to right: 50 / 200 * 360 = 90. Past the right end it stays at 360 and
  // doesn't wrap to 0.
  EXPECT_EQ(palette_point_to_hue({0, 0, 200, 10}, 50), 90.0f);
  EXPECT_EQ(palette_point_to_hue({0, 0, 200, 10}, 400), 360.0f);
}

TEST(PickerRecent, PushMovesToTheFrontAndKeepsEight) {
  const std::vector<std::string> list = {"112233", "aabbcc", "445566"};
  // The new colour is trimmed and put in upper case, and its older entry is removed whatever its
  // case, so the list doesn't grow.
  EXPECT_EQ(recent_colors_push(list, " aaBBcc\t"), (std::vector<std::string>{"AABBCC", "112233", "445566"}));
  std::vector<std::string> full = {"000001", "000002", "000003", "000004",
                                   "000005", "000006", "000007", "000008"};
  EXPECT_EQ(recent_colors_push(full, "00000a"),
            (std::vector<std::string>{"00000A", "000001", "000002", "000003", "000004", "000005", "000006",
                                      "000007"}));
  // Blank input changes nothing, not even the case of the entries already there.
  EXPECT_EQ(recent_colors_push(list, "  "), list);
}

// Grid cells and hue slices are swatches too, so a wrongly selected one among them would also
// raise this count.
std::size_t count_selected(const Frame& frame) {
  std::size_t n = 0;
  for (const DrawCmd& command : frame.commands) {
    if (const auto* swatch = std::get_if<cmd::Swatch>(&command); swatch && swatch->selected) ++n;
  }
  return n;
}

TEST(PickerPaint, LayoutTopToBottom) {
  const FixedMeasure measure(1.0f);
  const dedi_rareravu::LineEdit hex = dedi_rareravu::textline_new("#FFFFFF");
  const std::vector<std::string> recent = {"#ffffff", "1a56c4"};
  Frame frame = frame_start(std::nullopt);
  const PickerLayout layout = palette_paint({hex, recent, {0, 0, 1}}, frame, {0, 0, 300, 400}, {}, measure);
  ASSERT_EQ(layout.standard.size(), 10u);
  // Swatches are 20 wide with gaps of 6, so each starts 26 after the last. The same gap separates
  // the rows, and the square gets 300 - 16 - 6 = 278 beside the hue strip.
  EXPECT_EQ(layout.standard[1], (Rect{26, 0, 46, 20}));
  EXPECT_EQ(layout.sv, (Rect{0, 26, 278, 158}));
  EXPECT_EQ(layout.hue, (Rect{284, 26, 300, 158}));
  EXPECT_EQ(layout.hex, (Rect{0, 164, 96, 184}));
  ASSERT_EQ(layout.recent.size(), 2u);
  EXPECT_EQ(layout.recent[1], (Rect{26, 190, 46, 210}));
  // White: the standard "FFFFFF" and the recent "#ffffff" are selected.
  EXPECT_EQ(count_selected(frame), 2u);

  // First cell white (s 0, v 1), last row black; the first slice red.
  const auto* first_cell = std::get_if<cmd::Swatch>(&frame.commands[20]);
  ASSERT_NE(first_cell, nullptr);
  EXPECT_EQ(first_cell->rgb, (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(command_text(frame.commands[21]), "Border [0 26 23.166666 37] Border w=0 r=0");
  const auto* last_cell = std::get_if<cmd::Swatch>(&frame.commands[20 + 2 * 143]);
  ASSERT_NE(last_cell, nullptr);
  EXPECT_EQ(last_cell->rgb, (Rgba{0, 0, 0, 255}));
  // The marker sits at the top-left corner (s 0, v 1), 8 px, then the strip.
  EXPECT_EQ(command_text(frame.commands[20 + 288]), "Border [-4 22 4 30] AccentForeground w=1.5 r=4");
  const auto* first_slice = std::get_if<cmd::Swatch>(&frame.commands[20 + 289]);
  ASSERT_NE(first_slice, nullptr);
  EXPECT_EQ(first_slice->rgb, (Rgba{255, 0, 0, 255}));
  // After the 48 slices comes the hue marker, 3 wide and centred on hue 0 at x 284, reaching 2
  // beyond the strip at both ends.
  EXPECT_EQ(command_text(frame.commands[20 + 289 + 48]), "Rect [282.5 24 285.5 160] AccentForeground r=1.5");
  EXPECT_EQ(command_text(frame.commands[20 + 289 + 49]),
            "Text (0 181.44) '#FFFFFF' ControlForeground role=3");
}

TEST(PickerPaint, NarrowPanelsShowFewerSwatches) {
  const FixedMeasure measure(1.0f);
  const dedi_rareravu::LineEdit hex = dedi_rareravu::textline_new("");
  Frame frame = frame_start(std::nullopt);
  // A row of n swatches needs 26n - 6, so six fit exactly into 150. At 149.4 the sixth no longer
  // fits whole and is left out.
  EXPECT_EQ(palette_paint({hex, {}, {0, 1, 1}}, frame, {0, 0, 150, 400}, {}, measure).standard.size(), 6u);
  Frame wide = frame_start(std::nullopt);
  EXPECT_EQ(palette_paint({hex, {}, {0, 1, 1}}, wide, {0, 0, 149.4f, 400}, {}, measure).standard.size(), 5u);
}

TEST(PickerPaint, MarkerKeepsItsSizeAtAnyScale) {
  const FixedMeasure measure(2.0f);
  const dedi_rareravu::LineEdit hex = dedi_rareravu::textline_new("");
  Frame frame = frame_start(std::nullopt);
  const PickerLayout layout =
      palette_paint({hex, {}, {200, 0.5f, 0.5f}}, frame, {0, 0, 600, 800}, {}, measure);
  const float cx = layout.sv.x0 + 0.5f * layout.sv.width();
  const float cy = layout.sv.y0 + 0.5f * layout.sv.height();
  bool found = false;
  for (const DrawCmd& command : frame.commands) {
    const auto* border = std::get_if<cmd::Border>(&command);
    if (border && border->col == ThemeToken::AccentForeground) {
      // There is no early exit: every border in this colour must be the marker, and it stays 8
      // wide as it is at scale 1.
      EXPECT_EQ(border->r, (Rect{cx - 4, cy - 4, cx + 4, cy + 4}));
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

TEST(PickerPaint, LowPanelLeavesLaterPartsEmpty) {
  const FixedMeasure measure(1.0f);
  const dedi_rareravu::LineEdit hex = dedi_rareravu::textline_new("#123456");
  const std::vector<std::string> recent = {"123456"};
  Frame frame = frame_start(std::nullopt);
  const PickerLayout layout = palette_paint({hex, recent, {0, 1, 1}}, frame, {0, 0, 300, 30}, {}, measure);
  // The standard row and its gap use 26 of the 30, which leaves 4 for the square. Later parts keep
  // their entries in the layout with no height, and the hex text is not drawn although the field
  // holds one.
  EXPECT_EQ(layout.sv.height(), 4.0f);
  EXPECT_EQ(layout.hex.height(), 0.0f);
  EXPECT_EQ(layout.recent[0].height(), 0.0f);
  for (const DrawCmd& command : frame.commands) EXPECT_FALSE(std::holds_alternative<cmd::Text>(command));
}

}  // namespace
}  // namespace dozu_du
