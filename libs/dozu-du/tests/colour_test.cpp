/*
 * Pins the colour maths: conversion between HSL and RGB in both directions, relative luminance,
 * contrast ratio and the choice of black or white text. Hue is in degrees, saturation and
 * lightness are percentages, and channels are 8-bit. The expected values include out-of-range and
 * non-finite input.
 */
#include "dozu_du/colour.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace dozu_du {
namespace {

// Hue wraps by full turns, so -120 reads as 240 and 480 as 120, while lightness -10 counts as 0
// and 200 as 100. In the {220, 60, 50} row the channels are 0.2, 0.4 and 0.8 of 255. Mid grey is
// 127.5 and rounds up to 128.
TEST(Colour, HslToRgbSectorsWrapAndClamp) {
  struct Case {
    double h, s, l;
    Rgba expected;
  };
  const Case cases[] = {
      {0, 100, 50, {255, 0, 0, 255}},     {120, 100, 50, {0, 255, 0, 255}},
      {240, 100, 50, {0, 0, 255, 255}},   {60, 100, 50, {255, 255, 0, 255}},
      {180, 100, 50, {0, 255, 255, 255}}, {300, 100, 50, {255, 0, 255, 255}},
      {-120, 100, 50, {0, 0, 255, 255}},  {480, 100, 50, {0, 255, 0, 255}},
      {0, 150, -10, {0, 0, 0, 255}},      {0, -5, 200, {255, 255, 255, 255}},
      {220, 60, 50, {51, 102, 204, 255}}, {0, 0, 50, {128, 128, 128, 255}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hsl_to_rgb(c.h, c.s, c.l), c.expected) << c.h << " " << c.s << " " << c.l;
  }
}

// A hue that is NaN or infinite reads as 0, which is red. For saturation and lightness NaN means
// 0, but infinity means the upper limit, hence white.
TEST(Colour, HslToRgbSurvivesNonFiniteInput) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(hsl_to_rgb(nan, 100, 50), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(hsl_to_rgb(inf, 100, 50), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(hsl_to_rgb(0, nan, nan), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(hsl_to_rgb(0, inf, inf), (Rgba{255, 255, 255, 255}));
}

TEST(Colour, RgbToHslReadsChannelsAndIgnoresAlpha) {
  // Blue is largest, so hue is 60 * (4 + (51 - 102) / 153) = 220.
  const Hsl blue = rgb_to_hsl(Rgba{0x33, 0x66, 0xCC, 7});
  EXPECT_NEAR(blue.hue, 220.0, 1e-9);
  EXPECT_NEAR(blue.saturation, 60.0, 1e-9);
  EXPECT_NEAR(blue.lightness, 50.0, 1e-9);

  const Hsl grey = rgb_to_hsl(Rgba{0x80, 0x80, 0x80, 255});
  EXPECT_EQ(grey.hue, 0.0);
  EXPECT_EQ(grey.saturation, 0.0);
  EXPECT_NEAR(grey.lightness, 50.196, 1e-3);

  // Magenta-ish red: the red formula's negative remainder wraps to 300+.
  EXPECT_NEAR(rgb_to_hsl(Rgba{255, 0, 128, 255}).hue, 329.88, 1e-2);
  // Red and green tie: red's formula gives 60.
  EXPECT_NEAR(rgb_to_hsl(Rgba{255, 255, 0, 255}).hue, 60.0, 1e-9);
}

TEST(Colour, RoundTripKeepsEveryPrimaryAndGrey) {
  // Steps of 17 hit both 0 and 255 exactly, giving 16 greys.
  for (int v = 0; v <= 255; v += 17) {
    const Rgba grey{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v),
                    255};
    const Hsl hsl = rgb_to_hsl(grey);
    EXPECT_EQ(hsl_to_rgb(hsl.hue, hsl.saturation, hsl.lightness), grey);
  }
  const Rgba sample{0xD6, 0x33, 0x6C, 255};
  const Hsl hsl = rgb_to_hsl(sample);
  EXPECT_EQ(hsl_to_rgb(hsl.hue, hsl.saturation, hsl.lightness), sample);
}

// Luminance ignores alpha, as the transparent white shows. The contrast limit of 21 is (1 + 0.05)
// / (0 + 0.05), and the order of the two colours does not matter.
TEST(Colour, LuminanceAndContrast) {
  EXPECT_DOUBLE_EQ(relative_luminance(Rgba{0, 0, 0, 255}), 0.0);
  EXPECT_DOUBLE_EQ(relative_luminance(Rgba{255, 255, 255, 0}), 1.0);
  // 10/255 = 0.0392 is just under the 0.03928 threshold: linear branch.
  EXPECT_NEAR(relative_luminance(Rgba{10, 10, 10, 255}), (10.0 / 255.0) / 12.92, 1e-12);
  // These two neighbouring greys lie on either side of about 0.179, the luminance at which black
  // and white text contrast equally.
  EXPECT_NEAR(relative_luminance(Rgba{0x75, 0x75, 0x75, 255}), 0.1779, 1e-4);
  EXPECT_NEAR(relative_luminance(Rgba{0x76, 0x76, 0x76, 255}), 0.1812, 1e-4);

  const Rgba black{0, 0, 0, 255};
  const Rgba white{255, 255, 255, 255};
  EXPECT_DOUBLE_EQ(contrast_ratio(black, white), 21.0);
  EXPECT_DOUBLE_EQ(contrast_ratio(white, black), 21.0);
  EXPECT_DOUBLE_EQ(contrast_ratio(white, white), 1.0);
  const Rgba a{0x33, 0x66, 0xCC, 255};
  const Rgba b{0xF7, 0xF7, 0xF8, 255};
  EXPECT_DOUBLE_EQ(contrast_ratio(a, b), contrast_ratio(b, a));
}

TEST(Colour, BlackOrWhiteText) {
  EXPECT_EQ(black_or_white_text(Rgba{0, 0, 0, 255}), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(black_or_white_text(Rgba{255, 255, 255, 255}), (Rgba{0, 0, 0, 255}));
  // Just above that balance point: black reaches about 4.7 to 1 here and white about 4.5 to 1.
  EXPECT_EQ(black_or_white_text(Rgba{0x77, 0x77, 0x77, 255}), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(black_or_white_text(Rgba{0x33, 0x66, 0xCC, 255}), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(black_or_white_text(Rgba{0x70, 0x94, 0xDB, 255}), (Rgba{0, 0, 0, 255}));
}

}  // namespace
}  // namespace dozu_du
