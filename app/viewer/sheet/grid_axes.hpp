#pragma once
// A worksheet's grid in screen terms: column widths from the file's widths in
// characters (through the maximum digit width of the workbook's first font),
// row heights from points, merged ranges and the frozen pane.

#include <optional>

#include <dozu_du/grid_geometry.hpp>
#include <zuzi_dez/model.hpp>
#include <zuzi_dez/styles.hpp>

namespace viewer::sheet {

// The most merged ranges a grid keeps; later ones are only counted.
inline constexpr std::size_t kMaxGridMerges = 65536;

// Hidden columns and rows get the size 4 here; the host hides them itself.
void sheet_grid_axes(dozu_du::GridGeometry& out, const zuzi_dez::Worksheet& sheet,
                     const std::optional<zuzi_dez::CellFont>& font);

// The maximum digit width and the row height of a font, in grid pixels.
std::uint32_t max_digit_width(const zuzi_dez::CellFont& font);
std::uint32_t font_row_height(const zuzi_dez::CellFont& font);

// A width in characters as pixels, for the digit width `m`.
std::uint32_t column_pixels(double width_chars, std::uint32_t m);

}  // namespace viewer::sheet
