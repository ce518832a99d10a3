// Horizontal rules.

#include <velm_doc/hr_insert.hpp>

#include <velm_base/utf8.hpp>
#include <velm_doc/dirty.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/insert.hpp>
#include <velm_doc/para_edit.hpp>
#include <velm_doc/para_props.hpp>

#include "range_walk.hpp"

namespace velm_doc {

namespace {

// A preset's number is its position in kPresets, shared by hr_pattern_of_text, hr_border_preset
// and insert_hr. Reordering the table changes what those numbers mean, and entry 0 is also the
// fallback.
struct Preset {
  char32_t typed;
  std::string_view val;
  std::int64_t sz;
};
constexpr Preset kPresets[] = {{U'-', "single", 6},  {U'=', "double", 6},
                               {U'_', "single", 12}, {U'*', "dotted", 24},
                               {U'~', "wave", 6},    {U'#', "thinThickThinMediumGap", 18}};

// The rule replaces the bottom border only; every other property stays.
void apply_rule(velm_wml::WmlParagraph& paragraph, const velm_wml::WmlBorder& border) {
  if (!paragraph.ppr) paragraph.ppr.emplace();
  auto& borders = paragraph.ppr->pBdr;
  if (!borders) borders.emplace();
  borders->bottom = border;
}

}  // namespace

// Gives nullopt for a number past the table. Presets differ in style and size alone; spacing and
// colour are the same for each.
std::optional<velm_wml::WmlBorder> hr_border_preset(std::uint8_t kind) {
  if (kind >= std::size(kPresets)) return std::nullopt;
  return velm_wml::WmlBorder{.val = std::string(kPresets[kind].val),
                             .sz = velm_wml::WmlMeasure::from_whole(kPresets[kind].sz),
                             .space = velm_wml::WmlMeasure::from_whole(1),
                             .color = "auto"};
}

// Wants at least three of the same character and nothing else: "---" gives 0 and "***" gives 3,
// while "--", "--=" and "--- " give kNoHrPattern. Malformed UTF-8 gives that too.
std::uint8_t hr_pattern_of_text(std::string_view text) {
  std::size_t count = 0;
  std::optional<char32_t> first;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto decoded = velm_base::decode_utf8_at(text, at);
    if (!decoded) return kNoHrPattern;
    if (!first) first = decoded->value;
    if (decoded->value != *first) return kNoHrPattern;
    // Advances by the decoded byte length, so the count is of characters, not bytes.
    at += decoded->length;
    ++count;
  }
  if (!first || count < 3) return kNoHrPattern;
  for (std::uint8_t i = 0; i < std::size(kPresets); ++i) {
    if (kPresets[i].typed == *first) return i;
  }
  return kNoHrPattern;
}

namespace {

// The border of a preset; an unknown preset draws the plain rule.
velm_wml::WmlBorder rule_border(std::uint8_t preset) {
  return *hr_border_preset(preset < std::size(kPresets) ? preset : 0);
}

}  // namespace

// Puts the rule on the bottom border of the paragraph before and deletes the given one; the first
// paragraph has none before it and carries the rule itself. The refusals come before a snapshot is
// taken, so a refused call changes no paragraph.
HrInsertResult insert_hr(Doc& doc, std::size_t para, std::uint8_t preset) {
  const auto at = locate_para(doc, para);
  if (!at) return HrInsertResult::NotFound;
  if (main_prefix_conflicts(doc)) return HrInsertResult::NotFound;
  const velm_wml::WmlBorder border = rule_border(preset);
  // Deleting or emptying a paragraph that carries section properties would disturb the section, so
  // it is refused.
  if (!para_sect_ids(doc.xml, doc.slots[at->slot].paras[at->index]).empty())
    return HrInsertResult::SectionBreak;
  if (para > 0) {
    const auto prev = locate_para(doc, para - 1);
    if (!prev) return HrInsertResult::NotFound;
    // Neighbouring paragraphs may lie in different slots; the rule may move between them only when
    // the slots share a container.
    if (prev->slot != at->slot && !slots_share_container(doc, prev->slot, at->slot))
      return HrInsertResult::OtherContainer;
    if (!para_sect_ids(doc.xml, doc.slots[prev->slot].paras[prev->index]).empty())
      return HrInsertResult::SectionBreak;
    if (prev->slot == at->slot) {
      // Both paragraphs are declared, as one changes and the other goes. After the erase
      // commit_ops finds one live paragraph, so undo swaps that one for the two held.
      auto pending = snapshot_ranges(doc, {{at->slot, prev->index, 2}});
      auto& paras = doc.slots[at->slot].paras;
      apply_rule(paras[prev->index], border);
      paras.erase(paras.begin() + static_cast<std::ptrdiff_t>(at->index));
      commit_ops(doc, std::move(pending));
    } else {
      // The paragraphs are in separate slots, so each gets its own range: the first keeps a count
      // of 1 and the second drops to 0.
      auto pending = snapshot_ranges(doc, {{prev->slot, prev->index, 1}, {at->slot, at->index, 1}});
      apply_rule(doc.slots[prev->slot].paras[prev->index], border);
      auto& paras = doc.slots[at->slot].paras;
      paras.erase(paras.begin() + static_cast<std::ptrdiff_t>(at->index));
      commit_ops(doc, std::move(pending));
    }
    return HrInsertResult::Done;
  }
  const auto length = para_char_len(doc, para);
  if (!length) return HrInsertResult::NotFound;
  auto pending = snapshot_ranges(doc, {{at->slot, at->index, 1}});
  auto& paragraph = doc.slots[at->slot].paras[at->index];
  // The text is cut but the paragraph stays, so its other properties are kept; an empty one needs
  // no cut.
  if (*length > 0) para_cut_range(paragraph, 0, *length);
  apply_rule(paragraph, border);
  commit_ops(doc, std::move(pending));
  return HrInsertResult::Done;
}

// Puts the plain rule under each paragraph from a to b as one undo step. Returns 2 when it is
// refused and 3 when done.
std::uint8_t set_hr_style(Doc& doc, TextPos a, TextPos b) {
  const auto range = detail::paragraph_range(doc, a, b);
  if (!range || main_prefix_conflicts(doc)) return 2;
  const velm_wml::WmlBorder border = rule_border(0);
  auto pending = snapshot_ranges(
      doc, declare_ranges(doc, range->first.slot, range->first.index, range->last.slot, range->last.index));
  // Only properties change here, so the slot lengths stay equal and the declared counts remain
  // right at the commit.
  for (const ParaLocation& at : range_paras(doc, *range))
    apply_rule(doc.slots[at.slot].paras[at.index], border);
  commit_ops(doc, std::move(pending));
  return 3;
}

}  // namespace velm_doc
