/*
 * Owns the pixel memory behind page images and moves pixels in and out of it. A Pixmap wraps a
 * cairo image surface over a buffer from a shared pool; when cairo drops the surface, a callback
 * returns the buffer to the pool. Painting goes through a cairo context, while fill, cut and the
 * readers work on the rows directly. Direct access therefore flushes the surface first, and direct
 * writes mark it dirty afterwards. Pixels are premultiplied 32-bit words throughout, and only
 * straight_rgba divides the alpha out again.
 */
#include "viewer/render/pixmap.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include <fmt/format.h>

#include "velm_base/fatal.hpp"

namespace viewer::render {

namespace {

// Page pixmaps come and go one after another, each as large as the last:
// their buffers are kept for the next one, so the memory is not handed
// back to the system and faulted in afresh for every page. A few buffers
// are kept whichever thread gives them back; larger ones are never kept.
class BufferPool {
 public:
  // Only a buffer of exactly the wanted size is reused. The contents are whatever was left there,
  // so the caller must overwrite them, and the result is null when memory runs out.
  std::unique_ptr<unsigned char[]> take(std::size_t bytes) {
    {
      const std::lock_guard lock(mutex_);
      for (auto it = free_.begin(); it != free_.end(); ++it) {
        if (it->bytes == bytes) {
          std::unique_ptr<unsigned char[]> buffer = std::move(it->data);
          free_.erase(it);
          return buffer;
        }
      }
    }
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[bytes]);
  }
  // Takes ownership of `data` in every case; a buffer that is not kept is freed on return.
  void give(unsigned char* data, std::size_t bytes) {
    std::unique_ptr<unsigned char[]> buffer(data);
    if (bytes > kMaxKeptBytes) return;
    const std::lock_guard lock(mutex_);
    // The front entry has been kept longest and makes room, so sizes no longer in use drop out
    // over time.
    if (free_.size() >= kMaxKept) free_.erase(free_.begin());
    free_.push_back(Free{std::move(buffer), bytes});
  }

 private:
  static constexpr std::size_t kMaxKept = 8;
  // A 4096 × 4096 image takes exactly 64 MiB and is still kept; anything larger is freed.
  static constexpr std::size_t kMaxKeptBytes = std::size_t{64} << 20;
  struct Free {
    std::unique_ptr<unsigned char[]> data;
    std::size_t bytes = 0;
  };
  // Guards free_, since surfaces may be created and destroyed on different threads.
  std::mutex mutex_;
  std::vector<Free> free_;
};

// Never destroyed: a surface may give its buffer back during exit.
BufferPool& buffer_pool() {
  static auto* pool = new BufferPool;
  return *pool;
}

struct PooledBuffer {
  unsigned char* data = nullptr;
  std::size_t bytes = 0;
};

// Cairo tells user data apart by the address of the key, so its value does not matter.
const cairo_user_data_key_t kPooledBufferKey{};

// Cairo runs this when the last reference to the surface goes, so a context still holding the
// surface keeps the buffer out of the pool.
void give_back(void* user) {
  auto* buffer = static_cast<PooledBuffer*>(user);
  buffer_pool().give(buffer->data, buffer->bytes);
  delete buffer;
}

// The word cairo paints for a solid colour, taken from cairo itself on one
// pixel so that a fill by hand is the bytes its paint would be.
std::uint32_t solid_word(RgbaF colour) {
  std::uint32_t word = 0;
  cairo_surface_t* pixel = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(&word),
                                                               CAIRO_FORMAT_ARGB32, 1, 1, 4);
  cairo_t* cr = cairo_create(pixel);
  // SOURCE stores the colour with its alpha instead of blending it over the zero pixel.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  set_source(cr, colour);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Cairo may hold drawing back, so the word is read only after the flush.
  cairo_surface_flush(pixel);
  cairo_surface_destroy(pixel);
  return word;
}

// The word holds alpha in its top byte, then red, green and blue: 0xFF102030 gives 16, 32, 48,
// 255. Shifting the word keeps this independent of byte order.
PixelRgba word_to_rgba(std::uint32_t word) noexcept {
  return {static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
          static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 24)};
}

RenderError pixmap_memory_error(std::uint32_t width, std::uint32_t height) {
  return RenderError{.kind = RenderErrorKind::PixmapMemory, .width = width, .height = height};
}

}  // namespace

std::expected<Pixmap, RenderError> Pixmap::create(std::uint32_t width, std::uint32_t height) {
  return create_with_word(width, height, 0);
}

std::expected<Pixmap, RenderError> Pixmap::create_filled(std::uint32_t width, std::uint32_t height,
                                                         RgbaF colour) {
  return create_with_word(width, height, solid_word(colour));
}

