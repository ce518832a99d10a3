#pragma once
// The CPU frame: premultiplied pixels in cairo's native 0xAARRGGBB words (on
// this little-endian machine the bytes B, G, R, A), which is also what the
// software presenter shows, with the cairo context that paints into it.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "viewer/ui/painter/sprite.hpp"

struct _cairo;
struct _cairo_surface;

namespace viewer::render {

// cairo cannot address image sides beyond this.
inline constexpr std::uint32_t kMaxFrameSide = 32767;
// Two 16384-pixel square frames' worth; far beyond any window.
inline constexpr std::size_t kMaxFrameBytes = std::size_t{1} << 30;

struct CairoDeleter {
  void operator()(_cairo* cr) const noexcept;
  void operator()(_cairo_surface* surface) const noexcept;
};
using CairoHandle = std::unique_ptr<_cairo, CairoDeleter>;
using CairoSurfaceHandle = std::unique_ptr<_cairo_surface, CairoDeleter>;

class FramePixmap {
 public:
  // None when a side is 0 or too large for cairo, or the bytes exceed the
  // cap: sizes are checked before anything is allocated.
  static std::optional<FramePixmap> make(std::uint32_t width, std::uint32_t height);

  std::uint32_t width() const noexcept { return width_; }
  std::uint32_t height() const noexcept { return height_; }
  // Finishes cairo's pending work before the words are read.
  const std::vector<std::uint32_t>& words();
  _cairo* cairo() const noexcept { return cr_.get(); }
  // Fills every pixel with one premultiplied word.
  void clear(std::uint32_t word);

 private:
  FramePixmap() = default;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::unique_ptr<std::vector<std::uint32_t>> words_;  // stable address for cairo
  CairoSurfaceHandle surface_;
  CairoHandle cr_;
};

// Copies a sprite onto the frame with its top-left pixel at (x, y): opacity
// 1, source-over, whole pixels.
void draw_sprite(_cairo* cr, const ui::painter::SpritePixels& sprite, std::int32_t x, std::int32_t y);

// A cairo image surface over a sprite's words (borrowed, read-only use).
CairoSurfaceHandle sprite_surface(const ui::painter::SpritePixels& sprite);

// The frame as R, G, B, A bytes with straight alpha, for PNG writers.
std::vector<std::uint8_t> unpremultiplied_rgba(const std::vector<std::uint32_t>& words);

}  // namespace viewer::render
