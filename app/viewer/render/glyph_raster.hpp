#pragma once
// One positioned glyph drawn into a CPU pixmap: its outline unhinted at the
// glyph's pixel size, grown lightly at small sizes so thin text keeps its
// weight, filled in its (dark-paper adapted) colour. Into a plain image
// (no scale or rotation, whole-pixel clip) the glyph's coverage comes from
// FreeType's rasteriser at the origin's 1/64-pixel phase and is kept per
// thread by face, size, glyph and phase, so a page draws each distinct
// glyph placement once; other targets get the outline as a cairo path.

#include <span>
#include <string>
#include <unordered_map>

#include <fonts/font_db.hpp>

#include "viewer/layout/page_marks.hpp"
#include "viewer/render/face_map.hpp"
#include "viewer/render/paper_colours.hpp"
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
void rasterize_glyph(Pixmap& pixmap, const FaceMap& faces, const layout::PositionedGlyph& glyph,
                     const PaperContext& context, float scale, float offset_x, float offset_y);

// The same into an existing cairo context (the page raster keeps one).
void rasterize_glyph(cairo_t* cr, const FaceMap& faces, const layout::PositionedGlyph& glyph,
                     const PaperContext& context, float scale, float offset_x, float offset_y);

// Whether the calling thread keeps glyph coverage between glyphs (on by
// default); a glyph drawn without is the same bytes as one drawn from it.
void set_glyph_mask_cache(bool on);

// The glyphs in list order, as `rasterize_glyph` one by one would draw them.
void rasterize_glyphs(cairo_t* cr, const FaceMap& faces, std::span<const layout::PositionedGlyph> glyphs,
                      const PaperContext& context, float scale, float offset_x, float offset_y);

}  // namespace viewer::render
