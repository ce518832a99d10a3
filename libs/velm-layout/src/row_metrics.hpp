#pragma once
// Vertical metrics of a face at a size, as rows take them.

#include <cstdint>

#include "fonts/font_db.hpp"

namespace velm_layout {

// Faces that declare an East-Asian code page get this much more than
// ascender plus descender, in place of their line gap.
inline constexpr double kEastAsianLineFactor = 1.3;

// The line height of `face` at `size_half_points`, in whole twips (0 for a
// face without units per em).
float font_line_height(const fonts::FontFace& face, std::uint32_t size_half_points);

// The ascent of `face` at `size_half_points`, in whole twips.
float font_ascent(const fonts::FontFace& face, std::uint32_t size_half_points);

}  // namespace velm_layout
