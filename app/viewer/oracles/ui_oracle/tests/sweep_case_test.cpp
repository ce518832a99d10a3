// The sweep's case record: kept sizes, the printed parts of a case name and
// the fixed lists the state families iterate over.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "viewer/oracles/ui_oracle/sweep_case.hpp"

namespace viewer::ui_oracle {
namespace {

using dozu_du::Appearance;

// Each row gives a requested size, the size the record must keep and the text printed from it. The
// text follows the kept size: asking for -5 by 300 prints "0x300@1", not "-5x300@1".
TEST(SweepCase, SizesAreKeptOrClampedAndPrinted) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    float width, height, scale;
    float kept_width, kept_height;
    const char* text;
  };
  const Row rows[] = {
      {640.0f, 480.0f, 2.0f, 640.0f, 480.0f, "640x480@2"},
      {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, "1x1@1"},
      {-5.0f, 300.0f, 1.0f, 0.0f, 300.0f, "0x300@1"},
      {nan, nan, 1.0f, 0.0f, 0.0f, "0x0@1"},
      {2560.0f, 1440.0f, 1.5f, 2560.0f, 1440.0f, "2560x1440@1.5"},
  };
  for (const Row& row : rows) {
    const UiCase c = make_ui_case({}, "x", Appearance::Light, row.width, row.height, row.scale);
    EXPECT_EQ(c.viewport.x0, 0.0f);
    EXPECT_EQ(c.viewport.y0, 0.0f);
    EXPECT_EQ(c.viewport.x1, row.kept_width) << row.text;
    EXPECT_EQ(c.viewport.y1, row.kept_height) << row.text;
    EXPECT_EQ(viewport_text(c), row.text);
  }
}

// Comparing the two colour sets as well as the appearance tags catches both appearances being
// served from one palette.
TEST(SweepCase, ThePaletteFollowsTheAppearance) {
  const UiCase light = make_ui_case({}, "a", Appearance::Light, 10, 10, 1);
  const UiCase dark = make_ui_case({}, "b", Appearance::Dark, 10, 10, 1);
  EXPECT_EQ(light.theme.appearance, Appearance::Light);
  EXPECT_EQ(dark.theme.appearance, Appearance::Dark);
  EXPECT_NE(light.theme.colors, dark.theme.colors);
}

TEST(SweepCase, FixedListsAndPrintedParts) {
  const auto pairs = lang_mode_pairs();
  ASSERT_EQ(pairs.size(), 4u);
  // The order is checked entry by entry because callers receive a plain array, where position is
  // the only thing that tells the pairs apart.
  EXPECT_EQ(pairs[0], LangMode(i18n::Lang::Vi, Appearance::Light));
  EXPECT_EQ(pairs[1], LangMode(i18n::Lang::Vi, Appearance::Dark));
  EXPECT_EQ(pairs[2], LangMode(i18n::Lang::En, Appearance::Light));
  EXPECT_EQ(pairs[3], LangMode(i18n::Lang::En, Appearance::Dark));

  const auto recent = recent_colour_fixture();
  // The colours are spelled out again instead of derived, so a changed, reordered or dropped entry
  // in the fixture fails here.
  const std::array<std::string_view, 8> expected{"FFFFFF", "D01884", "8430CE", "1A56C4",
                                                 "12A4AF", "188038", "F9AB00", "E8710A"};
  EXPECT_EQ(recent, expected);

  EXPECT_EQ(lang_name(i18n::Lang::Vi), "Vi");
  EXPECT_EQ(lang_name(i18n::Lang::En), "En");
  EXPECT_EQ(scroller_name(dozu_du::ScrollerStyle::Overlay), "Overlay");
  EXPECT_EQ(scroller_name(dozu_du::ScrollerStyle::Legacy), "Legacy");
  EXPECT_EQ(optional_row_text(std::nullopt), "None");
  // The integer 3 converts to a filled optional, which prints differently from an empty one even
  // when the row is 0.
  EXPECT_EQ(optional_row_text(3), "Some(3)");
  // A whole number prints without a decimal point, which keeps sizes in case names short.
  EXPECT_EQ(number_text(2560.0), "2560");
}

}  // namespace
}  // namespace viewer::ui_oracle
