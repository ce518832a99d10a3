// The undo and redo history.

#include <velm_doc/history.hpp>

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include <velm_base/fatal.hpp>
#include <velm_doc/dirty.hpp>
#include <velm_doc/format_history.hpp>
#include <velm_doc/para_edit.hpp>
#include <velm_doc/slots.hpp>
#include <velm_doc/structure.hpp>
#include <velm_wml/serialize.hpp>

#include "part_history.hpp"

namespace velm_doc {

namespace {

using velm_wml::WmlParagraph;

// A rough measure of what a value holds: the records themselves (property
// records are stored inline, so a paragraph costs a few kilobytes however
// short) and their texts. It decides when the history drops old steps, so it
// must grow with the content, not be exact.
std::size_t items_bytes(const InlineItems& items) {
  // Capacity is used rather than size, since reserved but unused room is held in memory too.
  std::size_t total = items.capacity() * sizeof(InlineItems::value_type);
  for (const auto& [key, item] : items) {
    const velm_wml::WmlInlineBase& value = item;
    if (const auto* run = std::get_if<velm_wml::WmlRun>(&value)) {
      total += run->items.capacity() * sizeof(RunContent::value_type) +
               run->kept.capacity() * sizeof(velm_wml::KeptChild);
      for (const auto& [content_key, content] : run->items) {
        if (const auto* text =
                std::get_if<velm_wml::RunText>(&static_cast<const velm_wml::WmlRunItemBase&>(content))) {
          total += text->text.capacity();
        }
      }
    } else if (const auto* link = std::get_if<velm_wml::WmlHyperlink>(&value)) {
      // A hyperlink holds inline items of its own, so the measure recurses into them.
      total += items_bytes(link->items) + link->kept.capacity() * sizeof(velm_wml::KeptChild);
    }
  }
  return total;
}

std::size_t paragraph_bytes(const WmlParagraph& paragraph) {
  return sizeof(WmlParagraph) + items_bytes(paragraph.items) +
         paragraph.kept.capacity() * sizeof(velm_wml::KeptChild);
}

std::size_t paragraphs_bytes(const std::vector<WmlParagraph>& paragraphs) {
  std::size_t total = 0;
  for (const auto& paragraph : paragraphs) total += paragraph_bytes(paragraph);
  return total;
}

std::size_t parked_bytes(const std::vector<ParkedParas>& parked) {
  std::size_t total = 0;
  for (const auto& entry : parked) total += sizeof(ParkedParas) + paragraphs_bytes(entry.paras);
  return total;
}

// The body is counted whole for every holder, as it keeps the body alive.
std::size_t node_bytes(const NewNode& node) {
  std::size_t total = sizeof(NewNode) + sizeof(NewNodeBody);
  // get_if returns null both for another kind of body and for a null body pointer, so either adds
  // nothing beyond the fixed sizes.
  if (const auto* block = std::get_if<NewBlock>(node.body.get())) total += paragraph_bytes(block->para);
  if (const auto* cell = std::get_if<NewCell>(node.body.get())) {
    for (const auto& [uid, para] : cell->paras) total += paragraph_bytes(para);
  }
  return total;
}

std::optional<std::size_t> slot_of(const Doc& doc, NodeRef key) {
  for (std::size_t s = 0; s < doc.slots.size(); ++s) {
    if (doc.slots[s].id == key) return s;
  }
  return std::nullopt;
}

// The index is the one recorded by the step, so it only fits while changes are undone in the
// reverse of the order they were made. A mismatch is fatal because going on would remove some
// other node.
void remove_new_node_at(Doc& doc, std::size_t index) {
  if (index >= doc.new_nodes.size())
    velm_base::fatal(fmt::format("new-node index {} outside the list", index));
  doc.new_nodes.erase(doc.new_nodes.begin() + static_cast<std::ptrdiff_t>(index));
}

void insert_new_node_at(Doc& doc, std::size_t index, const NewNode& node) {
  // An index equal to the size is allowed and appends; only one beyond it is fatal.
  if (index > doc.new_nodes.size()) velm_base::fatal(fmt::format("new-node index {} past the list", index));
  doc.new_nodes.insert(doc.new_nodes.begin() + static_cast<std::ptrdiff_t>(index), node);
}

// The pointer leads into doc.new_nodes, so use it before anything is inserted there or erased.
NewNode* new_record(Doc& doc, Uid uid) {
  for (NewNode& record : doc.new_nodes) {
    if (record.uid == uid) return &record;
  }
  return nullptr;
}

// Sets one side of a table patch, before or after. A new table carries its properties in its node
// body, while a loaded one gets an entry in table_patches plus override text for its source nodes.
void apply_table_side(Doc& doc, const TablePatch& patch, const std::optional<velm_wml::WmlTblGrid>& grid,
                      const std::optional<velm_wml::WmlTblPr>& props) {
  if (patch.is_new) {
    if (NewNode* record = new_record(doc, patch.uid)) {
      if (const auto* table = std::get_if<NewTable>(record->body.get())) {
        // Bodies are shared and const, and history steps may hold the same one. The table is
        // therefore copied, changed and put in a fresh body, which leaves the other holders with
        // the old values.
        NewTable changed = *table;
        changed.table.grid = grid;
        changed.table.tbl_pr = props;
        record->body = std::make_shared<const NewNodeBody>(std::move(changed));
      }
    }
    return;
  }
  // A loaded table needs both grid and properties for an override. If either is absent, the patch
  // and its texts are dropped and the table reads from the file again.
  if (!grid || !props) {
    doc.table_patches.erase(patch.uid);
    if (!patch.grid_node.is_none()) doc.replacements.erase(patch.grid_node);
    if (!patch.props_node.is_none()) doc.replacements.erase(patch.props_node);
    return;
  }
  doc.table_patches[patch.uid] = TableOverride{*grid, *props};
  // The override text must follow the patch, or the saved text and the table in memory would
  // differ. A none node has no source element to replace.
  if (!patch.grid_node.is_none()) {
    std::string text;
    velm_wml::write_tbl_grid(doc.xml, *grid, text);
    doc.replacements[patch.grid_node] = std::move(text);
  }
  if (!patch.props_node.is_none()) {
    std::string text;
    velm_wml::write_tbl_pr(doc.xml, *props, text);
    doc.replacements[patch.props_node] = std::move(text);
  }
}

// Works like apply_table_side for a row's properties, but a loaded row may lack a properties
// element in the file, and that case is kept in patched_rows.
void apply_row_side(Doc& doc, const RowPatch& patch, const std::optional<velm_wml::WmlTrPr>& props) {
  if (patch.is_new) {
    if (NewNode* record = new_record(doc, patch.uid)) {
      if (const auto* row = std::get_if<NewRow>(record->body.get())) {
        NewRow changed = *row;
        changed.row.tr_pr = props;
        record->body = std::make_shared<const NewNodeBody>(std::move(changed));
      }
    }
    return;
  }
  if (!props) {
    doc.row_patches.erase(patch.uid);
    doc.patched_rows.erase(patch.uid);
    if (patch.had_element) doc.replacements.erase(patch.tr_pr_node);
    return;
  }
  doc.row_patches[patch.uid] = *props;
  if (patch.had_element) {
    std::string text;
    velm_wml::write_tr_pr(doc.xml, *props, text);
    doc.replacements[patch.tr_pr_node] = std::move(text);
  } else {
    // There is no element whose text could be replaced, so the row's uid is noted instead. The
    // erase in the branch above clears this note when the patch is dropped.
    doc.patched_rows.insert(patch.uid);
  }
}

// Undoes a single structural change without rebuilding the slots; whoever calls it does that once
// the whole set is reverted.
void revert_change(Doc& doc, const StructChange& change) {
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, SrcRemoved>) {
          for (const auto& entry : value.parked) doc.parked.push_back(entry);
          // Passes the recorded earlier state rather than plain false, so a block that was already
          // removed before this step stays removed.
          apply_block_removal(doc, value.elem, value.uid, value.removed_before);
        } else if constexpr (std::is_same_v<T, NewAdded>) {
          remove_new_node_at(doc, value.index);
        } else if constexpr (std::is_same_v<T, NewRemoved>) {
          for (const auto& entry : value.parked) doc.parked.push_back(entry);
          insert_new_node_at(doc, value.index, value.node);
        } else if constexpr (std::is_same_v<T, TablePatched>) {
          // A loaded table whose earlier state came from the file loses its patch altogether. If
          // two steps patched it, undoing the second writes back grid_before and props_before, and
          // undoing the first ends here with no patch left.
          if (value.patch->before_from_file && !value.patch->is_new) {
            apply_table_side(doc, *value.patch, std::nullopt, std::nullopt);
          } else {
            apply_table_side(doc, *value.patch, value.patch->grid_before, value.patch->props_before);
          }
        } else {
          apply_row_side(
              doc, *value.patch,
              value.patch->before_from_file && !value.patch->is_new ? std::nullopt : value.patch->before);
        }
      },
      change);
}

