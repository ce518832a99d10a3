// Placing tables, rows and paragraph blocks, and taking rows and tables out,
// each as one step.

#include <velm_doc/insert.hpp>

#include <algorithm>

#include <velm_base/fatal.hpp>
#include <velm_doc/dirty.hpp>
#include <velm_doc/para_edit.hpp>
#include <velm_doc/slots.hpp>
#include <velm_doc/structure.hpp>

#include "../model_access.hpp"

namespace velm_doc {

namespace {

using velm_wml::WmlParagraph;
using velm_wml::WmlTable;

// Turns block indices and carets into a parent and an anchor, the node a new one is placed in
// front of, and runs each insertion or removal as one undo step. Most paths check the neighbours,
// call insert_new_node and commit. split_para_insert_table also edits the slot's paragraphs by
// hand, and so records how to undo that. Paragraph positions are read only after commit_step,
// since doc.slots does not show the new nodes until it is rebuilt. The text here is the fatal
// message for a new node that has no paragraphs after that rebuild.
constexpr std::string_view kTopUidLost = "top_uid vừa chèn phải có mặt trong self.slots sau rebuild_slots";

bool is_table_span(const BodySpan& span) {
  return span.kind == SpanKind::Table || span.kind == SpanKind::NewTable;
}

// Anything in a cell that is not a paragraph is treated as a table, loaded or new.
bool is_table_block(const BlockRef& block) { return block.kind != BlockKind::Para; }

// To be called after the commit. Valid tables and rows hold at least one paragraph, so an empty
// span means the slots and the records disagree, and that is fatal.
InsertedSpan span_of(const Doc& doc, Uid top_uid) {
  const auto span = uid_para_span(doc.slots, top_uid);
  if (!span || span->second == 0) velm_base::fatal(kTopUidLost);
  return {span->first, span->second, top_uid};
}

// The body's final section properties, before which appended blocks go.
std::optional<NodeRef> body_end_anchor(const Doc& doc) {
  for (const BodySpan& span : slot_spans(doc)) {
    if (span.kind == SpanKind::SectPr) return span.node;
  }
  // Without section properties there is no anchor, and new blocks go to the very end of the body.
  return std::nullopt;
}

}  // namespace

std::optional<InsertedNode> insert_with_table_style(Doc& doc, NodeRef parent, std::optional<NodeRef> anchor,
                                                    WmlTable table) {
  return insert_new_node(doc, parent, anchor, std::move(table));
}

// Adds its changes to the caller's list so that the paragraph and the table are undone together.
// On refusal the list is left as it was.
bool insert_trailing_para(Doc& doc, NodeRef parent, std::optional<NodeRef> anchor,
                          std::vector<StructChange>& changes) {
  auto inserted = insert_new_node(doc, parent, anchor, WmlParagraph{});
  if (!inserted) return false;
  for (auto& change : inserted->changes) changes.push_back(std::move(change));
  return true;
}

std::optional<InsertedSpan> insert_with_trailing_para(Doc& doc, NodeRef parent, std::optional<NodeRef> anchor,
                                                      InsertPayload payload, bool append) {
  auto inserted = insert_new_node(doc, parent, anchor, std::move(payload));
  if (!inserted) return std::nullopt;
  // The paragraph uses the same anchor as the payload and is recorded after it, so it lands
  // directly behind it.
  if (append && !insert_trailing_para(doc, parent, anchor, inserted->changes)) {
    // The payload is already in doc.new_nodes at this point, so it has to be reverted before
    // refusing.
    discard_changes(doc, inserted->changes);
    return std::nullopt;
  }
  commit_step(doc, {}, std::move(inserted->changes));
  return span_of(doc, inserted->top_uid);
}

std::optional<InsertedSpan> insert_and_commit(Doc& doc, NodeRef parent, std::optional<NodeRef> anchor,
                                              InsertPayload payload) {
  return insert_with_trailing_para(doc, parent, anchor, std::move(payload), false);
}

namespace detail {

// Saves the search of span_of when the caller knows the first slot. With slots of 2, 1, 1 and 3
// paragraphs and the node filling slots 1 and 2, the result is first 2, count 2. A slot that does
// not start the node's run falls back to the search.
InsertedSpan span_from_slot(const Doc& doc, Uid top_uid, std::size_t slot) {
  const NodeRef node = NodeRef::new_node(top_uid);
  const std::vector<Slot>& slots = doc.slots;
  // A node's slots are one run: one that starts at `slot` is the run.
  if (slot < slots.size() && slot_in_node(slots[slot], node) &&
      (slot == 0 || !slot_in_node(slots[slot - 1], node))) {
    std::size_t before = 0;
    for (std::size_t s = 0; s < slot; ++s) before += slots[s].paras.size();
    std::size_t count = 0;
    for (std::size_t s = slot; s < slots.size() && slot_in_node(slots[s], node); ++s)
      count += slots[s].paras.size();
    if (count != 0) {
      const InsertedSpan found{before, count, top_uid};
#ifndef NDEBUG
      // Debug builds compare the quick answer with the full search on every call.
      if (!(found == span_of(doc, top_uid)))
        velm_base::fatal("the span found from a slot differs from the walk's");
#endif
      return found;
    }
  }
  return span_of(doc, top_uid);
}

}  // namespace detail

// The index names a gap between blocks, from 0 to n, and a gap touching a table is refused. For
// paragraph, table, paragraph the gaps 0 and 3 are free, while 1 and 2 are not.
bool can_insert_table_at(const Doc& doc, std::size_t index) {
  const auto list = body_uid_list(doc);
  if (!list) return false;
  const std::size_t n = list->size();
  if (index > n) return false;
  if (n == 0) return true;
  if (index > 0 && is_table_span((*list)[index - 1])) return false;
  if (index < n && is_table_span((*list)[index])) return false;
  return true;
}

std::optional<InsertedSpan> insert_table_block(Doc& doc, std::size_t index, WmlTable table) {
  if (doc.body_node.is_none()) return std::nullopt;
  const auto list = body_uid_list(doc);
  if (!list || index > list->size() || !can_insert_table_at(doc, index)) return std::nullopt;
  const std::size_t n = list->size();
  const std::optional<NodeRef> anchor = index < n ? std::optional((*list)[index].node) : body_end_anchor(doc);
  // At the end of the body a paragraph is added behind the table, so that the table is not the
  // last block.
  return insert_with_trailing_para(doc, NodeRef::src(doc.body_node), anchor, std::move(table), index == n);
}

std::optional<InsertedSpan> insert_table_in_cell(Doc& doc, NodeRef cell, std::size_t index, WmlTable table) {
  const auto blocks = cell_blocks_at(doc, cell);
  if (!blocks) return std::nullopt;
  const std::size_t n = blocks->size();
  if (index > n) return std::nullopt;
  // A new table may only touch paragraphs; two tables side by side in a cell are refused.
  const auto is_para = [&](std::size_t i) { return !is_table_block((*blocks)[i]); };
  bool allowed = false;
  if (index == 0) {
    allowed = n == 0 || is_para(0);
  } else if (index == n) {
    allowed = is_para(index - 1);
  } else {
    allowed = is_para(index - 1) && is_para(index);
  }
  if (!allowed) return std::nullopt;
  const std::optional<NodeRef> anchor = index < n ? std::optional((*blocks)[index].ref) : std::nullopt;
  // WordprocessingML wants a cell to end with a paragraph, so a table placed last brings one
  // along.
  return insert_with_trailing_para(doc, cell, anchor, std::move(table), index == n);
}

// Cuts a body slot at the caret: the paragraphs before it stay, the table follows, and the rest
// become new blocks behind the table.
std::optional<InsertedSpan> split_para_insert_table(Doc& doc, std::size_t para, std::uint32_t offset,
                                                    WmlTable table) {
  const auto at = locate_para(doc, para);
  if (!at) return std::nullopt;
  const std::uint32_t length = runs_char_len(doc.slots[at->slot].paras[at->index].items);
  if (offset > length) return std::nullopt;
  const auto list = body_uid_list(doc);
  if (!list || doc.body_node.is_none()) return std::nullopt;
  const NodeRef key = doc.slots[at->slot].id;
  const auto entry =
      std::find_if(list->begin(), list->end(), [&](const BodySpan& span) { return span.node == key; });
  // The slot's id is not a block of the body, as for a paragraph inside a cell.
  if (entry == list->end()) return std::nullopt;
  const auto k = static_cast<std::size_t>(entry - list->begin());
  // Only the block behind needs a check, since the block in front of the table is the paragraph
  // block being split.
  if (k + 1 < list->size() && is_table_span((*list)[k + 1])) return std::nullopt;
  const std::optional<NodeRef> anchor =
      k + 1 < list->size() ? std::optional((*list)[k + 1].node) : body_end_anchor(doc);
  const NodeRef body = NodeRef::src(doc.body_node);

  // Done before the slot is touched, so a refusal here needs no repair. The slots are not rebuilt
  // by it, and at->slot stays valid below.
  auto inserted = insert_with_table_style(doc, body, anchor, std::move(table));
  if (!inserted) return std::nullopt;
  std::vector<StructChange> changes = std::move(inserted->changes);

  Slot& slot = doc.slots[at->slot];
  const std::size_t n = slot.paras.size();
  // s is the first paragraph to leave the slot. With the caret in paragraph 1 of 3, offset 0 or a
  // middle offset gives 1, and the end of non-empty text gives 2.
  const std::size_t s = (offset > 0 && offset == length) ? at->index + 1 : at->index;
  const bool mid = offset > 0 && offset < length;
  std::vector<ParaOp> ops;
  // False only when the caret is at the end of the slot's last paragraph, where nothing has to
  // move.
  if (mid || s < n) {
    ParaOp op;
    // Has to be read before the slot is marked dirty further down, or undo could not restore a
    // slot that was unedited.
    op.was_dirty = doc.dirty_slots.contains(at->slot) ||
                   (!slot.src_node.is_none() && doc.replacements.contains(slot.src_node));
    const auto from = slot.paras.begin() + static_cast<std::ptrdiff_t>(s);
    // The snapshots are copies for undo, taken before the same paragraphs are moved out.
    op.snapshots.assign(from, slot.paras.end());
    std::vector<WmlParagraph> moving(std::make_move_iterator(from),
                                     std::make_move_iterator(slot.paras.end()));
    slot.paras.erase(from, slot.paras.end());
    std::size_t count = 0;
    if (mid) {
      // Both the section ids and the run properties are read while the paragraph is whole; the
      // split moves it away.
      const auto sections = para_sect_ids(doc.xml, moving.front());
      auto props = run_props_at_offset(moving.front(), offset);
      auto [first, second] = para_split_runs(std::move(moving.front()), offset, std::move(props));
      // Section properties in a paragraph mark the end of a section, so the half that stays in
      // front of the table gives them up.
      strip_sect_props(first, sections);
      slot.paras.push_back(std::move(first));
      moving.front() = std::move(second);
      count = 1;
    }
    note_para_edit(doc, at->slot, s, op.snapshots.size(), count, n);
    doc.dirty_slots.insert(at->slot);
    for (WmlParagraph& paragraph : moving) {
      auto block = insert_new_node(doc, body, anchor, std::move(paragraph));
      // The slot has already been edited, so a refusal could no longer be answered by simply
      // returning nullopt.
      if (!block) velm_base::fatal("a paragraph block under the body is always accepted");
      for (auto& change : block->changes) changes.push_back(std::move(change));
    }
    op.slot = key;
    // Together these say that from `first` on, the snapshots gave way to `count` paragraphs. A cut
    // inside paragraph 1 of 3 records first 1, two snapshots and count 1.
    op.first = s;
    op.count = count;
    ops.push_back(std::move(op));
  } else if (k + 1 >= list->size() && !insert_trailing_para(doc, body, anchor, changes)) {
    discard_changes(doc, changes);
    return std::nullopt;
  }
  commit_step(doc, std::move(ops), std::move(changes));
  return span_of(doc, inserted->top_uid);
}

std::optional<InsertedSpan> insert_row_node(Doc& doc, NodeRef table, std::size_t index,
                                            velm_wml::WmlRow row) {
  const auto rows = table_rows_at(doc, table);
  if (!rows || index > rows->size()) return std::nullopt;
  // The new row goes in front of the row now at the index; an index equal to the row count appends
  // it.
  const std::optional<NodeRef> anchor =
      index < rows->size() ? std::optional((*rows)[index].ref) : std::nullopt;
  return insert_and_commit(doc, table, anchor, std::move(row));
}

bool remove_row_node(Doc& doc, NodeRef row) {
  if (row.is_src() && (!doc.wml.body || !find_row(doc, row.uid))) return false;
  const auto table = parent_of_row(doc, row);
  if (!table) return false;
  const auto rows = table_rows_at(doc, *table);
  // The last row cannot be taken out, since a table without rows is not valid; remove_table_node
  // removes the whole table.
  if (!rows || rows->size() <= 1) return false;
  auto changes = remove_node(doc, row);
  if (!changes) return false;
  commit_step(doc, {}, std::move(*changes));
  return true;
}

bool remove_table_node(Doc& doc, NodeRef table) {
  if (table.is_new()) {
    // remove_node takes any new node, so the check that this one is a table has to happen here.
    const NewNode* record = find_new_node(doc, table.uid);
    if (!record || !std::holds_alternative<NewTable>(*record->body)) return false;
  } else if (!find_table(doc, table.uid)) {
    return false;
  }
  auto changes = remove_node(doc, table);
  if (!changes) return false;
  commit_step(doc, {}, std::move(*changes));
  return true;
}

}  // namespace velm_doc
