// Selection spans and the edits over a selection.

#include <velm_doc/selection.hpp>

#include <algorithm>

#include <fmt/format.h>

#include <velm_base/fatal.hpp>
#include <velm_base/utf8.hpp>
#include <velm_doc/dirty.hpp>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/para_edit.hpp>
#include <velm_doc/slots.hpp>

namespace velm_doc {

namespace {

using velm_wml::WmlParagraph;

// Slots are kept sorted by this key, which the binary searches below depend on. The cells of one
// table have slots with the same key.
BlockKey key_of(const Slot& slot) { return BlockKey{slot.elem, slot.kind}; }

std::uint32_t para_len(const Doc& doc, std::size_t slot, std::size_t para) {
  return runs_char_len(doc.slots[slot].paras[para].items);
}

bool has_section(const Doc& doc, const WmlParagraph& paragraph) {
  // A section can show up as an element found in the paragraph's source or as a parsed or edited
  // sectPr; either one counts.
  return !para_sect_ids(doc.xml, paragraph).empty() || (paragraph.ppr && paragraph.ppr->sectPr);
}

// Whether any of `count` paragraphs from `first` carries a section break.
bool range_any_sect_break(const Doc& doc, std::size_t first, std::size_t count) {
  if (count == 0) return false;
  const auto at = locate_para(doc, first);
  if (!at) return false;
  std::size_t seen = 0;
  for (std::size_t s = at->slot; s < doc.slots.size() && seen < count; ++s) {
    const Slot& slot = doc.slots[s];
    // Invisible slots are passed over without adding to `seen`, so `count` means visible
    // paragraphs. The starting slot is exempt because locate_para chose it.
    if (s != at->slot && !slot_is_visible(doc, slot)) continue;
    for (std::size_t p = s == at->slot ? at->index : 0; p < slot.paras.size() && seen < count; ++p, ++seen) {
      if (has_section(doc, slot.paras[p])) return true;
    }
  }
  return false;
}

std::pair<TextPos, TextPos> ordered(TextPos a, TextPos b) {
  if (b < a) std::swap(a, b);
  return {a, b};
}

// The paragraphs of every slot of a body element or new block, for undo of
// its removal after a slot rebuild.
std::vector<ParkedParas> slot_paras_of(const Doc& doc, BlockKey key) {
  std::vector<ParkedParas> parked;
  for (const Slot& slot : doc.slots) {
    if (key_of(slot) == key) parked.push_back({slot.id, slot.paras});
  }
  return parked;
}

// Removes one whole block; nothing when it is no block or already removed.
std::optional<StructChange> remove_whole_block(Doc& doc, NodeRef ref, bool& removed_new) {
  for (const ContainerEntry& entry : container_list(doc)) {
    if (entry.ref != ref || entry.container_class != ContainerClass::WholeBlock) continue;
    // Copied before anything is removed, since the change has to hold the paragraphs as they were.
    auto parked = slot_paras_of(doc, BlockKey{entry.elem, entry.kind});
    if (ref.is_new()) {
      const auto it = std::find_if(doc.new_nodes.begin(), doc.new_nodes.end(),
                                   [&](const NewNode& node) { return node.uid == ref.uid; });
      if (it == doc.new_nodes.end()) return std::nullopt;
      // The position in new_nodes is recorded with the node, so that the change also tells where
      // in the list it stood.
      const std::size_t index = static_cast<std::size_t>(it - doc.new_nodes.begin());
      NewRemoved change{*it, std::move(parked), index};
      // The weight is measured while the node is still listed, ahead of the erase.
      const std::size_t weight = block_units(doc, entry.elem);
      mark_block_dirty(doc, BlockKey{entry.elem, entry.kind}, weight, std::nullopt);
      doc.new_nodes.erase(it);
      doc.words.para_words.reset();
      // The slots still describe the erased node at this point. The flag tells edit_crossing to
      // rebuild them once, after all blocks are done.
      removed_new = true;
      return change;
    }
    // A block of the file that is already marked removed yields no change, so one removal is not
    // recorded twice.
    if (doc.removed.contains(ref.uid)) return std::nullopt;
    SrcRemoved change{std::move(parked), entry.elem, ref.uid, false, true};
    apply_block_removal(doc, entry.elem, ref.uid, true);
    return change;
  }
  return std::nullopt;
}

// Inserts the replacement piece at `offset` as a run of its own wearing the
// template, so that it carries what was in force before the deletion.
void insert_piece(WmlParagraph& paragraph, std::uint32_t offset, const SelectionInsert& insert,
                  const std::optional<velm_wml::WmlRPr>& props) {
  // Kind::Nothing matches neither branch and leaves the paragraph as it is.
  if (insert.kind == SelectionInsert::Kind::Text) {
    para_insert_run(paragraph, offset, text_to_run_content(insert.text), props);
  } else if (insert.kind == SelectionInsert::Kind::Break) {
    velm_wml::RunBreak brk;
    // Any other break leaves break_type unset.
    if (insert.break_kind == SelectionInsert::BreakKind::Page) brk.break_type = "page";
    std::vector<velm_wml::WmlRunItem> contents;
    contents.emplace_back(std::move(brk));
    para_insert_run(paragraph, offset, std::move(contents), props);
  }
}

std::vector<std::vector<WmlParagraph>*> declared_lists(Doc& doc, const std::vector<DeclaredRange>& ranges) {
  // The lists come in the order of the ranges, so position 0 is the start slot and the last
  // position the end slot. The pointers hold only as long as doc.slots is not resized or rebuilt.
  std::vector<std::vector<WmlParagraph>*> lists;
  for (const DeclaredRange& range : ranges) lists.push_back(&doc.slots[range.slot].paras);
  return lists;
}

bool edit_flat(Doc& doc, TextPos start, TextPos end, const FlatSpan& span, const SelectionInsert& insert) {
  std::optional<velm_wml::WmlRPr> props;
  // Read ahead of the cut, which may take away the very run that holds this formatting.
  if (insert.kind != SelectionInsert::Kind::Nothing)
    props = run_props_at_offset(doc.slots[span.start_slot].paras[span.start_para], start.offset);
  auto ranges = declare_ranges(doc, span.start_slot, span.start_para, span.end_slot, span.end_para);
  // The snapshot must be taken before the first change; commit_ops gets it at the end as the old
  // state of these ranges.
  auto pending = snapshot_ranges(doc, ranges);
  std::optional<WmlParagraph> tail;
  if (start.para != end.para) {
    // Removes the end paragraph and all paragraphs between, and hands back what followed
    // end.offset. The start paragraph is still whole afterwards, so span.start_len stays true for
    // the cut below.
    tail = take_span_tail(declared_lists(doc, ranges), ranges.size() - 1, span.start_para, span.end_para,
                          end.offset);
  }
  WmlParagraph& first = doc.slots[span.start_slot].paras[span.start_para];
  if (start.para == end.para) {
    if (start.offset < end.offset) para_cut_range(first, start.offset, end.offset);
  } else if (start.offset < span.start_len) {
    para_cut_range(first, start.offset, span.start_len);
  }
  // The piece goes in before the tail is joined on. With "abcdef" selected from 3 and the end
  // paragraph "uvwxyz" up to 2, inserting "-" gives "abc-", then "abc-wxyz".
  insert_piece(first, start.offset, insert, props);
  if (tail) join_paras_items(first, std::move(*tail));
  commit_ops(doc, std::move(pending));
  return true;
}

// Adds the block removals to the step `commit_ops` just pushed.
void append_struct_changes(Doc& doc, std::vector<StructChange> changes) {
  // With an empty undo list there is no step to extend, and the changes are dropped.
  if (changes.empty() || doc.undo.empty()) return;
  Step& step = doc.undo.back();
  // The step grows, so its old size is taken out of the total and the new one added. The minimum
  // keeps the unsigned total from wrapping below zero.
  doc.history_bytes -= std::min(doc.history_bytes, step.bytes);
  for (auto& change : changes) step.struct_changes.push_back(std::move(change));
  step.bytes = step_bytes(step);
  doc.history_bytes += step.bytes;
}

bool edit_crossing(Doc& doc, TextPos start, TextPos end, const CrossingSpan& span,
                   const SelectionInsert& insert) {
  const bool start_in = span.start.kind == SpanEdgeKind::InParagraph;
  const bool end_in = span.end.kind == SpanEdgeKind::InParagraph;
  // Only slots whose paragraphs are edited belong here. Tables at the edges or in between are
  // removed as blocks further down and recorded in their own changes.
  std::vector<std::size_t> touched = span.inner_slots;
  if (start_in) touched.push_back(span.start.slot);
  if (end_in) touched.push_back(span.end.slot);
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());