// The counterpart of revert_change: additions are inserted again at their recorded index and
// removals taken out again, so changes must be passed in the order they were first made.
void reapply_change(Doc& doc, const StructChange& change) {
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, SrcRemoved>) {
          apply_block_removal(doc, value.elem, value.uid, value.removed_after);
        } else if constexpr (std::is_same_v<T, NewAdded>) {
          insert_new_node_at(doc, value.index, value.node);
        } else if constexpr (std::is_same_v<T, NewRemoved>) {
          remove_new_node_at(doc, value.index);
        } else if constexpr (std::is_same_v<T, TablePatched>) {
          apply_table_side(doc, *value.patch, value.patch->grid_after, value.patch->props_after);
        } else {
          apply_row_side(doc, *value.patch, value.patch->after);
        }
      },
      change);
}

// Drops the oldest undo steps while the history holds more than the cap;
// the newest step always stays.
void enforce_cap(Doc& doc) {
  // history_bytes covers the redo steps as well, but only undo steps are dropped here, so the
  // total can stay above the cap when one undo step is left.
  while (doc.history_bytes > kHistoryByteCap && doc.undo.size() > 1) {
    // The total is unsigned; subtracting no more than it holds keeps it from wrapping round to a
    // huge value.
    doc.history_bytes -= std::min(doc.history_bytes, doc.undo.front().bytes);
    doc.undo.pop_front();
  }
}

