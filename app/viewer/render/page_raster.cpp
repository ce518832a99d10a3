/*
 * Renders one laid-out page into a pixmap. render_page_pixmap creates the paper, then paints
 * headers and footers, then the body; both go through paint_page_layers, which fixes the order of
 * the layers. Cairo paints over what is already there, so the order of these calls decides what
 * covers what.
 */
#include "viewer/render/page_raster.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "velm_base/fatal.hpp"
#include "velm_base/number.hpp"
#include "viewer/render/page_header_footer.hpp"
#include "viewer/render/page_images.hpp"
#include "viewer/render/page_shapes.hpp"

namespace viewer::render {

// Rounds up so that a partly covered last pixel is kept: 11906 twips at 0.0625 is 744.125, giving
// 745. A zero or negative side becomes 1.
std::uint32_t page_side_pixels(std::int32_t twips, float scale) noexcept {
  const std::uint32_t side =
      velm_base::saturating_cast<std::uint32_t>(std::ceil(static_cast<float>(twips) * scale));
  return std::clamp<std::uint32_t>(side, 1, kMaxPixmapSide);
}

void paint_page_layers(cairo_t* cr, const velm_layout::LayoutPage& page, const FaceMap& faces,
                       const PageDrawings& drawings, const PaperContext& context, float scale, float offset_x,
                       float offset_y) {
  for (const velm_layout::FillRect& rect : page.rects) {
    if (const auto box = rect_pixels(rect, scale, offset_x, offset_y)) {
      fill_pixel_box(cr, *box, rect_paint(kDefaultRectPaint, rect, context));
    }
  }
  // Converted once and passed to both draw_page_paths calls, which differ only in the flag for
  // shapes behind or in front of the text.
  const std::vector<PageShape> shapes = page_shapes(page);
  draw_page_paths(cr, faces, shapes, true, scale, offset_x, offset_y);
  const std::vector<PageImage> images = page_images(page, drawings);
  draw_page_images(cr, images, scale, offset_x, offset_y);
  rasterize_glyphs(cr, faces, page.glyphs, context, scale, offset_x, offset_y);
  draw_page_paths(cr, faces, shapes, false, scale, offset_x, offset_y);
}

std::expected<Pixmap, RenderError> render_page_pixmap(const velm_layout::DocLayout& layout, std::size_t page_index,
                                                      const FaceMap& faces, const PageDrawings& drawings,
                                                      RgbaF paper, const dozu_du::DarkPaper& dark,
                                                      float scale,
                                                      std::span<const velm_layout::PlacedHfBox> header_footer) {
  // An index out of range is a caller's mistake and ends in fatal; only a failed pixmap comes back
  // as an error.
  if (page_index >= layout.pages.size()) {
    velm_base::fatal(fmt::format("page {} of a layout of {} pages", page_index, layout.pages.size()));
  }
  auto pixmap = Pixmap::create_filled(page_side_pixels(layout.page_width, scale),
                                      page_side_pixels(layout.page_height, scale), paper);
  if (!pixmap) return pixmap;
  const dozu_du::Rgba paper_rgb = velm_base::opaque(velm_base::to_bytes(paper));
  const velm_layout::LayoutPage& page = layout.pages[page_index];
  // Takes the body's rectangles; paint_header_footer builds a separate context for each box.
  const PaperContext context = build_paper_context(dark, paper_rgb, page.rects);
  const CairoContext cr = pixmap->context();
  paint_header_footer(cr.get(), header_footer, faces, dark, paper_rgb, scale, 0, 0);
  paint_page_layers(cr.get(), page, faces, drawings, context, scale, 0, 0);
  // Cairo may hold back drawing, so it is flushed before anyone reads the pixels directly.
  cairo_surface_flush(pixmap->surface());
  return pixmap;
}

void outline_rect(Pixmap& pixmap, float x0, float y0, float x1, float y1, RgbaF colour) {
  // Half the shorter side at most, so opposite bands never overlap: a rectangle 1 pixel wide gets
  // t = 0.5 and two bands that meet in the middle.
  const float t = std::min({1.0f, (x1 - x0) / 2, (y1 - y0) / 2});
  const CairoContext cr = pixmap.context();
  const std::array<std::array<float, 4>, 4> bands{{
      {x0, y0, x1, y0 + t},
      {x0, y1 - t, x1, y1},
      {x0, y0, x0 + t, y1},
      {x1 - t, y0, x1, y1},
  }};
  for (const auto& band : bands) {
    if (!std::ranges::all_of(band, [](float v) { return std::isfinite(v); })) continue;
    // An inverted rectangle makes t negative, which turns all four bands inside out, so nothing is
    // drawn.
    if (band[2] < band[0] || band[3] < band[1]) continue;
    fill_pixel_box(cr.get(), band, colour);
  }
}

}  // namespace viewer::render
