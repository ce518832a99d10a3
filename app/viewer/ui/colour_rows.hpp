#pragma once
// The colours the chrome offers by name: the ten standard swatches, the ten
// bases of the tint and shade grid, and the 71 rows of the text and
// highlight colour lists (none, the swatches, then the 60 grid entries).
// The hex texts come from the toolkit's tables, so the menus, the colour
// lists, the preference pickers and the colour picker show one set.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "viewer/i18n/labels.hpp"

namespace viewer::ui {

struct Swatch {
  std::string_view hex;  // six upper-case digits
  i18n::LabelFn name;
};

// In menu order: black, red, orange, yellow, green, teal, blue, purple, pink,
// white.
std::span<const Swatch> standard_swatches();
// The bases of the grid's columns: light grey, grey, red ... pink.
std::span<const Swatch> shade_bases();

inline constexpr std::size_t kColourRowCount = 71;

// The hex a colour row stands for: none for row 0 ("none") and past the
// last shade.
std::optional<std::string_view> picker_row_hex(std::size_t row);

// The label of a colour row in the language of `strings`; empty past the
// last row.
std::string colour_row_label(const i18n::Strings& strings, std::size_t row);

// A standard swatch's name when `hex` is exactly one of their texts (upper
// case), else "#" and the text.
std::string swatch_color_name(const i18n::Strings& strings, std::string_view hex);

}  // namespace viewer::ui