  std::optional<velm_wml::WmlRPr> props;
  if (insert.kind != SelectionInsert::Kind::Nothing) {
    // The start paragraph supplies the formatting unless the selection starts with a whole table.
    // Then the end paragraph does, and it exists because selection_span refuses a table at both
    // ends.
    props = start_in ? run_props_at_offset(doc.slots[span.start.slot].paras[span.start.para], start.offset)
                     : run_props_at_offset(doc.slots[span.end.slot].paras[span.end.para], end.offset);
  }
  std::vector<DeclaredRange> ranges;
  // Whole slots are declared, since the edit may drop any paragraph before the end or after the
  // start within them.
  for (const std::size_t s : touched) ranges.push_back({s, 0, doc.slots[s].paras.size()});
  auto pending = snapshot_ranges(doc, std::move(ranges));

  if (end_in) {
    auto& paras = doc.slots[span.end.slot].paras;
    // The cut comes first because erasing the paragraphs before it moves the end paragraph to the
    // front, where span.end.para no longer points at it.
    if (end.offset != 0) para_cut_range(paras[span.end.para], 0, end.offset);
    paras.erase(paras.begin(), paras.begin() + static_cast<std::ptrdiff_t>(span.end.para));
  }
  if (start_in) {
    auto& paras = doc.slots[span.start.slot].paras;
    const std::uint32_t length = runs_char_len(paras[span.start.para].items);
    if (start.offset < length) para_cut_range(paras[span.start.para], start.offset, length);
    // Erasing behind the start paragraph leaves its index valid for the insertion below.
    paras.erase(paras.begin() + static_cast<std::ptrdiff_t>(span.start.para) + 1, paras.end());
  }
  // Inner slots are emptied but stay in doc.slots, so the slot numbers in the span keep their
  // meaning.
  for (const std::size_t s : span.inner_slots) doc.slots[s].paras.clear();
  if (start_in) {
    WmlParagraph& first = doc.slots[span.start.slot].paras[span.start.para];
    insert_piece(first, start.offset, insert, props);
    if (end_in) {
      auto& paras = doc.slots[span.end.slot].paras;
      // The end paragraph is at the front by now. It moves into the start paragraph, and its own
      // slot may be left empty.
      WmlParagraph taken = std::move(paras.front());
      paras.erase(paras.begin());
      join_paras_items(first, std::move(taken));
    }
  } else if (end_in) {
    // After a leading table the start paragraph is gone, so the piece opens the surviving end
    // paragraph.
    insert_piece(doc.slots[span.end.slot].paras.front(), 0, insert, props);
  }
  // Has to run before the block removals, which are added to the step it pushes so that one undo
  // covers the whole edit.
  commit_ops(doc, std::move(pending));

