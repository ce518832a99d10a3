#pragma once
// A page's headers and footers, painted under its body: each box's marks
// moved onto the page and painted with the page's own layers, its pictures
// looked up in the box's part.

#include <span>

#include <cairo.h>

#include <dozu_du/palette.hpp>

#include "velm_layout/hf_marks.hpp"
#include "viewer/render/glyph_raster.hpp"

namespace viewer::render {

void paint_header_footer(cairo_t* cr, std::span<const velm_layout::PlacedHfBox> boxes, const FaceMap& faces,
                         const dozu_du::DarkPaper& dark, dozu_du::Rgba paper, float scale, float offset_x,
                         float offset_y);

}  // namespace viewer::render
