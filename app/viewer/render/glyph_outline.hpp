#pragma once
// Draws one positioned glyph of a face map onto a cairo context: the outline
// unhinted at the glyph's size, filled opaque in a colour, with a light
// stroke at small sizes to give thin text some weight. What cannot be drawn
// (an unknown face, a face that does not open, a glyph without outline)
// draws nothing.

#include <string>
#include <unordered_map>

#include "fonts/font_db.hpp"
#include "viewer/layout/page_marks.hpp"
#include "viewer/render/face_map.hpp"
#include "viewer/render/frame_geometry.hpp"

struct _cairo;

namespace viewer::render {

// Thin text is thickened as the page raster does (`emboldening_width`).
// `scale` is pixels per twip; the glyph's baseline origin lands at
// (offset_x + scale × glyph.x, offset_y + scale × glyph.y).
void fill_glyph(_cairo* cr, const FaceMap& faces, const layout::PositionedGlyph& glyph, const Paint& paint,
                float scale, float offset_x, float offset_y);

}  // namespace viewer::render
