#pragma once
// Layout of the editing document: its view as layout blocks, the whole
// document laid out, and the relayout after a change, incremental from the
// first changed block unless the document asks for a full one.

#include <chrono>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <velm_doc/dirty.hpp>
#include <velm_doc/doc.hpp>
#include <velm_doc/view.hpp>

#include "velm_layout/block_list.hpp"
#include "velm_layout/doc_layout.hpp"
#include "velm_layout/hf_space.hpp"
#include "velm_layout/incr.hpp"
#include "velm_layout/layout_context.hpp"
#include "velm_layout/table_flow.hpp"

namespace velm_layout {

// What the view's borrowed paragraphs and paragraph numbers rest on: the
// document, its slot list, where each slot keeps its paragraphs and how
// many, and the sizes of the structure overlay. While it holds, an edit
// that changed only body paragraphs, each in place, leaves the view as it
// was.
struct ViewShape {
  const velm_doc::Doc* doc = nullptr;  // holds the body section the view points at
  const velm_doc::Slot* slots = nullptr;
  std::vector<std::pair<const velm_wml::WmlParagraph*, std::size_t>> slot_paras;
  // The paragraph number of each slot's first paragraph, counting visible
  // slots only: finds the slot of a paragraph without walking the slots.
  std::vector<std::size_t> slot_first_para;
  std::size_t new_nodes = 0;
  std::size_t parked = 0;
  std::size_t removed = 0;
  std::size_t table_patches = 0;
  std::size_t row_patches = 0;
  std::size_t patched_rows = 0;
};
ViewShape view_shape_of(const velm_doc::Doc& doc);
bool view_shape_holds(const ViewShape& shape, const velm_doc::Doc& doc);
// The same for a change the document recorded as `changed` blocks, each a
// body paragraph replaced in place: every other slot changes only with a
// recorded change, so only the slots of these blocks are looked at.
bool view_shape_holds_after(const ViewShape& shape, const velm_doc::Doc& doc,
                            const std::vector<LayoutBlock>& blocks, const velm_doc::DirtyRange& changed);

// The document's view with the blocks and cell paragraphs made from it;
// the blocks and cells borrow from the view and the document.
struct DocBlocks {
  velm_doc::DocView view;
  std::vector<LayoutBlock> blocks;
  CellParagraphMap cells;
  ViewShape shape;  // the document's when the view was made
};
DocBlocks doc_blocks(const velm_doc::Doc& doc);

// Brings blocks made for the document as it was when `dirty` was last
// taken up to date with the document now: the view and block list are
// made again (they borrow), the cells pointed again where the slots keep
// their paragraphs now. An edit that changed body paragraphs in place (a
// keystroke) keeps all three as they are.
void refresh_doc_blocks(DocBlocks& blocks, const velm_doc::Doc& doc,
                        std::optional<velm_doc::DirtyRange> dirty);

DocLayout layout_document(LayoutContext& ctx, const velm_doc::Doc& doc, const LayoutParts& parts,
                          const FootnotesPart& footnotes);
// The same over blocks already made for the document.
DocLayout layout_doc_blocks(LayoutContext& ctx, const velm_doc::Doc& doc, const DocBlocks& blocks,
                            const LayoutParts& parts, const FootnotesPart& footnotes);

struct DocRelayout {
  DocLayout layout;
  bool full = false;  // the whole document was laid out again
  double elapsed_ms = 0;
  // Where this and earlier passes stopped at their page limits (see
  // `RelayoutResult`).
  std::vector<std::size_t> stale_blocks;
};

// Where a relayout reads the time it measures itself with; tests pass
// their own.
using RelayoutClock = std::chrono::steady_clock::time_point (*)();
inline std::chrono::steady_clock::time_point steady_now() { return std::chrono::steady_clock::now(); }

// Takes the document's change record and request, then lays the document
// out again: wholly when it asks for it (or the change record cannot be
// used), else from the first changed block of `previous`.
DocRelayout relayout_document(LayoutContext& ctx, velm_doc::Doc& doc, DocLayout previous,
                              const LayoutParts& parts, const FootnotesPart& footnotes,
                              RelayoutClock clock = steady_now);
// The same keeping the blocks between relayouts: `blocks` belongs to
// `previous` (made by `doc_blocks` for the first layout and only ever
// updated here) and is brought up to date instead of made anew.
DocRelayout relayout_document(LayoutContext& ctx, velm_doc::Doc& doc, DocLayout previous, DocBlocks& blocks,
                              const LayoutParts& parts, const FootnotesPart& footnotes,
                              RelayoutClock clock = steady_now);
// The same, going only as far as `reach` lets an incremental pass go.
DocRelayout relayout_document(LayoutContext& ctx, velm_doc::Doc& doc, DocLayout previous, DocBlocks& blocks,
                              const LayoutParts& parts, const FootnotesPart& footnotes, RelayoutReach reach,
                              RelayoutClock clock = steady_now);

}  // namespace velm_layout
