// Loading the editing document and the position walk over its slots.

#include <velm_doc/doc.hpp>

#include <algorithm>

#include <velm_base/fatal.hpp>

#include <velm_doc/insert.hpp>
#include <velm_doc/para_edit.hpp>
#include <velm_doc/slots.hpp>

#include "char_index.hpp"
#include "model_access.hpp"

namespace velm_doc {

// Builds an editing document from XML text and answers questions by paragraph number over its
// slots, the lists of paragraphs held by body elements and table cells. Paragraph numbers count
// visible slots only, so cells of a removed table drop out. Lookups go through a cached table of
// starting numbers that is rebuilt on demand; code that changes a slot's paragraph count must call
// forget_para_index, because the cache's own checks do not see such a change. Loading fills in the
// XML tree and the model before the slots are derived from them, and passes on the error of
// whichever stage fails.
std::expected<Doc, velm_wml::WmlError> doc_from_xml(std::string text) {
  auto tree = velm_xmltree::parse_xml(std::move(text));
  if (!tree) return std::unexpected(velm_wml::xml_error(std::move(tree.error())));
  auto wml = velm_wml::wml_read_document(*tree);
  if (!wml) return std::unexpected(std::move(wml.error()));
  Doc doc;
  doc.xml = std::move(*tree);
  doc.wml = std::move(*wml);
  doc.root_node = doc.wml.root;
  doc.main_prefix_taken = prefix_conflicts(doc, "w", velm_wml::kNsW);
  if (doc.wml.body) doc.body_node = doc.wml.body->node;
  rebuild_slots(doc);
  return doc;
}

bool is_block_removed(const Doc& doc, std::size_t elem) {
  if (doc.removed.empty() || !doc.wml.body) return false;
  const auto& blocks = doc.wml.body->blocks;
  if (elem >= blocks.size()) return false;
  const auto& block = blocks[elem].second;
  // Only tables and alternate-content selections can count as removed here; for other blocks the
  // answer is false even if their node is in the removed set.
  if (!std::holds_alternative<velm_wml::WmlTable>(detail::base(block)) &&
      !std::holds_alternative<velm_wml::AltSelection>(detail::base(block))) {
    return false;
  }
  return doc.removed.contains(detail::block_node(block).value);
}

bool slot_is_visible(const Doc& doc, const Slot& slot) {
  // Only slots inside a table cell of a loaded body element can be hidden. Slots directly in the
  // body, and those in newly inserted tables, are visible regardless of the removed set.
  return slot.cell_path.empty() || slot.kind != kBodyElementKind || !is_block_removed(doc, slot.elem);
}

namespace {

#ifndef NDEBUG
// The slow walk the paragraph index stands for; checked builds compare them.
std::optional<ParaLocation> walk_to_para(const Doc& doc, std::size_t para) {
  std::size_t remaining = para;
  for (std::size_t s = 0; s < doc.slots.size(); ++s) {
    const Slot& slot = doc.slots[s];
    if (!slot_is_visible(doc, slot)) continue;
    if (remaining < slot.paras.size()) return ParaLocation{s, remaining};
    remaining -= slot.paras.size();
  }
  return std::nullopt;
}
#endif

const ParaIndex& current_para_index(const Doc& doc) {
  ParaIndex& index = doc.para_index;
  // These checks catch a moved or resized slot list and a changed number of removed nodes.
  // Paragraphs added inside a slot alter none of them, so such edits have to clear valid
  // themselves.
  if (index.valid && index.slots == doc.slots.data() && index.slot_count == doc.slots.size() &&
      index.removed_count == doc.removed.size()) {
    return index;
  }
  // There is one start per slot plus the total at the end. Slots with 2, 0 and 3 visible
  // paragraphs give 0, 2, 2, 5.
  index.starts.resize(doc.slots.size() + 1);
  std::size_t count = 0;
  for (std::size_t s = 0; s < doc.slots.size(); ++s) {
    index.starts[s] = count;
    const Slot& slot = doc.slots[s];
    if (slot_is_visible(doc, slot)) count += slot.paras.size();
  }
  index.starts.back() = count;
  index.slots = doc.slots.data();
  index.slot_count = doc.slots.size();
  index.removed_count = doc.removed.size();
  index.valid = true;
  return index;
}

std::optional<ParaLocation> search_para(const Doc& doc, std::size_t para) {
  const std::vector<std::size_t>& starts = current_para_index(doc).starts;
  if (para >= starts.back()) return std::nullopt;
  // The last slot starting at or before `para`: slots holding no visible
  // paragraph start where the next one does and are passed over.
  const auto after = std::upper_bound(starts.begin(), starts.end(), para);
  // With starts 0, 2, 2, 5 and para 2, the upper bound is entry 3, so slot 2 is chosen and the
  // empty slot 1 is skipped. The first start is 0, so the subtraction cannot go below zero.
  const auto slot = static_cast<std::size_t>(after - starts.begin()) - 1;
  return ParaLocation{slot, para - starts[slot]};
}

}  // namespace

void forget_para_index(const Doc& doc) { doc.para_index.valid = false; }

bool para_index_current(const Doc& doc) {
  const ParaIndex& index = doc.para_index;
  return index.valid && index.slots == doc.slots.data() && index.slot_count == doc.slots.size() &&
         index.removed_count == doc.removed.size();
}

// Updates the index after count slots were inserted at position at, avoiding a full recount. Call
// it once the slots are already in doc.slots and before anything else changes the list.
void para_index_slots_put_in(const Doc& doc, std::size_t at, std::size_t count) {
  ParaIndex& index = doc.para_index;
  std::vector<std::size_t>& starts = index.starts;
  // The index counted the list before the slots came: one start per old
  // slot and the total.
  if (!index.valid || count > doc.slots.size() || starts.size() != doc.slots.size() - count + 1 ||
      at >= starts.size() || index.slot_count + count != doc.slots.size() ||
      index.removed_count != doc.removed.size()) {
    forget_para_index(doc);
    return;
  }
  std::size_t start = starts[at];
  const std::size_t first = start;
  std::vector<std::size_t> put;
  put.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    put.push_back(start);
    const Slot& slot = doc.slots[at + k];
    if (slot_is_visible(doc, slot)) start += slot.paras.size();
  }
  const std::size_t added = start - first;
  const auto where = starts.begin() + static_cast<std::ptrdiff_t>(at);
  starts.insert(where, put.begin(), put.end());
  // Old slots behind the insertion, and the total, move up by the visible paragraphs added.
  // Putting a one-paragraph slot at 1 into 0, 2, 5 first gives 0, 2, 2, 5 and then 0, 2, 3, 6.
  for (std::size_t s = at + count; s < starts.size(); ++s) starts[s] += added;
  index.slots = doc.slots.data();
  index.slot_count = doc.slots.size();
}

