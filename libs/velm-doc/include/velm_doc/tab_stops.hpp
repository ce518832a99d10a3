#pragma once
// One level of tab-stop inheritance: a level's tab list adds the positions
// it sets and takes away those it clears from what it inherited. The levels
// are the styles' tab lists (document defaults, then each style of the
// basedOn chain from its root), so an entry is a style's tab stop.

#include <cstdint>
#include <set>
#include <vector>

#include <velm_doc/styles.hpp>

namespace velm_doc {

using TabPositionSet = std::set<std::int32_t>;

// `val` "clear" takes the position away; any other value sets it.
using TabListEntry = StyleTabStop;

void tab_stops_merge(TabPositionSet& positions, const std::vector<TabListEntry>& list);

}  // namespace velm_doc
