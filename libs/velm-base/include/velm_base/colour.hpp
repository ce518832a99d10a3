#pragma once
// Colours as the files, the model and the screen carry them: four 8-bit sRGB
// channels with straight alpha, the float form the painters hand to the
// graphics libraries, and every conversion between the two, kept together so
// each path rounds the same way.

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "velm_base/hex.hpp"

namespace velm_base {

// One colour of four 8-bit channels; alpha is straight (the colour channels
// are not multiplied by it) and 255 is opaque.
struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;

  friend constexpr auto operator<=>(const Rgba&, const Rgba&) = default;
};

// The same colour as four channels in 0..1, straight alpha.
struct RgbaF {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;

  friend constexpr bool operator==(const RgbaF&, const RgbaF&) = default;
};

constexpr Rgba opaque(Rgba colour) noexcept {
  colour.a = 255;
  return colour;
}

// An opaque colour from exactly six hexadecimal digits ("RRGGBB"); none for
// any other text (no sign, no '#', no spaces).
constexpr std::optional<Rgba> parse_hex_rgb(std::string_view text) noexcept {
  if (text.size() != 6) return std::nullopt;
  const auto r = hex_pair_value(text[0], text[1]);
  const auto g = hex_pair_value(text[2], text[3]);
  const auto b = hex_pair_value(text[4], text[5]);
  if (!r || !g || !b) return std::nullopt;
  return Rgba{*r, *g, *b, 255};
}

// "RRGGBB" in upper-case digits; alpha is not written.
inline std::string hex_rgb_text(Rgba colour) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text(6, '0');
  const std::uint8_t channels[3] = {colour.r, colour.g, colour.b};
  for (std::size_t i = 0; i < 3; ++i) {
    text[2 * i] = kDigits[channels[i] >> 4];
    text[2 * i + 1] = kDigits[channels[i] & 0x0F];
  }
  return text;
}

// "RRGGBBAA" in upper-case digits.
inline std::string hex_rgba_text(Rgba colour) {
  return hex_rgb_text(colour) + hex_rgb_text(Rgba{colour.a, 0, 0}).substr(0, 2);
}

// One 8-bit channel in 0..1.
constexpr float channel_to_float(std::uint8_t channel) noexcept {
  return static_cast<float>(channel) / 255.0f;
}

// One 0..1 channel to the nearest byte, clamped; NaN gives 0.
inline std::uint8_t channel_to_byte(float channel) noexcept {
  if (std::isnan(channel)) return 0;
  return static_cast<std::uint8_t>(std::clamp(channel * 255.0f + 0.5f, 0.0f, 255.0f));
}

constexpr RgbaF to_float(Rgba colour) noexcept {
  return {channel_to_float(colour.r), channel_to_float(colour.g), channel_to_float(colour.b),
          channel_to_float(colour.a)};
}

// The colour's channels in 0..1 with its alpha taken as opaque.
constexpr RgbaF to_opaque_float(Rgba colour) noexcept { return to_float(opaque(colour)); }

inline Rgba to_bytes(RgbaF colour) noexcept {
  return {channel_to_byte(colour.r), channel_to_byte(colour.g), channel_to_byte(colour.b),
          channel_to_byte(colour.a)};
}

// first × second / 255 rounded to nearest, as the compositing library
// multiplies two 8-bit values (255 is odd, so no product falls on a half).
constexpr std::uint8_t multiply_channels(std::uint32_t first, std::uint32_t second) noexcept {
  return static_cast<std::uint8_t>((first * second + 127) / 255);
}

// The colour with each channel multiplied by its alpha, as premultiplied
// pixel formats store it.
constexpr Rgba premultiplied(Rgba colour) noexcept {
  return {multiply_channels(colour.r, colour.a), multiply_channels(colour.g, colour.a),
          multiply_channels(colour.b, colour.a), colour.a};
}

// A premultiplied channel value brought back to straight alpha, rounded to
// nearest; a fully transparent pixel has no colour left and gives 0.
constexpr std::uint8_t unpremultiply(std::uint8_t channel, std::uint8_t alpha) noexcept {
  if (alpha == 0) return 0;
  const unsigned value = (unsigned{channel} * 255 + alpha / 2) / alpha;
  return static_cast<std::uint8_t>(value < 255u ? value : 255u);
}

}  // namespace velm_base
