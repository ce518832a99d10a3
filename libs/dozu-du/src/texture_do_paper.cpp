// Exact-byte arithmetic: compiled without floating-point contraction.
#include <algorithm>
#include <cmath>
#include <limits>

#include "velm_base/colour.hpp"
#include "velm_base/number.hpp"

#include "dozu_du/texture.hpp"
#include "texture_canvas.hpp"
#include "texture_painters.hpp"

namespace dozu_du {

namespace {

// Separate streams keep the two layers from drawing the same values at the same lattice points.
constexpr std::uint32_t kFineStream = 0xAE9EB5C4u;
constexpr std::uint32_t kStretchedStream = 0x9CFC58FAu;

// The caller clamps the channel to 0..255, so the cast to unsigned can't wrap.
std::uint8_t premultiply(int channel, std::uint32_t alpha) noexcept {
  return velm_base::multiply_channels(static_cast<std::uint32_t>(channel), alpha);
}

}  // namespace

// Hand-made paper: a grain of two value-noise layers, strongest away from the
// page column. No shapes, so every byte is the same on every machine.
Pixmap paint_do_paper(std::uint32_t width, std::uint32_t height, std::uint32_t base, float page_left,
                      float page_width, float scale) {
  const float s = sanitize_scale(scale);
  Pixmap pixmap;
  pixmap.width = texture_side(width);
  pixmap.height = texture_side(height);
  pixmap.rgba.assign(static_cast<std::size_t>(pixmap.width) * pixmap.height * 4, 0);
  const int r = static_cast<int>(base & 0xFF);
  const int g = static_cast<int>((base >> 8) & 0xFF);
  const int b = static_cast<int>((base >> 16) & 0xFF);
  const std::uint32_t a = base >> 24;
  // The fade is 140 logical units whatever the margin, so a narrow margin may never reach full
  // grain.
  const float fade = std::max(140.0f * s, 1.0f);
  const float page_right = page_left + page_width;
  std::uint8_t* p = pixmap.rgba.data();
  for (std::uint32_t y = 0; y < pixmap.height; ++y) {
    // Noise is sampled in logical units, so the grain grows with the scale.
    const float v = static_cast<float>(y) / s;
    for (std::uint32_t x = 0; x < pixmap.width; ++x, p += 4) {
      const float fx = static_cast<float>(x);
      const float d = distance_from_column(fx, page_left, page_right);
      const float t = std::clamp(d / fade, 0.0f, 1.0f);
      int k = 0;
      if (t > 0.0f) {
        const float u = fx / s;
        const float grain1 = value_noise(u / 9.0f, v / 9.0f, kFineStream);
        // Cells here are 62.5 units wide and 5 high, which stretches the grain sideways; the first
        // layer's are 9 by 9.
        const float grain2 = value_noise(u * 0.08f / 5.0f, v / 5.0f, kStretchedStream);
        const float m = (0.45f * grain1 + 0.55f * grain2) - 0.5f;
        // The shift stays within -7..7. Grains of 0.8 and 0.6 give m = 0.19, so 2.66 and a shift
        // of 3 at t = 1. Adding the same k to each channel changes lightness with little change of
        // hue.
        k = velm_base::round_to<std::int32_t>((m + m) * 7.0f * t);
      }
      p[0] = premultiply(std::clamp(r + k, 0, 255), a);
      p[1] = premultiply(std::clamp(g + k, 0, 255), a);
      p[2] = premultiply(std::clamp(b + k, 0, 255), a);
      p[3] = static_cast<std::uint8_t>(a);
    }
  }
  return pixmap;
}

}  // namespace dozu_du
