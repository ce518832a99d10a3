#pragma once
// Incremental relayout: after an edit, the body is laid out again from the
// checkpoint of the first changed block until the page cursor is in the
// state it had before the same (shifted) block last time; the rest of the
// previous layout is then spliced back, shifted by the pages and paragraphs
// the edit added. Whatever the shortcut relies on that does not hold falls
// back to a full pagination.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <velm_doc/doc.hpp>
#include <velm_xmltree/tree.hpp>

#include "velm_layout/block_list.hpp"
#include "velm_layout/doc_layout.hpp"
#include "velm_layout/hf_space.hpp"
#include "velm_layout/layout_context.hpp"
#include "velm_layout/pagination.hpp"

namespace velm_layout {

// The blocks an edit replaced: from `first`, `old_count` blocks of the
// previous layout became `new_count` blocks; the blocks after are the same.
// The editing document's change record is this range.
using ChangedBlocks = velm_doc::DirtyRange;

struct RelayoutResult {
  DocLayout layout;
  bool incremental = false;  // false when a full pagination produced it
  // Of the blocks from the first changed one to where the pass joined the
  // previous layout: those flowed again, and those whose old layout was
  // moved up or down its page instead.
  std::uint64_t flowed_blocks = 0;
  std::uint64_t moved_blocks = 0;
  // Rows of unchanged paragraphs flowed again whose old marks were moved
  // rather than placed again (a paragraph a page break now splits elsewhere).
  std::uint64_t moved_rows = 0;
  // Blocks from which the layout holds an earlier layout's pages (shifted)
  // until a later pass flows them again, in order: where this pass stopped
  // at its page limit, and where earlier passes did that it did not reach.
  // Each one's checkpoint is where the pages before it end, so the first
  // one's is right; its own old lines were laid out from another state, so
  // no pass joins the old layout at one or moves its lines.
  std::vector<std::size_t> stale_blocks;
};

// How far one incremental pass goes. Once the changed blocks are flowed,
// it stops at the first block that starts on page `page_limit` or later,
// if it has not joined the previous layout before. `stale_blocks` are what
// earlier stopped passes left in `previous`: the pass starts at the first if
// the change lies after it, and never joins the old layout at one of them.
struct RelayoutReach {
  std::uint64_t page_limit = kAllPages;
  std::vector<std::size_t> stale_blocks;
  // The change given is only the first stale block, so that the stale
  // stretch is flowed: nothing was edited.
  bool stale_only = false;
};

RelayoutResult relayout_incremental(LayoutContext& ctx, const velm_xmltree::XmlTree& tree,
                                    const std::vector<LayoutBlock>& blocks,
                                    const CellParagraphMap* cell_paragraphs,
                                    std::optional<ChangedBlocks> changed, DocLayout previous,
                                    const LayoutParts& parts, const FootnotesPart& footnotes,
                                    RelayoutReach reach = {});

// Same number of floats, each of equal geometry at the same distance from
// its current page.
bool float_areas_eq(const std::vector<FloatArea>& now, std::uint64_t now_page,
                    const std::vector<FloatArea>& old, std::uint64_t old_page);

}  // namespace velm_layout
