#pragma once
// Run-level pieces of the check-box commands.

#include <algorithm>

#include <velm_doc/para_edit.hpp>

namespace velm_doc::detail {

// Run properties that set nothing at all.
inline bool rpr_is_empty(const velm_wml::WmlRPr& rpr) {
  return !rpr.rFonts && !rpr.b && !rpr.i && !rpr.strike && !rpr.color && !rpr.sz && !rpr.szCs && !rpr.u &&
         !rpr.vertAlign && !rpr.shd && !rpr.highlight && rpr.kept.empty();
}

// The strike mark over the whole paragraph: every run, hyperlinks entered,
// gets strike on or an explicit off; its other marks stay.
inline void set_strike(InlineItems& items, bool on) {
  for (auto& [ordinal, item] : items) {
    velm_wml::WmlInlineBase& value = item;
    if (auto* run = std::get_if<velm_wml::WmlRun>(&value)) {
      if (!run->rpr) run->rpr.emplace();
      run->rpr->strike = on;
    } else if (auto* link = std::get_if<velm_wml::WmlHyperlink>(&value)) {
      set_strike(link->items, on);
    }
  }
}

// Takes out the paragraph's first box; the space run after it stays.
inline void remove_first_box(velm_wml::WmlParagraph& paragraph) {
  const auto box = std::find_if(paragraph.items.begin(), paragraph.items.end(), [](const auto& entry) {
    const velm_wml::WmlInlineBase& value = entry.second;
    return std::holds_alternative<velm_wml::FormCheckbox>(value) ||
           std::holds_alternative<velm_wml::SdtCheckbox>(value);
  });
  if (box != paragraph.items.end()) paragraph.items.erase(box);
}

}  // namespace velm_doc::detail
