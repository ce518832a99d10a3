#pragma once
// Check-list items: a paragraph that starts with a check box. Boxes read from
// the file (content controls and legacy form fields) are toggled in place;
// boxes made here are content controls. A checked box strikes its paragraph
// through.

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include <velm_doc/doc.hpp>
#include <velm_doc/para_edit.hpp>

namespace velm_doc {

bool insert_checkbox(Doc& doc, std::size_t para);
// Toggles box `n` (0-based, among the paragraph's boxes).
bool toggle_checkbox(Doc& doc, std::size_t para, std::uint64_t n);
bool remove_checkbox(Doc& doc, std::size_t para);
// Enter in a check-list item: splits at the caret, the new paragraph
// starting with a new unchecked box.
bool split_checkbox_para(Doc& doc, std::size_t para, std::uint32_t offset);
// One flag per paragraph from `first` to `last` (one when last < first).
std::vector<bool> checkbox_flags(const Doc& doc, std::size_t first, std::size_t last);

// The check-list command over a range: the first paragraph decides whether
// boxes are removed or added.
bool toggle_checkboxes_in_range(Doc& doc, TextPos a, TextPos b);

// Shared pieces.
CheckBoxKey checkbox_key(const velm_wml::WmlInline& box);
// A box among the paragraph's own items (hyperlinks not searched).
bool holds_checkbox(const velm_wml::WmlParagraph& paragraph);
std::unordered_set<std::int32_t> used_sdt_ids(const Doc& doc);
// A new id not in `ids` (when one is found in 64 draws), never negative.
std::int32_t choose_checkbox_id(const std::unordered_set<std::int32_t>& ids);
void prepend_checkbox(velm_wml::WmlParagraph& paragraph, std::int32_t id);
void clear_strike_marks(InlineItems& items);
bool runs_have_strike(const velm_wml::WmlInline& item);

}  // namespace velm_doc
