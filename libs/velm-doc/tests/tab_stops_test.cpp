// Tab-stop inheritance, one level at a time.

#include <velm_doc/tab_stops.hpp>

#include <gtest/gtest.h>

namespace {

using velm_doc::TabListEntry;
using velm_doc::TabPositionSet;

// The merge changes the given set in place, so each case works on a copy of its inherited stops.
TEST(TabStopsMerge, LevelsSetAndClearPositionsInOrder) {
  struct Case {
    std::string name;
    TabPositionSet inherited;
    std::vector<TabListEntry> list;
    TabPositionSet expected;
  };
  // Entries apply in list order: left then clear at 720 leaves nothing, clear then left leaves
  // 720. Only the exact word clear removes, so Clear sets 5, and clearing -5 does not touch 5.
  const Case cases[] = {
      {"a style clears its base's stop", {720, 1440}, {{"clear", 720}}, {1440}},
      {"clearing what nobody set", {1440}, {{"clear", 720}}, {1440}},
      {"set then clear", {}, {{"left", 720}, {"clear", 720}}, {}},
      {"clear then set", {}, {{"clear", 720}, {"left", 720}}, {720}},
      {"any other value sets", {}, {{"center", 1}, {"decimal", 2}, {"bogus", 3}, {"", 4}}, {1, 2, 3, 4}},
      {"case matters", {5}, {{"Clear", 5}, {"clear", -5}}, {5}},
  };
  for (const Case& c : cases) {
    TabPositionSet positions = c.inherited;
    velm_doc::tab_stops_merge(positions, c.list);
    EXPECT_EQ(positions, c.expected) << c.name;
  }
}

}  // namespace
