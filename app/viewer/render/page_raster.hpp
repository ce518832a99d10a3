#pragma once
// One laid-out page as a CPU pixmap: paper, fill rectangles, shapes behind
// the text, pictures, glyphs, shapes in front, in that order; and the thin
// frame drawn around pages.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include <dozu_du/palette.hpp>

#include "velm_layout/doc_layout.hpp"
#include "velm_layout/hf_marks.hpp"
#include "viewer/render/glyph_raster.hpp"
#include "viewer/render/page_drawings.hpp"
#include "viewer/render/pixmap.hpp"

namespace viewer::render {

// A page side in pixels: ceil(twips × scale) saturated into u32, then kept
// within 1 to `kMaxPixmapSide`.
std::uint32_t page_side_pixels(std::int32_t twips, float scale) noexcept;

// The page's pixmap; `page_index` must be below the page count. The page's
// headers and footers, when given, are painted under its body. The error
// is the pixmap's when its memory cannot be had.
std::expected<Pixmap, RenderError> render_page_pixmap(
    const velm_layout::DocLayout& layout, std::size_t page_index, const FaceMap& faces,
    const PageDrawings& drawings, RgbaF paper, const dozu_du::DarkPaper& dark, float scale,
    std::span<const velm_layout::PlacedHfBox> header_footer = {});

// Paints the page's layers into a context whose origin is at the page's
// top-left corner plus the offset (the window paints pages this way).
void paint_page_layers(cairo_t* cr, const velm_layout::LayoutPage& page, const FaceMap& faces,
                       const PageDrawings& drawings, const PaperContext& context, float scale, float offset_x,
                       float offset_y);

// A one-pixel frame (thinner for rectangles under two pixels) inside the
// rectangle x0, y0, x1, y1.
void outline_rect(Pixmap& pixmap, float x0, float y0, float x1, float y1, RgbaF colour);

}  // namespace viewer::render