// Undoing or redoing swaps what a step holds, so its size changes. With a total of 500 and a step
// that goes from 100 to 160 bytes, the total becomes 560.
void remeasure(Doc& doc, Step& step) {
  doc.history_bytes -= std::min(doc.history_bytes, step.bytes);
  step.bytes = step_bytes(step);
  doc.history_bytes += step.bytes;
}

// A table command's step changes its table's layout block alone: the
// block is recorded (with the units it stands for before the step is
// undone or redone: none while a loaded table is deleted) ahead of the
// paragraph ops, which would record it with their own count.
bool mark_table_block(Doc& doc, const Step& step) {
  if (!step.table_block) return false;
  const BlockKey key = *step.table_block;
  // The units are read from the document as it stands, so this must run before the step's changes
  // are applied. Other kinds of block count as one unit.
  const std::size_t units = key.kind == kBodyElementKind ? block_units(doc, key.elem) : 1;
  mark_block_dirty(doc, key, units, std::nullopt);
  return true;
}

// Whether the step changed the text of one text item and nothing else.
bool only_text_in_one_item(const Step& step) {
  return step.ops.size() == 1 && std::holds_alternative<TextSplice>(step.ops.front().part) &&
         step.struct_changes.empty() && step.styles_added.empty() && !step.parts_before &&
         !step.parts_after && step.sect_changes.empty() && !step.body_sect_change && !step.numbering &&
         !step.table_block;
}

}  // namespace

