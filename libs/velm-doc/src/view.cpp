// The document view projection.

#include <velm_doc/view.hpp>

#include <algorithm>
#include <span>

#include <fmt/format.h>

#include <velm_base/fatal.hpp>
#include <velm_doc/para_edit.hpp>
#include <velm_doc/slots.hpp>
#include <velm_doc/structure.hpp>

#include "model_access.hpp"

namespace velm_doc {

namespace {

using velm_wml::WmlBlock;
using velm_wml::WmlCell;
using velm_wml::WmlParagraph;
using velm_wml::WmlRow;
using velm_wml::WmlTable;
using CellMap = std::unordered_map<std::uint32_t, CellParas>;

const Slot& next_visible_slot(const Doc& doc, ViewCursor& cursor) {
  while (cursor.slot < doc.slots.size() && !slot_is_visible(doc, doc.slots[cursor.slot])) ++cursor.slot;
  if (cursor.slot >= doc.slots.size()) {
    velm_base::fatal(fmt::format("view walk ran past the slots ({})", doc.slots.size()));
  }
  return doc.slots[cursor.slot];
}

// Takes the next slot for a cell paragraph and records its live paragraphs.
void link_cell_para(const Doc& doc, NodeRef ref, bool record, ViewCursor& cursor, CellMap& cells) {
  const Slot& slot = next_visible_slot(doc, cursor);
  if (record) cells[link_key(ref)] = CellParas{cursor.para, &slot.paras, slot.paras.size(), slot.stamp};
  cursor.para += slot.paras.size();
  ++cursor.slot;
}

void number_rows(const Doc& doc, const WmlTable& table, ViewCursor& cursor, CellMap& cells,
                 std::size_t nesting) {
  if (nesting >= kMaxTableNesting) return;
  for (const ChildRef& row : src_table_rows(doc, table)) {
    for (const ChildRef& cell : detail::cells_of(doc, row)) {
      for (const BlockRef& block : detail::blocks_of(doc, cell)) {
        if (block.kind == BlockKind::Para) {
          link_cell_para(doc, block.ref, block.ref.is_src(), cursor, cells);
        } else if (block.kind == BlockKind::Table && block.table) {
          number_rows(doc, *block.table, cursor, cells, nesting + 1);
        } else {
          materialize_new_table(doc, block.ref.uid, cursor, cells);
        }
      }
    }
  }
}

std::uint64_t source_key(NodeRef ref) { return (std::uint64_t{ref.is_new()} << 32) | ref.uid; }

std::uint64_t source_key(const void* model) { return reinterpret_cast<std::uintptr_t>(model); }

class Materializer {
 public:
  Materializer(const Doc& doc, ViewCursor& cursor, CellMap& cells)
      : doc_(doc), cursor_(cursor), cells_(cells), new_children_(doc) {}

  // The body-level rows are recorded in `into` with what they are copied
  // from; a row of `prior`'s table recorded with the same sources is moved
  // over instead of copied. The model entries a row copies (a loaded row,
  // cell or paragraph, or an edit's record of one) do not change once made,
  // and a record put back by undo is a copy of the one taken out, so equal
  // sources give an equal row; the row's own properties are a row command's
  // to change in place, and are always copied again.
  void keep_rows(ViewItem* prior, ViewItem& into) {
    into_ = &into;
    if (prior && prior->kind == ViewItemKind::TableOwned && prior->owned &&
        prior->row_source_spans.size() == prior->owned->rows.size()) {
      prior_ = prior;
    }
  }

  WmlTable src_table(const WmlTable& table, std::size_t nesting) {
    WmlTable out;
    out.tbl_pr = table.tbl_pr;
    out.grid = table.grid;
    out.rest = table.rest;
    out.node = table.node;
    if (auto patched = doc_.table_patches.find(table.node.value); patched != doc_.table_patches.end()) {
      out.grid = patched->second.grid;
      out.tbl_pr = patched->second.props;
    }
    if (nesting >= kMaxTableNesting) return out;
    rows(detail::rows_of(doc_, NodeRef::src(table.node), &table, &new_children_), out, nesting);
    return out;
  }

