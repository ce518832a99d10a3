#pragma once
// What a page's pictures and shapes are drawn from. Layout places pictures
// by the id of their drawing element in their part; this is the lookup from
// that id to the picture's bytes and crop, made once per part. Shapes come
// with their outline, colours and text already on the page.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include <velm_wml/model.hpp>

#include "velm_layout/layout_context.hpp"
#include "velm_layout/page_marks.hpp"
#include "viewer/render/page_images.hpp"
#include "viewer/render/page_shapes.hpp"

namespace viewer::render {

struct DrawingPicture {
  ImageBytes bytes;
  std::optional<ImageCrop> crop;
};

struct PageDrawings {
  std::unordered_map<std::uint64_t, DrawingPicture> pictures;
};

// The pictures of the drawings of a part's `blocks` (text boxes' included)
// whose blip names an embedded relationship found in `media`.
PageDrawings collect_page_drawings(const std::vector<std::pair<std::uint32_t, velm_wml::WmlBlock>>& blocks,
                                   const velm_layout::MediaMap& media);
// The same for a document's body; none without one.
PageDrawings collect_page_drawings(const velm_wml::WmlDocument& document, const velm_layout::MediaMap& media);

// The page's placed pictures with their bytes; pictures whose drawing is
// unknown are left out.
std::vector<PageImage> page_images(const velm_layout::LayoutPage& page, const PageDrawings& drawings);

// The page's shapes as the raster paints them: outline, fill, stroke and
// the text of their box, all in page twips as layout placed them.
std::vector<PageShape> page_shapes(const velm_layout::LayoutPage& page);

}  // namespace viewer::render
