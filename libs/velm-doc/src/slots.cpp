// The body's top-level spans and the slot list derived from them.

#include <velm_doc/slots.hpp>

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

#include <velm_doc/structure.hpp>

#include "model_access.hpp"

namespace velm_doc {

namespace {

using velm_wml::WmlParagraph;
using velm_wml::WmlTable;

using KeptParas = std::unordered_map<NodeRef, std::vector<WmlParagraph>>;

// The slots before a rebuild, handed on by key: each slot's paragraphs go
// to the new slot of its key, a parked entry's before a slot's. Keys are
// unique (one slot per paragraph node). The new list mostly keeps the old
// order, so a key is first tried at the old slot after the last one taken,
// and a map of the rest is made only once a key is met out of order: a
// table command on a long document then moves the slots instead of hashing
// every one of them.
class KeptSlots {
 public:
  KeptSlots(std::vector<Slot> old, std::vector<ParkedParas>& parked) : old_(std::move(old)) {
    taken_.resize(old_.size(), false);
    for (const Slot& slot : old_) {
      Uid& highest = slot.id.is_new() ? highest_new_ : highest_src_;
      highest = std::max(highest, slot.id.uid);
    }
    for (ParkedParas& entry : parked) parked_[entry.key] = std::move(entry.paras);
  }

  enum class Taken { None, Parked, Kept };

  // Appends to `out` the old slot of `key` (or a fresh one holding the
  // parked paragraphs); None when there is neither. Each is handed out once.
  Taken take(NodeRef key, std::vector<Slot>& out) {
    if (!parked_.empty()) {
      if (auto found = parked_.find(key); found != parked_.end()) {
        out.emplace_back().paras = std::move(found->second);
        parked_.erase(found);
        // The parked paragraphs stand for the key's; its slot's are dropped.
        if (const auto at = index_of(key)) taken_[*at] = true;
        return Taken::Parked;
      }
    }
    const auto at = index_of(key);
    if (!at || taken_[*at]) return Taken::None;
    taken_[*at] = true;
    next_ = *at + 1;
    out.push_back(std::move(old_[*at]));
    return Taken::Kept;
  }

 private:
  std::optional<std::size_t> index_of(NodeRef key) {
    // A slot or two taken away (a deleted row's cells) are stepped over.
    constexpr std::size_t kLookAhead = 4;
    for (std::size_t i = next_; i < old_.size() && i < next_ + kLookAhead; ++i) {
      if (old_[i].id == key) return i;
    }
    // A node made since the last rebuild (a new row's cells) has a number
    // above every old slot's.
    if (key.uid > (key.is_new() ? highest_new_ : highest_src_)) return std::nullopt;
    if (!by_key_) {
      by_key_.emplace();
      by_key_->reserve(old_.size());
      for (std::size_t i = 0; i < old_.size(); ++i) (*by_key_)[old_[i].id] = i;
    }
    const auto found = by_key_->find(key);
    if (found == by_key_->end()) return std::nullopt;
    return found->second;
  }

  std::vector<Slot> old_;
  std::vector<bool> taken_;
  std::size_t next_ = 0;
  Uid highest_src_ = 0;
  Uid highest_new_ = 0;
  std::optional<std::unordered_map<NodeRef, std::size_t>> by_key_;
  KeptParas parked_;
};

class SlotBuilder {
 public:
  SlotBuilder(Doc& doc, KeptSlots& kept, std::vector<Slot>& out)
      : doc_(doc), kept_(kept), out_(out), new_children_(doc) {}

  void paragraph(NodeRef key, const WmlParagraph* model, std::size_t elem, std::uint8_t kind,
                 std::size_t index_in_container) {
    // A kept slot is moved whole so its lists keep their memory (and its
    // paragraphs their stamp); every other field is set again.
    const KeptSlots::Taken taken = kept_.take(key, out_);
    if (taken == KeptSlots::Taken::None) {
      out_.emplace_back();
      if (model) out_.back().paras.push_back(*model);
    }
    Slot& slot = out_.back();
    if (taken != KeptSlots::Taken::Kept) slot.stamp = ++doc_.slot_stamps;
    slot.id = key;
    slot.elem = elem;
    slot.kind = kind;
    slot.index_in_container = index_in_container;
    slot.cell_path = cell_path_;
    slot.cell_uids = cell_uids_;
    slot.src_node = key.is_src() ? NodeId{key.uid} : velm_wml::kNoNode;
  }

