#pragma once
// The walk shared by the readers of property records (run, paragraph,
// section, table, row and cell properties) and of side groups (borders,
// margins), and the reader of a child whose one attribute is required.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "access.hpp"

namespace velm_wml::detail {

// Enters every element child of `node` in turn and hands it to `each`
// (child, position, entered element), which returns whether it read the
// child; the others, and children that cannot be entered, are kept.
template <class Each>
void read_children(WmlReader& ctx, NodeId node, std::vector<KeptChild>& kept, Each&& each) {
  const auto children = children_of(*ctx.tree, node);
  for (std::uint32_t position = 0; position < children.size(); ++position) {
    const auto child = child_element(children[position]);
    if (!child) continue;
    auto entered = enter_element(ctx, *child);
    if (!entered || !each(*child, position, *entered)) kept.push_back({position, *child});
  }
}

// The children of a property element: `typed` returns the record's kind for
// a child it typed; children outside the main namespace are always kept.
template <class Kind, class Record, class TypeChild>
void walk_property_children(WmlReader& ctx, NodeId node, Record& record, TypeChild&& typed) {
  read_children(ctx, node, record.kept, [&](NodeId child, std::uint32_t position, EnteredElement& entered) {
    if (entered.namespace_uri != kNsW) return false;
    const std::optional<Kind> kind = typed(child, entered);
    if (kind) record.order.push_back({position, *kind});
    return kind.has_value();
  });
}

// A child whose only attribute is a required `attr`.
inline std::optional<std::string> take_required_val(EnteredElement& entered, std::string_view attr = "val") {
  auto value = take_w(entered.rest, attr);
  if (!value || has_leftover(entered.rest)) return std::nullopt;
  return value;
}

// A side group: every child must be a distinct side (named by `side_name`)
// that `take` reads; anything else refuses the whole group.
template <class Group, class Side, class Take>
std::optional<Group> read_sides(WmlReader& ctx, NodeId node, const ResolvedElement& rest,
                                std::span<const Side> sides, std::string_view (*side_name)(Side),
                                Take&& take) {
  if (has_leftover(rest)) return std::nullopt;
  Group group;
  const auto children = children_of(*ctx.tree, node);
  for (std::uint32_t position = 0; position < children.size(); ++position) {
    const auto child = child_element(children[position]);
    if (!child) continue;
    auto entered = enter_element(ctx, *child);
    if (!entered || entered->namespace_uri != kNsW) return std::nullopt;
    std::optional<Side> side;
    for (const Side candidate : sides) {
      if (side_name(candidate) == entered->local) side = candidate;
    }
    if (!side || group.side(*side)) return std::nullopt;
    auto value = take(entered->rest);
    if (!value) return std::nullopt;
    group.side(*side) = std::move(value);
    group.order.push_back({position, *side});
  }
  return group;
}

}  // namespace velm_wml::detail
