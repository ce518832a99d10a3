#pragma once
// What a page's pictures and shapes are drawn from. Layout places drawings
// by the id of their element in the main document part; this is the lookup
// from that id to the picture's bytes and crop, or to the shape's outline,
// made once per document.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include <velm_xmltree/tree.hpp>

#include "viewer/layout/layout_context.hpp"
#include "viewer/layout/page_marks.hpp"
#include "viewer/render/page_images.hpp"
#include "viewer/render/page_shapes.hpp"

namespace viewer::render {

struct DrawingPicture {
  ImageBytes bytes;
  std::optional<ImageCrop> crop;
};

struct PageDrawings {
  std::unordered_map<std::uint64_t, DrawingPicture> pictures;
  // Shapes with their outline, text and rectangles relative to the top-left
  // corner of their box (twips).
  std::unordered_map<std::uint64_t, PageShape> shapes;
};

// The pictures of every `w:drawing` element of the part whose blip names an embedded relationship found in
// `media`.
PageDrawings collect_page_drawings(const velm_xmltree::XmlTree& tree, const layout::MediaMap& media);

// The page's placed pictures with their bytes; pictures whose drawing is
// unknown are left out.
std::vector<PageImage> page_images(const layout::LayoutPage& page, const PageDrawings& drawings);

// The page's shapes moved to their boxes.
std::vector<PageShape> page_shapes(const layout::LayoutPage& page, const PageDrawings& drawings);

}  // namespace viewer::render
