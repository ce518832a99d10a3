// The editing document laid out, and laid out again after its changes.

#include "velm_layout/doc_relayout.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include <velm_base/fatal.hpp>
#include <velm_doc/dirty.hpp>

#include "velm_layout/incr.hpp"
#include "velm_layout/pagination.hpp"

namespace velm_layout {
namespace {

LayoutBlock block_of_item(const velm_doc::ViewItem& item) {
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
  return block;
}

std::vector<LayoutBlock> blocks_of_view(const velm_doc::DocView& view) {
  std::vector<LayoutBlock> blocks;
  blocks.reserve(view.items.size());
  for (const velm_doc::ViewItem& item : view.items) blocks.push_back(block_of_item(item));
  return blocks;
}

CellParagraphReplacement replacement_of(const velm_doc::CellParas& cell) {
  CellParagraphReplacement replacement;
  replacement.first_key = cell.first;
  replacement.stamp = cell.stamp;
  if (cell.paras != nullptr) {
    replacement.paragraphs =
        std::span<const velm_wml::WmlParagraph>(*cell.paras).first(std::min(cell.count, cell.paras->size()));
  }
  return replacement;
}

CellParagraphMap cells_of_view(const velm_doc::DocView& view) {
  CellParagraphMap cells;
  cells.reserve(view.cells.size());
  for (const auto& [key, cell] : view.cells) cells.emplace(velm_xmltree::NodeId{key}, replacement_of(cell));
  return cells;
}

// Whether `dirty` replaced body paragraphs one for one: the same number of
// blocks, each a paragraph outside tables before the edit.
bool paragraphs_replaced_in_place(const std::vector<LayoutBlock>& blocks, const velm_doc::DirtyRange& dirty) {
  if (dirty.old_count != dirty.new_count || dirty.first > blocks.size() ||
      dirty.new_count > blocks.size() - dirty.first) {
    return false;
  }
  const auto changed = std::span(blocks).subspan(dirty.first, dirty.new_count);
  return std::ranges::all_of(changed, [](const LayoutBlock& b) { return b.kind == BlockKind::Paragraph; });
}

// The slot list and the structure overlay are as they were; says nothing
// of the paragraphs each slot keeps.
bool overlay_holds(const ViewShape& shape, const velm_doc::Doc& doc) {
  return shape.doc == &doc && shape.slots == doc.slots.data() &&
         shape.slot_paras.size() == doc.slots.size() && shape.new_nodes == doc.new_nodes.size() &&
         shape.parked == doc.parked.size() && shape.removed == doc.removed.size() &&
         shape.table_patches == doc.table_patches.size() && shape.row_patches == doc.row_patches.size() &&
         shape.patched_rows == doc.patched_rows.size();
}

// Whether slot `slot` keeps its paragraphs where `entry` says.
bool slot_keeps(const std::pair<const velm_wml::WmlParagraph*, std::size_t>& entry,
                const velm_doc::Slot& slot) {
  return entry.first == slot.paras.data() && entry.second == slot.paras.size();
}

// The sizes of the overlay's lists, which say whether the shape still
// holds.
void note_list_sizes(ViewShape& shape, const velm_doc::Doc& doc) {
  shape.new_nodes = doc.new_nodes.size();
  shape.parked = doc.parked.size();
  shape.removed = doc.removed.size();
  shape.table_patches = doc.table_patches.size();
  shape.row_patches = doc.row_patches.size();
  shape.patched_rows = doc.patched_rows.size();
}

// Brings `shape` up to date after the slots of one table were built again,
// now `first` .. `end`, the others staying as they were: false when a slot
// before or after the table no longer keeps the paragraphs the shape
// says. Making the shape again walked every slot of the document and
// touched two new lists per command.
bool update_shape_around_table(ViewShape& shape, const velm_doc::Doc& doc, std::size_t first,
                               std::size_t end) {
  auto& paras = shape.slot_paras;
  auto& starts = shape.slot_first_para;
  const std::size_t old_count = paras.size();
  const std::size_t now = doc.slots.size();
  // The overlay's removals decide which slots count; with them changed the
  // numbers before the table may have moved too.
  if (starts.size() != old_count || doc.removed.size() != shape.removed || first >= old_count || end > now ||
      first > end) {
    return false;
  }
  const std::size_t after = now - end;
  if (first + after > old_count) return false;
  const std::size_t old_end = old_count - after;
  for (std::size_t i = 0; i < first; ++i) {
    if (!slot_keeps(paras[i], doc.slots[i])) return false;
  }
  for (std::size_t k = 0; k < after; ++k) {
    if (!slot_keeps(paras[old_end + k], doc.slots[end + k])) return false;
  }
  const std::size_t old_table_paras = after == 0 ? 0 : starts[old_end] - starts[first];
  const auto at = static_cast<std::ptrdiff_t>(first);
  const std::size_t old_length = old_end - first;
  const std::size_t length = end - first;
  if (length > old_length) {
    paras.insert(paras.begin() + at + static_cast<std::ptrdiff_t>(old_length), length - old_length, {});
    starts.insert(starts.begin() + at + static_cast<std::ptrdiff_t>(old_length), length - old_length, 0);
  } else {
    paras.erase(paras.begin() + at + static_cast<std::ptrdiff_t>(length),
                paras.begin() + at + static_cast<std::ptrdiff_t>(old_length));
    starts.erase(starts.begin() + at + static_cast<std::ptrdiff_t>(length),
                 starts.begin() + at + static_cast<std::ptrdiff_t>(old_length));
  }
  std::size_t para = starts[first];
  for (std::size_t i = first; i < end; ++i) {
    const velm_doc::Slot& slot = doc.slots[i];
    paras[i] = {slot.paras.data(), slot.paras.size()};
    starts[i] = para;
    if (velm_doc::slot_is_visible(doc, slot)) para += slot.paras.size();
  }
  const std::size_t table_paras = para - starts[first];
  for (std::size_t i = end; i < now; ++i) starts[i] = starts[i] - old_table_paras + table_paras;
  shape.doc = &doc;
  shape.slots = doc.slots.data();
  note_list_sizes(shape, doc);
  return true;
}

// A change inside table block `index` alone (a row or column command): the
// table's view item and block are built again and the later ones
// renumbered, when every slot outside the table still holds the paragraphs
// the blocks point at. False when the view must be built whole.
bool refresh_table_alone(DocBlocks& blocks, const velm_doc::Doc& doc, std::size_t index) {
  if (blocks.shape.doc != &doc || blocks.blocks.size() != blocks.view.items.size()) return false;
  const auto run = velm_doc::rebuild_view_table(doc, blocks.view, index);
  if (!run || !update_shape_around_table(blocks.shape, doc, run->first, run->second)) return false;
#ifndef NDEBUG
  const ViewShape whole = view_shape_of(doc);
  if (whole.slot_paras != blocks.shape.slot_paras || whole.slot_first_para != blocks.shape.slot_first_para ||
      !overlay_holds(blocks.shape, doc)) {
    velm_base::fatal("the shape brought up to date around a table differs from the one made whole");
  }
#endif
  blocks.blocks[index] = block_of_item(blocks.view.items[index]);
  for (std::size_t k = index + 1; k < blocks.blocks.size(); ++k)
    blocks.blocks[k].para_no = blocks.view.items[k].para;
  return true;
}

// Tells paragraph flow where the document stands for the length of one
// relayout of it.
class GenerationsLent {
 public:
  GenerationsLent(LayoutContext& ctx, const velm_doc::Doc& doc) : ctx_(ctx) {
    ctx_.doc_generations = DocGenerations{doc.generation, doc.texts_only_since};
  }
  ~GenerationsLent() { ctx_.doc_generations.reset(); }
  GenerationsLent(const GenerationsLent&) = delete;
  GenerationsLent& operator=(const GenerationsLent&) = delete;