std::expected<Pixmap, RenderError> Pixmap::create_with_word(std::uint32_t width, std::uint32_t height,
                                                            std::uint32_t word) {
  // Checked before anything else: the sides are cast to int and multiplied into a byte count
  // below.
  if (width == 0 || height == 0 || width > kMaxPixmapSide || height > kMaxPixmapSide) {
    return std::unexpected(
        RenderError{.kind = RenderErrorKind::PixmapSize, .width = width, .height = height});
  }
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(width));
  const std::size_t bytes = static_cast<std::size_t>(stride) * height;
  std::unique_ptr<unsigned char[]> data = buffer_pool().take(bytes);
  if (!data) return std::unexpected(pixmap_memory_error(width, height));
  // A kept buffer holds the last page: cleared again, without a fault per
  // page of memory as a fresh one would take. 32-bit pixels make the stride
  // whole words, so the rows are one run of words.
  if (word == 0) {
    std::memset(data.get(), 0, bytes);
  } else {
    std::fill_n(reinterpret_cast<std::uint32_t*>(data.get()), bytes / 4, word);
  }
  CairoSurface surface(cairo_image_surface_create_for_data(
      data.get(), CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height), stride));
  // Cairo reports failure through an error surface, not a null pointer. `data` still owns the
  // buffer here and frees it on return.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return std::unexpected(RenderError{.kind = RenderErrorKind::PixmapSurface,
                                       .width = width,
                                       .height = height,
                                       .code = static_cast<int>(cairo_surface_status(surface.get()))});
  }
  auto* pooled = new PooledBuffer{data.get(), bytes};
  // Ties the buffer's life to the surface. If this fails cairo will not call give_back, so the
  // record is deleted here and `data` frees the buffer.
  if (cairo_surface_set_user_data(surface.get(), &kPooledBufferKey, pooled, give_back) !=
      CAIRO_STATUS_SUCCESS) {
    delete pooled;
    return std::unexpected(pixmap_memory_error(width, height));
  }
  // Ownership passes only once the callback is attached; released earlier, the buffer would leak
  // on failure, and without the release it would be freed twice.
  data.release();
  return Pixmap(std::move(surface), width, height);
}

CairoContext Pixmap::context() const {
  CairoContext cr(cairo_create(surface_.get()));
  cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
  return cr;
}

// Neither flushes nor marks dirty: callers that read or write through the pointer do that around
// the whole run of rows.
std::uint32_t* Pixmap::row(std::uint32_t y) const noexcept {
  unsigned char* data = cairo_image_surface_get_data(surface_.get());
  const int stride = cairo_image_surface_get_stride(surface_.get());
  return reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(stride) * y);
}

PixelRgba Pixmap::pixel(std::uint32_t x, std::uint32_t y) const {
  // A bad coordinate is a caller's mistake and ends in a fatal error, unlike cut, which returns
  // one.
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

// Works on the premultiplied copy, so the pixmap itself is unchanged. Opaque pixels are skipped
// because their colours are the same in both forms.
std::vector<std::uint8_t> Pixmap::straight_rgba() const {
  std::vector<std::uint8_t> out = premultiplied_rgba();
  for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
    const std::uint8_t alpha = out[i + 3];
    if (alpha == 255) continue;
    for (std::size_t c = 0; c < 3; ++c) out[i + c] = unpremultiply(out[i + c], alpha);
  }
  return out;
}

// Replaces every pixel, alpha included, so a translucent colour does not blend with what was
// there.
void Pixmap::fill(RgbaF colour) {
  cairo_surface_flush(surface_.get());
  const std::uint32_t word = solid_word(colour);
  for (std::uint32_t y = 0; y < height_; ++y) std::fill_n(row(y), width_, word);
  mark_dirty();
}

std::expected<Pixmap, RenderError> Pixmap::cut(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                                               std::uint32_t y1) const {
  // The ends are exclusive and may equal the pixmap's size. With the starts below the ends,
  // testing the ends against the size covers the starts too.
  if (x0 >= x1 || y0 >= y1 || x1 > width_ || y1 > height_) {
    return std::unexpected(RenderError{
        .kind = RenderErrorKind::CutOutside, .width = width_, .height = height_, .cut = {x0, y0, x1, y1}});
  }
  auto out = create(x1 - x0, y1 - y0);
  if (!out) return out;
  cairo_surface_flush(surface_.get());
  for (std::uint32_t y = y0; y < y1; ++y) {
    // Source and copy may differ in stride, so rows are copied one by one. A cut from x 10 to 30
    // moves 20 words, or 80 bytes, per row.
    std::memcpy(out->row(y - y0), row(y) + x0, std::size_t{x1 - x0} * 4);
  }
  out->mark_dirty();
  return out;
}

void set_source(cairo_t* cr, RgbaF colour) {
  // Cairo expects straight components here and does the premultiplying itself.
  cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, colour.a);
}

}  // namespace viewer::render
