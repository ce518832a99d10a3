#include "viewer/render/page_repaint.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "velm_base/number.hpp"
#include "viewer/render/glyph_raster.hpp"
#include "viewer/render/page_header_footer.hpp"
#include "viewer/render/page_raster.hpp"
#include "viewer/render/page_shapes.hpp"

namespace viewer::render {

namespace {

bool same_header_footer(std::span<const velm_layout::PlacedHfBox> a, std::span<const velm_layout::PlacedHfBox> b) {
  return std::ranges::equal(a, b, [](const velm_layout::PlacedHfBox& p, const velm_layout::PlacedHfBox& q) {
    return p.box == q.box && p.kind == q.kind && p.x == q.x && p.y == q.y && p.anchored == q.anchored &&
           p.shapes == q.shapes;
  });
}

bool holds_pictures_or_shapes(const velm_layout::LayoutPage& page, std::span<const velm_layout::PlacedHfBox> hf) {
  if (!page.images.empty() || !page.shapes.empty()) return true;
  return std::ranges::any_of(hf, [](const velm_layout::PlacedHfBox& p) {
    return !p.anchored.empty() || !p.shapes.empty() || (p.box && (!placed_marks(p).images.empty()));
  });
}

// The middle stretches of two lists that differ once their common start
// and common end are set aside.
template <typename T>
std::pair<std::span<const T>, std::span<const T>> changed_middles(std::span<const T> a,
                                                                  std::span<const T> b) {
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
    ++tail;
  return {a.subspan(head, a.size() - head - tail), b.subspan(head, b.size() - head - tail)};
}

// The pixels `fill_pixel_box` covers for a fill rectangle.
void fill_boxes(std::span<const velm_layout::FillRect> rects, float scale, std::vector<PixelBox>& out) {
  for (const velm_layout::FillRect& rect : rects) {
    const auto box = rect_pixels(rect, scale, 0, 0);
    if (!box) continue;
    const double left = clamp_coordinate((*box)[0]);
    const double top = clamp_coordinate((*box)[1]);
    const double right = clamp_coordinate((*box)[2]);
    const double bottom = clamp_coordinate((*box)[3]);
    if (!(right > left) || !(bottom > top)) continue;
    const auto whole = [](double v) { return static_cast<std::int32_t>(std::clamp(v, -1e9, 1e9)); };
    out.push_back(
        {whole(std::floor(left)), whole(std::floor(top)), whole(std::ceil(right)), whole(std::ceil(bottom))});
  }
}

// A glyph's ink lies within this many ems of its baseline, above and below
// (accents stacked over capitals reach about one and a half).
constexpr float kInkEms = 3.0f;

// The page's marks that can reach the rows y0..y1 (page pixels): every fill,
// picture and shape, and the glyphs whose baseline lies near enough; in
// the page's order, so that they paint those rows as the whole page does.
velm_layout::LayoutPage marks_near_rows(const velm_layout::LayoutPage& page, std::int32_t y0, std::int32_t y1,
                                   float scale) {
  velm_layout::LayoutPage near{{}, page.rects, page.images, page.shapes};
  for (const velm_layout::PositionedGlyph& glyph : page.glyphs) {
    const float reach = kInkEms * static_cast<float>(glyph.size_half_pt()) * 10.0f * scale + 2.0f;
    const float baseline = glyph.y * scale;
    // A position that is not a number keeps its glyph: it is painted (or
    // not) as the whole page paints it.
    if (baseline + reach < static_cast<float>(y0) || baseline - reach > static_cast<float>(y1)) continue;
    near.glyphs.push_back(glyph);
  }
  return near;
}

}  // namespace

std::optional<std::vector<PixelBox>> page_changed_boxes(const PageMarks& before,
                                                        const velm_layout::LayoutPage& now,
                                                        std::span<const velm_layout::PlacedHfBox> header_footer,
                                                        const FaceMap& faces, const dozu_du::DarkPaper& dark,
                                                        float scale) {
  std::vector<PixelBox> out;
  if (!same_header_footer(before.header_footer, header_footer)) return std::nullopt;
  if (before.page == now) return out;
  if (holds_pictures_or_shapes(before.page, before.header_footer) ||
      holds_pictures_or_shapes(now, header_footer))
    return std::nullopt;
  if (dark.enabled && before.page.rects != now.rects) return std::nullopt;
  const auto [rects_before, rects_now] = changed_middles(std::span<const velm_layout::FillRect>(before.page.rects),
                                                         std::span<const velm_layout::FillRect>(now.rects));
  fill_boxes(rects_before, scale, out);
  fill_boxes(rects_now, scale, out);
  const auto [glyphs_before, glyphs_now] =
      changed_middles(std::span<const velm_layout::PositionedGlyph>(before.page.glyphs),
                      std::span<const velm_layout::PositionedGlyph>(now.glyphs));
  glyph_ink_boxes(faces, glyphs_before, scale, 0, 0, out);
  glyph_ink_boxes(faces, glyphs_now, scale, 0, 0, out);
  return out;
}

void repaint_page_boxes(Pixmap& pixmap, std::span<const PixelBox> boxes, const velm_layout::LayoutPage& page,
                        const FaceMap& faces, const PageDrawings& drawings, RgbaF paper,
                        const dozu_du::DarkPaper& dark, float scale,
                        std::span<const velm_layout::PlacedHfBox> header_footer) {
  // The boxes cut to the page, and the box around them all.
  std::vector<PixelBox> cut;
  PixelBox around{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(), 0, 0};
  const auto width = static_cast<std::int32_t>(pixmap.width());
  const auto height = static_cast<std::int32_t>(pixmap.height());
  for (const PixelBox& box : boxes) {
    const PixelBox in{std::clamp(box.x0, 0, width), std::clamp(box.y0, 0, height),
                      std::clamp(box.x1, 0, width), std::clamp(box.y1, 0, height)};
    if (in.empty()) continue;
    cut.push_back(in);
    around = {std::min(around.x0, in.x0), std::min(around.y0, in.y0), std::max(around.x1, in.x1),
              std::max(around.y1, in.y1)};
  }
  if (cut.empty()) return;
  // Painted unclipped into a page of the size of that box, shifted by whole
  // pixels so that every mark lands on the same pixels as on the page, then
  // the boxes copied: cairo antialiases a fill under a clip a little
  // differently from the same fill unclipped. Glyphs that cannot reach the
  // box's rows are left out: finding each one's mask is most of the cost.
  auto part = Pixmap::create_filled(static_cast<std::uint32_t>(around.x1 - around.x0),
                                    static_cast<std::uint32_t>(around.y1 - around.y0), paper);
  if (!part) return;
  cairo_surface_set_device_offset(part->surface(), -around.x0, -around.y0);
  const dozu_du::Rgba paper_rgb = velm_base::opaque(velm_base::to_bytes(paper));
  const PaperContext context = build_paper_context(dark, paper_rgb, page.rects);
  {
    const CairoContext cr = part->context();
    paint_header_footer(cr.get(), header_footer, faces, dark, paper_rgb, scale, 0, 0);
    paint_page_layers(cr.get(), marks_near_rows(page, around.y0, around.y1, scale), faces, drawings, context,
                      scale, 0, 0);
  }
  cairo_surface_flush(part->surface());
  cairo_surface_flush(pixmap.surface());
  for (const PixelBox& box : cut) {
    for (std::int32_t y = box.y0; y < box.y1; ++y) {
      std::copy_n(part->row(static_cast<std::uint32_t>(y - around.y0)) + (box.x0 - around.x0),
                  box.x1 - box.x0, pixmap.row(static_cast<std::uint32_t>(y)) + box.x0);
    }
  }
  pixmap.mark_dirty();
}

}  // namespace viewer::render
