/*
 * Decodes the PNG linked into the program, turns its premultiplied pixels into straight alpha and
 * hands them to SDL as the window's icon. Any step that fails ends the work quietly, leaving the
 * window as it was.
 */
#include "viewer/shell/window_icon.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "viewer/render/image_decode.hpp"

extern "C" const unsigned char velm_window_icon_png[];
extern "C" const std::size_t velm_window_icon_png_size;

namespace viewer::shell {

std::array<std::uint8_t, 4> unpremultiply_pixel(std::array<std::uint8_t, 4> pixel) noexcept {
  const std::uint8_t alpha = pixel[3];
  if (alpha == 255) return pixel;
  if (alpha == 0) return {0, 0, 0, 0};
  const double factor = static_cast<double>(alpha) / 255.0;
  for (std::size_t i = 0; i < 3; ++i) {
    // A channel of 40 at alpha 100 becomes 102. A channel larger than its alpha would pass 255, so
    // it is clamped before the cast.
    const double value = std::clamp(static_cast<double>(pixel[i]) / factor + 0.5, 0.0, 255.0);
    pixel[i] = static_cast<std::uint8_t>(value);
  }
  return pixel;
}

std::optional<IconImage> window_icon_from_png(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  auto decoded = render::decode_image(bytes);
  if (!decoded) return std::nullopt;
  IconImage icon{decoded->width(), decoded->height(), {}};
  // Widening to `size_t` first keeps the product from overflowing 32 bits.
  icon.rgba.reserve(std::size_t{icon.width} * icon.height * 4);
  for (std::uint32_t y = 0; y < icon.height; ++y) {
    for (std::uint32_t x = 0; x < icon.width; ++x) {
      const auto straight = unpremultiply_pixel(decoded->pixel(x, y));
      icon.rgba.insert(icon.rgba.end(), straight.begin(), straight.end());
    }
  }
  return icon;
}

void set_window_icon(SDL_Window* window) {
  const std::optional<IconImage> icon =
      window_icon_from_png(std::span<const std::uint8_t>(velm_window_icon_png, velm_window_icon_png_size));
  if (!icon) return;
  // The surface borrows the pixels without copying them, so `icon` must outlive it; the row pitch
  // is 4 bytes a pixel.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(icon->rgba.data()), static_cast<int>(icon->width),
      static_cast<int>(icon->height), 32, static_cast<int>(icon->width * 4), SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace viewer::shell
