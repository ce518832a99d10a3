/*
 * Owns the pixel memory of a CPU frame and lets cairo draw straight into it, and copies cached
 * sprites onto such frames. The same words are reached both by cairo and by direct access, so each
 * direct read or write is paired with a flush, and writes also with a dirty mark. Sprite surfaces
 * borrow their pixels instead of copying them, and a last step converts finished words into
 * straight-alpha bytes.
 */
#include "viewer/render/frame_pixmap.hpp"

#include <cairo.h>

#include <algorithm>

#include "dozu_du/pixmap.hpp"

namespace viewer::render {

void CairoDeleter::operator()(cairo_t* cr) const noexcept { cairo_destroy(cr); }
void CairoDeleter::operator()(cairo_surface_t* surface) const noexcept { cairo_surface_destroy(surface); }

// The size check also keeps the int casts below in range. The words sit behind a pointer, so
// moving the finished frame out does not change the address cairo was given.
std::optional<FramePixmap> FramePixmap::make(std::uint32_t width, std::uint32_t height) {
  if (!dozu_du::pixmap_byte_size(width, height, kMaxFrameSide, kMaxFrameBytes)) return std::nullopt;
  FramePixmap out;
  out.width_ = width;
  out.height_ = height;
  // One side is widened before multiplying so the product cannot wrap at 32 bits. Zero words make
  // the new frame fully transparent.
  out.words_ = std::make_unique<std::vector<std::uint32_t>>(static_cast<std::size_t>(width) * height, 0u);
  out.surface_.reset(cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(out.words_->data()), CAIRO_FORMAT_ARGB32, static_cast<int>(width),
      static_cast<int>(height), static_cast<int>(width * 4)));
  // cairo reports failure through the status of the object it returns, not through a null pointer,
  // so both objects are asked.
  if (cairo_surface_status(out.surface_.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  out.cr_.reset(cairo_create(out.surface_.get()));
  if (cairo_status(out.cr_.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  return out;
}

// The reference stays valid while the frame lives, but call this again after more painting, since
// later drawing may still be pending in cairo.
const std::vector<std::uint32_t>& FramePixmap::words() {
  cairo_surface_flush(surface_.get());
  return *words_;
}

void FramePixmap::clear(std::uint32_t word) {
  cairo_surface_flush(surface_.get());
  std::fill(words_->begin(), words_->end(), word);
  // Tells cairo that the pixels changed behind its back; without it, cairo could go on using
  // content it had cached.
  cairo_surface_mark_dirty(surface_.get());
}

// The sprite's words must outlive the returned surface, which points into them.
CairoSurfaceHandle sprite_surface(const ui::painter::SpritePixels& sprite) {
  // cairo only reads the words through a source pattern.
  auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(sprite.words.data()));
  return CairoSurfaceHandle(cairo_image_surface_create_for_data(
      data, CAIRO_FORMAT_ARGB32, static_cast<int>(sprite.width), static_cast<int>(sprite.height),
      static_cast<int>(sprite.width * 4)));
}

void draw_sprite(cairo_t* cr, const ui::painter::SpritePixels& sprite, std::int32_t x, std::int32_t y) {
  if (sprite.width == 0 || sprite.height == 0 || sprite.width > kMaxFrameSide ||
      sprite.height > kMaxFrameSide) {
    return;
  }
  const CairoSurfaceHandle surface = sprite_surface(sprite);
  cairo_save(cr);
  // Drops the caller's transform so that x and y are device pixels and the sprite is neither
  // scaled nor resampled.
  cairo_identity_matrix(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_surface(cr, surface.get(), x, y);
  // The filter belongs to the pattern that the line above has just installed, so it cannot be set
  // earlier.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, x, y, sprite.width, sprite.height);
  cairo_fill(cr);
  // Also drops the context's hold on the sprite's surface, before the handle releases its own.
  cairo_restore(cr);
}

// Divides the alpha back out, rounding to nearest: the word 0x80402010 has alpha 128, so its red
// of 64 becomes (64 × 255 + 64) / 128 = 128, and the bytes are 128, 64, 32, 128. Zero alpha gives
// black instead of a division by zero, and a channel larger than its alpha is capped at 255.
std::vector<std::uint8_t> unpremultiplied_rgba(const std::vector<std::uint32_t>& words) {
  std::vector<std::uint8_t> out(words.size() * 4);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::uint32_t w = words[i];
    const std::uint32_t a = w >> 24;
    const auto straight = [a](std::uint32_t c) {
      return a == 0 ? std::uint8_t{0}
                    : static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
    };
    out[i * 4] = straight((w >> 16) & 0xFF);
    out[i * 4 + 1] = straight((w >> 8) & 0xFF);
    out[i * 4 + 2] = straight(w & 0xFF);
    out[i * 4 + 3] = static_cast<std::uint8_t>(a);
  }
  return out;
}

}  // namespace viewer::render
