#pragma once
// The editing document as the page engine takes it: one layout block per
// item of the document's view, numbered by the paragraphs before it.

#include <vector>

#include <velm_doc/view.hpp>

#include "viewer/layout/block_list.hpp"

namespace viewer::lib {

// Borrows from `view`, which must outlive the blocks.
std::vector<layout::LayoutBlock> blocks_from_view(const velm_doc::DocView& view);

}  // namespace viewer::lib