  std::vector<StructChange> changes;
  bool removed_new = false;
  for (const NodeRef& ref : span.whole_blocks) {
    if (auto change = remove_whole_block(doc, ref, removed_new)) changes.push_back(std::move(*change));
  }
  append_struct_changes(doc, std::move(changes));
  // Only removed new blocks need this; blocks of the file went through apply_block_removal.
  if (removed_new) {
    rebuild_slots(doc);
    doc.needs_full_relayout = true;
  }
  return true;
}

bool lines_insertable(const std::vector<std::string>& lines) {
  // An empty list passes, so paste_lines tests for that itself.
  return std::all_of(lines.begin(), lines.end(),
                     [](const std::string& line) { return text_is_insertable(line); });
}

}  // namespace

std::pair<bool, std::size_t> first_slot_of(const std::vector<Slot>& slots, std::size_t elem,
                                           std::uint8_t kind) {
  const BlockKey key{elem, kind};
  // Finds the first of several slots with the same key. Without a match the flag is false and the
  // index is where such a slot would stand, possibly the end.
  const auto it = std::lower_bound(slots.begin(), slots.end(), key,
                                   [](const Slot& slot, const BlockKey& k) { return key_of(slot) < k; });
  const auto index = static_cast<std::size_t>(it - slots.begin());
  return {it != slots.end() && key_of(*it) == key, index};
}

