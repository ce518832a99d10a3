#pragma once
// Small readers shared by the property, style and settings readers: child
// element walks by local name and the strict number readings they accept.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <velm_base/number.hpp>
#include <velm_wml/props.hpp>
#include <velm_xmltree/node.hpp>
#include <velm_xmltree/tree.hpp>

namespace velm_style::detail {

// Calls `each(NodeId, const XmlElement&, std::string_view local)` for every
// element child of `parent` in document order; text and markup are skipped.
template <class Each>
void for_each_child_element(const velm_xmltree::XmlTree& tree, velm_xmltree::NodeId parent, Each&& each) {
  for (const auto& child : tree.children_of(parent)) {
    if (!child.is_element()) continue;
    const auto view = velm_xmltree::element_view(tree, child.node);
    if (!view) continue;
    each(child.node, *view, velm_xmltree::element_local_name(*view));
  }
}

// The whole text as a finite 32-bit float within [minimum, maximum].
inline std::optional<float> float_in_range(std::string_view text, float minimum, float maximum) {
  const auto value = velm_base::parse_f32(text);
  if (!value || !std::isfinite(*value) || *value < minimum || *value > maximum) return std::nullopt;
  return value;
}

// A measure's number as a finite 32-bit float within [minimum, maximum].
inline std::optional<float> measure_in_range(const velm_wml::WmlMeasure& measure, float minimum,
                                             float maximum) {
  const auto number = measure.number();
  if (!number) return std::nullopt;
  const auto value = static_cast<float>(*number);
  if (!std::isfinite(value) || value < minimum || value > maximum) return std::nullopt;
  return value;
}

inline std::optional<float> attr_float_in_range(const velm_xmltree::XmlElement& element,
                                                std::string_view name, float minimum, float maximum) {
  const auto text = velm_xmltree::attr_value(element, name);
  if (!text) return std::nullopt;
  return float_in_range(*text, minimum, maximum);
}

// "1", "on", "true" are true; every other text is false.
inline bool is_true_text(std::string_view text) noexcept {
  return text == "1" || text == "on" || text == "true";
}

// An element toggle: no `val` sets true; "0", "off", "false" set false; any
// other value sets true.
inline bool element_toggle(const velm_xmltree::XmlElement& element) {
  const auto val = velm_xmltree::attr_value(element, "val");
  if (!val) return true;
  return !(*val == "0" || *val == "off" || *val == "false");
}

}  // namespace velm_style::detail
