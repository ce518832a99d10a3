#pragma once
// One level of tab-stop inheritance: a level's tab list adds the positions
// it sets and takes away those it clears from what it inherited.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace velm_doc {

using TabPositionSet = std::unordered_set<std::int32_t>;

struct TabListEntry {
  std::string val;  // "clear" takes the position away; any other value sets it
  std::int32_t pos = 0;
};

void tab_stops_merge(TabPositionSet& positions, std::vector<TabListEntry> list);

}  // namespace velm_doc
