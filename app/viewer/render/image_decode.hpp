#pragma once
// Pictures of a document decoded into premultiplied pixmaps: PNG and JPEG,
// recognised from their bytes, within fixed limits checked from the header
// before any pixel memory is taken.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "viewer/render/pixmap.hpp"

namespace viewer::render {

inline constexpr std::uint32_t kMaxImageSide = 16384;
inline constexpr std::uint64_t kMaxDecodedImageBytes = 268435456;  // 256 MiB

// A straight-alpha channel value scaled by alpha, halves rounded up.
constexpr std::uint8_t premultiply_channel(std::uint8_t channel, std::uint8_t alpha) noexcept {
  const unsigned t = unsigned{channel} * alpha + 128;
  return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

// The decoded picture, premultiplied; the error is the decoder's text. A
// picture with a side of 0 decodes to an error too (callers draw nothing).
std::expected<Pixmap, RenderError> decode_image(std::span<const std::uint8_t> bytes);

// Writes the pixmap as a PNG file with straight alpha: 8-bit RGB when every
// pixel is opaque, RGBA otherwise. A failed write removes what it wrote.
std::expected<void, RenderError> write_png(const std::string& path, const Pixmap& pixmap);

}  // namespace viewer::render
