/*
 * Converts colours between HSL and 8-bit RGB and measures how strongly two colours contrast.
 * hsl_to_rgb brings its inputs into range and hands sector, chroma and offset to
 * hue_chroma_to_rgb, which rounds the channels to bytes; rgb_to_hsl goes back to degrees and
 * percentages. The contrast functions all rest on relative_luminance. Alpha is ignored on input
 * and is 255 in the colours returned.
 */
#include "dozu_du/colour.hpp"

#include <algorithm>
#include <cmath>

namespace dozu_du {
namespace {

std::uint8_t channel_byte(double unit) {
  // NaN would pass through the clamp and make the integer cast undefined; infinities are caught by
  // the clamp.
  if (std::isnan(unit)) return 0;
  const double scaled = std::round(unit * 255.0);
  return static_cast<std::uint8_t>(std::clamp(scaled, 0.0, 255.0));
}

double linear_channel(std::uint8_t byte) {
  const double c = byte / 255.0;
  // The curve is linear near black and a power above: byte 10 (0.0392) takes the linear part, byte
  // 11 (0.0431) the power.
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

Rgba hsl_to_rgb(double hue, double saturation, double lightness) {
  // fmod keeps the sign, so -30 stays -30 until the next line lifts it to 330. An infinite hue
  // gives NaN here and ends as 0.
  double h = std::fmod(hue, 360.0);
  if (h < 0.0) h += 360.0;
  if (std::isnan(h)) h = 0.0;
  const double s = std::clamp(saturation / 100.0, 0.0, 1.0);
  const double l = std::clamp(lightness / 100.0, 0.0, 1.0);
  const double c = (1.0 - std::abs(2.0 * l - 1.0)) * s;
  return hue_chroma_to_rgb(h / 60.0, c, l - c / 2.0);
}

Rgba hue_chroma_to_rgb(double sector_position, double chroma, double offset) {
  const double c = chroma;
  const double x = c * (1.0 - std::abs(std::fmod(sector_position, 2.0) - 1.0));
  const double m = offset;
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
  switch (static_cast<int>(std::floor(sector_position))) {
    case 0:
      r = c, g = x;
      break;
    case 1:
      r = x, g = c;
      break;
    case 2:
      g = c, b = x;
      break;
    case 3:
      g = x, b = c;
      break;
    case 4:
      r = x, b = c;
      break;
    // Sector 5, and also position 6, which rounding can produce when 360 is added to a tiny
    // negative hue; x is 0 there, so the hue is still red.
    default:
      r = c, b = x;
      break;
  }
  return Rgba{channel_byte(r + m), channel_byte(g + m), channel_byte(b + m), 255};
}

Hsl rgb_to_hsl(Rgba colour) {
  const double r = colour.r / 255.0;
  const double g = colour.g / 255.0;
  const double b = colour.b / 255.0;
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double lightness = (max + min) / 2.0;
  const double d = max - min;
  // Greys have no hue. Leaving here also avoids dividing by zero below, both by d and by the
  // saturation divisor, which is 0 for black and white.
  if (std::abs(d) < 1e-9) return Hsl{0.0, 0.0, lightness * 100.0};
  const double saturation = d / (1.0 - std::abs(2.0 * lightness - 1.0)) * 100.0;
  double sextant = 0.0;
  if (max == r) {
    // Reds leaning to blue come out negative: r 255, g 0, b 128 gives -0.502, lifted to 5.498, a
    // hue of about 330 degrees.
    sextant = std::fmod((g - b) / d, 6.0);
    if (sextant < 0.0) sextant += 6.0;
  } else if (max == g) {
    sextant = (b - r) / d + 2.0;
  } else {
    sextant = (r - g) / d + 4.0;
  }
  double hue = std::fmod(sextant * 60.0, 360.0);
  if (hue < 0.0) hue += 360.0;
  return Hsl{hue, saturation, lightness * 100.0};
}

double relative_luminance(Rgba colour) {
  return 0.2126 * linear_channel(colour.r) + 0.7152 * linear_channel(colour.g) +
         0.0722 * linear_channel(colour.b);
}

double contrast_ratio(Rgba first, Rgba second) {
  const double a = relative_luminance(first);
  const double b = relative_luminance(second);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

Rgba black_or_white_text(Rgba background) {
  const double luminance = relative_luminance(background);
  const double against_white = 1.05 / (luminance + 0.05);
  const double against_black = (luminance + 0.05) / 0.05;
  // White wins ties. The two ratios meet at a luminance of about 0.179; darker backgrounds get
  // white text.
  return against_white >= against_black ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
}

}  // namespace dozu_du
