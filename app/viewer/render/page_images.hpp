#pragma once
// A page's pictures on a CPU pixmap: each picture's bytes are decoded once
// per thread (per crop) into a cache of premultiplied pixmaps, and every
// paint scales the cached pixmap into the picture's box.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "viewer/render/pixmap.hpp"

namespace viewer::render {

using ImageBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// `srcRect` insets in thousandths of a percent of the side (100000 = all).
struct ImageCrop {
  std::int32_t l = 0;
  std::int32_t t = 0;
  std::int32_t r = 0;
  std::int32_t b = 0;
  bool operator==(const ImageCrop&) const = default;
};

// One picture placed on a page; the box is in twips.
struct PageImage {
  ImageBytes bytes;
  std::optional<ImageCrop> crop;
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  std::int32_t z_order = 0;
};

using SharedPixmap = std::shared_ptr<const Pixmap>;

struct ImageKey {
  const void* bytes = nullptr;  // identity of the shared buffer
  ImageCrop crop;
  bool operator==(const ImageKey&) const = default;
};

struct ImageKeyHash {
  std::size_t operator()(const ImageKey& key) const noexcept;
};

inline constexpr std::uint64_t kImageCacheBudget = 536870912;  // 512 MiB

struct ImageCacheEntry {
  ImageBytes bytes;    // keeps the key's buffer alive
  SharedPixmap value;  // none when decoding failed or the crop left nothing
  std::uint64_t tick = 0;
};

struct ImageCache {
  std::unordered_map<ImageKey, ImageCacheEntry, ImageKeyHash> entries;
  std::uint64_t total = 0;
  std::uint64_t tick = 0;
  std::uint64_t budget = kImageCacheBudget;
  bool borrowed = false;
};

// The calling thread's cache.
ImageCache& thread_image_cache();

// The cropped, premultiplied picture, decoded on a miss; none for pictures
// that cannot be shown (reported once under `VELM_IMG_DBG`).
SharedPixmap decode_image_cached(ImageCache& cache, const ImageBytes& bytes,
                                 const std::optional<ImageCrop>& crop);

// The pixel rectangle a crop keeps of a W × H picture: x0, y0, x1, y1.
std::array<std::int64_t, 4> crop_bounds(const ImageCrop& crop, float width, float height);

void draw_page_images(Pixmap& pixmap, std::span<const PageImage> images, float scale, float offset_x,
                      float offset_y);

// The same into an existing cairo context.
void draw_page_images(cairo_t* cr, std::span<const PageImage> images, float scale, float offset_x,
                      float offset_y);

}  // namespace viewer::render
