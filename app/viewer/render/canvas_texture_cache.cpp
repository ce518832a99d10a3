/*
 * Supplies the picture drawn behind the pages, painting it only when the painter's cache has none
 * for the same key. Cheap refusals come first, then the lookup, and only then the painting and the
 * making of room. The cache's byte count must change with each entry added or erased, since
 * eviction relies on it.
 */
#include "viewer/render/canvas_texture_cache.hpp"

#include <algorithm>
#include <memory>

#include "dozu_du/texture.hpp"
#include "velm_base/number.hpp"

namespace viewer::render {

using ui::painter::SharedSprite;
using ui::painter::TextureKey;

TextureKey texture_key(std::uint32_t width, std::uint32_t height, float page_left, float page_width,
                       std::uint32_t base, std::string_view texture) noexcept {
  // The page edges are rounded to whole pixels, so 100.2 and 100.4 give the same key and share one
  // texture.
  return TextureKey{width,
                    height,
                    velm_base::round_to<std::int32_t>(page_left),
                    velm_base::round_to<std::int32_t>(page_width),
                    base,
                    texture};
}

std::optional<SharedSprite> paint_canvas_texture(const ui::painter::Painter& painter, std::uint32_t width,
                                                 std::uint32_t height, float page_left, float page_width) {
  const dozu_du::Theme& theme = painter.theme();
  if (!theme.canvas_texture) return std::nullopt;
  const std::optional<dozu_du::TexturePainter> paint = dozu_du::texture_painter(*theme.canvas_texture);
  if (!paint || width == 0 || height == 0) return std::nullopt;
  // The page hides the whole canvas: at width 1000, a page from -10 with width 1020 ends at 1010,
  // so nothing would show.
  if (page_left <= 0.0f && page_left + page_width >= static_cast<float>(width)) return std::nullopt;
  const std::uint64_t clamped_w = std::min<std::uint32_t>(width, dozu_du::kMaxTextureSide);
  const std::uint64_t clamped_h = std::min<std::uint32_t>(height, dozu_du::kMaxTextureSide);
  if (clamped_w * clamped_h > kMaxTexturePixels) return std::nullopt;
  const dozu_du::Rgba c = theme.color(dozu_du::ThemeToken::DocumentCanvas);
  // Red goes in the lowest byte: r 0x11, g 0x22, b 0x33, a 0xFF give 0xFF332211.
  const std::uint32_t base = std::uint32_t{c.r} | (std::uint32_t{c.g} << 8) | (std::uint32_t{c.b} << 16) |
                             (std::uint32_t{c.a} << 24);
  const TextureKey key = texture_key(width, height, page_left, page_width, base, *theme.canvas_texture);
  {
    // The block ends this read borrow before the painting and before borrow_mut below.
    auto cache = painter.textures().borrow();
    if (const auto hit = cache->textures.find(key); hit != cache->textures.end()) return hit->second;
  }
  // Kept in the frame's pixel order so every paint is a plain copy.
  SharedSprite sprite = std::make_shared<const ui::painter::SpritePixels>(
      ui::painter::sprite_from_rgba((*paint)(width, height, base, page_left, page_width, painter.scale())));
  const std::size_t n = sprite->byte_size();
  auto cache = painter.textures().borrow_mut();
  // Evicts whichever entry the map puts first, regardless of use. A sprite larger than the budget
  // empties the cache and is still stored.
  while (cache->bytes + n > ui::painter::kTextureBudgetBytes && !cache->textures.empty()) {
    const auto first = cache->textures.begin();
    const std::size_t size = first->second->byte_size();
    cache->bytes = cache->bytes > size ? cache->bytes - size : 0;
    cache->textures.erase(first);
  }
  // emplace would leave an existing entry in place while its bytes were counted twice, so an equal
  // key is removed first.
  if (const auto old = cache->textures.find(key); old != cache->textures.end()) {
    const std::size_t size = old->second->byte_size();
    cache->bytes = cache->bytes > size ? cache->bytes - size : 0;
    cache->textures.erase(old);
  }
  cache->textures.emplace(key, sprite);
  cache->bytes += n;
  return sprite;
}

}  // namespace viewer::render
