#pragma once
// The small premultiplied images the painter keeps (glyph stamps, shadow
// sprites, canvas textures), in cairo's native pixel order so the CPU
// painter copies them without conversion, and the shared copies the GPU
// renderer uploads, keyed by a process-wide id.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "dozu_du/pixmap.hpp"

namespace viewer::ui::painter {

// Premultiplied 0xAARRGGBB words, rows top to bottom without padding.
struct SpritePixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> words;

  std::size_t byte_size() const noexcept { return words.size() * 4; }
};

using SharedSprite = std::shared_ptr<const SpritePixels>;

// What the GPU renderer uploads: the same bytes, tagged once.
struct GpuImage {
  SharedSprite pixels;
  std::uint64_t id = 0;
};

// A new id from the process-wide counter (thread-safe).
std::uint64_t next_gpu_image_id() noexcept;

GpuImage gpu_image_of(SharedSprite pixels);

// R, G, B, A bytes to words; the sizes are the pixmap's own.
SpritePixels sprite_from_rgba(const dozu_du::Pixmap& pixmap);

}  // namespace viewer::ui::painter
