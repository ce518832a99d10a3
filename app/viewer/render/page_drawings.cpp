#include "viewer/render/page_drawings.hpp"

#include <algorithm>

#include <velm_xmltree/node.hpp>

#include "velm_base/number.hpp"
#include "viewer/render/paper_colours.hpp"

namespace viewer::render {

namespace {

using velm_xmltree::NodeId;
using velm_xmltree::XmlTree;

// Drawings nest groups inside groups; the walk stops at this depth.
constexpr int kMaxDrawingDepth = 64;

std::int32_t inset(const velm_xmltree::XmlElement& element, std::string_view name) {
  return static_cast<std::int32_t>(
      velm_xmltree::attr_i64(element, name, -2147483648LL, 2147483647LL).value_or(0));
}

// The picture of the first `blipFill` under a drawing: its blip's embedded
// relationship and the crop beside it.
void find_picture(const XmlTree& tree, NodeId node, int depth, std::optional<std::string>& embed,
                  std::optional<ImageCrop>& crop) {
  if (depth > kMaxDrawingDepth || embed) return;
  for (const velm_xmltree::XmlChild& child : tree.children_of(node)) {
    if (!child.is_element()) continue;
    const auto element = velm_xmltree::element_view(tree, child.node);
    if (!element) continue;
    if (velm_xmltree::element_local_name(*element) != "blipFill") {
      find_picture(tree, child.node, depth + 1, embed, crop);
      if (embed) return;
      continue;
    }
    for (const velm_xmltree::XmlChild& part : tree.children_of(child.node)) {
      if (!part.is_element()) continue;
      const auto inner = velm_xmltree::element_view(tree, part.node);
      if (!inner) continue;
      const std::string_view local = velm_xmltree::element_local_name(*inner);
      if (local == "blip" && !embed) {
        embed = velm_xmltree::attr_value(*inner, "embed");
      } else if (local == "srcRect" && !crop) {
        crop = ImageCrop{inset(*inner, "l"), inset(*inner, "t"), inset(*inner, "r"), inset(*inner, "b")};
      }
    }
    if (embed) return;
    crop.reset();
  }
}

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
  const std::size_t count = std::min<std::size_t>(step.count, out.points.size());
  for (std::size_t i = 0; i < count; ++i) out.points[i] = {step.x[i], step.y[i]};
  return out;
}

}  // namespace

PageDrawings collect_page_drawings(const XmlTree& tree, const velm_layout::MediaMap& media) {
  PageDrawings drawings;
  for (std::uint32_t id = 0; id < tree.nodes.size(); ++id) {
    const auto element = velm_xmltree::element_view(tree, NodeId{id});
    if (!element) continue;
    const std::string_view local = velm_xmltree::element_local_name(*element);
    if (local != "drawing") continue;
    std::optional<std::string> embed;
    std::optional<ImageCrop> crop;
    find_picture(tree, NodeId{id}, 0, embed, crop);
    if (!embed) continue;
    const auto bytes = media.find(*embed);
    if (bytes == media.end() || !bytes->second) continue;
    drawings.pictures.emplace(id, DrawingPicture{bytes->second, crop});
  }
  return drawings;
}

std::vector<PageImage> page_images(const velm_layout::LayoutPage& page, const PageDrawings& drawings) {
  std::vector<PageImage> images;
  images.reserve(page.images.size());
  for (const velm_layout::PlacedImage& placed : page.images) {
    const auto found = drawings.pictures.find(placed.drawing_id);
    if (found == drawings.pictures.end()) continue;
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
    if (placed.fill) shape.fill = packed_to_rgba(*placed.fill);
    if (placed.line) shape.stroke = ShapeStroke{packed_to_rgba(*placed.line), placed.line_width};
    if (placed.text) {
      shape.glyphs = placed.text->glyphs;
      shape.rects = placed.text->rects;
    }
    shape.z_order = velm_base::saturating_cast<std::int32_t>(placed.z_order);
    shape.behind_text = placed.behind_text;
    shapes.push_back(std::move(shape));
  }
  return shapes;
}

}  // namespace viewer::render