  void table(NodeRef table, const WmlTable* src, std::size_t elem, std::uint8_t kind) {
    if (cell_path_.size() >= kMaxTableNesting) return;
    const auto rows = detail::rows_of(doc_, table, src, &new_children_);
    for (std::size_t r = 0; r < rows.size(); ++r) this->row(table, rows[r], r, elem, kind);
  }

  // The slots of body-level table `table`'s row `row` alone; its place
  // among the table's rows, none when it is not one of them.
  std::optional<std::size_t> one_row(NodeRef table, const WmlTable* src, NodeRef row, std::size_t elem,
                                     std::uint8_t kind) {
    const auto rows = detail::rows_of(doc_, table, src, &new_children_);
    const auto at = std::ranges::find(rows, row, &ChildRef::ref);
    if (at == rows.end()) return std::nullopt;
    const auto r = static_cast<std::size_t>(at - rows.begin());
    this->row(table, *at, r, elem, kind);
    return r;
  }

 private:
  void row(NodeRef table, const ChildRef& row, std::size_t r, std::size_t elem, std::uint8_t kind) {
    const auto cells = detail::cells_of(doc_, row, &new_children_);
    for (std::size_t c = 0; c < cells.size(); ++c) {
      cell_path_.push_back({elem, kind, r, c});
      cell_uids_.push_back({table, row.ref, cells[c].ref});
      const auto blocks = detail::blocks_of(doc_, cells[c], &new_children_);
      for (std::size_t b = 0; b < blocks.size(); ++b) {
        const BlockRef& block = blocks[b];
        if (block.kind == BlockKind::Para) {
          paragraph(block.ref, block.para, elem, kind, b);
        } else {
          this->table(block.ref, block.table, elem, kind);
        }
      }
      cell_path_.pop_back();
      cell_uids_.pop_back();
    }
  }

