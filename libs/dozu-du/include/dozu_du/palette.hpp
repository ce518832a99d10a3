#pragma once
// The toolkit's colour and language helpers: hex colour texts, the mapping
// that keeps document fills and text readable on dark paper, the grid of
// tints and shades of the colour drop-downs, and the UI language codes. The
// HSL and contrast arithmetic they use lives in colour.hpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dozu_du/colour.hpp"

namespace dozu_du {

// "#RGB" or "#RRGGBB" with or without the "#", either case, white space
// around ignored; the result is opaque. None for anything else.
std::optional<Rgba> parse_hex_color(std::string_view text) noexcept;

// "#RRGGBB" in upper case (alpha dropped).
std::string hex_color_text(Rgba colour);

// Dark-paper mode as the shell fills it for each redraw; off is `enabled`
// false with black text on white paper.
struct DarkPaper {
  bool enabled = false;
  Rgba text{0, 0, 0, 255};
  Rgba paper{255, 255, 255, 255};
};

// A document fill on dark paper: the darkest lightness of the same hue and
// saturation whose screen blend over the paper stands out from it (contrast
// 2.0); none when the mode is off (the caller keeps its colour).
std::optional<Rgba> dark_paper_fill_color(const DarkPaper& dark_paper, Rgba colour);

// Document text on dark paper: near-black text becomes the paper's text
// colour; other text keeps its hue and saturation and moves its lightness
// the least that reaches a contrast of 4.5 against the background.
Rgba dark_paper_text_color(const DarkPaper& dark_paper, Rgba colour, Rgba background);

struct ColourGridEntry {
  std::string hex;  // six upper-case digits, no "#"
  std::size_t column = 0;
  std::size_t row = 0;
  bool operator==(const ColourGridEntry&) const = default;
};

// The ten base colours of the grid's columns: light grey, grey, then the
// standard colours red to pink.
inline constexpr std::array<std::string_view, 10> kColourGridBases = {
    "DADCE0", "5F6368", "D93025", "E8710A", "F9AB00", "188038", "12A4AF", "1A56C4", "8430CE", "D01884"};

// The 6 × 10 tints (rows 0-2) and shades (rows 3-5) of the ten base colours,
// row-major; built once and shared.
std::span<const ColourGridEntry> colour_grid_entries();

enum class UiLang : std::uint8_t { Vi = 0, En = 1 };

// "vi" or "en" after trimming, ASCII case ignored; none otherwise.
std::optional<UiLang> parse_lang_code(std::string_view text) noexcept;
std::string_view lang_code(UiLang lang) noexcept;

}  // namespace dozu_du
