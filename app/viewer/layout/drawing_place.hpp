#pragma once
// A paragraph's anchored drawings placed while it flows: each drawing's box
// from its position settings, the area text must keep out of, registered
// with the page flow's floats, and the drawing added to its page.

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>

#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

#include "viewer/layout/cursor_page.hpp"
#include "viewer/layout/doc_layout.hpp"
#include "viewer/layout/float_area.hpp"
#include "viewer/layout/inline_items.hpp"
#include "viewer/layout/layout_context.hpp"
#include "viewer/layout/line.hpp"

namespace viewer::layout {

// The paragraph's anchored drawings by the node of their drawing element.
using ParagraphAnchors = std::unordered_map<std::uint32_t, const velm_wml::WmlAnchor*>;
ParagraphAnchors paragraph_anchors(const velm_wml::WmlParagraph& paragraph);

// Where the paragraph is: its column, section and first line.
struct AnchorFrame {
  const SectionLayout* section = nullptr;
  float column_x = 0;
  float column_width = 0;
  std::uint64_t first_page = 0;
  float first_y = 0;
  float first_line_height = 0;
  std::uint32_t tree = kMainPartTree;
};

struct DrawingOutcome {
  bool rebuild_lines = false;        // a placed drawing wraps text
  std::optional<FloatArea> restart;  // a wrapping float reaching above the first line
};

// The top-left corner of an anchored drawing of `width` x `height` placed
// by `placement` in `frame`; `spot` is where its anchor stands in the text.
FloatPoint anchored_box_origin(const velm_wml::WmlPlacement& placement, const AnchorFrame& frame,
                               FloatPoint spot, float width, float height);

// Places the drawings of `floats` at their `spots`, in spot order, onto the
// cursor's pages and floats.
DrawingOutcome place_anchored_drawings(LayoutContext& ctx, const velm_xmltree::XmlTree& tree,
                                       std::span<const InlineFloat> floats, const ParagraphAnchors& anchors,
                                       std::span<const FloatAnchorPos> spots, const AnchorFrame& frame,
                                       PageCursor& cursor);

// The wrap polygon of a tight or through drawing as points in the 21600 x
// 21600 wrap space, closed; none with fewer than three points.
std::optional<std::vector<FloatPoint>> read_wrap_polygon(const velm_xmltree::XmlTree& tree,
                                                         velm_xmltree::NodeId drawing);

}  // namespace viewer::layout
