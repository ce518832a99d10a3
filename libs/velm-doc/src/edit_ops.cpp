// The primitive text edits.

#include <velm_doc/edit_ops.hpp>

#include <velm_base/fatal.hpp>
#include <velm_base/utf8.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/para_edit.hpp>
#include <velm_xmltree/tree.hpp>

namespace velm_doc {

// Applies text edits addressed by paragraph number and char offset to the paragraphs held in the
// document's slots, each ending in one history commit. Inserting and deleting first try a small
// path inside one text item, which commits a splice; otherwise they hold the paragraph's runs,
// change them and commit the runs. Splitting and joining change the paragraph list, so they
// snapshot the ranges they touch before moving anything. A call that returns false has made no
// commit.
bool is_refused_text_char(char32_t c) noexcept {
  if (!velm_xmltree::is_xml_char(c)) return true;
  // Tab is the one control char let through here. Line feed and carriage return are legal XML but
  // refused, so text with line breaks is not insertable.
  if (c < 0x20) return c != 0x09;
  return (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200B || c == 0x200E || c == 0x200F ||
         c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
         c == 0xFEFF;
}

bool text_is_insertable(std::string_view text) noexcept {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto decoded = velm_base::decode_utf8_at(text, at);
    if (!decoded || is_refused_text_char(decoded->value)) return false;
    // The length is in bytes, so a char of three bytes moves the position by three.
    at += decoded->length;
  }
  return true;
}

bool insert_text(Doc& doc, std::size_t para, std::uint32_t offset, std::string_view text) {
  const auto at = locate_para(doc, para);
  if (!at || text.empty() || !text_is_insertable(text)) return false;
  auto& paragraph = doc.slots[at->slot].paras[at->index];
  // A key typed into text already there (what typing mostly is) stays in
  // that text item: its step holds the typed bytes, not the paragraph.
  if (text.find('\t') == std::string_view::npos) {
    // Read before the edit, because the commit needs the slot's state from before the change.
    const bool was_dirty = slot_was_dirty(doc, at->slot);
    TextItemEdit edit;
    if (insert_in_text_item(paragraph.items, offset, text, &edit) == TextItemInsert::Inserted) {
      commit_text_splice(doc, at->slot, at->index, edit, text.size(), {}, was_dirty);
      return true;
    }
  }
  // An offset equal to the length is allowed and appends at the end of the paragraph.
  if (offset > runs_char_len(paragraph.items)) return false;
  auto props = run_props_at_offset(paragraph, offset);
  const bool was_dirty = slot_was_dirty(doc, at->slot);
  HeldRuns before = hold_runs(paragraph);
  para_insert_str(paragraph, offset, text, std::move(props));
  commit_runs_change(doc, at->slot, at->index, std::move(before), was_dirty);
  return true;
}

bool delete_text(Doc& doc, std::size_t para, std::uint32_t start, std::uint32_t end) {
  const auto at = locate_para(doc, para);
  if (!at || start >= end) return false;
  auto& paragraph = doc.slots[at->slot].paras[at->index];
  const bool was_dirty = slot_was_dirty(doc, at->slot);
  TextItemEdit edit;
  std::string removed;
  if (cut_in_text_item(paragraph.items, start, end, &edit, &removed)) {
    commit_text_splice(doc, at->slot, at->index, edit, 0, std::move(removed), was_dirty);
    return true;
  }
  // Since start is below end, this one test bounds both.
  if (end > runs_char_len(paragraph.items)) return false;
  HeldRuns before = hold_runs(paragraph);
  para_cut_range(paragraph, start, end);
  commit_runs_change(doc, at->slot, at->index, std::move(before), was_dirty);
  return true;
}

bool split_para(Doc& doc, std::size_t para, std::uint32_t offset) {
  const auto at = locate_para(doc, para);
  if (!at) return false;
  auto& paras = doc.slots[at->slot].paras;
  if (offset > runs_char_len(paras[at->index].items)) return false;
  // The section ids and the run properties must be read now, as the paragraph is moved out below.
  const auto sections = para_sect_ids(doc.xml, paras[at->index]);
  auto props = run_props_at_offset(paras[at->index], offset);
  auto pending = snapshot_ranges(doc, {{at->slot, at->index, 1}});
  const auto place = paras.begin() + static_cast<std::ptrdiff_t>(at->index);
  velm_wml::WmlParagraph source = std::move(*place);
  auto [first, second] = para_split_runs(std::move(source), offset, std::move(props));
  strip_sect_props(first, sections);
  *place = std::move(first);
  // The insert may move the vector's storage, so the iterator must not be used after this line.
  paras.insert(place + 1, std::move(second));
  commit_ops(doc, std::move(pending));
  return true;
}

bool join_para_with_prev(Doc& doc, std::size_t para) {
  if (para == 0) return false;
  const auto at = locate_para(doc, para);
  if (!at) return false;
  const auto prev = locate_para(doc, para - 1);
  if (!prev) velm_base::fatal("para-1 tồn tại");
  if (prev->slot == at->slot) {
    // One range of two paragraphs, starting at the previous one, covers both sides of the join.
    auto pending = snapshot_ranges(doc, {{at->slot, prev->index, 2}});
    auto& paras = doc.slots[at->slot].paras;
    velm_wml::WmlParagraph source = std::move(paras[at->index]);
    paras.erase(paras.begin() + static_cast<std::ptrdiff_t>(at->index));
    // The erased paragraph came after the previous one, so the previous index still holds.
    join_paras_items(paras[prev->index], std::move(source));
    commit_ops(doc, std::move(pending));
    return true;
  }
  if (!slots_share_container(doc, prev->slot, at->slot)) return false;
  // The paragraphs lie in different slots, so each gets its own range of one. Only the paragraph
  // leaves the later slot; the slot itself stays in the list, even if it is now empty.
  auto pending = snapshot_ranges(doc, {{prev->slot, prev->index, 1}, {at->slot, at->index, 1}});
  auto& from = doc.slots[at->slot].paras;
  velm_wml::WmlParagraph source = std::move(from[at->index]);
  from.erase(from.begin() + static_cast<std::ptrdiff_t>(at->index));
  join_paras_items(doc.slots[prev->slot].paras[prev->index], std::move(source));
  commit_ops(doc, std::move(pending));
  return true;
}

}  // namespace velm_doc