// Must count each thing a step keeps alive that can grow large, since enforce_cap relies on it. A
// body shared between steps is counted in each of them.
std::size_t step_bytes(const Step& step) {
  std::size_t total = sizeof(Step);
  for (const ParaOp& op : step.ops) {
    total += sizeof(ParaOp) + paragraphs_bytes(op.snapshots);
    if (const auto* splice = std::get_if<TextSplice>(&op.part)) total += splice->held.capacity();
    if (const auto* runs = std::get_if<HeldRuns>(&op.part)) {
      total += items_bytes(runs->items) + runs->kept.capacity() * sizeof(velm_wml::KeptChild);
    }
  }
  for (const StructChange& change : step.struct_changes) {
    total += sizeof(StructChange);
    if (const auto* removed = std::get_if<SrcRemoved>(&change)) total += parked_bytes(removed->parked);
    if (const auto* added = std::get_if<NewAdded>(&change)) total += node_bytes(added->node);
    if (const auto* taken = std::get_if<NewRemoved>(&change)) {
      total += node_bytes(taken->node) + parked_bytes(taken->parked);
    }
  }
  total += format_changes_bytes(step);
  total += part_changes_bytes(step);
  return total;
}

// Turns a span with both ends included into one range per slot. From paragraph 3 of slot 0 to
// paragraph 1 of slot 2, with slot lengths 5, 2 and 4, it gives {0,3,2}, {1,0,2} and {2,0,2}.
std::vector<DeclaredRange> declare_ranges(const Doc& doc, std::size_t first_slot, std::size_t first_para,
                                          std::size_t last_slot, std::size_t last_para) {
  if (first_slot >= doc.slots.size() || last_slot >= doc.slots.size()) {
    velm_base::fatal(fmt::format("declared slot outside the slot list: {}..{} of {}", first_slot, last_slot,
                                 doc.slots.size()));
  }
  if (first_slot == last_slot) {
    // A last paragraph just before the first is accepted and means an empty range: first 3 and
    // last 2 give a count of 0.
    if (last_para + 1 < first_para) velm_base::fatal("declared range ends before it starts");
    return {{first_slot, first_para, last_para + 1 - first_para}};
  }
  std::vector<DeclaredRange> ranges;
  const std::size_t first_length = doc.slots[first_slot].paras.size();
  // The clamp makes the count 0 when first_para lies past the end of the slot, where a plain
  // subtraction would wrap.
  ranges.push_back({first_slot, first_para, first_length - std::min(first_length, first_para)});
  for (std::size_t s = first_slot + 1; s < last_slot; ++s)
    ranges.push_back({s, 0, doc.slots[s].paras.size()});
  ranges.push_back({last_slot, 0, last_para + 1});
  return ranges;
}

// A slot differs from its source either through the dirty set or through override text on its
// source node. Ask before editing, because the commit marks the slot dirty itself.
bool slot_was_dirty(const Doc& doc, std::size_t slot) {
  const Slot& held = doc.slots[slot];
  return doc.dirty_slots.contains(slot) ||
         (!held.src_node.is_none() && doc.replacements.contains(held.src_node));
}

// First half of an edit: call it before touching the paragraphs, change them only inside the
// declared ranges, then hand the result to commit_ops. The paragraphs are copied, so the edit
// can't alter what undo will put back.
PendingOps snapshot_ranges(const Doc& doc, std::vector<DeclaredRange> ranges) {
  // What follows may add or take away paragraphs of these slots before the
  // commit reports it.
  forget_para_index(doc);
  PendingOps pending;
  for (const DeclaredRange& range : ranges) {
    if (range.slot >= doc.slots.size())
      velm_base::fatal(fmt::format("slot {} outside the slot list", range.slot));
    const Slot& slot = doc.slots[range.slot];
    if (range.first + range.count > slot.paras.size()) {
      velm_base::fatal(
          fmt::format("dải khai vượt slot: {}+{} > {}", range.first, range.count, slot.paras.size()));
    }
    ParaOp op;
    const auto begin = slot.paras.begin() + static_cast<std::ptrdiff_t>(range.first);
    op.snapshots.assign(begin, begin + static_cast<std::ptrdiff_t>(range.count));
    op.slot = slot.id;
    op.first = range.first;
    op.count = range.count;
    // Remembered so that undo knows whether the slot goes back to its source state or was already
    // edited by an earlier step.
    op.was_dirty = slot_was_dirty(doc, range.slot);
    pending.ops.push_back(std::move(op));
    // commit_ops compares this length with the one after the edit to find how many paragraphs the
    // range turned into.
    pending.lengths_before.push_back(slot.paras.size());
  }
  pending.ranges = std::move(ranges);
  return pending;
}