  Doc& doc_;
  KeptSlots& kept_;
  std::vector<Slot>& out_;
  std::vector<CellPos> cell_path_;
  std::vector<CellRefs> cell_uids_;
  // The walk makes no records, so one index serves all of it.
  detail::NewChildIndex new_children_;
};

std::optional<ParaLocation> locate(const Doc& doc, std::size_t para) { return locate_para(doc, para); }

// The paragraphs of the dirty slots `from` .. `to` - 1 written into
// `replacements` and those slots no longer dirty: a rebuild hands slots out
// by key, so the numbers the dirty set holds for them do not outlive it.
void fold_dirty_slots(Doc& doc, std::size_t from = 0, std::size_t to = static_cast<std::size_t>(-1)) {
  const auto first = doc.dirty_slots.lower_bound(from);
  const auto last = doc.dirty_slots.lower_bound(to);
  for (auto it = first; it != last; ++it) {
    if (*it >= doc.slots.size()) continue;
    const Slot& slot = doc.slots[*it];
    if (slot.src_node.is_none()) continue;
    doc.replacements[slot.src_node] = detail::slot_text(doc, slot);
  }
  doc.dirty_slots.erase(first, last);
}

// The dirty slots from `from` on renumbered by `delta`, as the slots
// themselves moved: `delta` slots were put in (or, below 0, taken out)
// just before them.
void shift_dirty_slots(Doc& doc, std::size_t from, std::ptrdiff_t delta) {
  if (delta == 0) return;
  std::set<std::size_t>& dirty = doc.dirty_slots;
  const auto first = dirty.lower_bound(from);
  if (first == dirty.end()) return;
  const auto moved_to = [delta](std::size_t slot) { return static_cast<std::ptrdiff_t>(slot) + delta; };
  // Every entry from `first` on moves by the same amount. When the first
  // of them stays past the entry in front of it (the callers fold the
  // slots taken out before shifting), the order is the same after, and
  // each is renumbered where it stands: taking each node out and putting
  // it back cost a row command on a document with many edited paragraphs
  // more than building the row's slots.
  const std::ptrdiff_t lowest = moved_to(*first);
  if (lowest >= 0 && (first == dirty.begin() || static_cast<std::size_t>(lowest) > *std::prev(first))) {
    for (auto it = first; it != dirty.end(); ++it)
      const_cast<std::size_t&>(*it) = static_cast<std::size_t>(moved_to(*it));
    return;
  }
  std::vector<std::set<std::size_t>::node_type> moved;
  for (auto it = first; it != dirty.end();) moved.push_back(dirty.extract(it++));
  for (auto& node : moved) {
    node.value() = static_cast<std::size_t>(moved_to(node.value()));
    dirty.insert(dirty.end(), std::move(node));
  }
}

// The body-level table holding every node the changes put in, when they
// only put nodes into one such table (rows, cells, paragraphs in its
// cells) or patched tables and rows: the body's other slots stay as they
// are. None when a change took something out (its paragraphs are parked)
// or put something elsewhere.
std::optional<NodeRef> changed_body_table(const Doc& doc, std::span<const StructChange> changes) {
  if (!doc.parked.empty()) return std::nullopt;
  std::optional<NodeRef> found;
  std::vector<Uid> added;
  for (const StructChange& change : changes) {
    if (std::holds_alternative<TablePatched>(change) || std::holds_alternative<RowPatched>(change)) continue;
    const auto* add = std::get_if<NewAdded>(&change);
    if (!add) return std::nullopt;
    added.push_back(add->node.uid);
    const NodeRef parent = add->node.parent;
    // A node under one the same changes put in lies in its table too.
    if (parent.is_new() && std::ranges::find(added, parent.uid) != added.end()) continue;
    std::optional<NodeRef> table;
    for (const Slot& slot : doc.slots) {
      const bool holds = std::ranges::any_of(slot.cell_uids, [&](const CellRefs& refs) {
        return refs.table == parent || refs.row == parent || refs.cell == parent;
      });
      if (holds) {
        table = slot.cell_uids.front().table;
        break;
      }
    }
    if (!table || (found && *found != *table)) return std::nullopt;
    found = table;
  }
  return found;
}

// The row the changes put into body-level table `table`, when they put
// that one row in, with the cells and paragraphs in it, and nothing else.
std::optional<NodeRef> added_row(std::span<const StructChange> changes, NodeRef table) {
  std::optional<NodeRef> row;
  std::vector<Uid> added;
  for (const StructChange& change : changes) {
    const auto* add = std::get_if<NewAdded>(&change);
    if (!add || !add->node.body) return std::nullopt;
    const NodeRef parent = add->node.parent;
    if (parent == table) {
      if (row || !std::holds_alternative<NewRow>(*add->node.body)) return std::nullopt;
      row = NodeRef::new_node(add->node.uid);
    } else if (!parent.is_new() || std::ranges::find(added, parent.uid) == added.end()) {
      return std::nullopt;
    }
    added.push_back(add->node.uid);
  }
  return row;
}

// The slots of table run `first` .. `end` of `list` with the slots of row
// `row` put in among them, and the slots of the rows after it numbered one
// row on. Building the row's slots alone leaves the others as building the
// whole table again would: a new row changes nothing of theirs but their
// row number. False, nothing changed, when the row is not the table's.
bool put_in_row_slots(Doc& doc, NodeRef table, const WmlTable* src, NodeRef row, std::ptrdiff_t first,
                      std::ptrdiff_t end) {
  std::vector<Slot>& list = doc.slots;
  const CellPos at = list[static_cast<std::size_t>(first)].cell_path.front();
  std::vector<ParkedParas> no_parked;
  KeptSlots none({}, no_parked);
  std::vector<Slot> built;
  SlotBuilder builder(doc, none, built);
  const std::optional<std::size_t> r = builder.one_row(table, src, row, at.elem, at.kind);
  if (!r) return false;
  const auto later = std::find_if(list.begin() + first, list.begin() + end, [&](const Slot& slot) {
    return !slot.cell_path.empty() && slot.cell_path.front().row >= *r;
  });
  for (auto it = later; it != list.begin() + end; ++it) {
    if (!it->cell_path.empty()) ++it->cell_path.front().row;
  }
  const auto from = static_cast<std::size_t>(later - list.begin());
  shift_dirty_slots(doc, from, static_cast<std::ptrdiff_t>(built.size()));
  // Counting every slot's paragraphs again was most of the next lookup's
  // cost: the row's slots are put into the index where they go instead.
  const bool indexed = para_index_current(doc);
  list.insert(later, std::make_move_iterator(built.begin()), std::make_move_iterator(built.end()));
  if (indexed) {
    para_index_slots_put_in(doc, from, built.size());
  } else {
    forget_para_index(doc);
  }
  return true;
}

// Builds again the slots of body-level table `table` alone, in place of
// its old ones; false, nothing changed, when its old slots are not one
// unbroken run or it is no longer where they say. A row put in with what
// it holds and nothing else has its own slots built alone.
bool rebuild_table_slots(Doc& doc, NodeRef table, std::span<const StructChange> changes) {
  std::vector<Slot>& list = doc.slots;
  const auto in_table = [&](const Slot& slot) {
    return !slot.cell_uids.empty() && slot.cell_uids.front().table == table;
  };
  const auto first = std::ranges::find_if(list, in_table);
  if (first == list.end() || first->cell_path.empty()) return false;
  const auto end = std::find_if_not(first, list.end(), in_table);
  if (std::find_if(end, list.end(), in_table) != list.end()) return false;
  const CellPos at = first->cell_path.front();
  const WmlTable* src = nullptr;
  if (table.is_src()) {
    if (!doc.wml.body || at.elem >= doc.wml.body->blocks.size() || doc.removed.contains(table.uid))
      return false;
    const velm_wml::WmlBlock& block = doc.wml.body->blocks[at.elem].second;
    src = std::get_if<WmlTable>(&detail::base(block));
    if (!src || src->node.value != table.uid) return false;
  } else if (!find_new_node(doc, table.uid)) {
    return false;
  }

  const auto from = first - list.begin();
  const auto old_count = static_cast<std::ptrdiff_t>(end - first);
  // Writing a paragraph out is most of what a row command costs on a long
  // document with many edited paragraphs: the dirty slots outside the table
  // keep their paragraphs unwritten and only follow their slots' moves.
  fold_dirty_slots(doc, static_cast<std::size_t>(from), static_cast<std::size_t>(from + old_count));
  if (const std::optional<NodeRef> row = added_row(changes, table)) {
    if (put_in_row_slots(doc, table, src, *row, from, from + old_count)) return true;
  }
  std::vector<Slot> old(std::make_move_iterator(first), std::make_move_iterator(end));
  std::vector<ParkedParas> none;
  KeptSlots kept(std::move(old), none);
  std::vector<Slot> built;
  SlotBuilder builder(doc, kept, built);
  builder.table(table, src, at.elem, at.kind);

  shift_dirty_slots(doc, static_cast<std::size_t>(from + old_count),
                    static_cast<std::ptrdiff_t>(built.size()) - old_count);
  const auto common = std::min(old_count, static_cast<std::ptrdiff_t>(built.size()));
  const auto to = list.begin() + from;
  std::move(built.begin(), built.begin() + common, to);
  if (static_cast<std::ptrdiff_t>(built.size()) > common) {
    list.insert(to + common, std::make_move_iterator(built.begin() + common),
                std::make_move_iterator(built.end()));
  } else {
    list.erase(to + common, to + old_count);
  }
  forget_para_index(doc);
  return true;
}

}  // namespace

namespace {

// The span of a loaded body element; none for a removed table or alternate
// content, which the spans leave out.
std::optional<BodySpan> loaded_span(const Doc& doc, const velm_wml::WmlBlock& block, std::size_t elem) {
  const NodeId node = detail::block_node(block);
  BodySpan span{NodeRef::src(node), SpanKind::Para, elem, kBodyElementKind, &block, nullptr};
  switch (block.index()) {
    case 0:
      break;
    case 1:
      if (doc.removed.contains(node.value)) return std::nullopt;
      span.kind = SpanKind::Table;
      break;
    case 2:
      span.kind = SpanKind::SectPr;
      break;
    default:
      if (doc.removed.contains(node.value)) return std::nullopt;
      span.kind = SpanKind::AltContent;
      break;
  }
  return span;
}

// The body element a new block anchored before the loaded node `anchor`
// stands before: the listed element with that node, or the end.
std::size_t anchor_elem(const Doc& doc, Uid anchor) {
  const auto& blocks = doc.wml.body->blocks;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (detail::block_node(blocks[i].second).value == anchor && loaded_span(doc, blocks[i].second, i))
      return i;
  }
  return blocks.size();
}

}  // namespace

