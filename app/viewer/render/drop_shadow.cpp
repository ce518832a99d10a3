// Exact-byte arithmetic: compiled without floating-point contraction.
#include "viewer/render/drop_shadow.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "velm_base/number.hpp"
#include "viewer/render/frame_geometry.hpp"
#include "viewer/render/frame_pixmap.hpp"

namespace viewer::render {

using ui::painter::ShadowKey;
using ui::painter::ShadowSprite;
using ui::painter::SpritePixels;

// Averages each value with its four neighbours on either side along one axis, in place. Running
// sums make the cost per value independent of the window's size. The span must hold width × height
// values, row after row.
void box_blur_pass(std::span<std::int32_t> values, std::uint32_t width, std::uint32_t height,
                   bool horizontal) {
  const std::size_t lines = horizontal ? height : width;
  const std::size_t length = horizontal ? width : height;
  const std::size_t step = horizontal ? 1 : width;
  if (length == 0) return;
  std::vector<std::int64_t> prefix(length + 1);
  for (std::size_t line = 0; line < lines; ++line) {
    const std::size_t start = horizontal ? line * width : line;
    prefix[0] = 0;
    for (std::size_t j = 0; j < length; ++j) prefix[j + 1] = prefix[j] + values[start + j * step];
    for (std::size_t i = 0; i < length; ++i) {
      // hi is one past the window's end. In a line of 20, i = 10 sums indices 6 to 14. At i = 0
      // only five values remain, yet the divisor stays 9, so a line of 90s gives 50 there: what
      // lies outside counts as zero.
      const std::size_t hi = std::min(length - 1, i + 4) + 1;
      const std::size_t lo = i >= 4 ? i - 4 : 0;
      // Writing over the input is fine here, as the sums were taken from the whole line
      // beforehand.
      values[start + i * step] = static_cast<std::int32_t>((prefix[hi] - prefix[lo]) / 9);
    }
  }
}

ShadowKey shadow_key(const ui::painter::Painter& painter, std::uint32_t width, std::uint32_t height,
                     float radius) {
  const dozu_du::Rgba c = painter.theme().color(dozu_du::ThemeToken::Shadow);
  // Radii are keyed in quarter pixels: 3.1 becomes 12.4 and then 12, the same key as 3.0. NaN and
  // negative radii become 0.
  const float quarters = std::isnan(radius) ? 0.0f : std::round(std::max(radius, 0.0f) * 4.0f);
  // The shadow colour is part of the key, so a theme with another colour does not get a sprite
  // tinted for the old one.
  return ShadowKey{width, height, velm_base::saturating_cast<std::uint32_t>(quarters), 32,
                   (std::uint32_t{c.r} << 24) | (std::uint32_t{c.g} << 16) | (std::uint32_t{c.b} << 8) | c.a};
}

namespace {

// The shape in opaque black inside its margin, as an alpha plane.
std::optional<std::vector<std::int32_t>> shape_alpha(std::uint32_t w, std::uint32_t h, std::uint32_t width,
                                                     std::uint32_t height, float radius) {
  SpritePixels image;
  image.width = w;
  image.height = h;
  image.words.assign(static_cast<std::size_t>(w) * h, 0u);
  {
    const CairoSurfaceHandle surface = sprite_surface(image);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    const CairoHandle cr(cairo_create(surface.get()));
    const float fw = static_cast<float>(width);
    const float fh = static_cast<float>(height);
    // Corners cannot exceed half the shorter side: a 40 × 20 shape with radius 30 gets 10. A
    // radius that is not finite gives square corners.
    const float r = std::isfinite(radius) ? std::max(0.0f, std::min({radius, fw / 2.0f, fh / 2.0f})) : 0.0f;
    const float m = static_cast<float>(kShadowMargin);
    if (const auto path = rounded_rect_path({m, m, m + fw, m + fh}, r)) {
      fill_path(cr.get(), *path, Paint{0.0f, 0.0f, 0.0f, 1.0f});
    }
    // Cairo may hold back drawing, so it is flushed before the words are read directly below.
    cairo_surface_flush(surface.get());
  }
  std::vector<std::int32_t> plane(image.words.size());
  for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<std::int32_t>(image.words[i] >> 24);
  return plane;
}

}  // namespace

// Looks for a cached sprite first, otherwise draws the shape, blurs its alpha, tints it and stores
// the result. The sprite is larger than the shape by the margin on every side, so callers must
// offset it when drawing.
std::optional<ShadowSprite> shadow_sprite(const ui::painter::Painter& painter, std::uint32_t width,
                                          std::uint32_t height, float radius) {
  const ShadowKey key = shadow_key(painter, width, height, radius);
  {
    auto cache = painter.shadows().borrow();
    if (const auto hit = cache->sprites.find(key); hit != cache->sprites.end()) return hit->second;
  }
  // Added in 64 bits, so a width near the 32-bit limit saturates instead of wrapping to a small
  // size.
  const std::uint32_t w = velm_base::saturating_cast<std::uint32_t>(std::uint64_t{width} + 2 * kShadowMargin);
  const std::uint32_t h =
      velm_base::saturating_cast<std::uint32_t>(std::uint64_t{height} + 2 * kShadowMargin);
  if (w > 536'870'911u) return std::nullopt;
  // Checked before allocating: the rasteriser's side limit and a sane total.
  if (!dozu_du::pixmap_byte_size(w, h, kMaxFrameSide, kMaxFrameBytes)) return std::nullopt;
  std::optional<std::vector<std::int32_t>> plane = shape_alpha(w, h, width, height, radius);
  if (!plane) return std::nullopt;
  // Three box blurs in each direction come close to a Gaussian one. Each reaches 4 pixels, so the
  // shape spreads by up to 12 on every side.
  for (int pass = 0; pass < 3; ++pass) {
    box_blur_pass(*plane, w, h, true);
    box_blur_pass(*plane, w, h, false);
  }
  const dozu_du::Rgba c = painter.theme().color(dozu_du::ThemeToken::Shadow);
  auto sprite = std::make_shared<SpritePixels>();
  sprite->width = w;
  sprite->height = h;
  sprite->words.resize(plane->size());
  for (std::size_t i = 0; i < plane->size(); ++i) {
    const auto alpha = static_cast<std::uint32_t>(std::clamp((*plane)[i], 0, 255));
    dozu_du::Rgba shade = c;
    shade.a = velm_base::multiply_channels(alpha, c.a);
    // Cairo's ARGB format expects colour already multiplied by alpha, hence this step after the
    // blurred coverage has scaled the alpha.
    const dozu_du::Rgba p = velm_base::premultiplied(shade);
    sprite->words[i] =
        (std::uint32_t{p.a} << 24) | (std::uint32_t{p.r} << 16) | (std::uint32_t{p.g} << 8) | p.b;
  }
  ShadowSprite out{sprite, ui::painter::gpu_image_of(sprite)};
  const std::size_t n = sprite->byte_size();
  // A sprite over the whole budget is returned without being cached, so it does not push out the
  // others.
  if (n <= ui::painter::kShadowBudgetBytes) {
    auto cache = painter.shadows().borrow_mut();
    while (cache->bytes + n > ui::painter::kShadowBudgetBytes && !cache->sprites.empty()) {
      const auto first = cache->sprites.begin();
      const std::size_t size = first->second.pixels->byte_size();
      // The count is unsigned, so it stops at zero rather than wrapping round.
      cache->bytes = cache->bytes > size ? cache->bytes - size : 0;
      cache->sprites.erase(first);
    }
    if (const auto old = cache->sprites.find(key); old != cache->sprites.end()) {
      const std::size_t size = old->second.pixels->byte_size();
      cache->bytes = cache->bytes > size ? cache->bytes - size : 0;
      cache->sprites.erase(old);
    }
    cache->sprites.emplace(key, out);
    cache->bytes += n;
  }
  return out;
}

void paint_drop_shadow(const ui::painter::Painter& painter, cairo_t* cr, const dozu_du::Rect& rect,
                       float radius) {
  // Comparisons with NaN are false, so NaN edges would slip past the size test below.
  if (!std::isfinite(rect.x0) || !std::isfinite(rect.y0) || !std::isfinite(rect.x1) ||
      !std::isfinite(rect.y1)) {
    return;
  }
  if (rect.x1 <= rect.x0 || rect.y1 <= rect.y0) return;
  // The size is rounded from the difference of the edges, not from each rounded edge, so a
  // rectangle moved by part of a pixel normally keeps its size and its cached sprite.
  const auto width = velm_base::round_to<std::uint32_t>(rect.x1 - rect.x0);
  const auto height = velm_base::round_to<std::uint32_t>(rect.y1 - rect.y0);
  // A sliver such as 0.3 pixels wide rounds to nothing and casts no shadow.
  if (width == 0 || height == 0) return;
  const std::optional<ShadowSprite> sprite = shadow_sprite(painter, width, height, radius);
  if (!sprite) return;
  // Steps back by the margin so that the shape inside the sprite lands on the rectangle; 64 bits
  // keep the subtraction from overflowing at the lowest coordinates.
  const std::int64_t x = std::int64_t{velm_base::round_to<std::int32_t>(rect.x0)} - kShadowMargin;
  // Stepping back two pixels less than the margin drops the shadow 2 pixels below the rectangle.
  const std::int64_t y = std::int64_t{velm_base::round_to<std::int32_t>(rect.y0)} - (kShadowMargin - 2);
  draw_sprite(cr, *sprite->pixels, velm_base::saturating_cast<std::int32_t>(x),
              velm_base::saturating_cast<std::int32_t>(y));
}

}  // namespace viewer::render
