// Check boxes in one paragraph.

#include <velm_doc/checkbox.hpp>

#include <random>

#include <velm_base/number.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/insert.hpp>
#include <velm_xmltree/node.hpp>

#include "checkbox_marks.hpp"

namespace velm_doc {

namespace {

using velm_wml::FormCheckbox;
using velm_wml::SdtCheckbox;
using velm_wml::WmlInline;
using velm_wml::WmlInlineBase;
using velm_wml::WmlParagraph;

bool is_box(const WmlInline& item) {
  const WmlInlineBase& value = item;
  return std::holds_alternative<FormCheckbox>(value) || std::holds_alternative<SdtCheckbox>(value);
}

bool box_checked(const WmlInline& item) {
  const WmlInlineBase& value = item;
  if (const auto* form = std::get_if<FormCheckbox>(&value)) return form->checked;
  if (const auto* sdt = std::get_if<SdtCheckbox>(&value)) return sdt->checked;
  return false;
}

// Sets the flag alone; the strike that goes with a checked box is the caller's to change. An item
// that is no box is left as it is.
void set_box_checked(WmlInline& item, bool checked) {
  WmlInlineBase& value = item;
  if (auto* form = std::get_if<FormCheckbox>(&value)) form->checked = checked;
  if (auto* sdt = std::get_if<SdtCheckbox>(&value)) sdt->checked = checked;
}

// The n-th box among the paragraph's own items.
WmlInline* nth_box(WmlParagraph& paragraph, std::uint64_t n) {
  // `n` counts from zero and only boxes are counted, so with text, box, text, box an `n` of 1
  // gives the fourth item. Boxes inside a hyperlink are not entered. The pointer is into `items`
  // and does not outlive a change to that vector.
  for (auto& [ordinal, item] : paragraph.items) {
    if (!is_box(item)) continue;
    if (n == 0) return &item;
    --n;
  }
  return nullptr;
}

bool w14_conflicts(const Doc& doc) { return prefix_conflicts(doc, "w14", velm_wml::kNsW14); }

std::uint32_t random_para_id() {
  static thread_local std::random_device device;
  return device();
}

bool paragraph_has_strike(const WmlParagraph& paragraph) {
  return std::any_of(paragraph.items.begin(), paragraph.items.end(),
                     [](const auto& entry) { return runs_have_strike(entry.second); });
}

}  // namespace

// The flag tells the two number spaces apart: an identity of 7 gives {true, 7}, a source node 7
// gives {false, 7}. Identity comes first because a box made by an edit has no source node and
// would otherwise share its key with every other such box.
CheckBoxKey checkbox_key(const WmlInline& box) {
  const WmlInlineBase& value = box;
  if (const auto* sdt = std::get_if<SdtCheckbox>(&value)) {
    if (sdt->identity) return {true, *sdt->identity};
    return {false, sdt->sdt.value};
  }
  if (const auto* form = std::get_if<FormCheckbox>(&value)) return {false, form->checkbox.value};
  return {};
}

bool holds_checkbox(const WmlParagraph& paragraph) {
  return std::any_of(paragraph.items.begin(), paragraph.items.end(),
                     [](const auto& entry) { return is_box(entry.second); });
}

// `strike` is optional, so both an unset mark and an explicit off compare unequal to true. A
// hyperlink counts as struck when any run inside it is, at any depth.
bool runs_have_strike(const WmlInline& item) {
  const WmlInlineBase& value = item;
  if (const auto* run = std::get_if<velm_wml::WmlRun>(&value)) return run->rpr && run->rpr->strike == true;
  if (const auto* link = std::get_if<velm_wml::WmlHyperlink>(&value)) {
    return std::any_of(link->items.begin(), link->items.end(),
                       [](const auto& entry) { return runs_have_strike(entry.second); });
  }
  return false;
}

// Takes the mark away, where `detail::set_strike` with false writes an explicit off. Properties
// left with nothing set are dropped whole, so a run struck and otherwise plain ends with none.
void clear_strike_marks(InlineItems& items) {
  for (auto& [ordinal, item] : items) {
    WmlInlineBase& value = item;
    if (auto* run = std::get_if<velm_wml::WmlRun>(&value)) {
      if (!run->rpr) continue;
      run->rpr->strike.reset();
      if (detail::rpr_is_empty(*run->rpr)) run->rpr.reset();
    } else if (auto* link = std::get_if<velm_wml::WmlHyperlink>(&value)) {
      clear_strike_marks(link->items);
    }
  }
}

// Gathers more than is strictly needed: the number on any element locally named "id" counts,
// whatever that element belongs to. A surplus entry only rules out one more random id, while a
// missing one could let two boxes share an id.
std::unordered_set<std::int32_t> used_sdt_ids(const Doc& doc) {
  std::unordered_set<std::int32_t> ids;
  for (std::uint32_t n = 0; n < doc.xml.nodes.size(); ++n) {
    // Most elements are not named "id": look at the tag text before parsing it.
    const std::string_view tag = doc.xml.tag_text(doc.xml.nodes[n].start);
    // The search starts at 1 to pass the opening bracket. For a tag beginning "<w:id " it stops at
    // 5, so four characters, "w:id", go to `local_part`.
    const auto end = tag.find_first_of(" \t\r\n/>", 1);
    if (velm_xmltree::local_part(tag.substr(1, end == std::string_view::npos ? tag.npos : end - 1)) != "id")
      continue;
    const auto view = velm_xmltree::element_view(doc.xml, NodeId{n});
    if (!view) continue;
    const auto text = velm_xmltree::attr_value(*view, "val");
    if (!text) continue;
    if (auto value = velm_base::parse_signed<std::int32_t>(*text)) ids.insert(*value);
  }
  // Boxes made by edits have no element in the loaded XML, so their ids are found only in the live
  // paragraphs.
  for (const Slot& slot : doc.slots) {
    for (const WmlParagraph& paragraph : slot.paras) {
      for (const auto& [ordinal, item] : paragraph.items) {
        const WmlInlineBase& value = item;
        if (const auto* sdt = std::get_if<SdtCheckbox>(&value); sdt && sdt->identity)
          ids.insert(static_cast<std::int32_t>(*sdt->identity));
      }
    }
  }
  return ids;
}

std::int32_t choose_checkbox_id(const std::unordered_set<std::int32_t>& ids) {
  // Kept non-negative: the id is written as an unsigned decimal, and a
  // reader of the format takes it as a signed 32-bit number.
  const auto draw = [] { return static_cast<std::int32_t>(random_para_id() & 0x7FFFFFFFu); };
  if (ids.empty()) return draw();
  // The bound ends the search however full the set is; a draw that is already taken is simply
  // drawn again.
  for (int attempt = 0; attempt < 64; ++attempt) {
    const std::int32_t id = draw();
    if (!ids.contains(id)) return id;
  }
  return draw();
}

// Moves every ordinal up by two to free 0 for the box and 1 for the space run, so items at 0 and 1
// end at 2 and 3. The kept entries' positions move by the same amount to stay in line with the
// items. The caller takes the snapshot and supplies the id.
void prepend_checkbox(WmlParagraph& paragraph, std::int32_t id) {
  for (auto& [ordinal, item] : paragraph.items) ordinal += 2;
  for (auto& kept : paragraph.kept) kept.position += 2;
  velm_wml::WmlRun space;
  space.items.emplace_back(0, velm_wml::WmlRunItem{velm_wml::RunText{" ", true}});
  SdtCheckbox box;
  box.identity = static_cast<std::uint32_t>(id);
  box.sdt = velm_wml::kNoNode;
  box.checked = false;
  box.initial_checked = false;
  // Both inserts go to the front, so the space goes in first and the box then lands before it.
  paragraph.items.insert(paragraph.items.begin(), {1, WmlInline{std::move(space)}});
  paragraph.items.insert(paragraph.items.begin(), {0, WmlInline{std::move(box)}});
}

// A paragraph that already holds a box is refused. Every check comes before the snapshot, so a
// refusal leaves the document unchanged.
bool insert_checkbox(Doc& doc, std::size_t para) {
  const auto at = locate_para(doc, para);
  if (!at) return false;
  const WmlParagraph& current = doc.slots[at->slot].paras[at->index];
  if (holds_checkbox(current) || w14_conflicts(doc) || main_prefix_conflicts(doc)) return false;
  const std::int32_t id = choose_checkbox_id(used_sdt_ids(doc));
  auto pending = snapshot_ranges(doc, {{at->slot, at->index, 1}});
  prepend_checkbox(doc.slots[at->slot].paras[at->index], id);
  commit_ops(doc, std::move(pending));
  return true;
}

// Checking a box strikes the whole paragraph and unchecking takes the strike off, unless the
// paragraph already had struck runs when the box was checked. `prestruck_boxes` remembers that
// case by the box's key.
bool toggle_checkbox(Doc& doc, std::size_t para, std::uint64_t n) {
  const auto at = locate_para(doc, para);
  if (!at) return false;
  WmlInline* box = nth_box(doc.slots[at->slot].paras[at->index], n);
  if (!box) return false;
  const CheckBoxKey key = checkbox_key(*box);
  const bool was = box_checked(*box);
  // Unset means the strike marks stay as they are, which happens when unchecking a box recorded as
  // prestruck.
  std::optional<bool> strike;
  if (!was) {
    if (paragraph_has_strike(doc.slots[at->slot].paras[at->index])) {
      doc.prestruck_boxes.insert(key);
    } else {
      // Drops a record left from an earlier check, which would otherwise keep the strike when this
      // box is next unchecked.
      doc.prestruck_boxes.erase(key);
    }
    strike = true;
  } else if (!doc.prestruck_boxes.contains(key)) {
    strike = false;
  }
  auto pending = snapshot_ranges(doc, {{at->slot, at->index, 1}});
  WmlParagraph& paragraph = doc.slots[at->slot].paras[at->index];
  // The box is looked up again by `n` after the snapshot instead of using the pointer found before
  // it.
  set_box_checked(*nth_box(paragraph, n), !was);
  if (strike) detail::set_strike(paragraph.items, *strike);
  commit_ops(doc, std::move(pending));
  return true;
}

bool remove_checkbox(Doc& doc, std::size_t para) {
  const auto at = locate_para(doc, para);
  if (!at) return false;
  WmlParagraph& current = doc.slots[at->slot].paras[at->index];
  WmlInline* box = nth_box(current, 0);
  if (!box) return false;
  // Worked out before the removal, since it needs the box's state and key. The strike goes only
  // when the box is checked and not recorded as prestruck.
  const bool strike_off = box_checked(*box) && !doc.prestruck_boxes.contains(checkbox_key(*box));
  auto pending = snapshot_ranges(doc, {{at->slot, at->index, 1}});
  WmlParagraph& paragraph = doc.slots[at->slot].paras[at->index];
  detail::remove_first_box(paragraph);
  if (strike_off) detail::set_strike(paragraph.items, false);
  commit_ops(doc, std::move(pending));
  return true;
}

// The first half keeps its box and strike; the second starts as a new unchecked item without
// strike. An offset equal to the length is allowed.
bool split_checkbox_para(Doc& doc, std::size_t para, std::uint32_t offset) {
  const auto at = locate_para(doc, para);
  if (!at) return false;
  auto& paras = doc.slots[at->slot].paras;
  if (offset > runs_char_len(paras[at->index].items) || w14_conflicts(doc) || main_prefix_conflicts(doc))
    return false;
  const auto sections = para_sect_ids(doc.xml, paras[at->index]);
  auto props = run_props_at_offset(paras[at->index], offset);
  // Keeps the strike of a checked item out of the properties handed to the split.
  if (props && props->strike) props->strike = false;
  const std::int32_t id = choose_checkbox_id(used_sdt_ids(doc));
  auto pending = snapshot_ranges(doc, {{at->slot, at->index, 1}});
  const auto place = paras.begin() + static_cast<std::ptrdiff_t>(at->index);
  WmlParagraph source = std::move(*place);
  auto [first, second] = para_split_runs(std::move(source), offset, std::move(props));
  strip_sect_props(first, sections);
  clear_strike_marks(second.items);
  prepend_checkbox(second, id);
  *place = std::move(first);
  paras.insert(place + 1, std::move(second));
  commit_ops(doc, std::move(pending));
  return true;
}

std::vector<bool> checkbox_flags(const Doc& doc, std::size_t first, std::size_t last) {
  std::vector<bool> flags;
  // Both ends are included, so 4 to 6 wants three flags; a reversed pair wants one, for `first`
  // alone.
  const std::size_t wanted = last < first ? 1 : last - first + 1;
  auto at = locate_para(doc, first);
  if (!at) return flags;
  for (std::size_t s = at->slot; s < doc.slots.size() && flags.size() < wanted; ++s) {
    const Slot& slot = doc.slots[s];
    if (!slot_is_visible(doc, slot)) continue;
    // Only the first slot starts part way in; later ones start at their first paragraph. The
    // result is shorter than wanted when the slots run out.
    for (std::size_t p = s == at->slot ? at->index : 0; p < slot.paras.size() && flags.size() < wanted; ++p)
      flags.push_back(holds_checkbox(slot.paras[p]));
  }
  return flags;
}

}  // namespace velm_doc
