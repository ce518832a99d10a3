#pragma once
// Theme colours as the workbook needs them: the twelve slots of a theme's
// colour scheme and the spreadsheet tint.
// Theme parts are read, and tints computed, by the shared DrawingML theme
// code; this header keeps the workbook's own colour record and its default
// scheme, which differs from the word processor's.

#include <array>
#include <compare>
#include <cstdint>

namespace zuzi_dez {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  friend constexpr auto operator<=>(const Rgb&, const Rgb&) = default;
};

// Slots in the order dk1, lt1, dk2, lt2, accent1..accent6, hlink, folHlink.
struct ThemeColors {
  std::array<Rgb, 12> slots{};

  friend constexpr bool operator==(const ThemeColors&, const ThemeColors&) = default;
};

// The colours used when a package has no usable theme part.
[[nodiscard]] const ThemeColors& default_theme_colors() noexcept;

// The spreadsheet tint: lightness scaled toward black (negative tint) or
// white (positive), through HSL. A zero or non-finite tint changes nothing.
[[nodiscard]] Rgb apply_tint(Rgb color, double tint) noexcept;

}  // namespace zuzi_dez