std::vector<BodySpan> new_body_spans(const Doc& doc) {
  std::vector<BodySpan> spans;
  if (!doc.wml.body || doc.new_nodes.empty()) return spans;
  const std::size_t end = doc.wml.body->blocks.size();
  const NodeRef body = NodeRef::src(doc.body_node);
  // Kept in document order: a block goes just before its anchor, after the
  // new blocks already standing there, and one whose anchor is not listed
  // goes to the end.
  for (const NewNode& record : doc.new_nodes) {
    if (record.parent != body) continue;
    BodySpan span{NodeRef::new_node(record.uid), SpanKind::NewTable, end, 0, nullptr, nullptr};
    if (const auto* block = std::get_if<NewBlock>(record.body.get())) {
      span.kind = SpanKind::NewBlock;
      span.para = &block->para;
    } else if (!std::holds_alternative<NewTable>(*record.body)) {
      continue;
    }
    auto at = spans.end();
    if (record.anchor && record.anchor->is_src()) {
      span.elem = anchor_elem(doc, record.anchor->uid);
      at = std::ranges::upper_bound(spans, span.elem, {}, &BodySpan::elem);
    } else if (record.anchor) {
      at = std::ranges::find(spans, *record.anchor, &BodySpan::node);
      if (at != spans.end()) span.elem = at->elem;
    }
    spans.insert(at, span);
  }
  std::size_t current_elem = static_cast<std::size_t>(-1);
  unsigned next_order = 0;
  for (BodySpan& span : spans) {
    if (span.elem != current_elem) {
      current_elem = span.elem;
      next_order = 0;
    }
    span.order = static_cast<std::uint8_t>(std::min(next_order, 254u));
    ++next_order;
  }
  return spans;
}

