// Drop shadows: the integer blur, sprite keys and sharing, placement, the
// budget and the transparent colour.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "render_fixture.hpp"
#include "viewer/render/drop_shadow.hpp"

namespace viewer::render {
namespace {

using testing::alpha;
using testing::frame;
using testing::ink_box;
using testing::InkBox;
using testing::interface_painter;
using testing::paint;

// The window reaches four samples to each side, and samples beyond the edge count as zero while
// the divisor stays nine. The 90 at index 0 thus gives 10 at indices 0 to 4 and nothing from 5 on.
TEST(BoxBlur, NineWideWindowDividedByNine) {
  std::vector<std::int32_t> row = {90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  box_blur_pass(row, 12, 1, true);
  EXPECT_EQ(row, (std::vector<std::int32_t>{10, 10, 10, 10, 10, 0, 0, 0, 0, 0, 0, 0}));
  // Columns of a 2-wide plane; truncation toward zero.
  std::vector<std::int32_t> plane = {8, 100, 0, 100, 0, 100};
  box_blur_pass(plane, 2, 3, false);
  // The columns are blurred apart: 8 / 9 truncates to 0, and 300 / 9 to 33.
  EXPECT_EQ(plane, (std::vector<std::int32_t>{0, 33, 0, 33, 0, 33}));
  std::vector<std::int32_t> flat(20, 255);
  box_blur_pass(flat, 20, 1, true);
  EXPECT_EQ(flat[10], 255);
  // 5 × 255 / 9 is 141.67, truncated to 141, so even a flat row darkens towards its ends.
  EXPECT_EQ(flat[0], 141);  // five samples of nine
}

TEST(ShadowSprites, ShareByKeyAndRadiusQuarters) {
  const auto painter = interface_painter();
  // The key holds the radius in rounded quarters of a pixel: 8.0 gives 32, 8.1 gives 32.4 and so
  // 32 as well, 8.2 gives 32.8 and so 33.
  const auto a = shadow_sprite(painter, 100, 40, 8.0f);
  const auto b = shadow_sprite(painter, 100, 40, 8.1f);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->pixels, b->pixels);
  EXPECT_EQ(a->gpu.id, b->gpu.id);
  const auto c = shadow_sprite(painter, 100, 40, 8.2f);
  ASSERT_TRUE(c);
  EXPECT_NE(c->pixels, a->pixels);
  EXPECT_EQ(painter.shadows().borrow()->sprites.size(), 2u);
  EXPECT_EQ(shadow_key(painter, 1, 1, 8.2f).radius, 33u);
  // Negative and NaN radii fall back to 0, so they share a key with an unrounded shape.
  EXPECT_EQ(shadow_key(painter, 1, 1, -4.0f).radius, 0u);
  EXPECT_EQ(shadow_key(painter, 1, 1, std::numeric_limits<float>::quiet_NaN()).radius, 0u);
  // The sprite adds 13 pixels on each side: 100 + 26 by 40 + 26. Both radii give this size, which
  // the byte count below relies on.
  EXPECT_EQ(a->pixels->width, 126u);
  EXPECT_EQ(a->pixels->height, 66u);
  EXPECT_EQ(painter.shadows().borrow()->bytes, 2u * 126u * 66u * 4u);
  // The same bytes every time (integer blur and tint).
  const auto again = shadow_sprite(interface_painter(), 100, 40, 8.0f);
  // The second painter has not drawn this sprite before, so equal words come from a repeated
  // computation, not a cache hit.
  EXPECT_EQ(again->pixels->words, a->pixels->words);
}

TEST(ShadowSprites, DrawTwoPixelsBelowTheShape) {
  const auto painter = interface_painter();
  FramePixmap target = frame(300, 200);
  // A 100 × 40 shape at (50, 60): the sprite starts 13 to the left at 37, and 13 above but 2 lower
  // at 49.
  paint(target, painter, {dozu_du::cmd::Shadow{{50.0f, 60.0f, 150.0f, 100.0f}, 6.0f}});
  const InkBox box = ink_box(target);
  // The sprite spans (37, 49)-(163, 115); the blur spreads at most 12 px.
  EXPECT_GE(box.x0, 37u);
  EXPECT_GE(box.y0, 49u);
  EXPECT_LE(box.x1, 163u);
  EXPECT_LE(box.y1, 115u);
  EXPECT_LT(box.x0, 50u);
  EXPECT_GT(box.y1, 100u);
  // Lower than it is high: the offset shows below.
  EXPECT_GT(box.y1 - 100u, 60u - box.y0);
  FramePixmap none = frame(50, 50);
  // A shape 0.2 pixels wide and one with a NaN edge must both leave the frame untouched.
  paint(none, painter,
        {dozu_du::cmd::Shadow{{10.0f, 10.0f, 10.2f, 30.0f}, 2.0f},
         dozu_du::cmd::Shadow{{10.0f, 10.0f, std::numeric_limits<float>::quiet_NaN(), 30.0f}, 2.0f}});
  EXPECT_EQ(ink_box(none), InkBox{});
}

TEST(ShadowSprites, LargeSpritesAreDrawnButNotCached) {
  const auto painter = interface_painter();
  const auto big = shadow_sprite(painter, 2100, 2100, 0.0f);
  ASSERT_TRUE(big);
  // 2126 × 2126 × 4 bytes, more than the four sprites that overflow the budget in the next test.
  EXPECT_EQ(big->pixels->byte_size(), 18'079'504u);
  EXPECT_TRUE(painter.shadows().borrow()->sprites.empty());
  EXPECT_EQ(painter.shadows().borrow()->bytes, 0u);
  // Beyond the rasteriser's side limit nothing is made.
  EXPECT_FALSE(shadow_sprite(painter, 40000, 10, 0.0f).has_value());
}

TEST(ShadowSprites, BudgetEvictsUntilTheNewSpriteFits) {
  const auto painter = interface_painter();
  // 1000 × 1000 sprites are about 4.2 MB: the fourth pushes one out.
  for (std::uint32_t i = 0; i < 5; ++i) ASSERT_TRUE(shadow_sprite(painter, 1000 + i, 1000, 0.0f));
  auto cache = painter.shadows().borrow();
  EXPECT_LE(cache->bytes, ui::painter::kShadowBudgetBytes);
  EXPECT_EQ(cache->sprites.size(), 3u);
  std::size_t total = 0;
  for (const auto& [key, sprite] : cache->sprites) total += sprite.pixels->byte_size();
  // The running byte count must match the sprites actually held; an eviction that failed to
  // subtract its size would show here.
  EXPECT_EQ(total, cache->bytes);
}

TEST(ShadowSprites, TransparentColourGivesAClearSprite) {
  dozu_du::Theme theme = dozu_du::defaults().light;
  theme.color(dozu_du::ThemeToken::Shadow).a = 0;
  const auto painter = interface_painter(1.0f, theme);
  // Zero alpha still yields a sprite, not an empty result, so callers need no special case for it.
  const auto sprite = shadow_sprite(painter, 30, 20, 4.0f);
  ASSERT_TRUE(sprite);
  for (const std::uint32_t w : sprite->pixels->words) ASSERT_EQ(w, 0u);
}

}  // namespace
}  // namespace viewer::render
