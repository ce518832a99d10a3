#pragma once
// Theme colours as the workbook needs them: the twelve slots of a theme's
// colour scheme and the spreadsheet tint.
//
// The document side of the program reads themes fully; until that reader is
// shared, the workbook keeps this small one of its own.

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