std::vector<BodySpan> slot_spans(const Doc& doc) {
  std::vector<BodySpan> spans;
  if (!doc.wml.body) return spans;
  const auto& blocks = doc.wml.body->blocks;
  const std::vector<BodySpan> new_spans = new_body_spans(doc);
  spans.reserve(blocks.size() + new_spans.size());
  std::size_t next_new = 0;
  for (std::size_t i = 0; i <= blocks.size(); ++i) {
    for (; next_new < new_spans.size() && new_spans[next_new].elem == i; ++next_new)
      spans.push_back(new_spans[next_new]);
    if (i == blocks.size()) break;
    if (const auto span = loaded_span(doc, blocks[i].second, i)) spans.push_back(*span);
  }
  return spans;
}

void rebuild_slots(Doc& doc) {
  fold_dirty_slots(doc);

  const std::size_t count = doc.slots.size();
  KeptSlots kept(std::move(doc.slots), doc.parked);
  doc.parked.clear();
  doc.slots.clear();

  std::vector<Slot> slots;
  // Room for the slots an edit adds (a row's cells) too: a list reserved at
  // the old length would move every slot again to grow by a few.
  slots.reserve(count + count / 8 + 16);
  SlotBuilder builder(doc, kept, slots);
  for (const BodySpan& span : slot_spans(doc)) {
    switch (span.kind) {
      case SpanKind::Para:
        builder.paragraph(span.node, &std::get<WmlParagraph>(detail::base(*span.block)), span.elem,
                          kBodyElementKind, span.elem);
        break;
      case SpanKind::Table:
        builder.table(span.node, &std::get<WmlTable>(detail::base(*span.block)), span.elem, kBodyElementKind);
        break;
      case SpanKind::NewTable:
        builder.table(span.node, nullptr, span.elem, span.order);
        break;
      case SpanKind::NewBlock:
        builder.paragraph(span.node, span.para, span.elem, span.order, span.elem);
        break;
      case SpanKind::SectPr:
      case SpanKind::AltContent:
        break;
    }
  }
  doc.slots = std::move(slots);
  forget_para_index(doc);
}

