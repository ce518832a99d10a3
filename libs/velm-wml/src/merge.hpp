#pragma once
// The canonical merge shared by every property writer: typed children read
// from the source are rewritten at their places, kept children copied, and
// children the source did not have inserted by the schema's order.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <velm_wml/serialize.hpp>

#include "access.hpp"

namespace velm_wml::detail {

// Appends `text` escaped for an attribute value; a character XML cannot
// carry becomes U+FFFD so that writing never fails.
void append_attr_value(std::string_view text, std::string& out);
// The same for element content.
void append_text_content(std::string_view text, std::string& out);

// The qualified name of a new attribute of the main namespace on an element
// whose prefix is `prefix`: under an unprefixed element (main namespace as the
// default) the attribute still needs a prefix, and "w" is used (declared on
// the regenerated element when the document does not bind it).
std::string attr_name(std::string_view prefix, std::string_view local);
// The qualified name of a new child element: unprefixed under an unprefixed
// parent.
std::string element_name(std::string_view prefix, std::string_view local);
// The pieces of `write_empty_element` for writers that know their attributes
// one by one: "<name", then ` name="value"` for each attribute (named as
// `attr_name` names it), then "/>". Nothing is gathered on the heap.
void open_empty_element(std::string_view prefix, std::string_view local, std::string& out);
void append_new_attr(std::string_view prefix, std::string_view local, std::string_view value,
                     std::string& out);
// The first non-empty prefix the root element binds to `uri`.
std::optional<std::string> root_prefix_for(const XmlTree& tree, std::string_view uri);
// Whether the root element binds `prefix` to exactly `uri`.
bool root_binds(const XmlTree& tree, std::string_view prefix, std::string_view uri);
// Bytes as UTF-8, invalid sequences replaced by U+FFFD.
std::string repaired_utf8(std::string_view bytes);

using RankFn = std::optional<std::uint32_t> (*)(std::string_view);

// The callables are borrowed, not wrapped: a record is written per edited
// run, and a wrapper would cost an allocation each time.
template <class Kind, class IsSet, class WriteChild>
struct MergeSpec {
  std::string_view fallback_name;  // "w:pPr" and the like
  RankFn rank;
  std::string_view (*kind_name)(Kind);
  std::span<const Kind> insert_kinds;
  // Whether the typed value of a kind is set: bool(Kind).
  const IsSet& is_set;
  // Writes one typed child, nothing when its value is absent:
  // void(Kind, std::string_view prefix, std::string&).
  const WriteChild& write_child;
};

// Writes a property record: typed children at their source places, kept
// children copied, and values the source did not have inserted at their
// schema places (or in place of a kept child of the same name).
template <class Kind, class IsSet, class WriteChild>
void canonical_merge(const XmlTree& tree, NodeId node, const ResolvedElement& rest,
                     std::span<const OrderEntry<Kind>> order, std::span<const KeptChild> kept, bool any_typed,
                     const MergeSpec<Kind, IsSet, WriteChild>& spec, std::string& out) {
  if (!any_typed && kept.empty()) {
    write_start_tag(tree, node, spec.fallback_name, rest, true, out);
    return;
  }
  const std::string name = write_start_tag(tree, node, spec.fallback_name, rest, false, out);
  const std::string prefix = prefix_of(name);
  const auto colon = name.find(':');
  const std::string_view own_prefix =
      colon == std::string::npos ? std::string_view() : std::string_view(name).substr(0, colon);

  struct Slot {
    std::uint32_t position;
    bool typed;
    Kind kind;
    NodeId node;
    std::optional<std::uint32_t> rank;
    std::string local;                // kept only
    bool same_prefix = false;         // kept only: written with the record's own prefix
    std::optional<Kind> replaced_by;  // kept only: a typed kind written in its place
  };
  std::vector<Slot> slots;
  slots.reserve(order.size() + kept.size());
  for (const auto& entry : order) {
    slots.push_back({entry.position, true, entry.kind, NodeId{}, std::nullopt, {}, false, {}});
  }
  for (const auto& child : kept) {
    Slot slot{child.position, false, Kind{}, child.node, std::nullopt, {}, false, {}};
    if (is_node(tree, child.node)) {
      if (auto view = xt::element_view(tree, child.node)) {
        const std::string_view qualified = view->name;
        slot.local = std::string(local_of(qualified));
        const auto child_colon = qualified.find(':');
        const std::string_view child_prefix =
            child_colon == std::string_view::npos ? std::string_view() : qualified.substr(0, child_colon);
        slot.same_prefix = child_prefix == own_prefix && child_colon == qualified.rfind(':');
      }
    }
    slots.push_back(std::move(slot));
  }
  // Slots read in order need no sort, and the stable sort would take a
  // scratch buffer from the heap for every record.
  const auto by_position = [](const Slot& a, const Slot& b) { return a.position < b.position; };
  if (!std::is_sorted(slots.begin(), slots.end(), by_position))
    std::stable_sort(slots.begin(), slots.end(), by_position);

  struct Pending {
    std::size_t index;
    std::optional<std::uint32_t> rank;
    Kind kind;
  };
  std::vector<Pending> pending;
  // The slots' schema ranks, looked up by name only when a kind is inserted.
  bool ranked = false;
  for (const Kind kind : spec.insert_kinds) {
    // An unset kind writes nothing wherever it would go.
    if (!spec.is_set(kind)) continue;
    const bool has_slot =
        std::any_of(order.begin(), order.end(), [&](const OrderEntry<Kind>& e) { return e.kind == kind; });
    if (has_slot) continue;
    // A value set where the source kept an element of the same name (for an
    // attribute the model does not type) replaces that element rather than
    // standing beside it as a second one.
    const std::string_view kind_local = spec.kind_name(kind);
    auto replaced = std::find_if(slots.begin(), slots.end(), [&](const Slot& slot) {
      return !slot.typed && slot.same_prefix && !slot.replaced_by && slot.local == kind_local;
    });
    if (replaced != slots.end()) {
      replaced->replaced_by = kind;
      continue;
    }
    if (!ranked) {
      for (Slot& slot : slots) {
        if (slot.typed) {
          slot.rank = spec.rank(spec.kind_name(slot.kind));
        } else if (!slot.local.empty()) {
          slot.rank = spec.rank(slot.local);
        }
      }
      ranked = true;
    }
    const auto rank = spec.rank(kind_local);
    std::size_t index = slots.size();
    if (rank) {
      for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].rank && *slots[i].rank > *rank) {
          index = i;
          break;
        }
      }
    }
    pending.push_back({index, rank, kind});
  }
  std::stable_sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
    if (a.index != b.index) return a.index < b.index;
    if (a.rank.has_value() != b.rank.has_value()) return a.rank.has_value();
    return a.rank.value_or(0) < b.rank.value_or(0);
  });

  std::size_t next = 0;
  for (std::size_t i = 0; i <= slots.size(); ++i) {
    while (next < pending.size() && pending[next].index == i)
      spec.write_child(pending[next++].kind, prefix, out);
    if (i == slots.size()) break;
    const Slot& slot = slots[i];
    if (slot.typed) {
      spec.write_child(slot.kind, prefix, out);
    } else if (slot.replaced_by) {
      spec.write_child(*slot.replaced_by, prefix, out);
    } else {
      write_kept_node(tree, slot.node, out);
    }
  }
  write_end_tag(name, out);
}

