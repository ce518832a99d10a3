#include "zuzi_dez/theme.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "velm_base/number.hpp"

namespace zuzi_dez {
namespace {

struct Hsl {
  double hue = 0;  // 0..1
  double saturation = 0;
  double lightness = 0;
};

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

Hsl to_hsl(Rgb color) {
  const double red = color.red / 255.0;
  const double green = color.green / 255.0;
  const double blue = color.blue / 255.0;
  const double max = std::max({red, green, blue});
  const double min = std::min({red, green, blue});
  Hsl hsl;
  hsl.lightness = (max + min) / 2;
  const double delta = max - min;
  if (std::fabs(delta) < kEpsilon) return hsl;
  hsl.saturation = hsl.lightness <= 0.5 ? delta / (max + min) : delta / (2 - max - min);
  double h = 0;
  if (red == max) {
    h = (green - blue) / delta;
  } else if (green == max) {
    h = 2 + (blue - red) / delta;
  } else {
    h = 4 + (red - green) / delta;
  }
  hsl.hue = std::fmod(h / 6, 1.0);
  if (hsl.hue < 0) hsl.hue += 1;
  return hsl;
}

std::uint8_t channel_byte(double value) {
  return static_cast<std::uint8_t>(std::clamp(velm_base::round_half_away(value * 255), 0.0, 255.0));
}

Rgb from_hsl(const Hsl& hsl) {
  const double l = hsl.lightness;
  const double s = hsl.saturation;
  if (std::fabs(s) < kEpsilon) {
    const std::uint8_t grey = channel_byte(l);
    return {grey, grey, grey};
  }
  const double q = l <= 0.5 ? l * (1 + s) : l + s - l * s;
  const double p = 2 * l - q;
  const auto channel = [&](double t) {
    t = std::fmod(t, 1.0);
    if (t < 0) t += 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 1.0 / 2) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
  };
  return {channel_byte(channel(hsl.hue + 1.0 / 3)), channel_byte(channel(hsl.hue)),
          channel_byte(channel(hsl.hue - 1.0 / 3))};
}

}  // namespace

const ThemeColors& default_theme_colors() noexcept {
  static const ThemeColors colors{{{
      {0x00, 0x00, 0x00},  // dk1
      {0xFF, 0xFF, 0xFF},  // lt1
      {0x44, 0x54, 0x6A},  // dk2
      {0xE7, 0xE6, 0xE6},  // lt2
      {0x5B, 0x9B, 0xD5},  // accent1
      {0xED, 0x7D, 0x31},  // accent2
      {0xA5, 0xA5, 0xA5},  // accent3
      {0xFF, 0xC0, 0x00},  // accent4
      {0x44, 0x72, 0xC4},  // accent5
      {0x70, 0xAD, 0x47},  // accent6
      {0x05, 0x63, 0xC1},  // hlink
      {0x95, 0x4F, 0x72},  // folHlink
  }}};
  return colors;
}

Rgb apply_tint(Rgb color, double tint) noexcept {
  if (tint == 0.0 || !std::isfinite(tint)) return color;
  tint = std::clamp(tint, -1.0, 1.0);
  Hsl hsl = to_hsl(color);
  hsl.lightness = tint < 0 ? hsl.lightness * (1 + tint) : hsl.lightness * (1 - tint) + tint;
  hsl.lightness = std::clamp(hsl.lightness, 0.0, 1.0);
  return from_hsl(hsl);
}

}  // namespace zuzi_dez
