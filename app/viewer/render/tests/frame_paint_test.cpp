// Painting the shape commands: snapping, rounded fills and inner strokes,
// dots, swatches, state layers, icons, focus rings and colour fills.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render_fixture.hpp"
#include "viewer/render/frame_geometry.hpp"

namespace viewer::render {
namespace {

using dozu_du::Rect;
using dozu_du::ThemeToken;
using testing::alpha;
using testing::fontless_painter;
using testing::frame;
using testing::ink_box;
using testing::InkBox;
using testing::paint;
using testing::pixel;
namespace cmd = dozu_du::cmd;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Edges are rounded one by one, halves away from zero: 10.4 goes to 10, 10.5 to 11, 20.5 to 21 and
// 20.4 to 20. The upper edges are exclusive, so the ink is 11 pixels wide and 9 high.
TEST(FrameFill, SnapsToWholePixels) {
  const auto painter = fontless_painter();
  FramePixmap target = frame(40, 40);
  paint(target, painter, {cmd::Rect{{10.4f, 10.5f, 20.5f, 20.4f}, ThemeToken::Text, 0.0f}});
  EXPECT_EQ(ink_box(target), (InkBox{10, 11, 21, 20}));
  // Square corners are plain fills: every covered pixel is fully opaque.
  for (std::uint32_t y = 11; y < 20; ++y) {
    for (std::uint32_t x = 10; x < 21; ++x) ASSERT_EQ(alpha(pixel(target, x, y)), 255u);
  }
  // A negative half tells the rounding rules apart: -2.5 gives -3, where adding a half and taking
  // the floor would give -2. A NaN edge stays NaN, so that a later step can still see it and draw
  // nothing.
  EXPECT_EQ(snap_rect({-2.5f, 2.5f, kNaN, 1.49f}).x0, -3.0f);
  EXPECT_EQ(snap_rect({-2.5f, 2.5f, kNaN, 1.49f}).y0, 3.0f);
  EXPECT_TRUE(std::isnan(snap_rect({-2.5f, 2.5f, kNaN, 1.49f}).x1));
}

TEST(FrameFill, RadiusIsClampedToAPill) {
  const auto painter = fontless_painter();
  struct Case {
    float radius;
    bool rounded;
  };
  // The rectangle is 20 by 10, so a radius of 100 is cut to half the shorter side, 5. Negative,
  // NaN and zero radii give square corners, and so does infinity: it is not treated as a very
  // large radius.
  for (const Case c :
       {Case{100.0f, true}, Case{-3.0f, false}, Case{kNaN, false}, Case{0.0f, false}, Case{kInf, false}}) {
    FramePixmap target = frame(40, 20);
    paint(target, painter, {cmd::Rect{{10.0f, 5.0f, 30.0f, 15.0f}, ThemeToken::Text, c.radius}});
    // The centre must be filled in every case; otherwise a fill that drew nothing would pass the
    // bare-corner check below.
    EXPECT_EQ(alpha(pixel(target, 20, 10)), 255u) << c.radius;
    // A pill of radius 5 leaves its corner pixel almost bare.
    if (c.rounded) {
      EXPECT_LT(alpha(pixel(target, 10, 5)), 64u);
    } else {
      EXPECT_EQ(alpha(pixel(target, 10, 5)), 255u) << c.radius;
    }
  }
  // One rectangle has no width, one a NaN edge and one an infinite edge. They share a frame, so a
  // mark from any of them makes the ink box differ from the empty one.
  FramePixmap none = frame(20, 20);
  paint(none, fontless_painter(),
        {cmd::Rect{{5.0f, 5.0f, 5.0f, 9.0f}, ThemeToken::Text, 0.0f},
         cmd::Rect{{kNaN, 1.0f, 9.0f, 9.0f}, ThemeToken::Text, 0.0f},
         cmd::Rect{{1.0f, 1.0f, kInf, 9.0f}, ThemeToken::Text, 2.0f}});
  EXPECT_EQ(ink_box(none), InkBox{});
}

TEST(FrameOutline, StrokesInsideTheRectangle) {
  const auto painter = fontless_painter();
  FramePixmap target = frame(12, 12);
  // The frame is 2 pixels larger than the rectangle, so a stroke centred on the edge would spill
  // past 10 on the right and bottom and show in the ink box. Kept inside, the 2-pixel stroke
  // covers 0 and 1 on one side and 8 and 9 on the other, leaving 2 to 7 clear.
  paint(target, painter, {cmd::Border{{0.0f, 0.0f, 10.0f, 10.0f}, ThemeToken::Text, 2.0f, 0.0f}});
  EXPECT_EQ(ink_box(target), (InkBox{0, 0, 10, 10}));
  for (const std::uint32_t v : {0u, 1u, 8u, 9u}) {
    EXPECT_EQ(alpha(pixel(target, v, 5)), 255u) << v;
    EXPECT_EQ(alpha(pixel(target, 5, v)), 255u) << v;
  }
  for (std::uint32_t v = 2; v < 8; ++v) EXPECT_EQ(alpha(pixel(target, v, 5)), 0u) << v;

  // A stroke of 12 is wider than the 10-pixel rectangle and draws nothing rather than filling it.
  // 1e-40 is above zero yet far below what can show, so a test for positive width alone would let
  // it through.
  for (const float width : {12.0f, 0.0f, -1.0f, kNaN, 1e-40f}) {
    FramePixmap empty = frame(12, 12);
    paint(empty, painter, {cmd::Border{{0.0f, 0.0f, 10.0f, 10.0f}, ThemeToken::Text, width, 3.0f}});
    EXPECT_EQ(ink_box(empty), InkBox{}) << width;
  }
}

TEST(FramePattern, DotsAlongTheLongerSide) {
  // Dots are squares as wide as the strip's shorter side, set three sides apart from start to
  // start. Here they start at 0, 3, 6 and so on up to 99, which makes 34.
  const auto cells = pattern_cells({0.0f, 0.0f, 100.0f, 1.0f});
  ASSERT_EQ(cells.size(), 34u);
  EXPECT_EQ(cells.back(), (Rect{99.0f, 0.0f, 100.0f, 1.0f}));
  EXPECT_EQ(pattern_cells({0.0f, 0.0f, 2.0f, 2.0f}).size(), 1u);
  // With a side of 2 the step is 6: dots start at 5 and 11, and the next, at 17, would lie past
  // the end at 15.
  const auto two = pattern_cells({5.0f, 0.0f, 15.0f, 2.0f});
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].x0, 11.0f);
  const auto vertical = pattern_cells({0.0f, 0.0f, 1.0f, 7.0f});
  ASSERT_EQ(vertical.size(), 3u);
  EXPECT_EQ(vertical[2], (Rect{0.0f, 6.0f, 1.0f, 7.0f}));
  // Degenerate strips make nothing instead of billions of dots.
  EXPECT_TRUE(pattern_cells({0.0f, 0.0f, 1e30f, 1e-20f}).empty());
  EXPECT_TRUE(pattern_cells({0.0f, 0.0f, kInf, 1.0f}).empty());
  EXPECT_TRUE(pattern_cells({0.0f, 0.0f, 0.0f, 1.0f}).empty());
}

