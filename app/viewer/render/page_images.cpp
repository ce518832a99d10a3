/*
 * Draws placed pictures with cairo, decoding through a per-thread cache. draw_page_images sorts
 * the pictures, borrows the cache for the whole loop and asks decode_image_cached for each one; a
 * miss goes through decode_and_crop, whose result is stored even when it is null. Entries leave
 * when nobody else holds their bytes or when the budget needs room.
 */
#include "viewer/render/page_images.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include <fmt/format.h>

#include "velm_base/env_switch.hpp"
#include "velm_base/fatal.hpp"
#include "velm_base/number.hpp"
#include "viewer/render/image_decode.hpp"

namespace viewer::render {

namespace {

void trace(const std::string& message) {
  if (velm_base::env_switch_set(velm_base::EnvSwitch::ImageTrace)) fmt::print(stderr, "[img] {}\n", message);
}

// The cache is borrowed for a whole paint; a nested borrow would hand out
// entries while they are being replaced.
class CacheBorrow {
 public:
  explicit CacheBorrow(ImageCache& cache) : cache_(cache) {
    // A plain flag is enough, since each thread has its own cache and only nesting on that thread
    // has to be caught.
    if (cache_.borrowed) velm_base::fatal("the picture cache is already borrowed on this thread");
    cache_.borrowed = true;
  }
  ~CacheBorrow() { cache_.borrowed = false; }
  // A copy's destructor would clear the flag while the first borrow was still active.
  CacheBorrow(const CacheBorrow&) = delete;
  CacheBorrow& operator=(const CacheBorrow&) = delete;
  ImageCache& cache() { return cache_; }

 private:
  ImageCache& cache_;
};

// A failed picture counts as 0 bytes, so it takes nothing from the budget.
std::uint64_t value_size(const SharedPixmap& value) { return value ? value->byte_size() : 0; }

SharedPixmap decode_and_crop(const ImageBytes& bytes, const std::optional<ImageCrop>& crop) {
  auto decoded = decode_image(*bytes);
  if (!decoded) {
    trace(fmt::format("decode {} byte: {}", bytes->size(), display(decoded.error())));
    return nullptr;
  }
  // Insets that are all zero or negative cut nothing, so the decoded picture is kept whole.
  const bool crops = crop && (crop->l > 0 || crop->t > 0 || crop->r > 0 || crop->b > 0);
  if (!crops) return std::make_shared<const Pixmap>(std::move(*decoded));
  const float w = static_cast<float>(decoded->width());
  const float h = static_cast<float>(decoded->height());
  const auto [x0, y0, x1, y1] = crop_bounds(*crop, w, h);
  // Opposite insets that meet or cross leave nothing: l 60000 with r 50000 on a width of 100 gives
  // x0 60 and x1 50.
  if (x1 <= x0 || y1 <= y0) {
    trace(fmt::format("srcRect [{}, {}, {}, {}] cắt rỗng trên {}×{}", crop->l, crop->t, crop->r, crop->b,
                      velm_base::format_shortest(w), velm_base::format_shortest(h)));
    return nullptr;
  }
  auto cut = decoded->cut(static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0),
                          static_cast<std::uint32_t>(x1), static_cast<std::uint32_t>(y1));
  if (!cut) return nullptr;
  return std::make_shared<const Pixmap>(std::move(*cut));
}

}  // namespace

