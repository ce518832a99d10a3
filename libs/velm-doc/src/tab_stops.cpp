// Tab-stop inheritance.

#include <velm_doc/tab_stops.hpp>

namespace velm_doc {

// Entries apply in list order, so the last one for a position decides; one without a readable val
// adds its position.
void tab_stops_merge(TabPositionSet& positions, const std::vector<TabListEntry>& list) {
  for (const TabListEntry& entry : list) {
    if (const auto val = entry.val.value(); val && val->clears()) {
      positions.erase(entry.position);
    } else {
      positions.insert(entry.position);
    }
  }
}

}  // namespace velm_doc
