#pragma once
// Glyphs drawn into a plain image (no scale or rotation, whole-pixel clip)
// take their coverage from FreeType's anti-aliasing rasteriser at the
// origin's 1/64-pixel phase, kept per thread by face, size, glyph and phase,
// so a page draws each distinct glyph placement once; other targets get the
// outline filled as a cairo path.

namespace viewer::render {

// Whether the calling thread keeps glyph coverage between glyphs (on by
// default); a glyph drawn without is the same bytes as one drawn from it.
void set_glyph_mask_cache(bool on);

}  // namespace viewer::render
