#pragma once
// The window icon: the embedded PNG turned into straight-alpha RGBA pixels.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct SDL_Window;

namespace viewer::shell {

struct IconImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // straight alpha, rows from the top
};

// One premultiplied pixel with its alpha undone: opaque pixels unchanged,
// each channel c / (alpha / 255) + 0.5 truncated and kept in 0..255, alpha 0
// giving black.
std::array<std::uint8_t, 4> unpremultiply_pixel(std::array<std::uint8_t, 4> pixel) noexcept;

// None when the bytes are empty or not a decodable image.
std::optional<IconImage> window_icon_from_png(std::span<const std::uint8_t> bytes);

// Sets the embedded icon on the window; a problem leaves it without one.
void set_window_icon(SDL_Window* window);

}  // namespace viewer::shell
