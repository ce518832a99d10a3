// Backspace at the start of a list item and the automatic list.

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include <velm_base/number.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/list_templates.hpp>
#include <velm_doc/numbering_ops.hpp>
#include <velm_doc/numbering_part.hpp>
#include <velm_doc/para_edit.hpp>

#include "../numbering_ops_internal.hpp"

namespace velm_doc {

namespace {

using velm_wml::WmlParagraph;

// Reacts to two typing events on a single paragraph, each as one history step. list_key_action
// takes a list item out of its list, or moves a plain paragraph's left indentation back by one
// step of this size. autoformat_list removes a typed prefix and puts the paragraph on the first
// level of a list. Conditions are checked before the snapshot, so a refusal changes no paragraph.
constexpr std::int32_t kIndentStep = 360;

// The left indentation of a list level in whole twips, at least 0.
std::int64_t level_left_indent(const Doc& doc, ListInfo info) {
  const auto defs = numbering_defs(doc);
  if (!defs) return 0;
  const auto found = defs->find(info.num_id);
  if (found == defs->end() || !found->second[info.level] || !found->second[info.level]->indent.ind_left)
    return 0;
  const double value = std::round(static_cast<double>(*found->second[info.level]->indent.ind_left));
  if (!std::isfinite(value) || value <= 0) return 0;
  // Limited to the 32-bit maximum before the cast, so a huge value in the part becomes 2147483647.
  return value >= 2147483647.0 ? 2147483647 : static_cast<std::int64_t>(value);
}

bool leave_list(Doc& doc, const ParaLocation& at, ListInfo info) {
  const std::int64_t left = level_left_indent(doc, info);
  const WmlParagraph& current = doc.slots[at.slot].paras[at.index];
  const bool style_list =
      current.ppr && current.ppr->pStyle && style_num_pr(doc, *current.ppr->pStyle).has_value();
  const ParaLocation one[] = {at};
  const auto drop = detail::collect_raw_ppr_children(doc, one, {"numPr"});
  auto pending = detail::snapshot_paras(doc, at, at);
  WmlParagraph& paragraph = doc.slots[at.slot].paras[at.index];
  set_para_num_pr(paragraph, style_list ? NumPrMode::Override : NumPrMode::Remove, drop);
  // The level's left indentation is copied onto the paragraph, which would otherwise lose it with
  // the list. set_para_num_pr has just made sure that `ppr` exists.
  auto& ind = paragraph.ppr->ind ? *paragraph.ppr->ind : paragraph.ppr->ind.emplace();
  ind.left = velm_wml::WmlMeasure::from_whole(left);
  // leftChars takes precedence over left, so a leftover value would hide the new one.
  ind.leftChars.reset();
  commit_ops(doc, std::move(pending));
  return true;
}

// A whole number of twips at most 32 bits wide, written bare; none for a
// fraction.
std::optional<std::int32_t> whole_twips(const velm_wml::WmlMeasure& measure) {
  const auto number = measure.bare_number();
  if (!number || *number != std::trunc(*number) || *number < std::numeric_limits<std::int32_t>::min() ||
      *number > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(*number);
}

bool step_left(Doc& doc, const ParaLocation& at) {
  const WmlParagraph& current = doc.slots[at.slot].paras[at.index];
  if (!current.ppr || !current.ppr->ind || !current.ppr->ind->left) return false;
  const auto value = whole_twips(*current.ppr->ind->left);
  if (!value || *value <= 0) return false;
  auto pending = detail::snapshot_paras(doc, at, at);
  auto& ind = *doc.slots[at.slot].paras[at.index].ppr->ind;
  ind.leftChars.reset();
  // With a step of 360, an indentation of 720 becomes 360, while 360 or 200 is removed and not
  // written as zero.
  if (*value <= kIndentStep) {
    ind.left.reset();
    // The whole element goes once no other indentation field is set in it; a remaining right or
    // first-line value keeps it.
    if (!ind.right && !ind.rightChars && !ind.hanging && !ind.hangingChars && !ind.firstLine &&
        !ind.firstLineChars) {
      doc.slots[at.slot].paras[at.index].ppr->ind.reset();
    }
  } else {
    ind.left = velm_wml::WmlMeasure::from_whole(*value - kIndentStep);
  }
  commit_ops(doc, std::move(pending));
  return true;
}

}  // namespace

bool list_key_action(Doc& doc, std::size_t para) {
  const auto at = locate_para(doc, para);
  if (!at) return false;
  // Asks for the effective list, so an item that is in a list through its style leaves it as well.
  if (const auto info = list_info_at(doc, para)) return leave_list(doc, *at, *info);
  return step_left(doc, *at);
}

bool autoformat_list(Doc& doc, std::size_t para, std::uint32_t prefix_length, const ListChoice& choice) {
  const auto at = locate_para(doc, para);
  if (!at || prefix_length == 0) return false;
  // A prefix longer than the paragraph is refused before a list is asked for.
  if (runs_char_len(doc.slots[at->slot].paras[at->index].items) < prefix_length) return false;
  const auto num_id = ensure_list_num(doc, choice);
  if (!num_id) return false;
  const ParaLocation one[] = {*at};
  const auto drop = detail::collect_raw_ppr_children(doc, one, {"numPr", "ind"});
  auto pending = detail::snapshot_paras(doc, *at, *at);
  WmlParagraph& paragraph = doc.slots[at->slot].paras[at->index];
  // Cut after the snapshot, so the prefix and the new membership belong to the same step.
  para_cut_range(paragraph, 0, prefix_length);
  if (!paragraph.ppr) paragraph.ppr.emplace();
  detail::drop_raw_children(paragraph, drop);
  detail::set_list_membership(paragraph, "0", fmt::format("{}", *num_id));
  paragraph.ppr->ind.reset();
  commit_ops(doc, std::move(pending));
  return true;
}

}  // namespace velm_doc