TEST(FrameSwatch, MarkColourFollowsTheSample) {
  const auto painter = fontless_painter();
  const dozu_du::Theme& theme = painter.theme();
  // Packs a colour as an opaque word with alpha in the top byte, then red, green and blue, to
  // match what pixel() returns.
  const auto word_of = [](dozu_du::Rgba c) {
    return 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
  };
  struct Case {
    std::optional<dozu_du::Rgba> rgb;
    ThemeToken mark;
  };
  // A light sample takes its mark in the text colour and a dark one in the window background, so
  // the mark stands out from both. Without a sample the text colour is used.
  const Case cases[] = {{dozu_du::Rgba{255, 255, 0}, ThemeToken::Text},
                        {dozu_du::Rgba{0, 0, 128}, ThemeToken::WindowBackground},
                        {std::nullopt, ThemeToken::Text}};
  for (const Case& c : cases) {
    FramePixmap target = frame(60, 60);
    paint(target, painter, {cmd::Swatch{{10.0f, 10.0f, 50.0f, 50.0f}, c.rgb, true}});
    EXPECT_EQ(pixel(target, 30, 30), word_of(theme.color(c.mark)));
    // Two pixels in from the left edge lies clear of the mark, so it shows the sample itself, or
    // nothing at all when there is no colour.
    if (c.rgb) {
      EXPECT_EQ(pixel(target, 12, 30), word_of(*c.rgb));
    } else {
      EXPECT_EQ(alpha(pixel(target, 12, 30)), 0u);
    }
  }
}