void rebuild_slots(Doc& doc, std::span<const StructChange> changes) {
  if (const std::optional<NodeRef> table = changed_body_table(doc, changes)) {
    // A rebuilt table's slots leave the paragraph index current or dropped.
    if (rebuild_table_slots(doc, *table, changes)) return;
  }
  rebuild_slots(doc);
}

std::optional<std::vector<BodySpan>> body_uid_list(const Doc& doc) {
  if (!doc.wml.body) return std::nullopt;
  std::unordered_set<NodeRef> emptied;
  for (const Slot& slot : doc.slots) {
    if (slot.paras.empty()) emptied.insert(slot.id);
  }
  auto spans = slot_spans(doc);
  std::erase_if(spans, [&](const BodySpan& span) {
    return span.kind == SpanKind::SectPr || (span.kind == SpanKind::Para && emptied.contains(span.node));
  });
  return spans;
}

std::optional<NodeRef> cell_ref_of_para(const Doc& doc, std::size_t para) {
  auto at = locate(doc, para);
  if (!at) return std::nullopt;
  const Slot& slot = doc.slots[at->slot];
  if (slot.cell_uids.empty()) return std::nullopt;
  return slot.cell_uids.back().cell;
}

std::optional<std::vector<CellAt>> cell_of_para(const Doc& doc, std::size_t para) {
  auto at = locate(doc, para);
  if (!at) return std::nullopt;
  const Slot& slot = doc.slots[at->slot];
  if (slot.cell_uids.empty()) return std::nullopt;
  std::vector<CellAt> out;
  const std::size_t levels = std::min(slot.cell_path.size(), slot.cell_uids.size());
  for (std::size_t i = 0; i < levels; ++i) {
    out.push_back({slot.cell_uids[i].table, slot.cell_path[i].row, slot.cell_path[i].col});
  }
  return out;
}

bool para_is_top_level(const Doc& doc, std::size_t para) {
  auto list = body_uid_list(doc);
  if (!list) return false;
  auto at = locate(doc, para);
  if (!at) return false;
  const NodeRef key = doc.slots[at->slot].id;
  return std::any_of(list->begin(), list->end(), [&](const BodySpan& span) { return span.node == key; });
}

std::optional<std::pair<std::size_t, std::size_t>> uid_para_span(const std::vector<Slot>& slots, Uid uid) {
  const NodeRef node = NodeRef::new_node(uid);
  std::size_t before = 0;
  std::size_t count = 0;
  bool found = false;
  for (const Slot& slot : slots) {
    if (detail::slot_in_node(slot, node)) {
      found = true;
      count += slot.paras.size();
    } else if (found) {
      // A node's slots are one run in document order: none follow it.
      break;
    } else {
      before += slot.paras.size();
    }
  }
  if (!found) return std::nullopt;
  return std::make_pair(before, count);
}

}  // namespace velm_doc
