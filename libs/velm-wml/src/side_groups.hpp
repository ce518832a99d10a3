#pragma once
// The sides of a border or margin group read by local name, whatever the
// prefix, in document order, `start` as the left side and `end` as the
// right one: the reading of table, row and cell properties the typed
// records leave to the writer, and of table styles.

#include <utility>
#include <vector>

#include <velm_wml/props.hpp>

namespace velm_wml::detail {

std::vector<std::pair<BorderSide, WmlBorder>> read_border_sides(const XmlTree& tree, NodeId group);
std::vector<std::pair<MarginSide, WmlWidth>> read_margin_sides(const XmlTree& tree, NodeId group);

}  // namespace velm_wml::detail
