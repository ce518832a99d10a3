// The body's top-level spans and the slot list derived from them.

#include <velm_doc/slots.hpp>

#include <algorithm>
#include <unordered_map>

#include <velm_doc/structure.hpp>

#include "model_access.hpp"

namespace velm_doc {

namespace {

using velm_wml::WmlParagraph;
using velm_wml::WmlTable;

using KeptParas = std::unordered_map<NodeRef, std::vector<WmlParagraph>>;

class SlotBuilder {
 public:
  SlotBuilder(const Doc& doc, KeptParas& kept, std::vector<Slot>& out) : doc_(doc), kept_(kept), out_(out) {}

  void paragraph(NodeRef key, const WmlParagraph* model, std::size_t elem, std::uint8_t kind,
                 std::size_t index_in_container) {
    Slot slot;
    slot.id = key;
    slot.elem = elem;
    slot.kind = kind;
    slot.index_in_container = index_in_container;
    slot.cell_path = cell_path_;
    slot.cell_uids = cell_uids_;
    slot.src_node = key.is_src() ? NodeId{key.uid} : velm_wml::kNoNode;
    if (auto found = kept_.find(key); found != kept_.end()) {
      slot.paras = std::move(found->second);
      kept_.erase(found);
    } else if (model) {
      slot.paras.push_back(*model);
    }
    out_.push_back(std::move(slot));
  }

  void table(NodeRef table, const WmlTable* src, std::size_t elem, std::uint8_t kind) {
    if (cell_path_.size() >= kMaxTableNesting) return;
    const auto rows = detail::rows_of(doc_, table, src);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const auto cells = detail::cells_of(doc_, rows[r]);
      for (std::size_t c = 0; c < cells.size(); ++c) {
        cell_path_.push_back({elem, kind, r, c});
        cell_uids_.push_back({table, rows[r].ref, cells[c].ref});
        const auto blocks = detail::blocks_of(doc_, cells[c]);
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
  }

 private:
  const Doc& doc_;
  KeptParas& kept_;
  std::vector<Slot>& out_;
  std::vector<CellPos> cell_path_;
  std::vector<CellRefs> cell_uids_;
};

std::optional<ParaLocation> locate(const Doc& doc, std::size_t para) { return locate_para(doc, para); }

}  // namespace

std::vector<BodySpan> slot_spans(const Doc& doc) {
  std::vector<BodySpan> spans;
  if (!doc.wml.body) return spans;
  const auto& blocks = doc.wml.body->blocks;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const velm_wml::WmlBlock& block = blocks[i].second;
    const NodeId node = detail::block_node(block);
    BodySpan span{NodeRef::src(node), SpanKind::Para, i, kBodyElementKind, &block, nullptr};
    switch (block.index()) {
      case 0:
        break;
      case 1:
        if (doc.removed.contains(node.value)) continue;
        span.kind = SpanKind::Table;
        break;
      case 2:
        span.kind = SpanKind::SectPr;
        break;
      default:
        if (doc.removed.contains(node.value)) continue;
        span.kind = SpanKind::AltContent;
        break;
    }
    spans.push_back(span);
  }
  if (doc.new_nodes.empty()) return spans;
  const NodeRef body = NodeRef::src(doc.body_node);
  for (const NewNode& record : doc.new_nodes) {
    if (record.parent != body) continue;
    BodySpan span{NodeRef::new_node(record.uid), SpanKind::NewTable, 0, 0, nullptr, nullptr};
    if (const auto* block = std::get_if<NewBlock>(&record.body)) {
      span.kind = SpanKind::NewBlock;
      span.para = &block->para;
    } else if (!std::holds_alternative<NewTable>(record.body)) {
      continue;
    }
    auto at = spans.end();
    if (record.anchor) {
      at = std::find_if(spans.begin(), spans.end(),
                        [&](const BodySpan& s) { return s.node == *record.anchor; });
    }
    spans.insert(at, span);
  }
  std::size_t running = blocks.size();
  for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
    if (it->node.is_src()) {
      running = it->elem;
    } else {
      it->elem = running;
    }
  }
  std::size_t current_elem = static_cast<std::size_t>(-1);
  unsigned next_order = 0;
  for (BodySpan& span : spans) {
    if (span.node.is_src()) continue;
    if (span.elem != current_elem) {
      current_elem = span.elem;
      next_order = 0;
    }
    span.order = static_cast<std::uint8_t>(std::min(next_order, 254u));
    ++next_order;
  }
  return spans;
}

void rebuild_slots(Doc& doc) {
  for (const std::size_t index : doc.dirty_slots) {
    if (index >= doc.slots.size()) continue;
    const Slot& slot = doc.slots[index];
    if (slot.src_node.is_none()) continue;
    doc.replacements[slot.src_node] = detail::slot_text(doc, slot);
  }
  doc.dirty_slots.clear();

  KeptParas kept;
  for (Slot& slot : doc.slots) kept[slot.id] = std::move(slot.paras);
  for (ParkedParas& entry : doc.parked) kept[entry.key] = std::move(entry.paras);
  doc.parked.clear();
  doc.slots.clear();

  std::vector<Slot> slots;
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
    const bool belongs = slot.id == node ||
                         std::any_of(slot.cell_uids.begin(), slot.cell_uids.end(), [&](const CellRefs& refs) {
                           return refs.table == node || refs.row == node || refs.cell == node;
                         });
    if (belongs) {
      found = true;
      count += slot.paras.size();
    } else if (!found) {
      before += slot.paras.size();
    }
  }
  if (!found) return std::nullopt;
  return std::make_pair(before, count);
}

}  // namespace velm_doc
