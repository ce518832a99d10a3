/*
 * Chooses a decoder from the first bytes of the data and runs the same steps for either format:
 * read the size from the header, check it against the limits, decode to straight RGBA bytes, then
 * premultiply them into a new pixmap. Each step returns its error at once, so a pixmap comes back
 * only after all have succeeded. The byte buffer and the pixmap exist together for a while, so a
 * picture briefly needs about twice its decoded size.
 */
#include "viewer/render/image_decode.hpp"

#include <png.h>

#include <array>
#include <vector>

#include <fmt/format.h>

#include "jpeg_shim.h"

namespace viewer::render {

namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// The side test comes first and keeps the product small enough for 64 bits. The byte limit is
// inclusive: 8192 by 8192 is exactly 256 MiB and passes, while 16384 by 16384 passes the side test
// but needs 1 GiB and fails here.
std::expected<void, RenderError> check_size(std::uint64_t width, std::uint64_t height) {
  if (width > kMaxImageSide || height > kMaxImageSide) {
    return std::unexpected(
        RenderError{.kind = RenderErrorKind::PictureSide, .width = width, .height = height});
  }
  if (width * height * 4 > kMaxDecodedImageBytes) {
    return std::unexpected(
        RenderError{.kind = RenderErrorKind::PictureBytes, .width = width, .height = height});
  }
  if (width == 0 || height == 0) {
    return std::unexpected(
        RenderError{.kind = RenderErrorKind::PictureEmpty, .width = width, .height = height});
  }
  return {};
}

RenderError decoder_error(const char* message) {
  return RenderError{.kind = RenderErrorKind::PictureDecode, .text = message};
}

// Straight RGBA rows into the pixmap's premultiplied native words.
Pixmap& store_rgba(Pixmap& pixmap, const std::vector<std::uint8_t>& rgba) {
  const std::uint32_t width = pixmap.width();
  for (std::uint32_t y = 0; y < pixmap.height(); ++y) {
    std::uint32_t* row = pixmap.row(y);
    const std::uint8_t* source = rgba.data() + std::size_t{y} * width * 4;
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t r = source[x * 4], g = source[x * 4 + 1], b = source[x * 4 + 2];
      const std::uint8_t a = source[x * 4 + 3];
      // Opaque pixels skip the scaling, which would not change them. A channel of 200 at alpha 128
      // becomes 100.
      if (a < 255) {
        r = premultiply_channel(r, a);
        g = premultiply_channel(g, a);
        b = premultiply_channel(b, a);
      }
      row[x] = (std::uint32_t{a} << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
    }
  }
  // The words were written directly, not through cairo, so the pixmap has to be told that its
  // contents changed.
  pixmap.mark_dirty();
  return pixmap;
}

// Owns libpng's read state and frees it on every return path. Copying is disabled because two
// records would free the same state. The version must be set before the first libpng call, which
// checks it.
struct PngImage {
  png_image image{};
  PngImage() { image.version = PNG_IMAGE_VERSION; }
  ~PngImage() { png_image_free(&image); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
};

std::expected<Pixmap, RenderError> decode_png(std::span<const std::uint8_t> bytes) {
  // The simplified reader reports failures in its record instead of jumping.
  PngImage png;
  if (png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size()) == 0) {
    return std::unexpected(decoder_error(png.image.message));
  }
  if (auto checked = check_size(png.image.width, png.image.height); !checked) {
    return std::unexpected(checked.error());
  }
  // Set after the header is read, which fills in the file's own format, and before
  // `PNG_IMAGE_SIZE`, which computes the buffer size from this field.
  png.image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(png.image));
  if (png_image_finish_read(&png.image, nullptr, rgba.data(), 0, nullptr) == 0) {
    return std::unexpected(decoder_error(png.image.message));
  }
  auto pixmap = Pixmap::create(png.image.width, png.image.height);
  if (!pixmap) return pixmap;
  store_rgba(*pixmap, rgba);
  return pixmap;
}

std::expected<Pixmap, RenderError> decode_jpeg(std::span<const std::uint8_t> bytes) {
  char message[256] = {};
  unsigned width = 0;
  unsigned height = 0;
  // The JPEG calls report success as 0, the reverse of the libpng calls above.
  if (velm_jpeg_read_size(bytes.data(), bytes.size(), &width, &height, message, sizeof message) != 0) {
    return std::unexpected(decoder_error(message));
  }
  if (auto checked = check_size(width, height); !checked) return std::unexpected(checked.error());
  // Widened before multiplying, so the product is not computed in 32 bits.
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
  if (velm_jpeg_decode_rgba(bytes.data(), bytes.size(), rgba.data(), width, height, message,
                            sizeof message) != 0) {
    return std::unexpected(decoder_error(message));
  }
  auto pixmap = Pixmap::create(width, height);
  if (!pixmap) return pixmap;
  store_rgba(*pixmap, rgba);
  return pixmap;
}

}  // namespace

// A matching signature settles the format: if that decoder fails, its error is returned and the
// other is not tried. Empty or too short data matches neither and is reported as not a picture.
std::expected<Pixmap, RenderError> decode_image(std::span<const std::uint8_t> bytes) {
  if (starts_with(bytes, kPngSignature)) return decode_png(bytes);
  constexpr std::array<std::uint8_t, 3> kJpegStart{0xFF, 0xD8, 0xFF};
  if (starts_with(bytes, kJpegStart)) return decode_jpeg(bytes);
  return std::unexpected(RenderError{.kind = RenderErrorKind::NotAPicture});
}

}  // namespace viewer::render
