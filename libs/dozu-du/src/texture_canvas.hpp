#pragma once
// What the shape-drawing texture painters share: the opening steps (size
// clamp, opaque base fill, logical size and margins, light or dark base),
// fills and strokes through the scale transform, the path builders, and the
// closing fade toward the page column.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "dozu_du/pixmap.hpp"
#include "dozu_du/texture.hpp"
#include "dozu_du/vector_path.hpp"

struct _cairo;
struct _cairo_surface;

namespace dozu_du {

// The painter's scale: a finite positive value, else 1.
float sanitize_scale(float scale) noexcept;
// A requested side clamped to 1..16384.
std::uint32_t texture_side(std::uint32_t side) noexcept;

// How far a pixel column lies outside the page column: 0 within it.
inline float distance_from_column(float x, float page_left, float page_right) noexcept {
  if (x < page_left) return page_left - x;
  if (x > page_right) return x - page_right;
  return 0.0f;
}

enum class StrokeCap : std::uint8_t { Butt, Round };

class TextureCanvas {
 public:
  TextureCanvas(std::uint32_t width, std::uint32_t height, std::uint32_t base, float page_left,
                float page_width, float scale);
  TextureCanvas(const TextureCanvas&) = delete;
  TextureCanvas& operator=(const TextureCanvas&) = delete;
  ~TextureCanvas();

  float s() const noexcept { return s_; }
  float lw() const noexcept { return lw_; }
  float lh() const noexcept { return lh_; }
  float ml() const noexcept { return ml_; }
  float mr() const noexcept { return mr_; }
  Rgba base() const noexcept { return base_; }
  Rgba tone(int dr, int dg, int db) const noexcept { return dozu_du::tone(base_, dark_, dr, dg, db); }

  // A path that did not build is skipped.
  void fill(const std::optional<VectorPath>& path, Rgba colour);
  void stroke(const std::optional<VectorPath>& path, Rgba colour, float width, StrokeCap cap);
  // The rectangle x 0..width, y top..top + height in logical units; negative
  // or NaN sizes count as 0 and non-finite edges draw nothing.
  void fill_band(Rgba colour, float top, float width, float height);

  // The fade toward the page column, then the pixmap premultiplied by the
  // base alpha.
  Pixmap finish() &&;

 private:
  Pixmap pixmap_;
  _cairo_surface* surface_ = nullptr;
  _cairo* cr_ = nullptr;
  Rgba base_;
  std::uint8_t base_alpha_ = 255;
  bool dark_ = false;
  float s_ = 1.0f;
  float lw_ = 0.0f;
  float lh_ = 0.0f;
  float ml_ = 0.0f;
  float mr_ = 0.0f;
  float page_left_ = 0.0f;
  float page_width_ = 0.0f;
};

// One island of a karst outline: centre x, half-width and height.
struct Island {
  float cx = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
};

std::optional<VectorPath> karst_path(std::span<const Island> islands, float base_y);
std::optional<VectorPath> roofline_path(float edge_x, float side, float width, float y_even, float y_odd,
                                        float base_y);
std::optional<VectorPath> arch_path(float cx, float base_y, float w, float height);
std::optional<VectorPath> leaf_path(float cx, float cy, float r);
std::optional<VectorPath> petal_path(float cx, float cy, float w, float len, float angle_deg);
// The oval inscribed in the rectangle; none unless the rectangle is finite
// with a positive width and height.
std::optional<VectorPath> oval_path(float x, float y, float width, float height);
std::optional<VectorPath> circle_path(float cx, float cy, float r);

}  // namespace dozu_du
