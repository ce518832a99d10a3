#pragma once
// A paragraph's anchored drawings placed while it flows: each drawing's box
// from its position settings, the area text must keep out of, registered
// with the page flow's floats, and the drawing added to its page.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include <velm_dml/drawing.hpp>
#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

#include "velm_layout/cursor_page.hpp"
#include "velm_layout/doc_layout.hpp"
#include "velm_layout/float_area.hpp"
#include "velm_layout/inline_items.hpp"
#include "velm_layout/layout_context.hpp"
#include "velm_layout/line.hpp"

namespace velm_layout {

// The paragraph's drawings by the node of their drawing element: those of
// its runs and of the chosen branches of its alternate content, all pointing
// into the paragraph.
class ParagraphAnchors {
 public:
  using Map = std::unordered_map<std::uint32_t, const velm_wml::WmlAnchor*>;

  void add(const velm_wml::WmlAnchor& anchor);

  Map::const_iterator find(std::uint32_t node) const { return by_node_.find(node); }
  Map::const_iterator begin() const { return by_node_.begin(); }
  Map::const_iterator end() const { return by_node_.end(); }
  std::size_t size() const { return by_node_.size(); }
  bool empty() const { return by_node_.empty(); }

 private:
  Map by_node_;
};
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

// Adds what the anchored `shape` draws in `area` to `page`: its outline,
// fill and line, and its text box laid out inside (the content's pictures
// too). With `grow`, the area grows when the shape fits itself to its text.
void add_anchored_shape(LayoutContext& ctx, const velm_xmltree::XmlTree& tree,
                        const velm_dml::DmlShape& shape, const velm_wml::WmlAnchor& anchor, FloatArea& area,
                        bool grow, LayoutPage& page);

// Adds the shapes of an anchored shape or group in `area` to `page` (a
// group's member shapes mapped from its child space onto the area; its
// pictures and members of other kinds are not drawn). False when the
// drawing is neither a shape nor a group.
bool add_anchored_shapes(LayoutContext& ctx, const velm_xmltree::XmlTree& tree,
                         const velm_wml::WmlAnchor& anchor, FloatArea& area, bool grow, LayoutPage& page);

// The wrap polygon of a tight or through drawing as points in the 21600 x
// 21600 wrap space, closed; none with fewer than three points.
std::optional<std::vector<FloatPoint>> wrap_polygon(const velm_wml::WmlAnchor& anchor);

}  // namespace velm_layout
