#pragma once
// Colour values and the colour arithmetic shared by the themes and the
// toolkit: HSL conversion and the WCAG luminance and contrast measures.

#include <cstdint>

#include "velm_base/colour.hpp"

namespace dozu_du {

using velm_base::Rgba;

// Hue in degrees [0, 360), saturation and lightness in percent (0 to 100).
struct Hsl {
  double hue = 0.0;
  double saturation = 0.0;
  double lightness = 0.0;
};

// The opaque colour of an HSL triple. The hue wraps into [0, 360); saturation
// and lightness are clamped to [0, 100]; channels round half away from zero.
Rgba hsl_to_rgb(double hue, double saturation, double lightness);

// The opaque colour of a point of the hue hexagon, shared by the HSL and HSV
// conversions: `sector_position` is the hue in sixths of a turn, [0, 6)
// (6 and above count as the last sixth), `chroma` the colourfulness and
// `offset` what every channel gets added, all on 0 to 1; channels round half
// away from zero.
Rgba hue_chroma_to_rgb(double sector_position, double chroma, double offset);

// The HSL triple of the colour's 8-bit channels; alpha is ignored. Greys have
// hue 0 and saturation 0; a tie between red and green takes red's formula.
Hsl rgb_to_hsl(Rgba colour);

// WCAG relative luminance in [0, 1] (linearisation threshold 0.03928); alpha
// is ignored.
double relative_luminance(Rgba colour);

// WCAG contrast ratio (Lmax + 0.05) / (Lmin + 0.05), in [1, 21]; symmetric.
double contrast_ratio(Rgba first, Rgba second);

// Opaque white when white contrasts with the colour at least as well as
// black does (ties give white), otherwise opaque black.
Rgba black_or_white_text(Rgba background);

}  // namespace dozu_du