 private:
  LayoutContext& ctx_;
};

DocRelayout relayout_with(LayoutContext& ctx, velm_doc::Doc& doc, DocLayout previous, DocBlocks* kept,
                          const LayoutParts& parts, const FootnotesPart& footnotes, RelayoutReach reach,
                          RelayoutClock clock) {
  const auto start = clock();
  // Taking the range may itself raise the request, so it is read after.
  const std::optional<velm_doc::DirtyRange> dirty = velm_doc::take_dirty(doc);
  const bool full = doc.needs_full_relayout;
  doc.needs_full_relayout = false;
  DocRelayout out;
  out.full = full;
  // Made only without kept blocks: an empty one costs every keystroke too.
  std::optional<DocBlocks> fresh;
  DocBlocks& blocks = kept ? *kept : fresh.emplace();
  if (full || !kept) {
    blocks = doc_blocks(doc);
  } else {
    refresh_doc_blocks(blocks, doc, dirty);
  }
  if (full) {
    out.layout = layout_doc_blocks(ctx, doc, blocks, parts, footnotes);
  } else {
    // A stale stretch left by a stopped pass is flowed even with no change.
    reach.stale_only = !dirty && !reach.stale_blocks.empty();
    const std::optional<ChangedBlocks> changed =
        dirty || reach.stale_blocks.empty()
            ? dirty
            : std::optional<ChangedBlocks>(ChangedBlocks{reach.stale_blocks.front(), 1, 1});
    const GenerationsLent generations(ctx, doc);
    RelayoutResult result = relayout_incremental(ctx, doc.xml, blocks.blocks, &blocks.cells, changed,
                                                 std::move(previous), parts, footnotes, std::move(reach));
    out.layout = std::move(result.layout);
    out.stale_blocks = std::move(result.stale_blocks);
  }
  const auto end = clock();
  out.elapsed_ms = end < start ? 0.0 : std::chrono::duration<double, std::milli>(end - start).count();
  return out;
}

}  // namespace

ViewShape view_shape_of(const velm_doc::Doc& doc) {
  ViewShape shape;
  shape.doc = &doc;
  shape.slots = doc.slots.data();
  shape.slot_paras.reserve(doc.slots.size());
  shape.slot_first_para.reserve(doc.slots.size());
  std::size_t para = 0;
  for (const velm_doc::Slot& slot : doc.slots) {
    shape.slot_paras.emplace_back(slot.paras.data(), slot.paras.size());
    shape.slot_first_para.push_back(para);
    if (velm_doc::slot_is_visible(doc, slot)) para += slot.paras.size();
  }
  note_list_sizes(shape, doc);
  return shape;
}

bool view_shape_holds(const ViewShape& shape, const velm_doc::Doc& doc) {
  if (!overlay_holds(shape, doc)) return false;
  for (std::size_t i = 0; i < doc.slots.size(); ++i) {
    const std::vector<velm_wml::WmlParagraph>& paras = doc.slots[i].paras;
    if (shape.slot_paras[i].first != paras.data() || shape.slot_paras[i].second != paras.size()) return false;
  }
  return true;
}

bool view_shape_holds_after(const ViewShape& shape, const velm_doc::Doc& doc,
                            const std::vector<LayoutBlock>& blocks, const velm_doc::DirtyRange& changed) {
  if (!overlay_holds(shape, doc) || shape.slot_first_para.size() != doc.slots.size() ||
      changed.first > blocks.size() || changed.new_count > blocks.size() - changed.first) {
    return false;
  }
  for (std::size_t b = changed.first; b < changed.first + changed.new_count; ++b) {
    const std::uint64_t para = blocks[b].para_no;
    // The last slot starting at or before the paragraph is the one holding
    // it: a slot that holds none starts where the next one does.
    const auto after = std::ranges::upper_bound(shape.slot_first_para, para);
    if (after == shape.slot_first_para.begin()) return false;
    const auto s = static_cast<std::size_t>(after - shape.slot_first_para.begin()) - 1;
    const std::vector<velm_wml::WmlParagraph>& paras = doc.slots[s].paras;
    const std::size_t index = para - shape.slot_first_para[s];
    if (shape.slot_paras[s].first != paras.data() || shape.slot_paras[s].second != paras.size() ||
        index >= paras.size() || blocks[b].paragraph != &paras[index]) {
      return false;
    }
  }
  return true;
}

DocBlocks doc_blocks(const velm_doc::Doc& doc) {
  DocBlocks out;
  out.view = velm_doc::build_view(doc);
  out.shape = view_shape_of(doc);
  out.blocks = blocks_of_view(out.view);
  out.cells = cells_of_view(out.view);
  return out;
}

void refresh_doc_blocks(DocBlocks& blocks, const velm_doc::Doc& doc,
                        std::optional<velm_doc::DirtyRange> dirty) {
  // No change recorded (a pass that flows a stale stretch, or an edit that
  // changed nothing layout reads): the blocks are the document's still.
  if (!dirty && view_shape_holds(blocks.shape, doc)) return;
  // The view borrows each paragraph where its slot keeps it; when no slot
  // moved its paragraphs and the overlay is as it was, the changed
  // paragraphs are the very objects the view already points at.
  if (dirty && paragraphs_replaced_in_place(blocks.blocks, *dirty) &&
      view_shape_holds_after(blocks.shape, doc, blocks.blocks, *dirty)) {
#ifndef NDEBUG
    // A slot changed without a record would leave the view pointing at
    // paragraphs that moved: the walk over every slot says so.
    if (!view_shape_holds(blocks.shape, doc)) velm_base::fatal("a slot changed outside the change record");
#endif
    return;
  }
  const bool one_table =
      dirty && dirty->old_count == 1 && dirty->new_count == 1 && dirty->first < blocks.blocks.size() &&
      blocks.blocks[dirty->first].kind == BlockKind::Table && refresh_table_alone(blocks, doc, dirty->first);
  if (!one_table) {
    blocks.view = velm_doc::build_view(doc);
    blocks.shape = view_shape_of(doc);
    blocks.blocks = blocks_of_view(blocks.view);
  }
  // The slots may have moved their paragraphs: every cell is pointed where
  // the view now finds it, and a cell that came (a row command's) is added.
  // The map then holds every cell of the view and no more unless a cell
  // went, which makes it again; it copies no paragraph either way.
  for (const auto& [key, cell] : blocks.view.cells)
    blocks.cells.insert_or_assign(velm_xmltree::NodeId{key}, replacement_of(cell));
  if (blocks.cells.size() != blocks.view.cells.size()) blocks.cells = cells_of_view(blocks.view);
}

DocLayout layout_doc_blocks(LayoutContext& ctx, const velm_doc::Doc& doc, const DocBlocks& blocks,
                            const LayoutParts& parts, const FootnotesPart& footnotes) {
  ctx.media = parts.media;
  return paginate_blocks(ctx, doc.xml, blocks.blocks, &blocks.cells, parts, footnotes);
}

DocLayout layout_document(LayoutContext& ctx, const velm_doc::Doc& doc, const LayoutParts& parts,
                          const FootnotesPart& footnotes) {
  const DocBlocks blocks = doc_blocks(doc);
  return layout_doc_blocks(ctx, doc, blocks, parts, footnotes);
}

DocRelayout relayout_document(LayoutContext& ctx, velm_doc::Doc& doc, DocLayout previous,
                              const LayoutParts& parts, const FootnotesPart& footnotes, RelayoutClock clock) {
  return relayout_with(ctx, doc, std::move(previous), nullptr, parts, footnotes, {}, clock);
}

DocRelayout relayout_document(LayoutContext& ctx, velm_doc::Doc& doc, DocLayout previous, DocBlocks& blocks,
                              const LayoutParts& parts, const FootnotesPart& footnotes, RelayoutClock clock) {
  return relayout_with(ctx, doc, std::move(previous), &blocks, parts, footnotes, {}, clock);
}

DocRelayout relayout_document(LayoutContext& ctx, velm_doc::Doc& doc, DocLayout previous, DocBlocks& blocks,
                              const LayoutParts& parts, const FootnotesPart& footnotes, RelayoutReach reach,
                              RelayoutClock clock) {
  return relayout_with(ctx, doc, std::move(previous), &blocks, parts, footnotes, std::move(reach), clock);
}

}  // namespace velm_layout