  WmlTable new_table(Uid uid, std::size_t nesting) {
    WmlTable out;
    const NewNode* record = new_children_.find(uid);
    const auto* body = record ? std::get_if<NewTable>(record->body.get()) : nullptr;
    if (body) {
      out.tbl_pr = body->table.tbl_pr;
      out.grid = body->table.grid;
    }
    if (nesting >= kMaxTableNesting || !body) return out;
    const std::vector<ChildRef> refs = detail::rows_of(doc_, NodeRef::new_node(uid), nullptr, &new_children_);
    for (const ChildRef& row : refs) require_new_row_of_new_table(row.ref);
    rows(refs, out, nesting);
    return out;
  }

 private:
  // Room for every row and cell is made first: a table grown by a command
  // is built again on each one, and growing the lists moved every cell
  // built so far.
  void rows(const std::vector<ChildRef>& refs, WmlTable& out, std::size_t nesting) {
    out.rows.reserve(refs.size());
    if (nesting == 0 && into_) {
      kept_rows(refs, out);
      return;
    }
    std::uint32_t index = 0;
    for (const ChildRef& ref : refs) out.rows.emplace_back(index++, this->row(ref, nesting));
  }

  // The prior row whose first source is `key`, each handed out once: a
  // row command keeps the order of the rows, so the one after the last
  // taken is tried first, and a map of them all is made only once a row is
  // met out of order.
  class PriorRows {
   public:
    explicit PriorRows(const ViewItem* prior) : prior_(prior) {
      if (prior_) taken_.resize(prior_->row_source_spans.size(), false);
    }

    std::optional<std::size_t> take(std::uint64_t key) {
      if (!prior_) return std::nullopt;
      const auto take_at = [&](std::size_t r) -> std::optional<std::size_t> {
        if (taken_[r]) return std::nullopt;
        taken_[r] = true;
        next_ = r + 1;
        return r;
      };
      constexpr std::size_t kLookAhead = 4;
      for (std::size_t r = next_; r < taken_.size() && r < next_ + kLookAhead; ++r) {
        if (first_source(r) == key && !taken_[r]) return take_at(r);
      }
      if (!by_key_) {
        by_key_.emplace();
        by_key_->reserve(taken_.size());
        for (std::size_t r = 0; r < taken_.size(); ++r) {
          if (const auto first = first_source(r)) by_key_->emplace(*first, r);
        }
      }
      const auto found = by_key_->find(key);
      if (found == by_key_->end()) return std::nullopt;
      return take_at(found->second);
    }

   private:
    std::optional<std::uint64_t> first_source(std::size_t r) const {
      const auto [begin, end] = prior_->row_source_spans[r];
      if (begin == end) return std::nullopt;
      return prior_->row_sources[begin];
    }

    const ViewItem* prior_;
    std::vector<bool> taken_;
    std::size_t next_ = 0;
    std::optional<std::unordered_map<std::uint64_t, std::size_t>> by_key_;
  };

