/*
 * Numbers images for the GPU renderer and repacks RGBA bytes into sprite words.
 */
#include "viewer/ui/painter/sprite.hpp"

#include <atomic>

namespace viewer::ui::painter {

std::uint64_t next_gpu_image_id() noexcept {
  // Relaxed order is enough for uniqueness; ids start at 1, leaving 0 to a default GpuImage.
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

GpuImage gpu_image_of(SharedSprite pixels) { return GpuImage{std::move(pixels), next_gpu_image_id()}; }

SpritePixels sprite_from_rgba(const dozu_du::Pixmap& pixmap) {
  SpritePixels out;
  out.width = pixmap.width;
  out.height = pixmap.height;
  const std::size_t count = pixmap.rgba.size() / 4;
  out.words.resize(count);
  const std::uint8_t* p = pixmap.rgba.data();
  for (std::size_t i = 0; i < count; ++i, p += 4) {
    // Bytes 10 20 30 FF (hex) become 0xFF102030.
    out.words[i] =
        (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
  return out;
}

}  // namespace viewer::ui::painter
