/*
 * Declares the lookups with which check boxes are recognised by the shape of their elements. They
 * only read the tree; those with an optional result give none when the shape or value does not
 * fit, so a caller can drop the match at that step.
 */
#pragma once
// Local-name helpers of the check-box shapes, shared by reading and writing.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <velm_wml/model.hpp>

namespace velm_wml::detail {

bool local_is(const XmlTree& tree, NodeId node, std::string_view local);
std::optional<NodeId> child_by_local_name(const XmlTree& tree, NodeId node, std::string_view local);
std::optional<NodeId> run_content_child(const XmlTree& tree, NodeId run);
std::size_t collect_field_markers(const XmlTree& tree, std::span<const velm_xmltree::XmlChild> children,
                                  std::size_t from, std::vector<NodeId>& markers);
std::optional<bool> val_bit(const XmlTree& tree, NodeId node);
std::optional<char32_t> val_char(const XmlTree& tree, NodeId node);
std::optional<NodeId> sdt_glyph_text_node(const XmlTree& tree, NodeId sdt_content);

}  // namespace velm_wml::detail
