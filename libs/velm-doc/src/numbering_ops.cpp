// The list commands on paragraphs.

#include <velm_doc/numbering_ops.hpp>

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include <velm_base/number.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/list_templates.hpp>
#include <velm_doc/numbering_part.hpp>
#include <velm_doc/view.hpp>
#include <velm_numbering/defs.hpp>
#include <velm_xmltree/node.hpp>

#include "numbering_ops_internal.hpp"

namespace velm_doc {

namespace {

using velm_wml::WmlParagraph;

// Puts paragraphs into lists, takes them out and shifts their level, and answers which list and
// level a paragraph is in. Membership is looked up on the paragraph first and on its style second;
// the style side is a table that read_style_lists has to fill beforehand. The three range commands
// share one order: resolve the range, decide or refuse, collect the raw children to drop,
// snapshot, edit, commit. Up to the snapshot no paragraph is touched, so a refusal leaves the
// paragraphs as they were.
ListInfo membership(std::string_view num_id, const std::optional<std::string>& ilvl) {
  return ListInfo{static_cast<std::uint32_t>(velm_numbering::identifier_rule(num_id)),
                  ilvl ? velm_numbering::level_rule(*ilvl) : std::uint8_t{0}};
}

// The result points into `holder`, so it holds good until the next call that uses the same string.
std::string_view local_name_of(const velm_xmltree::XmlTree& tree, NodeId node, std::string& holder) {
  const auto view = velm_xmltree::element_view(tree, node);
  if (!view) return {};
  holder = std::string(velm_xmltree::element_local_name(*view));
  return holder;
}

// The level a template list must not be moved to: missing, or with nothing
// in it (no text, no indentation, the default format).
bool level_is_empty(const velm_numbering::NumberingDefs& defs, std::uint32_t num_id, std::uint8_t level) {
  const auto found = defs.find(num_id);
  // An unknown list counts as empty, which makes change_list_level refuse the move.
  if (found == defs.end()) return true;
  // The level indexes the table unchecked; change_list_level has clamped it to 0..8 before the
  // call.
  const auto& entry = found->second[level];
  if (!entry) return true;
  const auto& indent = entry->indent;
  return entry->lvl_text.empty() && !indent.ind_left && !indent.ind_right && !indent.ind_first_line &&
         !indent.ind_hanging && entry->num_fmt.kind == velm_numbering::NumFmt::Kind::Decimal;
}

}  // namespace

namespace detail {

std::optional<ListInfo> list_info_of(const Doc& doc, const WmlParagraph& paragraph) {
  if (const auto direct = para_num_pr(doc.xml, paragraph)) {
    // A direct number of 0 opts the paragraph out of its style's list, so the answer is none and
    // the style is not asked.
    if (direct->num_id == 0) return std::nullopt;
    return direct;
  }
  if (paragraph.ppr && paragraph.ppr->pStyle) return style_num_pr(doc, *paragraph.ppr->pStyle);
  return std::nullopt;
}

std::unordered_set<NodeId> collect_raw_ppr_children(const Doc& doc, std::span<const ParaLocation> paras,
                                                    std::initializer_list<std::string_view> names) {
  // The result is node ids, so that drop_raw_children can work later without the tree or the
  // names.
  std::unordered_set<NodeId> found;
  std::string holder;
  for (const ParaLocation& at : paras) {
    const WmlParagraph& paragraph = doc.slots[at.slot].paras[at.index];
    if (!paragraph.ppr) continue;
    for (const auto& kept : paragraph.ppr->kept) {
      const std::string_view local = local_name_of(doc.xml, kept.node, holder);
      if (std::ranges::find(names, local) != names.end()) found.insert(kept.node);
    }
  }
  return found;
}

void drop_raw_children(WmlParagraph& paragraph, const std::unordered_set<NodeId>& drop) {
  if (!paragraph.ppr || drop.empty()) return;
  // The set may cover a whole range of paragraphs; ids that belong to the others simply do not
  // match here.
  std::erase_if(paragraph.ppr->kept,
                [&](const velm_wml::KeptChild& kept) { return drop.contains(kept.node); });
}

void set_list_membership(WmlParagraph& paragraph, std::string ilvl, std::string num_id) {
  if (!paragraph.ppr) paragraph.ppr.emplace();
  auto& num_pr = paragraph.ppr->numPr ? *paragraph.ppr->numPr : paragraph.ppr->numPr.emplace();
  num_pr.ilvl = std::move(ilvl);
  num_pr.numId = std::move(num_id);
}

PendingOps snapshot_paras(const Doc& doc, const ParaLocation& first, const ParaLocation& last) {
  return snapshot_ranges(doc, declare_ranges(doc, first.slot, first.index, last.slot, last.index));
}

}  // namespace detail

std::optional<NodeId> find_child_local(const velm_xmltree::XmlTree& tree, NodeId node,
                                       std::string_view local) {
  std::string holder;
  // Looks at direct children alone and stops at the first match; deeper descendants are not
  // searched.
  for (const auto& child : tree.children_of(node)) {
    if (child.is_element() && local_name_of(tree, child.node, holder) == local) return child.node;
  }
  return std::nullopt;
}

std::pair<std::optional<std::string>, std::optional<std::string>> read_num_pr_element(
    const velm_xmltree::XmlTree& tree, NodeId node) {
  const auto value_of = [&](std::string_view local) -> std::optional<std::string> {
    const auto child = find_child_local(tree, node, local);
    if (!child) return std::nullopt;
    const auto view = velm_xmltree::element_view(tree, *child);
    return view ? velm_xmltree::attr_value(*view, "val") : std::nullopt;
  };
  // The two halves are independent: a level without a number comes back as a level and none, and
  // the callers then treat the element as naming no list.
  return {value_of("ilvl"), value_of("numId")};
}

std::optional<ListInfo> para_num_pr(const velm_xmltree::XmlTree& tree, const WmlParagraph& paragraph) {
  if (!paragraph.ppr) return std::nullopt;
  std::optional<ListInfo> found;
  const auto& typed = paragraph.ppr->numPr;
  // A typed property that has a level but no number is not a membership, so the style can still
  // supply the list.
  if (typed && typed->numId) found = membership(*typed->numId, typed->ilvl);
  std::string holder;
  // Raw numPr children are read after the typed property and overwrite it: with typed list 3 and a
  // raw one naming list 5 the answer is 5. The commands therefore drop the raw children when they
  // write the typed property, or the old list would win.
  for (const auto& kept : paragraph.ppr->kept) {
    if (local_name_of(tree, kept.node, holder) != "numPr") continue;
    const auto [ilvl, num_id] = read_num_pr_element(tree, kept.node);
    if (num_id) found = membership(*num_id, ilvl);
  }
  return found;
}

std::optional<ListInfo> style_num_pr(const Doc& doc, std::string_view style_id) {
  const auto found = doc.style_lists.find(std::string(style_id));
  if (found == doc.style_lists.end()) return std::nullopt;
  return found->second;
}

void read_style_lists(Doc& doc, std::string_view styles_part) {
  // Cleared before parsing, so a styles part that does not parse leaves an empty table instead of
  // entries from an earlier one.
  doc.style_lists.clear();
  auto tree = velm_xmltree::parse_xml(std::string(styles_part));
  if (!tree || !tree->root) return;
  std::string holder;
  for (const auto& child : tree->children_of(*tree->root)) {
    if (!child.is_element() || local_name_of(*tree, child.node, holder) != "style") continue;
    const auto view = velm_xmltree::element_view(*tree, child.node);
    const auto style_id = view ? velm_xmltree::attr_value(*view, "styleId") : std::nullopt;
    // Among styles that repeat an id, the first one that names a list is kept.
    if (!style_id || doc.style_lists.contains(*style_id)) continue;
    const auto ppr = find_child_local(*tree, child.node, "pPr");
    const auto num_pr = ppr ? find_child_local(*tree, *ppr, "numPr") : std::nullopt;
    if (!num_pr) continue;
    const auto [ilvl, num_id] = read_num_pr_element(*tree, *num_pr);
    if (!num_id) continue;
    const auto value = velm_numbering::identifier_rule(*num_id);
    // A style with number 0 has no list. Leaving it out of the table makes style_num_pr answer
    // none for it.
    if (value == 0) continue;
    const auto level = static_cast<std::uint8_t>(velm_base::parse_u32_clamped(ilvl.value_or(""), 0, 0, 8));
    doc.style_lists.emplace(*style_id, ListInfo{static_cast<std::uint32_t>(value), level});
  }
}

void set_para_num_pr(WmlParagraph& paragraph, NumPrMode mode, const std::unordered_set<NodeId>& drop) {
  if (mode == NumPrMode::Leave) return;
  // Created for removal too, so the properties exist after every mode but Leave; leave_list relies
  // on this when it goes on to write the indentation.
  if (!paragraph.ppr) paragraph.ppr.emplace();
  detail::drop_raw_children(paragraph, drop);
  if (mode == NumPrMode::Remove) {
    paragraph.ppr->numPr.reset();
  } else {
    auto& num_pr = paragraph.ppr->numPr ? *paragraph.ppr->numPr : paragraph.ppr->numPr.emplace();
    num_pr.ilvl.reset();
    // The explicit 0 shadows the style's list. With the property merely removed, list_info_of
    // would fall through to the style and the paragraph would be back in the list.
    num_pr.numId.emplace("0");
  }
}

std::optional<ListInfo> list_info_at(const Doc& doc, std::size_t para) {
  const WmlParagraph* paragraph = para_at(doc, para);
  if (!paragraph) return std::nullopt;
  return detail::list_info_of(doc, *paragraph);
}

bool apply_numbering(Doc& doc, TextPos a, TextPos b, const ListChoice& choice, std::uint8_t level) {
  const auto range = resolve_range(doc, a, b);
  if (!range) return false;
  level = std::min<std::uint8_t>(level, 8);
  // The paragraphs need a number to refer to, so the list is obtained first; if that fails, no
  // paragraph has been edited.
  const auto num_id = ensure_list_num(doc, choice);
  if (!num_id) return false;
  const auto paras = range_paras(doc, *range);
  const auto drop = detail::collect_raw_ppr_children(doc, paras, {"numPr", "ind"});
  auto pending = detail::snapshot_paras(doc, range->first, range->last);
  for (const ParaLocation& at : paras) {
    WmlParagraph& paragraph = doc.slots[at.slot].paras[at.index];
    if (!paragraph.ppr) paragraph.ppr.emplace();
    detail::drop_raw_children(paragraph, drop);
    detail::set_list_membership(paragraph, fmt::format("{}", level), fmt::format("{}", *num_id));
    // A paragraph's own indentation outranks that of its list level, so the typed form goes here
    // and the raw `ind` went with the dropped children, leaving the level to decide.
    paragraph.ppr->ind.reset();
  }
  commit_ops(doc, std::move(pending));
  return true;
}

bool clear_numbering(Doc& doc, TextPos a, TextPos b) {
  const auto range = resolve_range(doc, a, b);
  if (!range) return false;
  const auto paras = range_paras(doc, *range);
  // One mode for each paragraph, matched by index with `paras` in the loop that edits.
  std::vector<NumPrMode> modes;
  for (const ParaLocation& at : paras) {
    const WmlParagraph& paragraph = doc.slots[at.slot].paras[at.index];
    if (!detail::list_info_of(doc, paragraph)) {
      // A paragraph outside any list may lie between list items; it is skipped, not treated as a
      // failure.
      modes.push_back(NumPrMode::Leave);
    } else if (paragraph.ppr && paragraph.ppr->pStyle && style_num_pr(doc, *paragraph.ppr->pStyle)) {
      modes.push_back(NumPrMode::Override);
    } else {
      modes.push_back(NumPrMode::Remove);
    }
  }
  // With no list item in the range there is nothing to undo later, so no history step is made. An
  // empty range ends here as well.
  if (std::ranges::all_of(modes, [](NumPrMode mode) { return mode == NumPrMode::Leave; })) return false;
  const auto drop = detail::collect_raw_ppr_children(doc, paras, {"numPr"});
  auto pending = detail::snapshot_paras(doc, range->first, range->last);
  for (std::size_t i = 0; i < paras.size(); ++i)
    set_para_num_pr(doc.slots[paras[i].slot].paras[paras[i].index], modes[i], drop);
  commit_ops(doc, std::move(pending));
  return true;
}

bool change_list_level(Doc& doc, TextPos a, TextPos b, std::int8_t delta) {
  const auto range = resolve_range(doc, a, b);
  if (!range) return false;
  const auto paras = range_paras(doc, *range);
  // The first loop works out every target before any edit, so one paragraph without a list, or one
  // that would land on an empty template level, refuses the whole range.
  std::vector<ListInfo> noted;
  // Lists are few and paragraphs many: each list is matched once.
  std::unordered_map<std::uint32_t, bool> template_lists;
  std::optional<velm_numbering::NumberingDefs> defs;
  for (const ParaLocation& at : paras) {
    const auto info = detail::list_info_of(doc, doc.slots[at.slot].paras[at.index]);
    if (!info) return false;
    // Computed as int so that a negative step does not wrap: level 0 with -1 gives -1 and is
    // clamped to 0, and level 8 with +1 stays 8.
    const int target = std::clamp(static_cast<int>(info->level) + delta, 0, 8);
    const ListInfo next{info->num_id, static_cast<std::uint8_t>(target)};
    auto [known, inserted] = template_lists.try_emplace(info->num_id, false);
    if (inserted) known->second = template_of_num(doc, info->num_id).has_value();
    if (known->second) {
      // Read once, and not before a template list turns up. If there are no definitions to read,
      // the empty-level check is passed over.
      if (!defs) defs = numbering_defs(doc);
      if (defs && level_is_empty(*defs, next.num_id, next.level)) return false;
    }
    noted.push_back(next);
  }
  bool changes = false;
  for (std::size_t i = 0; i < paras.size(); ++i) {
    const auto direct = para_num_pr(doc.xml, doc.slots[paras[i].slot].paras[paras[i].index]);
    // Compared with the direct membership, not the effective one. A paragraph that is in list 4 at
    // level 0 through its style counts as changed even when its level stays 0, because the number
    // is now written on the paragraph itself.
    if (!direct || *direct != noted[i]) changes = true;
  }
  if (!changes) return false;
  const auto drop = detail::collect_raw_ppr_children(doc, paras, {"numPr"});
  auto pending = detail::snapshot_paras(doc, range->first, range->last);
  for (std::size_t i = 0; i < paras.size(); ++i) {
    WmlParagraph& paragraph = doc.slots[paras[i].slot].paras[paras[i].index];
    if (!paragraph.ppr) paragraph.ppr.emplace();
    detail::drop_raw_children(paragraph, drop);
    detail::set_list_membership(paragraph, fmt::format("{}", noted[i].level),
                                fmt::format("{}", noted[i].num_id));
  }
  commit_ops(doc, std::move(pending));
  return true;
}

}  // namespace velm_doc