// Second half of an edit begun with snapshot_ranges. It works out what each range became, marks
// the slots dirty and pushes the step; the document already holds the new paragraphs.
void commit_ops(Doc& doc, PendingOps pending) {
  for (std::size_t i = 0; i < pending.ops.size(); ++i) {
    ParaOp& op = pending.ops[i];
    const std::size_t slot = pending.ranges[i].slot;
    const std::size_t before = pending.lengths_before[i];
    const std::size_t now = doc.slots[slot].paras.size();
    // The slot shrank by more than the declared range held, so paragraphs outside the snapshot
    // were lost and undo could not bring them back.
    if (now + op.count < before)
      velm_base::fatal(fmt::format("op xoá nhiều đoạn hơn dải đã khai (slot {})", slot));
    // From here on count is the live length of the range, while snapshots keeps the old
    // paragraphs. Declaring 2 of 10 and deleting one gives 9 + 2 - 10 = 1. The slot's whole change
    // in length is credited to the range, so an edit that changes it needs a single range for that
    // slot.
    op.count = now + op.count - before;
  }
  // A lookup made while the edit was under way counted its slots half-done.
  forget_para_index(doc);
  for (const DeclaredRange& range : pending.ranges) doc.dirty_slots.insert(range.slot);
  for (std::size_t i = 0; i < pending.ops.size(); ++i) {
    const ParaOp& op = pending.ops[i];
    note_para_edit(doc, pending.ranges[i].slot, op.first, op.snapshots.size(), op.count,
                   pending.lengths_before[i]);
  }
  Step step;
  step.ops = std::move(pending.ops);
  // The style definitions this edit added leave with its step.
  step.styles_added = std::exchange(doc.pending_styles, {});
  push_step(doc, std::move(step));
}

namespace {

// Pushes the one-paragraph op of an edit made already.
void commit_part(Doc& doc, std::size_t slot, std::size_t index, bool was_dirty,
                 std::variant<std::monostate, TextSplice, HeldRuns> part) {
  // No snapshot is taken, as the part alone can restore the paragraph. The count is 1 before and
  // after, so this suits only edits that keep the number of paragraphs.
  ParaOp op;
  op.slot = doc.slots[slot].id;
  op.first = index;
  op.count = 1;
  op.was_dirty = was_dirty;
  op.part = std::move(part);
  doc.dirty_slots.insert(slot);
  const std::size_t length = doc.slots[slot].paras.size();
  note_para_edit(doc, slot, index, 1, 1, length);
  Step step;
  step.ops.push_back(std::move(op));
  step.styles_added = std::exchange(doc.pending_styles, {});
  push_step(doc, std::move(step));
}

}  // namespace

// The edit has been made already: live is the byte length of the text now at edit.byte, and held
// is the text it replaced. Replacing "cat" by "horse" gives live 5 and held "cat".
void commit_text_splice(Doc& doc, std::size_t slot, std::size_t index, const TextItemEdit& edit,
                        std::size_t live, std::string held, bool was_dirty) {
  commit_part(doc, slot, index, was_dirty,
              TextSplice{edit.path, edit.byte, static_cast<std::uint32_t>(live), edit.preserve_before,
                         std::move(held)});
}

// Copies the runs and kept children, so call it before the edit and pass the result to
// commit_runs_change afterwards. Paragraph properties are not held, so a change to them needs a
// full snapshot.
HeldRuns hold_runs(const velm_wml::WmlParagraph& paragraph) {
  return HeldRuns{paragraph.items, paragraph.kept};
}

void commit_runs_change(Doc& doc, std::size_t slot, std::size_t index, HeldRuns before, bool was_dirty) {
  commit_part(doc, slot, index, was_dirty, std::move(before));
}

