#pragma once
// The canvas textures: procedural pictures painted behind the document pages
// on the desk beside the page column. Each painter is a plain function of its
// arguments; the same arguments give the same bytes on every run.

#include <cstdint>
#include <optional>
#include <string_view>

#include "dozu_du/colour.hpp"
#include "dozu_du/pixmap.hpp"

namespace dozu_du {

// width, height: device pixels (each clamped to 1..16384); base: the desk
// colour as R | G << 8 | B << 16 | A << 24; page_left, page_width: the page
// column in device pixels (finite); scale: device pixels per logical unit.
using TexturePainter = Pixmap (*)(std::uint32_t width, std::uint32_t height, std::uint32_t base,
                                  float page_left, float page_width, float scale);

inline constexpr std::uint32_t kMaxTextureSide = 16384;

// The painter of the texture whose id equals `id` byte for byte.
std::optional<TexturePainter> texture_painter(std::string_view id) noexcept;

// The stateless random numbers the painters draw from.
std::uint32_t mix32(std::uint32_t v) noexcept;
std::uint32_t lattice_hash(std::uint32_t x, std::uint32_t y, std::uint32_t stream) noexcept;
// In 0..1, both ends included.
float rand01(std::uint32_t x, std::uint32_t y, std::uint32_t stream) noexcept;
// Smooth lattice noise in 0..1 with cells of one unit.
float value_noise(float p, float q, std::uint32_t stream) noexcept;

// An opaque shape colour derived from the base colour by per-channel amounts: on a
// light base the amounts are subtracted; on a dark base a positive amount
// moves the channel toward black by 3d/255 of its value and a negative one
// toward white by that share of its distance to 255.
Rgba tone(Rgba base, bool dark, int dr, int dg, int db) noexcept;
// Luma below 128.
bool base_is_dark(Rgba base) noexcept;

}  // namespace dozu_du