std::pair<bool, std::size_t> last_slot_of(const std::vector<Slot>& slots, std::size_t elem,
                                          std::uint8_t kind) {
  const BlockKey key{elem, kind};
  // Steps back one from the first slot beyond the key. For elements 3, 5, 5, 5, 7 of one kind, key
  // 5 stops at position 4 and gives 3; key 4 stops at 1 and gives 0 with a false flag.
  const auto it = std::upper_bound(slots.begin(), slots.end(), key,
                                   [](const BlockKey& k, const Slot& slot) { return k < key_of(slot); });
  // Every slot lies beyond the key, or there are none, so there is no position to step back to.
  if (it == slots.begin()) return {false, 0};
  const auto index = static_cast<std::size_t>(it - slots.begin()) - 1;
  return {key_of(slots[index]) == key, index};
}

std::vector<ContainerEntry> container_list(const Doc& doc) {
  std::vector<ContainerEntry> entries;
  for (const BodySpan& span : slot_spans(doc)) {
    // The element and kind must be the pair the block's slots carry, as selection_span and
    // remove_whole_block look slots up by it. Blocks start out as slot holders and the switch
    // changes the others.
    ContainerEntry entry{span.node, span.elem, span.node.is_new() ? span.order : kBodyElementKind,
                         ContainerClass::SlotHolder};
    switch (span.kind) {
      case SpanKind::Para:
      case SpanKind::NewBlock:
        break;
      case SpanKind::Table:
      case SpanKind::NewTable:
      case SpanKind::AltContent:
        entry.container_class = ContainerClass::WholeBlock;
        break;
      case SpanKind::SectPr:
        entry.container_class = ContainerClass::FixedBlock;
        break;
    }
    entries.push_back(entry);
  }
  return entries;
}

SelectionSpan selection_span(const Doc& doc, std::size_t p0, std::uint32_t o0, std::size_t p1,
                             std::uint32_t o1) {
  const auto a = locate_para(doc, p0);
  const auto b = locate_para(doc, p1);
  if (!a || !b) return InvalidSpan{};
  const std::uint32_t len0 = para_len(doc, a->slot, a->index);
  const std::uint32_t len1 = para_len(doc, b->slot, b->index);
  // An offset equal to the length is valid and means the end of the paragraph.
  if (o0 > len0 || o1 > len1) return InvalidSpan{};
  // Checks the paragraphs after p0 up to and including p1: from 4 to 7 these are 5, 6 and 7. They
  // get merged away or removed, and a section break in them would go too.
  if (p0 < p1 && range_any_sect_break(doc, p0 + 1, p1 - p0)) return InvalidSpan{};
  const std::size_t s0 = a->slot;
  const std::size_t s1 = b->slot;
  if (s0 == s1 || slots_share_container(doc, s0, s1)) return FlatSpan{s0, a->index, s1, b->index, len0};
  const BlockKey k0 = key_of(doc.slots[s0]);
  const BlockKey k1 = key_of(doc.slots[s1]);
  // Two cells of the same table have equal keys and end here, so a selection across cells is
  // refused.
  if (!(k0 < k1)) return InvalidSpan{};
  const auto entries = container_list(doc);
  const auto entry_of = [&](BlockKey key) -> const ContainerEntry* {
    for (const ContainerEntry& entry : entries) {
      if (entry.elem == key.elem && entry.kind == key.kind) return &entry;
    }
    return nullptr;
  };
  CrossingSpan span;
  if (doc.slots[s0].cell_path.empty()) {
    span.start = {SpanEdgeKind::InParagraph, s0, a->index, o0};
  } else {
    const auto first = first_slot_of(doc.slots, k0.elem, k0.kind);
    const ContainerEntry* entry = entry_of(k0);
    // A start inside a table counts only at its very beginning: offset 0 of the first paragraph in
    // the block's first slot. The table is then taken whole; a start further in would cut it
    // apart.
    if (o0 != 0 || a->index != 0 || !first.first || first.second != s0 || !entry ||
        entry->container_class != ContainerClass::WholeBlock)
      return InvalidSpan{};
    span.whole_blocks.push_back(entry->ref);
    span.start = {SpanEdgeKind::WholeTable, s0, a->index, o0};
  }
  if (doc.slots[s1].cell_path.empty()) {
    span.end = {SpanEdgeKind::InParagraph, s1, b->index, o1};
  } else {
    const auto last = last_slot_of(doc.slots, k1.elem, k1.kind);
    const ContainerEntry* entry = entry_of(k1);
    // The mirror case: the end must be the last offset of the last paragraph in the table's last
    // slot. The start must also lie in a paragraph outside tables, so that one paragraph survives
    // to take the insertion.
    if (o1 != len1 || b->index + 1 != doc.slots[s1].paras.size() || !last.first || last.second != s1 ||
        !entry || entry->container_class != ContainerClass::WholeBlock ||
        span.start.kind != SpanEdgeKind::InParagraph)
      return InvalidSpan{};
    span.whole_blocks.push_back(entry->ref);
    span.end = {SpanEdgeKind::WholeTable, s1, b->index, o1};
  }
  for (const ContainerEntry& entry : entries) {
    const BlockKey key{entry.elem, entry.kind};
    // Strictly between the two ends, whose own blocks were dealt with above.
    if (!(k0 < key && key < k1)) continue;
    switch (entry.container_class) {
      case ContainerClass::SlotHolder: {
        const auto found = first_slot_of(doc.slots, entry.elem, entry.kind);
        if (!found.first) return InvalidSpan{};
        span.inner_slots.push_back(found.second);
        break;
      }
      case ContainerClass::WholeBlock:
        span.whole_blocks.push_back(entry.ref);
        break;
      case ContainerClass::FixedBlock:
        // The block with the section properties cannot be deleted, so a selection reaching across
        // it is refused.
        return InvalidSpan{};
    }
  }
  return span;
}

