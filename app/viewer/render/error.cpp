/*
 * Turns an error record into one sentence, with the kind deciding which fields are read and how
 * the shared status code is interpreted. Fields that a kind does not print are simply ignored, so
 * filling them in changes nothing in the text.
 */
#include "viewer/render/error.hpp"

#include <cairo.h>

#include <cstring>

#include <fmt/format.h>

#include "viewer/render/image_decode.hpp"
#include "viewer/render/pixmap.hpp"

namespace viewer::render {

std::string display(const RenderError& error) {
  switch (error.kind) {
    case RenderErrorKind::PixmapSize:
      return fmt::format("pixmap {}×{} outside 1 to {} pixels per side", error.width, error.height,
                         kMaxPixmapSide);
    case RenderErrorKind::PixmapMemory:
      return fmt::format("pixmap {}×{}: out of memory", error.width, error.height);
    case RenderErrorKind::PixmapSurface:
      return fmt::format("pixmap {}×{}: {}", error.width, error.height,
                         cairo_status_to_string(static_cast<cairo_status_t>(error.code)));
    // The corners are stored as x0, y0, x1, y1 but printed as one range per axis: a cut of 2, 3,
    // 10, 12 in an 8×8 pixmap reads "cut 2..10 × 3..12 outside 8×8".
    case RenderErrorKind::CutOutside:
      return fmt::format("cut {}..{} × {}..{} outside {}×{}", error.cut[0], error.cut[2], error.cut[1],
                         error.cut[3], error.width, error.height);
    case RenderErrorKind::PictureSide:
      return fmt::format("{}×{} exceeds {} pixels per side", error.width, error.height, kMaxImageSide);
    case RenderErrorKind::PictureBytes:
      return fmt::format("{}×{} exceeds {} bytes decoded", error.width, error.height, kMaxDecodedImageBytes);
    case RenderErrorKind::PictureEmpty:
      return fmt::format("{}×{} is empty", error.width, error.height);
    case RenderErrorKind::PictureDecode:
      return error.text;
    case RenderErrorKind::NotAPicture:
      return "not a PNG or JPEG picture";
    case RenderErrorKind::DeflateMemory:
      return fmt::format("{}: deflate: no memory", error.text);
    case RenderErrorKind::DeflateFailed:
      return fmt::format("{}: deflate failed ({})", error.text, error.code);
    case RenderErrorKind::WriteFailed:
      return fmt::format("{}: {}", error.text, std::strerror(error.code));
  }
  // Reached only when the kind holds a value outside the enumeration; the text is then empty.
  return {};
}

}  // namespace viewer::render
