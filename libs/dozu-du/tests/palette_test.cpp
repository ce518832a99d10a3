/*
 * Checks colour parsing, the colour grid, the colours used on dark paper, and language codes. For
 * text, dark_paper_text_color first turns near-black into the paper's text colour, then keeps a
 * colour that already has a contrast of 4.5 with its background, and otherwise changes its
 * lightness just far enough. For fills, dark_paper_fill_color looks for a colour that stands out
 * from the paper. Both leave colours alone when the dark paper is off, the fill by returning
 * nothing.
 */
#include "dozu_du/palette.hpp"

#include <gtest/gtest.h>

namespace dozu_du {
namespace {

// The fields are the switch, the text colour and the paper colour, in that order.
const DarkPaper kOn{true, {0xE7, 0xE7, 0xEB, 255}, {0x1B, 0x1B, 0x1F, 255}};

TEST(HexColour, ShortAndLongFormsWithOrWithoutHash) {
  struct Case {
    const char* text;
    std::optional<Rgba> want;
  };
  // A short form doubles each digit, so 0a0 is 00AA00 and its green is 170. Only three or six
  // digits count, after at most one hash; eight digits are refused, so alpha can't be given.
  const Case cases[] = {
      {" #fff ", Rgba{255, 255, 255, 255}},
      {"0a0", Rgba{0, 170, 0, 255}},
      {"#1A56c4", Rgba{0x1A, 0x56, 0xC4, 255}},
      {"#12345", std::nullopt},
      {"##fff", std::nullopt},
      {"#GGG", std::nullopt},
      {"", std::nullopt},
      {"#", std::nullopt},
      {"#12345678", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_hex_color(c.text), c.want) << c.text;
  EXPECT_EQ(hex_color_text({0x1A, 0x56, 0xC4, 7}), "#1A56C4");
}

TEST(ColourGrid, TintsAndShadesOfTheBaseColours) {
  const auto grid = colour_grid_entries();
  ASSERT_EQ(grid.size(), 60u);
  EXPECT_EQ(grid[0], (ColourGridEntry{"F8F8F9", 0, 0}));
  // Entries run row by row, ten to a row, so the index is row * 10 + column.
  EXPECT_EQ(grid[5 * 10 + 2], (ColourGridEntry{"621611", 2, 5}));
  EXPECT_EQ(grid[3 * 10 + 0], (ColourGridEntry{"B3B4B8", 0, 3}));
  EXPECT_EQ(grid[13].column, 3u);
  EXPECT_EQ(grid[13].row, 1u);
  EXPECT_EQ(colour_grid_entries().data(), grid.data());
}

TEST(DarkPaperText, NearBlackBecomesThePaperText) {
  struct Case {
    Rgba colour;
    bool becomes_text;
  };
  // The limit lies between the two luminances noted. The last row is darker than both, but its
  // channels differ too much for it to count as near-black.
  const Case cases[] = {
      {{0, 0, 0, 255}, true},
      {{0x75, 0x75, 0x75, 255}, true},   // luminance 0.1779
      {{0x76, 0x76, 0x76, 255}, false},  // luminance 0.1812
      {{0x10, 0x00, 0x40, 255}, false},  // dark but too colourful
  };
  for (const Case& c : cases) {
    const Rgba got = dark_paper_text_color(kOn, c.colour, kOn.paper);
    EXPECT_EQ(got == kOn.text, c.becomes_text) << int(c.colour.r);
  }
}

TEST(DarkPaperText, ContrastReachedWithTheLeastLightnessChange) {
  // A saturated colour that already reads on the dark page stays.
  const Rgba yellow{0xF9, 0xAB, 0x00, 255};
  EXPECT_EQ(dark_paper_text_color(kOn, yellow, kOn.paper), yellow);
  // Grey 767676 on the dark page is too dark: it becomes lighter, just
  // enough.
  const Rgba grey{0x76, 0x76, 0x76, 255};
  // The grey starts at a contrast of about 3.8. One step darker than the result must miss 4.5,
  // which proves that the change is the smallest.
  const Rgba lifted = dark_paper_text_color(kOn, grey, kOn.paper);
  EXPECT_GE(contrast_ratio(lifted, kOn.paper), 4.5);
  EXPECT_EQ(lifted.r, lifted.g);
  EXPECT_GT(lifted.r, grey.r);
  const Rgba one_darker{static_cast<std::uint8_t>(lifted.r - 1), static_cast<std::uint8_t>(lifted.g - 1),
                        static_cast<std::uint8_t>(lifted.b - 1), 255};
  EXPECT_LT(contrast_ratio(one_darker, kOn.paper), 4.5);
  // Off: unchanged whatever it is.
  EXPECT_EQ(dark_paper_text_color(DarkPaper{}, Rgba{0, 0, 0, 255}, kOn.paper), (Rgba{0, 0, 0, 255}));
}

TEST(DarkPaperText, MovesTowardsTheBetterExtremeKeepingTheHue) {
  // On a mid grey, black contrasts better than white, so a blue too close
  // to the grey darkens until it reaches 4.5.
  const Rgba mid{0x80, 0x80, 0x80, 255};
  const Rgba blue{0x50, 0x50, 0xE0, 255};
  // Black reaches about 5.3 on this grey and white only about 3.9, so only darkening can work. The
  // blue's luminance is under the near-black limit, but its strong colour keeps it from becoming
  // the paper's text.
  ASSERT_LT(contrast_ratio(blue, mid), 4.5);
  const Rgba got = dark_paper_text_color(kOn, blue, mid);
  EXPECT_GE(contrast_ratio(got, mid), 4.5);
  EXPECT_LT(rgb_to_hsl(got).lightness, rgb_to_hsl(blue).lightness);
  // Rounding to 8-bit channels shifts the hue slightly, hence the tolerance.
  EXPECT_NEAR(rgb_to_hsl(got).hue, rgb_to_hsl(blue).hue, 1.0);
  EXPECT_GT(got.b, got.r);
}

TEST(DarkPaperFill, OffKeepsTheColourAndWhiteOnBlackFindsLuminanceFiveHundredths) {
  EXPECT_EQ(dark_paper_fill_color(DarkPaper{}, Rgba{255, 255, 255, 255}), std::nullopt);
  const DarkPaper black_paper{true, {255, 255, 255, 255}, {0, 0, 0, 255}};
  const auto fill = dark_paper_fill_color(black_paper, Rgba{255, 255, 255, 255});
  ASSERT_TRUE(fill);
  EXPECT_EQ(fill->r, fill->g);
  EXPECT_EQ(fill->g, fill->b);
  // On black, a luminance of 0.05 is a contrast of (0.05 + 0.05) / 0.05 = 2. One step darker must
  // fall short.
  EXPECT_GE(relative_luminance(*fill), 0.05);
  EXPECT_LT(
      relative_luminance(Rgba{static_cast<std::uint8_t>(fill->r - 1), static_cast<std::uint8_t>(fill->r - 1),
                              static_cast<std::uint8_t>(fill->r - 1), 255}),
      0.05);
  // A paper too light for any blend to stand out gives the lightest colour.
  const DarkPaper white_paper{true, {0, 0, 0, 255}, {255, 255, 255, 255}};
  EXPECT_EQ(dark_paper_fill_color(white_paper, Rgba{0xD9, 0x30, 0x25, 255}),
            hsl_to_rgb(rgb_to_hsl({0xD9, 0x30, 0x25, 255}).hue,
                       rgb_to_hsl({0xD9, 0x30, 0x25, 255}).saturation, 100));
}

TEST(LangCode, TrimmedAndCaseless) {
  EXPECT_EQ(parse_lang_code(" EN "), UiLang::En);
  EXPECT_EQ(parse_lang_code("vi"), UiLang::Vi);
  // The whole text must be a code; starting with one is not enough.
  EXPECT_EQ(parse_lang_code("english"), std::nullopt);
  EXPECT_EQ(parse_lang_code("  "), std::nullopt);
  EXPECT_EQ(lang_code(UiLang::Vi), "vi");
}

}  // namespace
}  // namespace dozu_du
