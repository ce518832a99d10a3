/*
 * Translates row numbers of the colour lists into hex texts and labels, and names a colour given
 * as hex. Both row functions share one layout: row 0 is none, rows 1 to 10 are the swatches, and
 * the grid entries start at 11. A change to that layout must be made in both and in
 * kColourRowCount.
 */
#include "viewer/ui/colour_rows.hpp"

#include <array>

#include <dozu_du/palette.hpp>
#include <dozu_du/palette_picker.hpp>

#include "viewer/i18n/format.hpp"

namespace viewer::ui {

namespace {

namespace l = i18n::label;

// Wrapped as functions so that the two greys can sit in kBaseNames beside the label functions.
std::string_view color_grey(const i18n::Strings& s) noexcept { return s.color.grey; }
std::string_view color_grey_light(const i18n::Strings& s) noexcept { return s.color.grey_light; }

// Paired by index with kPickerStandardColors, so the two orders must agree.
constexpr std::array<i18n::LabelFn, 10> kSwatchNames = {
    l::color_black, l::color_red,  l::color_orange, l::color_yellow, l::color_green,
    l::color_teal,  l::color_blue, l::color_purple, l::color_pink,   l::color_white};

// The grid's columns after the two greys are the swatches red to pink.
constexpr std::array<i18n::LabelFn, 10> kBaseNames = {
    color_grey_light, color_grey,    l::color_red,  l::color_orange, l::color_yellow,
    l::color_green,   l::color_teal, l::color_blue, l::color_purple, l::color_pink};

// Built on the first call and kept for the rest of the program, so spans over it stay valid.
const std::array<Swatch, 10>& swatch_table() {
  static const std::array<Swatch, 10> table = [] {
    std::array<Swatch, 10> out{};
    for (std::size_t k = 0; k < out.size(); ++k)
      out[k] = {dozu_du::kPickerStandardColors[k], kSwatchNames[k]};
    return out;
  }();
  return table;
}

const std::array<Swatch, 10>& base_table() {
  static const std::array<Swatch, 10> table = [] {
    std::array<Swatch, 10> out{};
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = {dozu_du::kColourGridBases[k], kBaseNames[k]};
    return out;
  }();
  return table;
}

}  // namespace

std::span<const Swatch> standard_swatches() { return swatch_table(); }
std::span<const Swatch> shade_bases() { return base_table(); }

std::optional<std::string_view> picker_row_hex(std::size_t row) {
  if (row == 0) return std::nullopt;
  if (row <= 10) return swatch_table()[row - 1].hex;
  const auto shades = dozu_du::colour_grid_entries();
  // Row is at least 11 here, so the unsigned subtraction cannot wrap.
  if (row - 11 < shades.size()) return shades[row - 11].hex;
  return std::nullopt;
}

std::string colour_row_label(const i18n::Strings& strings, std::size_t row) {
  if (row == 0) return std::string(l::color_none(strings));
  if (row <= 10) return std::string(swatch_table()[row - 1].name(strings));
  const auto shades = dozu_du::colour_grid_entries();
  if (row - 11 >= shades.size()) return {};
  const auto& shade = shades[row - 11];
  // Grid rows 0 to 2 are tints numbered 3, 2, 1, and rows 3 to 5 are shades numbered 1, 2, 3.
  const bool lighter = shade.row < 3;
  // Lighter 3 is the palest tint, darker 3 the deepest shade.
  const char n = static_cast<char>('0' + (lighter ? 3 - shade.row : shade.row - 2));
  const std::string digits(1, n);
  return i18n::fill_template(strings.color.shade_name,
                             {{"base", base_table()[shade.column].name(strings)},
                              {"step", lighter ? strings.color.lighter : strings.color.darker},
                              {"n", digits}});
}

// The comparison is case-sensitive, so a swatch's hex in lower case comes back as "#" and the
// text, not as its name.
std::string swatch_color_name(const i18n::Strings& strings, std::string_view hex) {
  for (const Swatch& swatch : swatch_table()) {
    if (swatch.hex == hex) return std::string(swatch.name(strings));
  }
  std::string out = "#";
  out += hex;
  return out;
}

}  // namespace viewer::ui
