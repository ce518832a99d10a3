#pragma once
// A CPU pixmap of premultiplied 8-bit pixels that cairo paints into. Cairo
// keeps each pixel as one native-endian 32-bit word (B, G, R, A bytes on
// this machine); the accessors below speak R, G, B, A.

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "velm_base/colour.hpp"
#include "viewer/render/error.hpp"

namespace viewer::render {

// Cairo's coordinates are 24.8 fixed point: beyond about 2^23 pixels they
// wrap. Every coordinate handed to it is kept inside this bound.
inline constexpr float kMaxCairoCoordinate = 4194304.0f;  // 2^22

// The largest side of any pixmap and the largest pixmap in bytes (a page at
// the side limit in both directions).
inline constexpr std::uint32_t kMaxPixmapSide = 16384;
inline constexpr std::uint64_t kMaxPixmapBytes = std::uint64_t{kMaxPixmapSide} * kMaxPixmapSide * 4;

using velm_base::RgbaF;
using velm_base::unpremultiply;

using PixelRgba = std::array<std::uint8_t, 4>;

struct CairoSurfaceDeleter {
  void operator()(cairo_surface_t* surface) const noexcept { cairo_surface_destroy(surface); }
};
struct CairoContextDeleter {
  void operator()(cairo_t* cr) const noexcept { cairo_destroy(cr); }
};
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;
using CairoContext = std::unique_ptr<cairo_t, CairoContextDeleter>;

// The clamp of one coordinate into cairo's safe range; NaN stays NaN so
// callers that test finiteness still see it. Inline: every point of every
// glyph outline passes through it.
inline float clamp_coordinate(float value) noexcept {
  if (std::isnan(value)) return value;
  return std::clamp(value, -kMaxCairoCoordinate, kMaxCairoCoordinate);
}

class Pixmap {
 public:
  // A transparent pixmap; an error naming the limit when a side is 0 or
  // above `kMaxPixmapSide`, or when the memory cannot be had.
  static std::expected<Pixmap, RenderError> create(std::uint32_t width, std::uint32_t height);

  // The same filled with `colour` as `fill` would leave it, in one pass over
  // the memory instead of two.
  static std::expected<Pixmap, RenderError> create_filled(std::uint32_t width, std::uint32_t height,
                                                          RgbaF colour);

  std::uint32_t width() const noexcept { return width_; }
  std::uint32_t height() const noexcept { return height_; }
  cairo_surface_t* surface() const noexcept { return surface_.get(); }

  // A drawing context over the whole pixmap (identity transform, source-over,
  // anti-aliased). Flushes are done by the readers below.
  CairoContext context() const;

  // The premultiplied pixel at (x, y) as R, G, B, A; both must be inside.
  PixelRgba pixel(std::uint32_t x, std::uint32_t y) const;

  // Every pixel, rows top to bottom, premultiplied R, G, B, A.
  std::vector<std::uint8_t> premultiplied_rgba() const;

  // Every pixel with the premultiplication undone (what a PNG stores).
  std::vector<std::uint8_t> straight_rgba() const;

  // Fills every pixel with `colour` (premultiplied), replacing what was there.
  void fill(RgbaF colour);

  // A new pixmap holding the rectangle [x0, x1) × [y0, y1), which must lie
  // inside and be non-empty.
  std::expected<Pixmap, RenderError> cut(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                                         std::uint32_t y1) const;

  // Row `y`'s words (native cairo order), for writers that fill pixels themselves.
  std::uint32_t* row(std::uint32_t y) const noexcept;

  std::uint64_t byte_size() const noexcept { return std::uint64_t{width_} * height_ * 4; }

  // Marks the pixels as written behind cairo's back.
  void mark_dirty() const noexcept { cairo_surface_mark_dirty(surface_.get()); }

 private:
  // Every word of the new pixmap is `word`.
  static std::expected<Pixmap, RenderError> create_with_word(std::uint32_t width, std::uint32_t height,
                                                             std::uint32_t word);
  Pixmap(CairoSurface surface, std::uint32_t width, std::uint32_t height)
      : surface_(std::move(surface)), width_(width), height_(height) {}
  CairoSurface surface_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

// A solid paint: the colour's premultiplied source, anti-aliased.
void set_source(cairo_t* cr, RgbaF colour);

}  // namespace viewer::render
