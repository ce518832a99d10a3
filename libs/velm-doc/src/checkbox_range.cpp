// The check-list command over a range of paragraphs.

#include <velm_doc/checkbox.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/insert.hpp>

#include "checkbox_marks.hpp"
#include "range_walk.hpp"

namespace velm_doc {

namespace {

enum class RangeMode : std::uint8_t { Add, Remove };

// Must pick the same box as `detail::remove_first_box`, because the strike decision is made on
// this one and the removal acts on that one.
const velm_wml::WmlInline* first_box(const velm_wml::WmlParagraph& paragraph) {
  for (const auto& [ordinal, item] : paragraph.items) {
    const velm_wml::WmlInlineBase& value = item;
    if (std::holds_alternative<velm_wml::FormCheckbox>(value) ||
        std::holds_alternative<velm_wml::SdtCheckbox>(value))
      return &item;
  }
  return nullptr;
}

bool checked(const velm_wml::WmlInline& item) {
  const velm_wml::WmlInlineBase& value = item;
  if (const auto* form = std::get_if<velm_wml::FormCheckbox>(&value)) return form->checked;
  if (const auto* sdt = std::get_if<velm_wml::SdtCheckbox>(&value)) return sdt->checked;
  return false;
}

}  // namespace

// The first paragraph decides for the whole range. If it holds a box, each paragraph that has one
// loses its first; otherwise each paragraph without one gains one. A range of boxed, plain, boxed
// ends with no boxes when each had one, while plain, boxed, plain ends with all three boxed.
bool toggle_checkboxes_in_range(Doc& doc, TextPos a, TextPos b) {
  const auto range = detail::paragraph_range(doc, a, b);
  if (!range) return false;
  const auto& first = doc.slots[range->first.slot].paras[range->first.index];
  const RangeMode mode = holds_checkbox(first) ? RangeMode::Remove : RangeMode::Add;
  if (mode == RangeMode::Add &&
      (prefix_conflicts(doc, "w14", velm_wml::kNsW14) || main_prefix_conflicts(doc))) {
    return false;
  }
  const auto places = range_paras(doc, *range);
  // Which boxes put their paragraph's strike there themselves.
  std::vector<bool> strike_off(places.size(), false);
  if (mode == RangeMode::Remove) {
    for (std::size_t w = 0; w < places.size(); ++w) {
      const auto* box = first_box(doc.slots[places[w].slot].paras[places[w].index]);
      // Read before anything changes, as the box is gone by the time the strike is cleared. The
      // empty test saves building a key when nothing is recorded.
      strike_off[w] = box && checked(*box) &&
                      (doc.prestruck_boxes.empty() || !doc.prestruck_boxes.contains(checkbox_key(*box)));
    }
  }
  // The document is scanned once; each id handed out below joins the set, so later draws are
  // checked against it too.
  auto ids = mode == RangeMode::Add ? used_sdt_ids(doc) : std::unordered_set<std::int32_t>{};
  auto pending = snapshot_ranges(
      doc, declare_ranges(doc, range->first.slot, range->first.index, range->last.slot, range->last.index));
  // The places stay valid throughout, since only items inside paragraphs change and no paragraph
  // is added or removed.
  for (std::size_t w = 0; w < places.size(); ++w) {
    auto& paragraph = doc.slots[places[w].slot].paras[places[w].index];
    if (mode == RangeMode::Remove) {
      if (!holds_checkbox(paragraph)) continue;
      detail::remove_first_box(paragraph);
      if (strike_off[w]) detail::set_strike(paragraph.items, false);
    } else if (!holds_checkbox(paragraph)) {
      const std::int32_t id = choose_checkbox_id(ids);
      ids.insert(id);
      prepend_checkbox(paragraph, id);
    }
  }
  commit_ops(doc, std::move(pending));
  return true;
}

}  // namespace velm_doc