TEST(FrameStateLayer, OpacityByClass) {
  const auto painter = fontless_painter();
  struct Case {
    dozu_du::InteractionState state;
    std::uint32_t alpha;
  };
  // Alpha is out of 255: 20 is about 8 percent, 26 about 10 and 41 about 16. The check allows one
  // step either way for rounding.
  const Case cases[] = {{dozu_du::InteractionState::Hover, 20},
                        {dozu_du::InteractionState::Focus, 26},
                        {dozu_du::InteractionState::Pressed, 26},
                        {dozu_du::InteractionState::Dragged, 41}};
  for (const Case& c : cases) {
    FramePixmap target = frame(8, 8);
    paint(target, painter, {cmd::StateLayer{{0.0f, 0.0f, 8.0f, 8.0f}, ThemeToken::Text, c.state, 0.0f}});
    EXPECT_NEAR(static_cast<double>(alpha(pixel(target, 4, 4))), c.alpha, 1.0);
  }
}

TEST(FrameIcon, FillsACentredSquare) {
  const auto painter = fontless_painter();
  FramePixmap target = frame(40, 30);
  paint(target, painter, {cmd::Icon{{5.0f, 5.0f, 35.0f, 25.0f}, dozu_du::IconId::Close, ThemeToken::Text}});
  // The box is 30 by 20, so the icon gets a square of side 20 in its middle: x from 10 to 30, y
  // from 5 to 25.
  const InkBox box = ink_box(target);
  EXPECT_GE(box.x0, 10u);
  EXPECT_LE(box.x1, 30u);
  EXPECT_GE(box.y0, 5u);
  EXPECT_LE(box.y1, 25u);
  // A speck would also lie within the four bounds, so the ink must be more than 8 pixels wide.
  EXPECT_GT(box.x1, box.x0 + 8);
  FramePixmap none = frame(40, 30);
  paint(none, painter,
        {cmd::Icon{{5.0f, 5.0f, 5.0f, 25.0f}, dozu_du::IconId::Close, ThemeToken::Text},
         cmd::Icon{{5.0f, kNaN, 35.0f, 25.0f}, dozu_du::IconId::Close, ThemeToken::Text}});
  EXPECT_EQ(ink_box(none), InkBox{});
}

TEST(FrameFocusRing, LiesOutsideTheRectangle) {
  // The 1.5 given to the painter does not move the rectangle, whose left edge is still at pixel
  // 10. Pixel 9 is therefore the last of the ring and pixel 10 the first left clear.
  const auto painter = fontless_painter(1.5f);
  FramePixmap target = frame(70, 50);
  paint(target, painter, {cmd::FocusRing{{10.0f, 10.0f, 50.0f, 30.0f}}});
  // A 3-pixel stroke centred 1.5 pixels outside: 7..10 and 50..53.
  EXPECT_EQ(ink_box(target), (InkBox{7, 7, 53, 33}));
  EXPECT_EQ(alpha(pixel(target, 30, 20)), 0u);
  EXPECT_EQ(alpha(pixel(target, 10, 20)), 0u);
  EXPECT_EQ(alpha(pixel(target, 9, 20)), 255u);
  EXPECT_EQ(alpha(pixel(target, 7, 20)), 255u);
}

TEST(FrameDocRect, DefaultsToDocumentText) {
  const auto painter = fontless_painter();
  FramePixmap target = frame(10, 10);
  paint(target, painter,
        {cmd::DocRect{{0.0f, 0.0f, 5.0f, 10.0f}, std::nullopt},
         cmd::DocRect{{5.0f, 0.0f, 10.0f, 10.0f}, dozu_du::Rgba{0x12, 0x34, 0x56}}});
  const dozu_du::Rgba text = painter.theme().color(ThemeToken::DocumentText);
  EXPECT_EQ(pixel(target, 2, 2),
            0xFF000000u | (std::uint32_t{text.r} << 16) | (std::uint32_t{text.g} << 8) | text.b);
  EXPECT_EQ(pixel(target, 7, 2), 0xFF123456u);
}

TEST(FramePixmapSize, IsCheckedBeforeAllocating) {
  EXPECT_FALSE(FramePixmap::make(0, 10).has_value());
  // A side of 40000 is over cairo's limit of 32767 for an image. The next size keeps both sides
  // within it but would need about 4 GiB at four bytes a pixel, so the area is limited too. The
  // last shows that 32767 itself is allowed.
  EXPECT_FALSE(FramePixmap::make(40000, 10).has_value());
  EXPECT_FALSE(FramePixmap::make(32767, 32767).has_value());
  EXPECT_TRUE(FramePixmap::make(32767, 2).has_value());
}

}  // namespace
}  // namespace viewer::render
