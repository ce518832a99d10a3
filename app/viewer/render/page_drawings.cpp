/*
 * Turns layout's pictures and shapes into the forms the painters take. Pictures need two steps:
 * collect_page_drawings maps drawing ids to bytes and crop for a whole part, then page_images
 * joins that map with the boxes placed on one page. Shapes need no lookup, so page_shapes converts
 * them straight from the page.
 */
#include "viewer/render/page_drawings.hpp"

#include <algorithm>

#include "velm_base/number.hpp"
#include "viewer/render/paper_colours.hpp"

namespace viewer::render {

namespace {

// Copies one outline step, switching on its op to pick the matching kind.
ShapePathStep path_step(const velm_layout::OutlineStep& step) {
  ShapePathStep out;
  switch (step.op) {
    case velm_layout::PathOp::Move:
      out.kind = ShapePathKind::Move;
      break;
    case velm_layout::PathOp::Line:
      out.kind = ShapePathKind::Line;
      break;
    case velm_layout::PathOp::Quad:
      out.kind = ShapePathKind::Quad;
      break;
    case velm_layout::PathOp::Cubic:
      out.kind = ShapePathKind::Cubic;
      break;
    case velm_layout::PathOp::Close:
      out.kind = ShapePathKind::Close;
      break;
  }
  // Bounded by the fixed point array, so a larger step.count cannot write past it; the loop also
  // assumes step.x and step.y hold that many values.
  const std::size_t count = std::min<std::size_t>(step.count, out.points.size());
  for (std::size_t i = 0; i < count; ++i) out.points[i] = {step.x[i], step.y[i]};
  return out;
}

}  // namespace

PageDrawings collect_page_drawings(const std::vector<std::pair<std::uint32_t, velm_wml::WmlBlock>>& blocks,
                                   const velm_layout::MediaMap& media) {
  PageDrawings drawings;
  for (const velm_wml::WmlAnchor* anchor : velm_wml::anchors_of(blocks)) {
    if (!anchor->picture) continue;
    const auto bytes = media.find(anchor->picture->embed);
    // An embed id with no entry, or with null bytes, leaves the drawing out of the map, and
    // page_images then skips it too.
    if (bytes == media.end() || !bytes->second) continue;
    std::optional<ImageCrop> crop;
    if (const auto& rect = anchor->picture->crop) crop = ImageCrop{rect->l, rect->t, rect->r, rect->b};
    // emplace keeps the first picture if two anchors carry the same id. The entry shares ownership
    // of the bytes, which are not copied.
    drawings.pictures.emplace(anchor->node.value, DrawingPicture{bytes->second, crop});
  }
  return drawings;
}

PageDrawings collect_page_drawings(const velm_wml::WmlDocument& document,
                                   const velm_layout::MediaMap& media) {
  if (!document.body) return {};
  return collect_page_drawings(document.body->blocks, media);
}

std::vector<PageImage> page_images(const velm_layout::LayoutPage& page, const PageDrawings& drawings) {
  std::vector<PageImage> images;
  images.reserve(page.images.size());
  for (const velm_layout::PlacedImage& placed : page.images) {
    const auto found = drawings.pictures.find(placed.drawing_id);
    if (found == drawings.pictures.end()) continue;
    // With z_order 0 throughout, the stable sort in draw_page_images keeps layout's order.
    images.push_back(
        PageImage{found->second.bytes, found->second.crop, placed.x, placed.y, placed.w, placed.h, 0});
  }
  return images;
}

std::vector<PageShape> page_shapes(const velm_layout::LayoutPage& page) {
  std::vector<PageShape> shapes;
  shapes.reserve(page.shapes.size());
  for (const velm_layout::PlacedShape& placed : page.shapes) {
    PageShape shape;
    if (placed.outline) {
      shape.outline.reserve(placed.outline->size());
      for (const velm_layout::OutlineStep& step : *placed.outline) shape.outline.push_back(path_step(step));
    }
    // A missing fill or line leaves the shape's default in place.
    if (placed.fill) shape.fill = packed_to_rgba(*placed.fill);
    if (placed.line) shape.stroke = ShapeStroke{packed_to_rgba(*placed.line), placed.line_width};
    if (placed.text) {
      shape.glyphs = placed.text->glyphs;
      shape.rects = placed.text->rects;
    }
    // Saturated, so a value beyond 32 bits stays at its end of the order instead of wrapping round
    // to the other.
    shape.z_order = velm_base::saturating_cast<std::int32_t>(placed.z_order);
    // paint_page_layers passes the same list twice and uses this flag to choose which shapes go
    // under the text.
    shape.behind_text = placed.behind_text;
    shapes.push_back(std::move(shape));
  }
  return shapes;
}

}  // namespace viewer::render