bool selection_is_editable(const Doc& doc, TextPos a, TextPos b) {
  const auto [start, end] = ordered(a, b);
  // An empty selection needs only an existing paragraph; the offset is not checked here.
  if (start == end) return locate_para(doc, start.para).has_value();
  return !std::holds_alternative<InvalidSpan>(
      selection_span(doc, start.para, start.offset, end.para, end.offset));
}

bool selection_accepts_lines(const Doc& doc, TextPos a, TextPos b, std::size_t lines) {
  const auto [start, end] = ordered(a, b);
  if (lines < 2) return selection_is_editable(doc, start, end);
  // Several lines become paragraphs of one slot, which paste_lines can do only for a flat span.
  return std::holds_alternative<FlatSpan>(
      selection_span(doc, start.para, start.offset, end.para, end.offset));
}

WmlParagraph take_span_tail(const std::vector<std::vector<WmlParagraph>*>& lists, std::size_t end_position,
                            std::size_t start_para, std::size_t end_para, std::uint32_t end_offset) {
  if (end_position >= lists.size()) velm_base::fatal("span tail outside the declared slots");
  auto& last = *lists[end_position];
  if (end_para >= last.size())
    velm_base::fatal(fmt::format("span tail {} outside a list of {}", end_para, last.size()));
  // Taken out first, so that the erasures below, all at lower positions, can still use end_para as
  // a bound.
  WmlParagraph tail = std::move(last[end_para]);
  last.erase(last.begin() + static_cast<std::ptrdiff_t>(end_para));
  if (end_offset != 0) para_cut_range(tail, 0, end_offset);
  if (end_position == 0) {
    // Within one list only the paragraphs strictly between go: start 1 and end 4 erase 2 and 3,
    // and those after 4 stay. Neighbours have nothing between them. Callers make sure the end lies
    // after the start.
    if (end_para > start_para + 1) {
      last.erase(last.begin() + static_cast<std::ptrdiff_t>(start_para) + 1,
                 last.begin() + static_cast<std::ptrdiff_t>(end_para));
    }
    return tail;
  }
  // Across lists, the last one keeps what followed the end paragraph, the middle ones are emptied
  // and the first keeps everything up to the start paragraph.
  last.erase(last.begin(), last.begin() + static_cast<std::ptrdiff_t>(end_para));
  for (std::size_t i = 1; i < end_position; ++i) lists[i]->clear();
  auto& first = *lists[0];
  if (first.size() > start_para + 1)
    first.erase(first.begin() + static_cast<std::ptrdiff_t>(start_para) + 1, first.end());
  return tail;
}