// The way into the history for a new step. It records an edit and doesn't apply it.
void push_step(Doc& doc, Step step) {
  // Pending part changes must join the step first, because both the text test and the size below
  // look at the finished step.
  take_pending_part_changes(doc, step);
  const bool texts_only = only_text_in_one_item(step);
  step.bytes = step_bytes(step);
  doc.history_bytes += step.bytes;
  doc.undo.push_back(std::move(step));
  // A new edit makes the undone steps unreachable, so they go and their bytes leave the total,
  // unless keep_redo asks for them to stay.
  if (!doc.keep_redo) {
    for (const Step& dropped : doc.redo) doc.history_bytes -= std::min(doc.history_bytes, dropped.bytes);
    doc.redo.clear();
  }
  enforce_cap(doc);
  ++doc.generation;
  // Holds the generation of the latest change that was more than text. A reader who last looked at
  // generation 6 and finds 5 here knows that only texts have changed since.
  if (!texts_only) doc.texts_only_since = doc.generation;
}

// Swaps the op's held state with the live one, so the same op serves undo and then redo.
// Afterwards it holds what it has just taken out of the document.
void restore_op(Doc& doc, ParaOp& op, bool undoing) {
  const auto found = slot_of(doc, op.slot);
  if (!found) return;
  Slot& slot = doc.slots[*found];
  // Saved because op.count is overwritten further down, while note_para_edit needs the number of
  // paragraphs that were replaced.
  const std::size_t count = op.count;
  const std::size_t length = slot.paras.size();
  if (op.first + count > length) {
    velm_base::fatal(fmt::format("op range {}+{} outside slot of {}", op.first, count, length));
  }
  if (auto* runs = std::get_if<HeldRuns>(&op.part)) {
    WmlParagraph& paragraph = slot.paras[op.first];
    std::swap(paragraph.items, runs->items);
    std::swap(paragraph.kept, runs->kept);
  } else if (auto* held = std::get_if<TextSplice>(&op.part)) {
    TextSplice& splice = *held;
    velm_wml::RunText* text = text_item_at(slot.paras[op.first].items, splice.path);
    // The sum is made in size_t so that two 32-bit values can't overflow before the check.
    if (text == nullptr || std::size_t{splice.byte} + splice.live > text->text.size())
      velm_base::fatal(fmt::format("text splice of paragraph {} names no text there", op.first));
    std::string taken = text->text.substr(splice.byte, splice.live);
    // With "the horse", byte 4, live 5 and held "cat", the text becomes "the cat" and the op then
    // has live 3 and held "horse", ready for the opposite direction.
    text->text.replace(splice.byte, splice.live, splice.held);
    splice.live = static_cast<std::uint32_t>(splice.held.size());
    splice.held = std::move(taken);
    // The preserve flag travels with the text, so it is swapped as well.
    std::swap(text->preserve, splice.held_preserve);
  } else {
    const auto begin = slot.paras.begin() + static_cast<std::ptrdiff_t>(op.first);
    // The paragraphs are moved out rather than copied; the emptied ones left in the slot are
    // erased on the next line.
    std::vector<WmlParagraph> live(std::make_move_iterator(begin),
                                   std::make_move_iterator(begin + static_cast<std::ptrdiff_t>(count)));
    slot.paras.erase(begin, begin + static_cast<std::ptrdiff_t>(count));
    slot.paras.insert(slot.paras.begin() + static_cast<std::ptrdiff_t>(op.first),
                      std::make_move_iterator(op.snapshots.begin()),
                      std::make_move_iterator(op.snapshots.end()));
    // Must be read before snapshots is replaced by the paragraphs taken out, or the op would carry
    // the wrong live count.
    op.count = op.snapshots.size();
    op.snapshots = std::move(live);
  }
  note_para_edit(doc, *found, op.first, count, op.count, length);
  // Undoing the first edit of a slot returns it to its source, so its dirty mark and override text
  // go. A redo, or an undo with earlier edits still in place, leaves it dirty.
  if (!undoing || op.was_dirty) {
    doc.dirty_slots.insert(*found);
  } else {
    if (!slot.src_node.is_none()) doc.replacements.erase(slot.src_node);
    doc.dirty_slots.erase(*found);
  }
}