  void kept_rows(const std::vector<ChildRef>& refs, WmlTable& out) {
    PriorRows old_rows(prior_);
    std::vector<std::uint64_t>& sources = into_->row_sources;
    std::uint32_t index = 0;
    // One set of lists serves every row: most rows are kept, and making
    // their lists anew was most of what finding that out cost.
    std::vector<ChildRef> cells;
    std::vector<std::vector<BlockRef>> blocks;
    for (const ChildRef& ref : refs) {
      detail::cells_into(doc_, ref, &new_children_, cells);
      require_new_cells(ref, cells);
      if (blocks.size() < cells.size()) blocks.resize(cells.size());
      for (std::size_t c = 0; c < cells.size(); ++c)
        detail::blocks_into(doc_, cells[c], &new_children_, blocks[c]);
      const auto begin = static_cast<std::uint32_t>(sources.size());
      // A row holding a table is built whole: the nested table's sources
      // are not recorded.
      bool plain = ref.row != nullptr;
      if (plain) sources.push_back(source_key(ref.ref));
      for (std::size_t c = 0; c < cells.size() && plain; ++c) {
        sources.push_back(source_key(cells[c].ref));
        sources.push_back(source_key(cells[c].cell));
        sources.push_back(blocks[c].size());
        for (const BlockRef& block : blocks[c]) {
          if (block.kind != BlockKind::Para) {
            plain = false;
            break;
          }
          sources.push_back(source_key(block.ref));
          sources.push_back(source_key(block.para));
        }
      }
      if (!plain) sources.resize(begin);
      const auto end = static_cast<std::uint32_t>(sources.size());
      into_->row_source_spans.emplace_back(begin, end);
      WmlRow* kept = nullptr;
      if (plain) {
        if (const auto old = old_rows.take(sources[begin])) {
          const auto [from, to] = prior_->row_source_spans[*old];
          const auto first = prior_->row_sources.begin() + from;
          if (std::equal(first, prior_->row_sources.begin() + to, sources.begin() + begin,
                         sources.begin() + end))
            kept = &prior_->owned->rows[*old].second;
        }
      }
      if (!kept) {
        out.rows.emplace_back(index++, this->row(ref, cells, blocks, 0));
        continue;
      }
      WmlRow row = std::move(*kept);
      row_props(ref, row);
      for (std::size_t c = 0; c < cells.size(); ++c) {
        for (const BlockRef& block : blocks[c]) link_cell_para(doc_, block.ref, true, cursor_, cells_);
      }
      out.rows.emplace_back(index++, std::move(row));
    }
  }

  void row_props(const ChildRef& ref, WmlRow& out) const {
    if (ref.row) {
      out.tr_pr = ref.row->tr_pr;
      out.tbl_pr_ex = ref.row->tbl_pr_ex;
      out.node = ref.row->node;
    }
    if (ref.ref.is_src()) {
      if (auto patched = doc_.row_patches.find(ref.ref.uid); patched != doc_.row_patches.end()) {
        out.tr_pr = patched->second;
      }
    }
  }

  static void require_new_cells(const ChildRef& row, std::span<const ChildRef> cells) {
    if (!row.ref.is_new()) return;
    for (const ChildRef& cell : cells) require_new_cell_of_new_row(cell.ref);
  }

  WmlRow row(const ChildRef& ref, std::size_t nesting) {
    const std::vector<ChildRef> cells = detail::cells_of(doc_, ref, &new_children_);
    require_new_cells(ref, cells);
    WmlRow out;
    row_props(ref, out);
    out.cells.reserve(cells.size());
    std::uint32_t index = 0;
    for (const ChildRef& cell : cells)
      out.cells.emplace_back(index++,
                             this->cell(cell, detail::blocks_of(doc_, cell, &new_children_), nesting));
    return out;
  }

  WmlRow row(const ChildRef& ref, const std::vector<ChildRef>& cells,
             const std::vector<std::vector<BlockRef>>& blocks, std::size_t nesting) {
    WmlRow out;
    row_props(ref, out);
    out.cells.reserve(cells.size());
    for (std::size_t c = 0; c < cells.size(); ++c)
      out.cells.emplace_back(static_cast<std::uint32_t>(c), this->cell(cells[c], blocks[c], nesting));
    return out;
  }

  WmlCell cell(const ChildRef& ref, const std::vector<BlockRef>& blocks, std::size_t nesting) {
    WmlCell out;
    if (ref.cell) {
      out.tc_pr = ref.cell->tc_pr;
      out.node = ref.cell->node;
    }
    out.blocks.reserve(blocks.size());
    std::uint32_t index = 0;
    for (const BlockRef& block : blocks) {
      switch (block.kind) {
        case BlockKind::Table:
          if (block.table) out.blocks.emplace_back(index++, WmlBlock(src_table(*block.table, nesting + 1)));
          break;
        case BlockKind::NewTable:
          out.blocks.emplace_back(index++, WmlBlock(new_table(block.ref.uid, nesting + 1)));
          break;
        case BlockKind::Para: {
          link_cell_para(doc_, block.ref, true, cursor_, cells_);
          WmlParagraph para = block.para ? *block.para : WmlParagraph{};
          para.node = NodeId{link_key(block.ref)};
          out.blocks.emplace_back(index++, WmlBlock(std::move(para)));
          break;
        }
      }
    }
    return out;
  }