bool edit_selection(Doc& doc, TextPos a, TextPos b, const SelectionInsert& request) {
  const auto [start, end] = ordered(a, b);
  SelectionInsert insert = request;
  if (insert.kind == SelectionInsert::Kind::Text) {
    if (!text_is_insertable(insert.text)) return false;
    // Empty text over a selection becomes a plain deletion; at a caret it changes nothing and
    // returns false.
    if (insert.text.empty()) insert.kind = SelectionInsert::Kind::Nothing;
  }
  if (start == end) {
    switch (insert.kind) {
      case SelectionInsert::Kind::Nothing:
        return false;
      case SelectionInsert::Kind::Text:
        return insert_text(doc, start.para, start.offset, insert.text);
      case SelectionInsert::Kind::Break: {
        const auto at = locate_para(doc, start.para);
        // The caret path skips selection_span, so position and offset are checked here, before the
        // snapshot.
        if (!at || start.offset > para_len(doc, at->slot, at->index)) return false;
        auto props = run_props_at_offset(doc.slots[at->slot].paras[at->index], start.offset);
        auto pending = snapshot_ranges(doc, {{at->slot, at->index, 1}});
        insert_piece(doc.slots[at->slot].paras[at->index], start.offset, insert, props);
        commit_ops(doc, std::move(pending));
        return true;
      }
    }
  }
  const SelectionSpan span = selection_span(doc, start.para, start.offset, end.para, end.offset);
  if (const auto* flat = std::get_if<FlatSpan>(&span)) return edit_flat(doc, start, end, *flat, insert);
  if (const auto* crossing = std::get_if<CrossingSpan>(&span))
    return edit_crossing(doc, start, end, *crossing, insert);
  return false;
}

bool paste_lines(Doc& doc, TextPos a, TextPos b, const std::vector<std::string>& lines) {
  const auto [start, end] = ordered(a, b);
  if (lines.empty() || !lines_insertable(lines)) return false;
  // A single line adds no paragraph and is an ordinary replacement, which may also cross tables. A
  // single empty line just deletes the selection.
  if (lines.size() == 1) return edit_selection(doc, start, end, SelectionInsert::of_text(lines.front()));
  if (!selection_accepts_lines(doc, start, end, lines.size())) return false;
  const SelectionSpan resolved = selection_span(doc, start.para, start.offset, end.para, end.offset);
  const auto* span = std::get_if<FlatSpan>(&resolved);
  if (!span) return false;
  const auto props = run_props_at_offset(doc.slots[span->start_slot].paras[span->start_para], start.offset);
  // Noted before the split, so that the start paragraph's section elements can be taken off every
  // new paragraph but the last. A section ends at the paragraph that carries it.
  const auto sections = para_sect_ids(doc.xml, doc.slots[span->start_slot].paras[span->start_para]);
  auto ranges = declare_ranges(doc, span->start_slot, span->start_para, span->end_slot, span->end_para);
  auto pending = snapshot_ranges(doc, ranges);
  std::optional<WmlParagraph> tail;
  if (start.para != end.para) {
    tail = take_span_tail(declared_lists(doc, ranges), ranges.size() - 1, span->start_para, span->end_para,
                          end.offset);
  }
  auto& paras = doc.slots[span->start_slot].paras;
  {
    WmlParagraph& first = paras[span->start_para];
    if (start.para == end.para) {
      if (start.offset < end.offset) para_cut_range(first, start.offset, end.offset);
    } else if (start.offset < span->start_len) {
      para_cut_range(first, start.offset, span->start_len);
    }
    // The first line and the tail join the start paragraph before it is split. Pasting "ab", "c",
    // "de" at offset 1 of "xyz" makes "xabyz", split at 1 + 2 into "xab" and "yz"; the result is
    // "xab", "c", "deyz".
    if (!lines.front().empty()) para_insert_str(first, start.offset, lines.front(), props);
    if (tail) join_paras_items(first, std::move(*tail));
  }
  const auto place = paras.begin() + static_cast<std::ptrdiff_t>(span->start_para);
  WmlParagraph source = std::move(*place);
  paras.erase(place);
  // Counted in scalars and not in bytes, because it is added to a character offset.
  const auto first_len = static_cast<std::uint32_t>(velm_base::count_scalars(lines.front()));
  auto [head, rest] = para_split_runs(std::move(source), start.offset + first_len, std::nullopt);
  strip_sect_props(head, sections);
  std::vector<WmlParagraph> made;
  made.push_back(std::move(head));
  // Runs over the lines between the first and the last; with two lines there are none.
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    WmlParagraph middle;
    middle.ppr = rest.ppr;
    if (middle.ppr) {
      // The copied properties can name the section in three places, the parsed value, the child
      // order and the kept children, and all three are cleared.
      middle.ppr->sectPr.reset();
      std::erase_if(middle.ppr->order,
                    [](const auto& entry) { return entry.kind == velm_wml::PPrKind::SectPr; });
      std::erase_if(middle.ppr->kept,
                    [&](const velm_wml::KeptChild& child) { return sections.contains(child.node); });
      // Several paragraphs now have copies of these properties, so a copy must not point at the
      // source element any more.
      middle.ppr->node = velm_wml::kNoNode;
    }
    // Copied as it stands, this would repeat ids that have to be unique to one paragraph.
    middle.rest = without_unique_ids(rest.rest);
    if (!lines[i].empty()) para_insert_str(middle, 0, lines[i], props);
    made.push_back(std::move(middle));
  }
  if (!lines.back().empty()) para_insert_str(rest, 0, lines.back(), props);
  made.push_back(std::move(rest));
  // The source paragraph was erased above, so its old index is where the new ones belong. The
  // iterator used for the erase is no longer valid and the position is worked out again.
  paras.insert(paras.begin() + static_cast<std::ptrdiff_t>(span->start_para),
               std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
  commit_ops(doc, std::move(pending));
  return true;
}