// Hands back the step turned round for redo, with its bytes still counted in history_bytes. The
// caller must either keep it in the history or take those bytes off.
std::optional<Step> doc_undo_step(Doc& doc) {
  if (doc.undo.empty()) return std::nullopt;
  Step step = std::move(doc.undo.back());
  doc.undo.pop_back();
  const bool one_table = mark_table_block(doc, step);
  for (ParaOp& op : step.ops) restore_op(doc, op, true);
  revert_part_changes(doc, step);
  if (!step.struct_changes.empty()) {
    // Recorded indexes fit the list as it was at each change. If nodes were added at 3 and then 4,
    // taking out 3 first would leave index 4 pointing at the wrong place.
    for (auto it = step.struct_changes.rbegin(); it != step.struct_changes.rend(); ++it)
      revert_change(doc, *it);
    // Runs once after all the structural changes, and before the section changes below, which need
    // to find their slots in the new list.
    rebuild_slots(doc);
    if (!one_table) doc.needs_full_relayout = true;
  }
  undo_format_changes(doc, step);
  remeasure(doc, step);
  ++doc.generation;
  doc.texts_only_since = doc.generation;
  return step;
}

bool doc_undo(Doc& doc) {
  auto step = doc_undo_step(doc);
  if (!step) return false;
  doc.redo.push_back(std::move(*step));
  return true;
}

// Undoes without offering a redo, so the step's bytes leave the total as the step is dropped.
bool doc_undo_discard(Doc& doc) {
  auto step = doc_undo_step(doc);
  if (!step) return false;
  doc.history_bytes -= std::min(doc.history_bytes, step->bytes);
  return true;
}

bool doc_redo(Doc& doc) {
  if (doc.redo.empty()) return false;
  Step step = std::move(doc.redo.back());
  doc.redo.pop_back();
  const bool one_table = mark_table_block(doc, step);
  for (ParaOp& op : step.ops) restore_op(doc, op, false);
  reapply_part_changes(doc, step);
  if (!step.struct_changes.empty()) {
    // Forwards, the opposite of undo, so that each recorded index fits the list again.
    for (const StructChange& change : step.struct_changes) reapply_change(doc, change);
    rebuild_slots(doc);
    if (!one_table) doc.needs_full_relayout = true;
  }
  redo_format_changes(doc, step);
  remeasure(doc, step);
  doc.undo.push_back(std::move(step));
  // The step may have grown when it was swapped, so the cap is checked again; the step just redone
  // is the newest and stays.
  enforce_cap(doc);
  ++doc.generation;
  doc.texts_only_since = doc.generation;
  return true;
}

// These two change the document only: no slot rebuild, no history entry and no new generation, so
// the caller sees to those.
void revert_struct_change(Doc& doc, const StructChange& change) { revert_change(doc, change); }
void reapply_struct_change(Doc& doc, const StructChange& change) { reapply_change(doc, change); }

// A nullopt text means no override at all, which lets the node's source text show again.
void set_replacement(velm_xmltree::NodeOverrides& replacements, NodeId node,
                     const std::optional<std::string>& text) {
  if (text) {
    replacements[node] = *text;
  } else {
    replacements.erase(node);
  }
}

void apply_block_removal(Doc& doc, std::size_t elem, Uid uid, bool removed) {
  // Taken before the removed set changes, so the block is marked with the units it has up to this
  // point.
  const std::size_t weight = block_units(doc, elem);
  // Both the word counts and the paragraph index cover the body's paragraphs, so they are stale
  // once a block leaves or returns.
  doc.words.para_words.reset();
  forget_para_index(doc);
  mark_block_dirty(doc, BlockKey{elem, kBodyElementKind}, weight, std::nullopt);
  if (removed) {
    // The set and the override must change together. For a loaded block the uid also serves as its
    // node id, which is how one value keys both.
    doc.removed.insert(uid);
    doc.replacements[NodeId{uid}] = std::string();
  } else {
    doc.removed.erase(uid);
    doc.replacements.erase(NodeId{uid});
  }
}

}  // namespace velm_doc
