#pragma once
// The canonical merge shared by every property writer: typed children read
// from the source are rewritten at their places, kept children copied, and
// children the source did not have inserted by the schema's order.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <velm_wml/serialize.hpp>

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
// The first non-empty prefix the root element binds to `uri`.
std::optional<std::string> root_prefix_for(const XmlTree& tree, std::string_view uri);
// Whether the root element binds `prefix` to exactly `uri`.
bool root_binds(const XmlTree& tree, std::string_view prefix, std::string_view uri);
// Bytes as UTF-8, invalid sequences replaced by U+FFFD.
std::string repaired_utf8(std::string_view bytes);

using RankFn = std::optional<std::uint32_t> (*)(std::string_view);
using KindNameFn = std::string_view (*)(std::uint8_t);

struct MergeSpec {
  std::string_view fallback_name;  // "w:pPr" and the like
  RankFn rank;
  KindNameFn kind_name;
  std::span<const std::uint8_t> insert_kinds;
  // Whether the typed value of a kind is set.
  std::function<bool(std::uint8_t)> is_set;
  // Writes one typed child (nothing when its value is absent).
  std::function<void(std::uint8_t, std::string_view prefix, std::string&)> write_child;
};

void canonical_merge(const XmlTree& tree, NodeId node, const ResolvedElement& rest,
                     std::span<const OrderEntry> order, std::span<const KeptChild> kept, bool any_typed,
                     const MergeSpec& spec, std::string& out);

// Writes a side group (borders or margins): sides read keep their source
// order and sides added later go to their place by side code.
void write_side_group(std::string_view prefix, std::string_view name, std::span<const OrderEntry> order,
                      std::uint8_t side_count, const std::function<bool(std::uint8_t)>& side_set,
                      const std::function<void(std::uint8_t)>& write_side, std::string& out);

}  // namespace velm_wml::detail