  const Doc& doc_;
  ViewCursor& cursor_;
  CellMap& cells_;
  ViewItem* prior_ = nullptr;
  ViewItem* into_ = nullptr;
  // Building a table makes no records, so one index serves all of it.
  detail::NewChildIndex new_children_;
};

// With no structure overlay, a loaded table's cell paragraphs are the run
// of slots built for it, in the order the table walk would take them: the
// slots whose outermost cell lies in body element `elem`. Walking that run
// gives what `number_table_paras` gives without reading the table again.
void number_pristine_table_paras(const Doc& doc, std::size_t elem, ViewCursor& cursor, CellMap& cells) {
  while (cursor.slot < doc.slots.size()) {
    const Slot& slot = doc.slots[cursor.slot];
    if (slot.cell_path.empty() || slot.cell_path.front().elem != elem ||
        slot.cell_path.front().kind != kBodyElementKind) {
      break;
    }
    cells[link_key(slot.id)] = CellParas{cursor.para, &slot.paras, slot.paras.size(), slot.stamp};
    cursor.para += slot.paras.size();
    ++cursor.slot;
  }
}

std::unordered_set<Uid> touched_ids(const Doc& doc) {
  std::unordered_set<Uid> set(doc.removed.begin(), doc.removed.end());
  for (const NewNode& record : doc.new_nodes) {
    if (record.parent.is_src()) set.insert(record.parent.uid);
  }
  for (const auto& [uid, patch] : doc.table_patches) set.insert(uid);
  for (const auto& [uid, patch] : doc.row_patches) set.insert(uid);
  return set;
}

}  // namespace

std::uint32_t link_key(NodeRef para) {
  if (para.is_src()) return para.uid;
  return para.uid == 0xFFFFFFFFu ? 0u : 0xFFFFFFFEu - para.uid;
}

void number_table_paras(const Doc& doc, const WmlTable& table, ViewCursor& cursor, CellMap& cells) {
  number_rows(doc, table, cursor, cells, 0);
}

WmlTable materialize_src_table(const Doc& doc, const WmlTable& table, ViewCursor& cursor, CellMap& cells) {
  return Materializer(doc, cursor, cells).src_table(table, 0);
}

WmlTable materialize_new_table(const Doc& doc, Uid uid, ViewCursor& cursor, CellMap& cells) {
  return Materializer(doc, cursor, cells).new_table(uid, 0);
}

void require_new_row_of_new_table(NodeRef row) {
  if (row.is_new()) return;
  velm_base::fatal(
      "internal error: entered unreachable code: hàng của một bảng New luôn là NodeRef::New (decompose_table "
      "cấp Uid cho MỌI con — xem module doc); M5 (26/08) xoá nhánh Src chết ở đây");
}

void require_new_cell_of_new_row(NodeRef cell) {
  if (cell.is_new()) return;
  velm_base::fatal(
      "internal error: entered unreachable code: ô của một hàng New luôn là NodeRef::New (xem "
      "materialize_new_table)");
}

// The item of loaded body table `table` (body element `elem`), its cell
// paragraphs recorded; `touched` is none when nothing overlays the body.
// `prior`, when given, is the item built before for the same table: its
// rows are taken where their sources are unchanged.
ViewItem src_table_item(const Doc& doc, const WmlTable& table, std::size_t elem,
                        const std::unordered_set<Uid>* touched, ViewCursor& cursor, CellMap& cells,
                        ViewItem* prior = nullptr) {
  ViewItem item;
  item.para = cursor.para;
  if (touched && table_touches(*touched, table)) {
    item.kind = ViewItemKind::TableOwned;
    Materializer make(doc, cursor, cells);
    if (prior) make.keep_rows(prior, item);
    item.owned = std::make_unique<WmlTable>(make.src_table(table, 0));
    item.table = item.owned.get();
  } else {
    item.kind = ViewItemKind::TableRef;
    item.table = &table;
    if (touched) {
      number_table_paras(doc, table, cursor, cells);
    } else {
      number_pristine_table_paras(doc, elem, cursor, cells);
    }
  }
  return item;
}

DocView build_view(const Doc& doc) {
  DocView view;
  const bool any_touch = !doc.removed.empty() || !doc.new_nodes.empty() || !doc.table_patches.empty() ||
                         !doc.row_patches.empty();
  const std::unordered_set<Uid> touched = any_touch ? touched_ids(doc) : std::unordered_set<Uid>{};
  ViewCursor cursor;
  const std::vector<BodySpan> spans = slot_spans(doc);
  view.items.reserve(spans.size());
  for (const BodySpan& span : spans) {
    switch (span.kind) {
      case SpanKind::Para:
      case SpanKind::NewBlock: {
        const Slot& slot = next_visible_slot(doc, cursor);
        for (const auto& para : slot.paras) {
          ViewItem item;
          item.kind = ViewItemKind::ParaRef;
          item.para = cursor.para++;
          item.paragraph = &para;
          view.items.push_back(std::move(item));
        }
        ++cursor.slot;
        break;
      }
      case SpanKind::Table:
        view.items.push_back(src_table_item(doc, std::get<WmlTable>(detail::base(*span.block)), span.elem,
                                            any_touch ? &touched : nullptr, cursor, view.cells));
        break;
      case SpanKind::NewTable: {
        ViewItem item;
        item.kind = ViewItemKind::TableOwned;
        item.para = cursor.para;
        item.owned =
            std::make_unique<WmlTable>(materialize_new_table(doc, span.node.uid, cursor, view.cells));
        item.table = item.owned.get();
        view.items.push_back(std::move(item));
        break;
      }
      case SpanKind::SectPr: {
        const auto& section = std::get<velm_wml::WmlSection>(detail::base(*span.block));
        ViewItem item;
        item.kind = ViewItemKind::SectionRef;
        item.para = cursor.para;
        item.section = doc.body_sect && doc.body_sect->node == section.node ? &*doc.body_sect : &section;
        view.items.push_back(std::move(item));
        break;
      }
      case SpanKind::AltContent: {
        ViewItem item;
        item.kind = ViewItemKind::AltBlockRef;
        item.para = cursor.para;
        item.alt = &std::get<velm_wml::AltSelection>(detail::base(*span.block));
        view.items.push_back(std::move(item));
        break;
      }
    }
  }
  return view;
}

std::optional<std::pair<std::size_t, std::size_t>> rebuild_view_table(const Doc& doc, DocView& view,
                                                                      std::size_t index) {
  if (!doc.wml.body || index + 1 >= view.items.size()) return std::nullopt;
  ViewItem& item = view.items[index];
  if ((item.kind != ViewItemKind::TableRef && item.kind != ViewItemKind::TableOwned) || !item.table) {
    return std::nullopt;
  }
  const NodeId node = item.table->node;
  if (node.is_none() || doc.removed.contains(node.value)) return std::nullopt;
  const NodeRef key = NodeRef::src(node);
  const auto in_table = [&](const Slot& slot) {
    return !slot.cell_uids.empty() && slot.cell_uids.front().table == key;
  };
  const auto first = std::ranges::find_if(doc.slots, in_table);
  if (first == doc.slots.end() || first->cell_path.empty()) return std::nullopt;
  const auto end = std::find_if_not(first, doc.slots.end(), in_table);
  const CellPos at = first->cell_path.front();
  if (at.kind != kBodyElementKind || at.elem >= doc.wml.body->blocks.size()) return std::nullopt;
  const auto* table = std::get_if<WmlTable>(&detail::base(doc.wml.body->blocks[at.elem].second));
  if (!table || table->node != node) return std::nullopt;

  const auto slot_of = [&](auto it) { return static_cast<std::size_t>(it - doc.slots.begin()); };
  const bool any_touch = !doc.removed.empty() || !doc.new_nodes.empty() || !doc.table_patches.empty() ||
                         !doc.row_patches.empty();
  const std::unordered_set<Uid> touched = any_touch ? touched_ids(doc) : std::unordered_set<Uid>{};
  ViewCursor cursor{slot_of(first), item.para};
  // The cells are all found again below, over the entries they had: only a
  // new row's cells make entries, where clearing the map made every one
  // again.
  ViewItem fresh =
      src_table_item(doc, *table, at.elem, any_touch ? &touched : nullptr, cursor, view.cells, &item);
  if (cursor.slot != slot_of(end)) return std::nullopt;
  const auto added =
      static_cast<std::ptrdiff_t>(cursor.para) - static_cast<std::ptrdiff_t>(view.items[index + 1].para);
  item = std::move(fresh);
  for (std::size_t k = index + 1; k < view.items.size(); ++k) {
    view.items[k].para = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(view.items[k].para) + added);
  }
  // A walk over the whole body records every visible cell paragraph's slot
  // where it stands: the slots after the table moved with its new rows.
  // Each such slot has its own key, so the map holds more entries than the
  // walk met only when a cell went: it is then made from the walk alone.
  const auto record_cells = [&](auto from, auto to, std::size_t para) {
    std::size_t met = 0;
    for (auto it = from; it != to; ++it) {
      const Slot& slot = *it;
      if (!slot_is_visible(doc, slot)) continue;
      if (!slot.cell_uids.empty()) {
        view.cells[link_key(slot.id)] = CellParas{para, &slot.paras, slot.paras.size(), slot.stamp};
        ++met;
      }
      para += slot.paras.size();
    }
    return met;
  };
  // With no cell paragraph outside the table (the usual document with one
  // table), the walk would record the table's slots alone: it starts at the
  // table's first paragraph instead of adding up every paragraph before it.
  const auto holds_cell = [](const Slot& slot) { return !slot.cell_uids.empty(); };
  const bool cells_outside =
      std::any_of(doc.slots.begin(), first, holds_cell) || std::any_of(end, doc.slots.end(), holds_cell);
  const std::size_t met = cells_outside ? record_cells(doc.slots.begin(), doc.slots.end(), std::size_t{0})
                                        : record_cells(first, end, item.para);
  if (met != view.cells.size()) {
    view.cells.clear();
    record_cells(doc.slots.begin(), doc.slots.end(), std::size_t{0});
  }
  return std::pair{slot_of(first), slot_of(end)};
}

