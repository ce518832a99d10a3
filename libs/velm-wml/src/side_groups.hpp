#pragma once
// The sides of a border or margin group read by local name, whatever the
// prefix, in document order, `start` as the left side and `end` as the
// right one: the reading of table, row and cell properties the typed
// records leave to the writer, and of table styles.

#include <string_view>
#include <utility>
#include <vector>

#include <velm_wml/props.hpp>
#include <velm_xmltree/node.hpp>

namespace velm_wml::detail {

// Calls `each(NodeId, std::string_view local)` for every element child of
// `parent` whose start tag reads, in document order, with its local name
// borrowed from the tree: a reader that skips most children or only walks
// into them copies no attributes out of their tags.
template <class Each>
void for_each_child_name(const XmlTree& tree, NodeId parent, Each&& each) {
  for (const auto& child : tree.children_of(parent)) {
    if (!child.is_element()) continue;
    const auto name = velm_xmltree::element_tag_name(tree, child.node);
    if (name) each(child.node, velm_xmltree::local_part(*name));
  }
}

std::vector<std::pair<BorderSide, WmlBorder>> read_border_sides(const XmlTree& tree, NodeId group);
std::vector<std::pair<MarginSide, WmlWidth>> read_margin_sides(const XmlTree& tree, NodeId group);

}  // namespace velm_wml::detail
