/*
 * Paints each header or footer box as a small page of its own, through the same paint_page_layers
 * that draws the body.
 */
#include "viewer/render/page_header_footer.hpp"

#include "viewer/render/page_drawings.hpp"
#include "viewer/render/page_raster.hpp"

namespace viewer::render {

void paint_header_footer(cairo_t* cr, std::span<const velm_layout::PlacedHfBox> boxes, const FaceMap& faces,
                         const dozu_du::DarkPaper& dark, dozu_du::Rgba paper, float scale, float offset_x,
                         float offset_y) {
  for (const velm_layout::PlacedHfBox& placed : boxes) {
    if (!placed.box) continue;
    const velm_layout::LayoutPage page = velm_layout::placed_marks(placed);
    // Drawing ids belong to a part, so the body's map would not fit here; without a part or media
    // the box is painted with no pictures.
    const PageDrawings drawings = placed.box->part && placed.box->media
                                      ? collect_page_drawings(placed.box->part->blocks, *placed.box->media)
                                      : PageDrawings{};
    // Built from the box's own rectangles, not the body's.
    const PaperContext context = build_paper_context(dark, paper, page.rects);
    paint_page_layers(cr, page, faces, drawings, context, scale, offset_x, offset_y);
  }
}

}  // namespace viewer::render
