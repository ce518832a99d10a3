#pragma once
// The one error type of the pixel layer: a pixmap that cannot be had, a
// picture that cannot be decoded, a PNG that cannot be written.

#include <array>
#include <cstdint>
#include <string>

namespace viewer::render {

enum class RenderErrorKind : std::uint8_t {
  PixmapSize,     // a side of 0 or above `kMaxPixmapSide`
  PixmapMemory,   // the pixel memory cannot be had
  PixmapSurface,  // cairo refused the surface (`code` is its status)
  CutOutside,     // the cut rectangle is empty or not inside
  PictureSide,    // a picture side above `kMaxImageSide`
  PictureBytes,   // a picture above `kMaxDecodedImageBytes` decoded
  PictureEmpty,   // a picture with a side of 0
  PictureDecode,  // the decoder's own sentence (`text`)
  NotAPicture,    // neither PNG nor JPEG
  DeflateMemory,  // zlib had no memory (`text` is the file)
  DeflateFailed,  // zlib stopped (`code` is its status, `text` the file)
  WriteFailed,    // the file cannot be written (`code` is the errno, `text` the file)
};

struct RenderError {
  RenderErrorKind kind = RenderErrorKind::PixmapSize;
  // The pixmap's or picture's size in pixels.
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  // The cut rectangle: x0, y0, x1, y1.
  std::array<std::uint32_t, 4> cut{};
  // The file written, or the decoder's sentence.
  std::string text;
  // The system, zlib or cairo status.
  int code = 0;

  bool operator==(const RenderError&) const = default;
};

// The one-sentence text ("pixmap 0×10 outside 1 to 16384 pixels per side",
// "/tmp/page.png: No such file or directory").
std::string display(const RenderError& error);

}  // namespace viewer::render
