#pragma once
// Content laid out in a box that never breaks across pages, for its height
// alone: header and footer parts, and footnotes, when the page engine
// claims their space.

#include <cstdint>
#include <utility>
#include <vector>

#include <velm_wml/header_footer.hpp>
#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

#include "velm_layout/layout_context.hpp"
#include "velm_layout/page_marks.hpp"

namespace velm_layout {

struct BoxContentHeight {
  float content = 0;   // from the box top to below the last block
  float trailing = 0;  // space after the last paragraph, not yet added
};

// What box content draws, from the box's top-left corner, and where each of
// its blocks begins.
struct BoxContentMarks {
  LayoutPage marks;
  std::vector<float> block_tops;  // one per block
};

// Stacks `blocks` (paragraphs and tables) in a box of `width` from y 0.
// Framed paragraphs take no room; `O5_DBG_HF` traces every block. With
// `marks`, what the blocks draw is kept there, so painting shows exactly
// what was measured.
BoxContentHeight measure_hf_blocks(LayoutContext& ctx, const velm_xmltree::XmlTree& tree,
                                   const std::vector<std::pair<std::uint32_t, velm_wml::WmlBlock>>& blocks,
                                   float width, BoxContentMarks* marks = nullptr);

// The height of a header or footer part's content at `width`; 0 for a
// part with no content. Remembered per part record and width in the
// context, so a part repeated over many sections is laid out once.
float hf_part_height(LayoutContext& ctx, const velm_wml::SharedHeaderFooter& part, float width);

}  // namespace velm_layout
