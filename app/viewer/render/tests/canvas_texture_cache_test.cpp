// The canvas texture cache: when there is no texture, keys and rounding,
// the size limit and the byte budget.
#include <gtest/gtest.h>

#include "dozu_du/texture.hpp"
#include "dozu_du/texture_id.hpp"
#include "render_fixture.hpp"
#include "viewer/render/canvas_texture_cache.hpp"

namespace viewer::render {
namespace {

using testing::interface_painter;

// A painter whose light theme carries the lotus texture. The tests count cache entries from zero,
// so each builds its own painter instead of sharing one.
ui::painter::Painter lotus_painter() {
  dozu_du::Theme theme = dozu_du::defaults().light;
  theme.canvas_texture = dozu_du::canonical_texture_id("lotus");
  return interface_painter(1.0f, theme);
}

TEST(CanvasTexture, PaintsOncePerKey) {
  const auto painter = lotus_painter();
  const auto first = paint_canvas_texture(painter, 400, 300, 100.0f, 200.0f);
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)->width, 400u);
  // Compares the handles, not the pixels: an equal result means the cached sprite was returned.
  // 100.4 and 99.6 both round to 100 and hit the first entry, while 100.6 rounds to 101 and makes
  // a second.
  EXPECT_EQ(paint_canvas_texture(painter, 400, 300, 100.0f, 200.0f), first);
  EXPECT_EQ(paint_canvas_texture(painter, 400, 300, 100.4f, 200.0f), first);
  EXPECT_EQ(paint_canvas_texture(painter, 400, 300, 99.6f, 200.0f), first);
  EXPECT_NE(paint_canvas_texture(painter, 400, 300, 100.6f, 200.0f), first);
  auto cache = painter.textures().borrow();
  EXPECT_EQ(cache->textures.size(), 2u);
  // Two sprites of 400 × 300 at four bytes a pixel, 960,000 bytes; the three repeated requests add
  // nothing.
  EXPECT_EQ(cache->bytes, 2u * 400u * 300u * 4u);
}

TEST(CanvasTexture, NoneWithoutTextureOrDesk) {
  const auto plain = interface_painter();
  EXPECT_FALSE(paint_canvas_texture(plain, 400, 300, 100.0f, 200.0f));
  const auto painter = lotus_painter();
  // The span from 0 to 400 takes up the full width of 400, so no desk is left to paint.
  EXPECT_FALSE(paint_canvas_texture(painter, 400, 300, 0.0f, 400.0f));
  EXPECT_FALSE(paint_canvas_texture(painter, 0, 300, 10.0f, 20.0f));
  // Would need 80,000,000 bytes, more than the 67,108,864 that the largest texture below takes.
  EXPECT_FALSE(paint_canvas_texture(painter, 5000, 4000, 100.0f, 200.0f));
  // Refused requests must not leave empty entries behind in the cache.
  EXPECT_TRUE(painter.textures().borrow()->textures.empty());
}

TEST(CanvasTexture, TheLargestTextureFillsTheBudgetAlone) {
  const auto painter = lotus_painter();
  const auto small = paint_canvas_texture(painter, 64, 64, 10.0f, 20.0f);
  ASSERT_TRUE(small);
  // 4096 × 4096 × 4 is 67,108,864 bytes, the whole budget, so even the 16,384 bytes of the small
  // texture have to go.
  const auto large = paint_canvas_texture(painter, 4096, 4096, 1000.0f, 2000.0f);
  ASSERT_TRUE(large);
  auto cache = painter.textures().borrow();
  EXPECT_EQ(cache->textures.size(), 1u);
  EXPECT_EQ(cache->bytes, 67'108'864u);
  // The evicted texture stays valid for the caller holding it.
  EXPECT_EQ((*small)->words.size(), 64u * 64u);
}

TEST(CanvasTexture, MatchesThePainterConvertedToFrameOrder) {
  const auto painter = lotus_painter();
  const auto sprite = paint_canvas_texture(painter, 300, 200, 80.0f, 120.0f);
  ASSERT_TRUE(sprite);
  const dozu_du::Rgba c = painter.theme().color(dozu_du::ThemeToken::DocumentCanvas);
  // The texture painter takes its base colour with red in the lowest byte, so the expected picture
  // is painted in that order and converted before comparing.
  const std::uint32_t base = std::uint32_t{c.r} | (std::uint32_t{c.g} << 8) | (std::uint32_t{c.b} << 16) |
                             (std::uint32_t{c.a} << 24);
  const dozu_du::Pixmap rgba = (*dozu_du::texture_painter("lotus"))(300, 200, base, 80.0f, 120.0f, 1.0f);
  EXPECT_EQ((*sprite)->words, ui::painter::sprite_from_rgba(rgba).words);
  // Alpha sits in the top byte both before and after the conversion, so it can be checked without
  // swapping channels.
  EXPECT_EQ((*sprite)->words[0] >> 24, c.a);
}

}  // namespace
}  // namespace viewer::render
