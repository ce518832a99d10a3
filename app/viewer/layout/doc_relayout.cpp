// The editing document laid out, and laid out again after its changes.

#include "viewer/layout/doc_relayout.hpp"

#include <chrono>

#include <velm_doc/dirty.hpp>

#include "viewer/layout/incr.hpp"
#include "viewer/layout/pagination.hpp"

namespace viewer::layout {

// Pushes one block per view item, in view order, so a block's index is also its item's index. The
// view is returned along with the blocks built from it.
DocBlocks doc_blocks(const velm_doc::Doc& doc) {
  DocBlocks out;
  out.view = velm_doc::build_view(doc);
  out.blocks.reserve(out.view.items.size());
  for (const velm_doc::ViewItem& item : out.view.items) {
    LayoutBlock block;
    block.para_no = item.para;
    switch (item.kind) {
      case velm_doc::ViewItemKind::ParaRef:
        block.kind = BlockKind::Paragraph;
        block.paragraph = item.paragraph;
        break;
      case velm_doc::ViewItemKind::TableRef:
      case velm_doc::ViewItemKind::TableOwned:
        block.kind = BlockKind::Table;
        block.table = item.table;
        break;
      case velm_doc::ViewItemKind::SectionRef:
        block.kind = BlockKind::SectionProperties;
        block.section = item.section;
        break;
      case velm_doc::ViewItemKind::AltBlockRef:
        block.kind = BlockKind::Other;
        break;
    }
    out.blocks.push_back(block);
  }
  for (const auto& [key, cell] : out.view.cells) {
    CellParagraphReplacement replacement;
    replacement.first_key = cell.first;
    // A cell with no paragraph list still gets an entry, with no paragraphs in it. The count is
    // capped by the list's size: a count of 5 over 3 paragraphs copies 3.
    if (cell.paras != nullptr) {
      replacement.paragraphs.assign(
          cell.paras->begin(),
          cell.paras->begin() + static_cast<std::ptrdiff_t>(std::min(cell.count, cell.paras->size())));
    }
    out.cells.emplace(velm_xmltree::NodeId{key}, std::move(replacement));
  }
  return out;
}

DocLayout layout_document(LayoutContext& ctx, const velm_doc::Doc& doc, const LayoutParts& parts,
                          std::optional<std::string_view> footnotes) {
  ctx.media = parts.media;
  const DocBlocks blocks = doc_blocks(doc);
  return paginate_blocks(ctx, doc.xml, blocks.blocks, &blocks.cells, parts, footnotes);
}

// Consumes `previous`: an incremental pass moves its lists into the new layout, and a full one
// drops it. It also changes `doc`, whose dirty range and full-relayout request are both used up
// here.
DocRelayout relayout_document(LayoutContext& ctx, velm_doc::Doc& doc, DocLayout previous,
                              const LayoutParts& parts, std::optional<std::string_view> footnotes) {
  const auto start = std::chrono::steady_clock::now();
  // Taking the range may itself raise the request, so it is read after.
  const std::optional<velm_doc::DirtyRange> dirty = velm_doc::take_dirty(doc);
  const bool full = doc.needs_full_relayout;
  // Cleared once read, or each later call would lay out the whole document again.
  doc.needs_full_relayout = false;
  DocRelayout out;
  out.full = full;
  if (full) {
    out.layout = layout_document(ctx, doc, parts, footnotes);
  } else {
    // Left empty when nothing is dirty, in which case `relayout_incremental` hands the previous
    // layout back as it was. A range that it cannot resume from makes it paginate everything,
    // though `full` stays false in the result.
    std::optional<ChangedBlocks> changed;
    if (dirty) changed = ChangedBlocks{dirty->first, dirty->old_count, dirty->new_count};
    const DocBlocks blocks = doc_blocks(doc);
    out.layout = relayout_incremental(ctx, doc.xml, blocks.blocks, &blocks.cells, changed,
                                      std::move(previous), parts, footnotes)
                     .layout;
  }
  const auto end = std::chrono::steady_clock::now();
  // The time includes taking the dirty range and building the blocks, not just the layout.
  out.elapsed_ms = end < start ? 0.0 : std::chrono::duration<double, std::milli>(end - start).count();
  return out;
}

}  // namespace viewer::layout
