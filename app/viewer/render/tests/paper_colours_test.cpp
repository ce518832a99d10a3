/*
 * Checks how stored document colours become the colours painted, with dark paper off and on.
 * build_paper_context collects the shaded rectangles of a page as backdrops, and rect_paint,
 * glyph_colour and backdrop_at then answer from that context. With dark paper off the context
 * holds no backdrops and stored colours pass through. A last test reads the caret and selection
 * colours from a theme.
 */
#include "viewer/render/paper_colours.hpp"

#include <gtest/gtest.h>

#include <dozu_du/theme.hpp>
#include <velm_dml/theme.hpp>

namespace viewer::render {
namespace {

velm_layout::PackedRgb rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return velm_dml::pack_rgb({r, g, b});
}

// The first field says that the colour is set. The last field is 1 here and 0 in the border and
// underline rectangles of these tests.
velm_layout::FillRect shading(velm_layout::PackedRgb colour, float x, float y, float w, float h) {
  return velm_layout::FillRect{1, colour, x, y, w, h, 1};
}

dozu_du::DarkPaper dark_on() {
  dozu_du::DarkPaper dark;
  dark.enabled = true;
  dark.text = {232, 232, 232, 255};
  dark.paper = {32, 33, 36, 255};
  return dark;
}

// Divides by 255 just as the expected conversion does, so the floats can be compared for exact
// equality.
RgbaF opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
          1.0f};
}

TEST(PaperColours, DarkPaperOffDrawsStoredColours) {
  const std::vector<velm_layout::FillRect> rects{shading(rgb(242, 242, 242), 0, 0, 100, 100)};
  const PaperContext context = build_paper_context({}, {255, 255, 255, 255}, rects);
  EXPECT_TRUE(context.backdrops.empty());
  EXPECT_EQ(rect_paint(kDefaultRectPaint, rects[0], context), opaque(242, 242, 242));
  EXPECT_EQ(glyph_colour({10, 20, 30, 255}, 5, 5, context), (dozu_du::Rgba{10, 20, 30, 255}));
  const velm_layout::FillRect border{0, 0, 0, 0, 10, 10, 0};
  // A rectangle without a colour takes the default paint that the caller passed in.
  EXPECT_EQ(rect_paint(kDefaultRectPaint, border, context), kDefaultRectPaint);
}

TEST(PaperColours, LightGreyShadingTakesTheDarkPageAndBecomesTheBackdrop) {
  const dozu_du::DarkPaper dark = dark_on();
  // Three samples around the rule for light greys: 242 is light enough to turn into the dark
  // paper, 230 is grey but too dark, and yellow is bright but not grey.
  const std::vector<velm_layout::FillRect> rects{shading(rgb(242, 242, 242), 0, 0, 100, 100),
                                            shading(rgb(230, 230, 230), 200, 0, 100, 100),
                                            shading(rgb(255, 255, 0), 400, 0, 100, 100)};
  const PaperContext context = build_paper_context(dark, {255, 255, 255, 255}, rects);
  ASSERT_EQ(context.backdrops.size(), 3u);
  // The backdrop holds the colour as painted, not as stored, so text over this shading is judged
  // against the dark paper.
  EXPECT_EQ(context.backdrops[0].colour, dark.paper);
  EXPECT_EQ(context.backdrops[1].colour, (dozu_du::Rgba{230, 230, 230, 255}));  // not light enough
  EXPECT_EQ(context.backdrops[2].colour, (dozu_du::Rgba{255, 255, 0, 255}));    // not grey
  EXPECT_EQ(rect_paint(kDefaultRectPaint, rects[0], context), opaque(32, 33, 36));
  EXPECT_EQ(rect_paint(kDefaultRectPaint, rects[2], context), opaque(255, 255, 0));
  // Dark blue on the yellow shading already contrasts: it stays.
  EXPECT_EQ(glyph_colour({0, 0, 139, 255}, 450, 50, context), (dozu_du::Rgba{0, 0, 139, 255}));
  // Black text becomes the dark paper's text colour wherever it is.
  EXPECT_EQ(glyph_colour({0, 0, 0, 255}, 450, 50, context), dark.text);
  // The point (5000, 5000) lies on no backdrop, so this is text on the bare page.
  EXPECT_EQ(glyph_colour({0, 0, 0, 255}, 5000, 5000, context), dark.text);
  // An underline without colour stays grey.
  EXPECT_EQ(rect_paint(kDefaultRectPaint, velm_layout::FillRect{0, 0, 0, 0, 10, 1, 0}, context),
            kDefaultRectPaint);
}

// Where backdrops overlap the later one counts, as it is painted over the earlier. Edges belong to
// the rectangle: blue spans 50 to 150, so (150, 150) is still blue, while 150.5 is outside and
// falls back to the page colour passed to build_paper_context, which is white here.
TEST(PaperColours, BackdropLookupTakesTheLastAndIncludesEdges) {
  const std::vector<velm_layout::FillRect> rects{shading(rgb(255, 0, 0), 0, 0, 100, 100),
                                            shading(rgb(0, 0, 255), 50, 50, 100, 100)};
  const PaperContext context = build_paper_context(dark_on(), {255, 255, 255, 255}, rects);
  EXPECT_EQ(backdrop_at(context, 75, 75), (dozu_du::Rgba{0, 0, 255, 255}));
  EXPECT_EQ(backdrop_at(context, 25, 25), (dozu_du::Rgba{255, 0, 0, 255}));
  EXPECT_EQ(backdrop_at(context, 100, 100), (dozu_du::Rgba{0, 0, 255, 255}));
  EXPECT_EQ(backdrop_at(context, 150, 150), (dozu_du::Rgba{0, 0, 255, 255}));
  EXPECT_EQ(backdrop_at(context, 150.5f, 150), (dozu_du::Rgba{255, 255, 255, 255}));
}

TEST(PaperColours, SelectionColoursComeFromTheTheme) {
  dozu_du::Theme theme;
  theme.color(dozu_du::ThemeToken::DocumentCaret) = {255, 0, 0, 128};
  theme.color(dozu_du::ThemeToken::DocumentSelection) = {51, 102, 204, 100};
  const SelectionColors colours = selection_colors(theme);
  // The caret keeps its alpha of 128 / 255, but the selection colour comes back opaque although
  // the theme gives it an alpha of 100.
  EXPECT_EQ(colours.caret, (RgbaF{1.0f, 0.0f, 0.0f, 128.0f / 255.0f}));
  EXPECT_EQ(colours.selection, opaque(51, 102, 204));
  EXPECT_FALSE(colours.mapped);
}

}  // namespace
}  // namespace viewer::render
