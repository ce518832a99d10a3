/*
 * Maps each item of a document view to one layout block in the same order, copying the paragraph
 * number and setting the kind with the matching content field.
 */
#include "viewer/lib/doc_blocks.hpp"

namespace viewer::lib {

std::vector<layout::LayoutBlock> blocks_from_view(const velm_doc::DocView& view) {
  std::vector<layout::LayoutBlock> blocks;
  blocks.reserve(view.items.size());
  for (const velm_doc::ViewItem& item : view.items) {
    layout::LayoutBlock block;
    block.para_no = item.para;
    switch (item.kind) {
      case velm_doc::ViewItemKind::ParaRef:
        block.kind = layout::BlockKind::Paragraph;
        block.paragraph = item.paragraph;
        break;
      case velm_doc::ViewItemKind::TableRef:
      // Both table kinds give the same block; the difference between them is not carried on.
      case velm_doc::ViewItemKind::TableOwned:
        block.kind = layout::BlockKind::Table;
        block.table = item.table;
        break;
      case velm_doc::ViewItemKind::SectionRef:
        block.kind = layout::BlockKind::SectionProperties;
        block.section = item.section;
        break;
      case velm_doc::ViewItemKind::AltBlockRef:
        // No content field is set, but the block is still pushed, so block i stays view item i.
        block.kind = layout::BlockKind::Other;
        break;
    }
    blocks.push_back(block);
  }
  return blocks;
}

}  // namespace viewer::lib