bool clear_cells(Doc& doc, const std::vector<std::pair<std::size_t, std::size_t>>& cells) {
  if (cells.empty()) return false;
  std::vector<std::pair<std::size_t, std::size_t>> slot_ranges;
  // All cells are checked before the first change, so a false return leaves the document
  // untouched.
  for (const auto& [first, last] : cells) {
    if (last < first) return false;
    const auto a = locate_para(doc, first);
    const auto b = locate_para(doc, last);
    // Each pair must cover whole slots, from the first paragraph of one to the last paragraph of
    // the same or a later one; part of a cell is refused.
    if (!a || !b || a->index != 0 || b->index + 1 != doc.slots[b->slot].paras.size() || b->slot < a->slot)
      return false;
    const auto& path = doc.slots[a->slot].cell_path;
    if (path.empty()) return false;
    // Every slot in the range has to carry the same cell path, which keeps a pair from running on
    // into a neighbouring cell.
    for (std::size_t s = a->slot; s <= b->slot; ++s) {
      if (doc.slots[s].cell_path != path) return false;
    }
    slot_ranges.emplace_back(a->slot, b->slot);
  }
  std::sort(slot_ranges.begin(), slot_ranges.end());
  std::vector<std::size_t> expanded;
  for (const auto& [from, to] : slot_ranges) {
    for (std::size_t s = from; s <= to; ++s) expanded.push_back(s);
  }
  std::sort(expanded.begin(), expanded.end());
  // A slot listed twice means overlapping pairs: slots 4 to 6 and 6 to 7 expand to 4, 5, 6, 6, 7
  // and are refused.
  if (std::adjacent_find(expanded.begin(), expanded.end()) != expanded.end()) return false;
  std::vector<DeclaredRange> ranges;
  for (const std::size_t s : expanded) ranges.push_back({s, 0, doc.slots[s].paras.size()});
  auto pending = snapshot_ranges(doc, std::move(ranges));
  for (const auto& [from, to] : slot_ranges) {
    auto& first = doc.slots[from].paras;
    // The first paragraph stays with its properties and only its content is cut, so the cell still
    // has a paragraph. It exists, as locate_para found it at index 0.
    first.erase(first.begin() + 1, first.end());
    const std::uint32_t length = runs_char_len(first.front().items);
    if (length > 0) para_cut_range(first.front(), 0, length);
    // The cell's other slots are emptied completely, because the one paragraph left in the first
    // slot serves the whole cell.
    for (std::size_t s = from + 1; s <= to; ++s) doc.slots[s].paras.clear();
  }
  commit_ops(doc, std::move(pending));
  return true;
}

}  // namespace velm_doc
