#pragma once
// The value readings the table model shares between typed properties and
// kept property elements, so that both give the same result.

#include <cstdint>
#include <optional>
#include <string_view>

#include <velm_wml/model.hpp>
#include <velm_xmltree/node.hpp>
#include <velm_xmltree/tree.hpp>

#include "velm_layout/table.hpp"

namespace velm_layout::detail {

// A length in twips: a missing, unreadable or non-finite text counts as 0;
// a readable one is clamped to kMaxTableLengthTwips either way.
float length_or_zero(const std::optional<std::string>& text);

// A length that is present only when the text reads as a finite number.
std::optional<float> finite_length(const std::optional<std::string>& text);

// Whether a width's `type` is absent or "dxa".
bool is_dxa_or_untyped(const std::optional<std::string>& type);

// `gridSpan`: 1 for missing, 0 or unreadable text, at most kMaxGridSpan.
std::uint32_t grid_span_of(const std::optional<std::string>& text);

// The width of a border line that names a line but no size: 4 eighths of a
// point, in twips.
inline constexpr float kDefaultBorderWidth = 10.0f;

// Border line width in twips: eighths of a point times 2.5 (the default
// width when `sz` is absent); "nil" and "none" draw nothing, "double" three
// single lines.
float border_width_from_model(const velm_wml::WmlBorder& border);
float border_width_xml(const velm_xmltree::XmlElement& element);

// Cell margins replace all four sides at once; a side is present only with a
// dxa (or untyped) width that reads as a finite number.
CellMargins cell_margins_from_model(const velm_wml::WmlMargins& margins);
CellMargins read_cell_margins_xml(const velm_xmltree::XmlTree& tree, velm_xmltree::NodeId element);

HeightRule height_rule_of(const std::optional<std::string>& h_rule);
VMerge vmerge_of(const std::optional<std::string>& val);

// `vAlign`: "center" and "bottom"; anything else keeps the content on top.
CellVAlign valign_of(const std::optional<std::string>& val);

// A shading `fill` of six hexadecimal digits; "auto", a missing or a
// malformed one gives no fill.
std::optional<velm_base::Rgba> shading_of(const std::optional<velm_wml::WmlColour>& fill);

// Calls `each(NodeId, const XmlElement&, std::string_view local)` for every
// element child of `parent`; text and markup are skipped.
template <class Each>
void for_each_element_child(const velm_xmltree::XmlTree& tree, velm_xmltree::NodeId parent, Each&& each) {
  for (const auto& child : tree.children_of(parent)) {
    if (!child.is_element()) continue;
    const auto view = velm_xmltree::element_view(tree, child.node);
    if (!view) continue;
    each(child.node, *view, velm_xmltree::element_local_name(*view));
  }
}

// Calls `each` for every kept child of a property element that is an element.
template <class Each>
void for_each_kept_element(const velm_xmltree::XmlTree& tree, const std::vector<velm_wml::KeptChild>& kept,
                           Each&& each) {
  for (const auto& child : kept) {
    const auto view = velm_xmltree::element_view(tree, child.node);
    if (!view) continue;
    each(child.node, *view, velm_xmltree::element_local_name(*view));
  }
}

}  // namespace velm_layout::detail
