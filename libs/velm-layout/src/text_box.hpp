#pragma once
// The content of a floating shape's text box: its blocks flowed inside the
// shape's box on a scratch page, the box grown when the shape asks to fit
// its text, then moved into place by the insets and vertical anchor.

#include <cstdint>
#include <optional>
#include <vector>

#include <velm_dml/drawing.hpp>
#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

#include "velm_layout/float_area.hpp"
#include "velm_layout/layout_context.hpp"
#include "velm_layout/page_marks.hpp"

namespace velm_layout {

// Boxes inside boxes (a text box's table's cell, and so on) go no deeper
// than this; a deeper box is left empty with one diagnostic line.
inline constexpr std::uint32_t kMaxBoxDepth = 16;

struct TextBoxLayout {
  std::optional<TextBoxContent> content;  // none: a plain shape
  std::vector<PlacedImage> images;        // pictures of the content, on the page
  float grow_right = 0;                   // how far the box's right edge moved out
  float grow_down = 0;                    // how far its bottom edge moved down
};

// Lays the text box of `shape`, one of `anchor`'s drawing, out in `box`
// (page twips). `depth`: boxes around this one.
TextBoxLayout layout_text_box(LayoutContext& ctx, const velm_xmltree::XmlTree& tree,
                              const velm_wml::WmlAnchor& anchor, const velm_dml::DmlShape& shape,
                              const FloatRect& box, std::uint32_t depth = 0);

}  // namespace velm_layout