// Writes a property record (run, paragraph, section, table, row or cell
// properties) by the canonical merge: `kinds` lists every typed child of the
// record, `insert_kinds` those a writer may add, in the order to add them.
template <class Kind, class Record, class IsSet, class WriteChild>
void write_property_record(const XmlTree& tree, const Record& record, std::string_view fallback_name,
                           RankFn rank, std::string_view (*kind_name)(Kind), std::span<const Kind> kinds,
                           std::span<const Kind> insert_kinds, IsSet&& is_set, WriteChild&& write_child,
                           std::string& out) {
  const bool any_typed = std::any_of(kinds.begin(), kinds.end(), [&](Kind kind) { return is_set(kind); });
  const MergeSpec<Kind, std::remove_cvref_t<IsSet>, std::remove_cvref_t<WriteChild>> spec{
      fallback_name, rank, kind_name, insert_kinds, is_set, write_child};
  canonical_merge<Kind>(tree, record.node, record.rest, record.order, record.kept, any_typed, spec, out);
}

// Writes a side group (borders or margins): sides read keep their source
// order and sides added later go to their schema place; `sides` lists every
// side in schema order, and `write_value` (write_border, write_width) writes
// one side's value under its name.
template <class Side, class Group, class WriteValue>
void write_side_group(std::string_view prefix, std::string_view name, const Group& group,
                      std::span<const Side> sides, std::string_view (*side_name)(Side),
                      WriteValue&& write_value, std::string& out) {
  const std::span<const OrderEntry<Side>> order = group.order;
  const auto side_set = [&](Side side) { return group.side(side).has_value(); };
  const auto write_side = [&](Side side) { write_value(prefix, side_name(side), *group.side(side), out); };
  bool any = false;
  for (const Side side : sides) any = any || side_set(side);
  if (!any) {
    write_empty_element(prefix, name, {}, out);
    return;
  }
  out += '<' + element_name(prefix, name) + '>';
  // Sides added later go before the first recorded side that comes after
  // them, which is their schema place when the recorded sides are in schema
  // order.
  std::vector<std::pair<std::size_t, Side>> added;  // (insertion index, side)
  for (const Side side : sides) {
    const bool recorded = std::any_of(order.begin(), order.end(),
                                      [&](const OrderEntry<Side>& entry) { return entry.kind == side; });
    if (recorded) continue;
    std::size_t index = order.size();
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (order[i].kind > side) {
        index = i;
        break;
      }
    }
    added.emplace_back(index, side);
  }
  std::stable_sort(added.begin(), added.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::size_t next = 0;
  for (std::size_t i = 0; i <= order.size(); ++i) {
    while (next < added.size() && added[next].first == i) {
      if (side_set(added[next].second)) write_side(added[next].second);
      ++next;
    }
    if (i == order.size()) break;
    if (side_set(order[i].kind)) write_side(order[i].kind);
  }
  write_end_tag(element_name(prefix, name), out);
}

}  // namespace velm_wml::detail
