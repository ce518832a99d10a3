#pragma once
// Glyphs drawn into a plain image (no scale or rotation, whole-pixel clip)
// take their coverage from FreeType's anti-aliasing rasteriser at the
// origin's 1/64-pixel phase, kept per thread by face, size, emboldening,
// glyph and phase, so a page draws each distinct glyph placement once;
// other targets get the outline filled as a cairo path.

#include <cstddef>

namespace viewer::render {

// What one thread's kept glyph coverage may hold, in bytes (entries
// included). Past it every kept mask is dropped and the cache fills again;
// a mask above a quarter of it is drawn but never kept. Body text at 96 dpi
// needs well under a megabyte per face.
inline constexpr std::size_t kGlyphMaskCacheBytes = std::size_t{16} << 20;

// Whether the calling thread keeps glyph coverage between glyphs (on by
// default); a glyph drawn without is the same bytes as one drawn from it.
void set_glyph_mask_cache(bool on);

// The calling thread's budget in place of `kGlyphMaskCacheBytes` (tests
// force evictions with a small one); masks past it are dropped at once.
void set_glyph_mask_budget(std::size_t bytes);

// The bytes the calling thread's kept masks hold now.
std::size_t glyph_mask_cache_bytes();

}  // namespace viewer::render
