// The values of the children run and paragraph properties keep as written,
// read once where the records enter the model.

#include <velm_wml/kept_values.hpp>

#include <algorithm>
#include <variant>

#include <velm_base/number.hpp>

#include "access.hpp"

namespace velm_wml {

namespace {

// The font size rule of the mark: unreadable reads as 1, then 1 to 3276.
std::uint32_t mark_size_from_text(std::string_view text) {
  // For example, "24" stays 24, "0" is raised to 1 and "5000" is lowered to 3276.
  const auto value = velm_base::parse_unsigned<std::uint32_t>(text).value_or(1);
  return std::clamp<std::uint32_t>(value, 1, 3276);
}

// A kept `rPr` as the paragraph mark's run properties: every element child
// kept, numbered among the elements.
WmlRPr kept_mark_rpr(const XmlTree& tree, NodeId rpr_node) {
  // The typed fields stay unset here, so a reader of this record finds its values only through
  // `kept` and `kept_values`.
  WmlRPr rpr;
  rpr.node = rpr_node;
  std::uint32_t index = 0;
  for (const auto& child : detail::children_of(tree, rpr_node)) {
    // The index advances only when an element is stored, so text between elements does not shift
    // the positions.
    if (const auto element = detail::child_element(child)) rpr.kept.push_back({index++, *element});
  }
  // This must follow the loop, since it reads the finished `kept` list.
  rpr.kept_values = read_kept_rpr_values(tree, rpr.kept);
  return rpr;
}

}  // namespace

// Values follow the order of `kept` and carry their child's node. Children that read_rpr_child
// cannot read are left out, and null stands for no values at all, so callers must test the
// pointer.
std::shared_ptr<const WmlKeptRprValues> read_kept_rpr_values(const XmlTree& tree,
                                                             std::span<const KeptChild> kept) {
  WmlKeptRprValues values;
  for (const KeptChild& child : kept) {
    if (auto value = read_rpr_child(tree, child.node))
      values.children.emplace_back(child.node, std::move(*value));
  }
  if (values.children.empty()) return nullptr;
  return std::make_shared<const WmlKeptRprValues>(std::move(values));
}

std::shared_ptr<const WmlKeptPprValues> read_kept_ppr_values(const XmlTree& tree,
                                                             std::span<const KeptChild> kept) {
  WmlKeptPprValues values;
  for (const KeptChild& child : kept) {
    // A kept `rPr` becomes a whole run record of its own, not one of the paragraph values, so
    // paragraph_mark_rpr can return it.
    if (detail::element_local(tree, child.node) == "rPr") {
      values.mark_rprs.push_back(kept_mark_rpr(tree, child.node));
      continue;
    }
    auto value = read_ppr_child(tree, child.node);
    // Frame values are read but not stored, so a record whose only kept child is a frame gives
    // null.
    if (value && !std::holds_alternative<PprFrame>(*value))
      values.children.emplace_back(child.node, std::move(*value));
  }
  if (values.children.empty() && values.mark_rprs.empty()) return nullptr;
  return std::make_shared<const WmlKeptPprValues>(std::move(values));
}

// The typed `rPr` wins; the kept ones are consulted only when it is unset.
std::optional<WmlRPr> paragraph_mark_rpr(const WmlPPr& ppr) {
  if (ppr.rPr) return ppr.rPr;
  if (!ppr.kept_values) return std::nullopt;
  // The search follows the paragraph's current `kept` list, so a mark record whose child is no
  // longer in that list is not returned. With several, the first in `kept` order is taken.
  for (const KeptChild& kept : ppr.kept) {
    for (const WmlRPr& mark : ppr.kept_values->mark_rprs) {
      if (mark.node == kept.node) return mark;
    }
  }
  return std::nullopt;
}

// Typed fields are applied first and kept values after them, so the last kept value wins: a typed
// size of "24" with a kept size of "30" gives 30.
RprFontSize rpr_font_and_size(const WmlRPr& rpr) {
  RprFontSize result;
  if (rpr.sz) {
    result.size_set = true;
    result.size = mark_size_from_text(*rpr.sz);
  }
  if (rpr.rFonts && rpr.rFonts->ascii) result.font = rpr.rFonts->ascii;
  for_each_kept_value(rpr, [&](const RprChildValue& value) {
    if (const auto* fonts = std::get_if<RprFonts>(&value)) {
      // Fonts without an ascii name leave the font found so far in place.
      if (fonts->ascii) result.font = fonts->ascii;
    } else if (const auto* word = std::get_if<RprWordValue>(&value)) {
      if (word->which == RprWord::Size && word->val) {
        result.size_set = true;
        result.size = mark_size_from_text(*word->val);
      }
    }
  });
  return result;
}

}  // namespace velm_wml