std::optional<ResolvedRange> resolve_range(const Doc& doc, TextPos a, TextPos b) {
  if (b < a) std::swap(a, b);
  // Each lookup walks the slots: a range inside one paragraph (a command
  // on a few words) looks it up once.
  const auto first = locate_para(doc, a.para);
  const auto last = a.para == b.para ? first : locate_para(doc, b.para);
  if (!first || !last) return std::nullopt;
  const auto length = [&doc](const ParaLocation& at) {
    return runs_char_len(doc.slots[at.slot].paras[at.index].items);
  };
  // Within one paragraph the later end alone can pass its text, and
  // counting a long paragraph's characters twice is most of a look-up.
  if (a.para == b.para) {
    if (b.offset > length(*last)) return std::nullopt;
  } else if (a.offset > length(*first) || b.offset > length(*last)) {
    return std::nullopt;
  }
  if (first->slot != last->slot && !slots_share_container(doc, first->slot, last->slot)) return std::nullopt;
  return ResolvedRange{*first, *last};
}

std::vector<ParaLocation> range_paras(const Doc& doc, const ResolvedRange& range) {
  std::vector<ParaLocation> out;
  for (std::size_t s = range.first.slot; s <= range.last.slot && s < doc.slots.size(); ++s) {
    const Slot& slot = doc.slots[s];
    if (!slot_is_visible(doc, slot)) continue;
    const std::size_t length = slot.paras.size();
    const std::size_t from = s == range.first.slot ? std::min(range.first.index, length) : 0;
    const std::size_t to = s == range.last.slot ? std::min(range.last.index + 1, length) : length;
    for (std::size_t p = from; p < to; ++p) out.push_back({s, p});
  }
  return out;
}

std::vector<std::uint32_t> range_para_spans(const Doc& doc, const std::optional<ResolvedRange>& range) {
  std::vector<std::uint32_t> out;
  if (!range) return out;
  for (const ParaLocation& at : range_paras(doc, *range)) {
    out.push_back(runs_char_len(doc.slots[at.slot].paras[at.index].items));
  }
  return out;
}

}  // namespace velm_doc