// Mixes in the same fields that ImageKey's equality compares, one after another, so equal keys
// hash alike and the order of the insets matters.
std::size_t ImageKeyHash::operator()(const ImageKey& key) const noexcept {
  std::size_t h = std::hash<const void*>{}(key.bytes);
  for (const std::int32_t v : {key.crop.l, key.crop.t, key.crop.r, key.crop.b}) {
    h ^= std::hash<std::int32_t>{}(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  }
  return h;
}

ImageCache& thread_image_cache() {
  thread_local ImageCache cache;
  return cache;
}

// Each far edge is measured back from the full side. For a width of 200, l 25000 and r 10000 give
// x0 = 50 and x1 = 180.
std::array<std::int64_t, 4> crop_bounds(const ImageCrop& crop, float width, float height) {
  const auto fraction = [](std::int32_t v) {
    // Negative insets count as 0 and those above 100000 as the whole side, which keeps the bounds
    // inside the picture.
    return std::min(static_cast<float>(std::max(v, 0)) / 100000.0f, 1.0f);
  };
  const auto round = [](float v) { return static_cast<std::int64_t>(std::round(v)); };
  return {round(fraction(crop.l) * width), round(fraction(crop.t) * height),
          round(width - fraction(crop.r) * width), round(height - fraction(crop.b) * height)};
}

SharedPixmap decode_image_cached(ImageCache& cache, const ImageBytes& bytes,
                                 const std::optional<ImageCrop>& crop) {
  if (!bytes) return nullptr;
  // No crop and an all-zero crop share one key. The key is only an address, which cannot be reused
  // while the entry holds the buffer.
  const ImageKey key{bytes.get(), crop.value_or(ImageCrop{})};
  cache.tick += 1;
  if (const auto it = cache.entries.find(key); it != cache.entries.end()) {
    // Hits refresh the tick, so the lowest tick marks the least recently used entry.
    it->second.tick = cache.tick;
    return it->second.value;
  }
  // Pictures of documents that were closed are held by the cache alone.
  std::erase_if(cache.entries, [&](const auto& item) {
    if (item.second.bytes.use_count() > 1) return false;
    cache.total -= value_size(item.second.value);
    return true;
  });
  SharedPixmap value = decode_and_crop(bytes, crop);
  const std::uint64_t size = value_size(value);
  // A picture larger than the whole budget empties the cache and is still stored, so total can
  // exceed budget. Evicting drops only the cache's share; a pixmap still held elsewhere stays
  // valid.
  while (cache.total + size > cache.budget && !cache.entries.empty()) {
    const auto oldest = std::ranges::min_element(
        cache.entries, [](const auto& a, const auto& b) { return a.second.tick < b.second.tick; });
    cache.total -= value_size(oldest->second.value);
    cache.entries.erase(oldest);
  }
  // A null value is stored too, so a picture that fails is not decoded and traced again on each
  // paint.
  cache.entries.emplace(key, ImageCacheEntry{bytes, value, cache.tick});
  cache.total += size;
  return value;
}

void draw_page_images(cairo_t* cr, std::span<const PageImage> images, float scale, float offset_x,
                      float offset_y) {
  std::vector<const PageImage*> order;
  order.reserve(images.size());
  for (const PageImage& image : images) order.push_back(&image);
  // Stable, so pictures with equal z_order keep the order they were given in.
  std::ranges::stable_sort(order, {}, &PageImage::z_order);
  CacheBorrow borrow(thread_image_cache());
  for (const PageImage* image : order) {
    const float w_px = image->width * scale;
    const float h_px = image->height * scale;
    // This and the range check come before decoding, so a picture that will not be drawn costs no
    // decode.
    if (!std::isfinite(w_px) || !std::isfinite(h_px) || !(w_px > 0) || !(h_px > 0)) continue;
    const float tx = image->x * scale + offset_x;
    const float ty = image->y * scale + offset_y;
    // Beyond cairo's fixed-point range the picture would wrap: leave it out.
    if (!std::isfinite(tx) || !std::isfinite(ty) || std::abs(tx) > kMaxCairoCoordinate ||
        std::abs(ty) > kMaxCairoCoordinate || w_px > kMaxCairoCoordinate || h_px > kMaxCairoCoordinate) {
      continue;
    }
    const SharedPixmap picture = decode_image_cached(borrow.cache(), image->bytes, image->crop);
    if (!picture) continue;
    cairo_save(cr);
    cairo_translate(cr, tx, ty);
    // From here one unit is one source pixel: a 400-pixel picture in a 100-pixel box is scaled by
    // 0.25, and the rectangle below covers it all.
    cairo_scale(cr, w_px / static_cast<float>(picture->width()),
                h_px / static_cast<float>(picture->height()));
    cairo_set_source_surface(cr, picture->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    // Bilinear samples past the border repeat the edge pixels instead of fading into transparency.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, picture->width(), picture->height());
    cairo_fill(cr);
    cairo_restore(cr);
  }
}

void draw_page_images(Pixmap& pixmap, std::span<const PageImage> images, float scale, float offset_x,
                      float offset_y) {
  const CairoContext cr = pixmap.context();
  draw_page_images(cr.get(), images, scale, offset_x, offset_y);
}

}  // namespace viewer::render