std::optional<ParaLocation> locate_para(const Doc& doc, std::size_t para) {
  const std::optional<ParaLocation> found = search_para(doc, para);
#ifndef NDEBUG
  // Checked builds hold the index to the walk it stands for, so that an
  // edit path that forgot to drop it fails its own tests.
  if (found != walk_to_para(doc, para)) velm_base::fatal("the paragraph index is out of date");
#endif
  return found;
}

std::size_t para_count(const Doc& doc) { return current_para_index(doc).starts.back(); }

const velm_wml::WmlParagraph* para_at(const Doc& doc, std::size_t para) {
  auto at = locate_para(doc, para);
  // The pointer leads into the slot's own paragraph list, so it must not be kept across an edit
  // that changes that list or the slots.
  return at ? &doc.slots[at->slot].paras[at->index] : nullptr;
}

std::optional<std::uint32_t> para_char_len(const Doc& doc, std::size_t para) {
  const auto* paragraph = para_at(doc, para);
  if (!paragraph) return std::nullopt;
  return runs_char_len(paragraph->items);
}

std::optional<std::uint32_t> para_char_len_up_to(const Doc& doc, std::size_t para, std::uint32_t bound) {
  const auto* paragraph = para_at(doc, para);
  if (!paragraph) return std::nullopt;
  return runs_char_len_up_to(paragraph->items, bound);
}

std::optional<std::string> para_text(const Doc& doc, std::size_t para) {
  const auto* paragraph = para_at(doc, para);
  if (!paragraph) return std::nullopt;
  std::string text;
  runs_plain_text(paragraph->items, text);
  return text;
}

std::vector<std::string> para_texts_range(const Doc& doc, std::size_t first, std::size_t last) {
  std::vector<std::string> out;
  auto at = locate_para(doc, first);
  if (!at) return out;
  // A reversed range yields just the first paragraph. A range running past the end returns the
  // paragraphs that exist, so the result can be shorter than asked.
  const std::size_t wanted = last < first ? 1 : last - first + 1;
  for (std::size_t s = at->slot; s < doc.slots.size() && out.size() < wanted; ++s) {
    const Slot& slot = doc.slots[s];
    if (!slot_is_visible(doc, slot)) continue;
    // Only the first slot starts partway in; later ones start at their first paragraph.
    for (std::size_t p = s == at->slot ? at->index : 0; p < slot.paras.size() && out.size() < wanted; ++p) {
      runs_plain_text(slot.paras[p].items, out.emplace_back());
    }
  }
  return out;
}

// Tells whether two slots, given in document order, lie in the same cell or both in the body with
// nothing visible between them except sibling paragraph slots.
bool slots_share_container(const Doc& doc, std::size_t a, std::size_t b) {
  if (a >= doc.slots.size() || b >= doc.slots.size() || a > b) return false;
  const Slot& first = doc.slots[a];
  const Slot& last = doc.slots[b];
  if (first.cell_path != last.cell_path) return false;
  if (a == b) return true;
  if (!first.cell_path.empty()) {
    std::size_t counted = 0;
    for (std::size_t s = a + 1; s < b; ++s) {
      const Slot& between = doc.slots[s];
      if (between.cell_path.empty()) return false;
      if (between.cell_path == first.cell_path) {
        ++counted;
      } else if (slot_is_visible(doc, between)) {
        return false;
      }
    }
    // The positions must account for each step between the two. With first at 1 and one sibling
    // slot between, last has to be at 3; a larger gap means something without a slot of its own
    // lies there.
    return last.index_in_container == first.index_in_container + counted + 1;
  }
  std::size_t counted = 0;
  std::size_t counted_new = 0;
  for (std::size_t s = a + 1; s < b; ++s) {
    const Slot& between = doc.slots[s];
    if (!between.cell_path.empty()) {
      if (slot_is_visible(doc, between)) return false;
      continue;
    }
    ++counted;
    if (between.kind != kBodyElementKind) ++counted_new;
  }
  // A new slot stands before the body element whose number it carries, so that element is itself
  // in between; after a loaded element, counting starts one further on.
  const std::size_t from = first.kind == kBodyElementKind ? first.elem + 1 : first.elem;
  const std::size_t to = last.elem;
  if (to < from) return false;
  std::size_t removed = 0;
  for (std::size_t e = from; e < to; ++e) removed += is_block_removed(doc, e) ? 1 : 0;
  // New slots appear on both sides and cancel out, leaving loaded paragraphs plus removed blocks
  // to match the elements between. From element 2 to 5, elements 3 and 4 must each be one or the
  // other; a section or a visible table without slots leaves the sum short and gives false.
  return counted + removed == counted_new + (to - from);
}

}  // namespace velm_doc
