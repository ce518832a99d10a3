// Tab-stop inheritance.

#include <velm_doc/tab_stops.hpp>

namespace velm_doc {

void tab_stops_merge(TabPositionSet& positions, std::vector<TabListEntry> list) {
  for (const TabListEntry& entry : list) {
    if (entry.val == "clear") {
      positions.erase(entry.pos);
    } else {
      positions.insert(entry.pos);
    }
  }
}

}  // namespace velm_doc
