#include "viewer/render/pixmap.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "velm_base/fatal.hpp"

namespace viewer::render {

namespace {

PixelRgba word_to_rgba(std::uint32_t word) noexcept {
  return {static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
          static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 24)};
}

}  // namespace

std::expected<Pixmap, std::string> Pixmap::create(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || width > kMaxPixmapSide || height > kMaxPixmapSide) {
    return std::unexpected(
        fmt::format("pixmap {}×{} outside 1 to {} pixels per side", width, height, kMaxPixmapSide));
  }
  CairoSurface surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return std::unexpected(fmt::format("pixmap {}×{}: {}", width, height,
                                       cairo_status_to_string(cairo_surface_status(surface.get()))));
  }
  return Pixmap(std::move(surface), width, height);
}

CairoContext Pixmap::context() const {
  CairoContext cr(cairo_create(surface_.get()));
  cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
  return cr;
}

std::uint32_t* Pixmap::row(std::uint32_t y) const noexcept {
  unsigned char* data = cairo_image_surface_get_data(surface_.get());
  const int stride = cairo_image_surface_get_stride(surface_.get());
  return reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(stride) * y);
}

PixelRgba Pixmap::pixel(std::uint32_t x, std::uint32_t y) const {
  if (x >= width_ || y >= height_) velm_base::fatal(fmt::format("pixel ({}, {}) outside the pixmap", x, y));
  cairo_surface_flush(surface_.get());
  return word_to_rgba(row(y)[x]);
}

std::vector<std::uint8_t> Pixmap::premultiplied_rgba() const {
  cairo_surface_flush(surface_.get());
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(byte_size()));
  for (std::uint32_t y = 0; y < height_; ++y) {
    const std::uint32_t* words = row(y);
    for (std::uint32_t x = 0; x < width_; ++x) {
      const PixelRgba p = word_to_rgba(words[x]);
      out.insert(out.end(), p.begin(), p.end());
    }
  }
  return out;
}

std::vector<std::uint8_t> Pixmap::straight_rgba() const {
  std::vector<std::uint8_t> out = premultiplied_rgba();
  for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
    const std::uint8_t alpha = out[i + 3];
    if (alpha == 255) continue;
    for (std::size_t c = 0; c < 3; ++c) out[i + c] = unpremultiply(out[i + c], alpha);
  }
  return out;
}

void Pixmap::fill(RgbaF colour) {
  const CairoContext cr = context();
  cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
  set_source(cr.get(), colour);
  cairo_paint(cr.get());
}

std::expected<Pixmap, std::string> Pixmap::cut(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                                               std::uint32_t y1) const {
  if (x0 >= x1 || y0 >= y1 || x1 > width_ || y1 > height_) {
    return std::unexpected(fmt::format("cut {}..{} × {}..{} outside {}×{}", x0, x1, y0, y1, width_, height_));
  }
  auto out = create(x1 - x0, y1 - y0);
  if (!out) return out;
  cairo_surface_flush(surface_.get());
  for (std::uint32_t y = y0; y < y1; ++y) {
    std::memcpy(out->row(y - y0), row(y) + x0, std::size_t{x1 - x0} * 4);
  }
  out->mark_dirty();
  return out;
}

void set_source(cairo_t* cr, RgbaF colour) {
  cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, colour.a);
}

}  // namespace viewer::render
