#pragma once
// Theme colours as the workbook needs them: the twelve slots of a theme's
// colour scheme and the spreadsheet tint.
// Theme parts are read, and tints computed, by the shared DrawingML theme
// code; this header keeps the workbook's default
// scheme, which differs from the word processor's.

#include <array>
#include <cstdint>

#include "velm_base/colour.hpp"

namespace zuzi_dez {

using velm_base::Rgba;

// Slots in the order dk1, lt1, dk2, lt2, accent1..accent6, hlink, folHlink.
struct ThemeColors {
  std::array<Rgba, 12> slots{};

  friend constexpr bool operator==(const ThemeColors&, const ThemeColors&) = default;
};

// The colours used when a package has no usable theme part.
[[nodiscard]] const ThemeColors& default_theme_colors() noexcept;

// The spreadsheet tint: lightness scaled toward black (negative tint) or
// white (positive), through HSL. A zero or non-finite tint changes nothing.
[[nodiscard]] Rgba apply_tint(Rgba color, double tint) noexcept;

}  // namespace zuzi_dez
