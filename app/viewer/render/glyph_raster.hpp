#pragma once
// One positioned glyph drawn into a CPU pixmap: its outline walked unhinted
// at the glyph's pixel size, filled in its (dark-paper adapted) colour, and
// at small sizes stroked lightly so thin text keeps its weight.

#include <span>
#include <string>
#include <unordered_map>

#include <fonts/font_db.hpp>

#include "velm_layout/page_marks.hpp"
#include "viewer/render/face_map.hpp"
#include "viewer/render/frame_geometry.hpp"
#include "viewer/render/paper_colours.hpp"
#include "viewer/render/pixel_box.hpp"
#include "viewer/render/pixmap.hpp"

namespace viewer::render {

// Font key to face, as the layout reports the faces it used.
// The emboldening cap from `VELM_FAT_PX`, read once per process: a decimal
// in [0, 2] after trimming, else 0.15.
float emboldening_cap();

// The cap's rule on a text, for tests.
float parse_emboldening_cap(const char* text);

// The stroke width added at `px` pixels per em under `cap`; 0 for none.
float emboldening_width(float px, float cap);

// Draws the glyph or, when it cannot (unknown key, unreadable face, no
// outline), nothing.
void rasterize_glyph(Pixmap& pixmap, const FaceMap& faces, const velm_layout::PositionedGlyph& glyph,
                     const PaperContext& context, float scale, float offset_x, float offset_y);

// The same into an existing cairo context (the page raster keeps one).
void rasterize_glyph(cairo_t* cr, const FaceMap& faces, const velm_layout::PositionedGlyph& glyph,
                     const PaperContext& context, float scale, float offset_x, float offset_y);

// The glyphs in list order, as `rasterize_glyph` one by one would draw them.
void rasterize_glyphs(cairo_t* cr, const FaceMap& faces, std::span<const velm_layout::PositionedGlyph> glyphs,
                      const PaperContext& context, float scale, float offset_x, float offset_y);

// Appends, per glyph that draws anything, the pixels it changes when drawn
// by `rasterize_glyphs` into an image surface (no transform) at this offset.
void glyph_ink_boxes(const FaceMap& faces, std::span<const velm_layout::PositionedGlyph> glyphs, float scale,
                     float offset_x, float offset_y, std::vector<PixelBox>& out);

// The glyphs drawn as the page draws them, all in `paint` (its alpha
// included) instead of their own colours, into a context of any target and
// transform: the interface's text and its stamps.
void fill_glyphs(cairo_t* cr, const FaceMap& faces, std::span<const velm_layout::PositionedGlyph> glyphs,
                 const Paint& paint, float scale, float offset_x, float offset_y);

}  // namespace viewer::render
