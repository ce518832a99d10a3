// Kept paragraph breaks follow their paragraphs' keys through edits that
// add or remove paragraphs, and a record given back is never one another
// key still holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "velm_layout/para_breaks.hpp"

namespace {

using namespace velm_layout;

// Keeps one row whose first character is `tag`, so each record says which
// fill made it.
struct Fill {
  // Key to fill. The highest key filled also sets how far the test looks when it reads the records
  // back.
  std::uint64_t para;
  std::uint32_t tag;
};
struct Forget {
  std::uint64_t para;
};
struct Shift {
  // First key that moves. A negative delta removes the keys just below it: Shift{3, -2} drops keys
  // 1 and 2, and the record at 3 ends up at 1.
  std::uint64_t at;
  std::int64_t delta;
};
using Step = std::variant<Fill, Forget, Shift>;

struct Case {
  std::string name;
  std::vector<Step> steps;
  std::map<std::uint64_t, std::uint32_t> kept;  // key -> tag of its one row
};

// Reads the records back through find alone, one key after another from 0 to keys - 1, so a record
// left under an unexpected key in that range lands in the map and fails the comparison. A record
// with no rows is reported by the size check and left out, as it has no first row to read.
std::map<std::uint64_t, std::uint32_t> kept_tags(const KeptBreaks& kept, std::uint64_t keys) {
  std::map<std::uint64_t, std::uint32_t> tags;
  for (std::uint64_t key = 0; key < keys; ++key) {
    const ParaBreaks* breaks = kept.find(key);
    if (breaks == nullptr) continue;
    EXPECT_EQ(breaks->rows.size(), 1u) << "key " << key;
    if (!breaks->rows.empty()) tags[key] = breaks->rows.front().first_char;
  }
  return tags;
}

TEST(KeptBreaks, RecordsFollowTheirParagraphsKeys) {
  // The last case traced: the fills give 1:11 and 2:12, Shift{2, 2} moves 12 to key 4, and the new
  // fills put 20 and 30 at 2 and 3. Shift{2, -1} then drops key 1 and moves the other three down
  // by one.
  const std::vector<Case> cases = {
      {"filled keys are found, others not", {Fill{0, 10}, Fill{3, 13}}, {{0, 10}, {3, 13}}},
      {"a key filled again holds only its new rows", {Fill{2, 20}, Fill{2, 21}}, {{2, 21}}},
      {"a forgotten key is gone", {Fill{1, 11}, Fill{2, 12}, Forget{1}}, {{2, 12}}},
      {"forgetting a key never filled changes nothing", {Fill{1, 11}, Forget{7}, Forget{0}}, {{1, 11}}},
      {"paragraphs added move the later keys on",
       {Fill{0, 10}, Fill{1, 11}, Fill{2, 12}, Fill{3, 13}, Shift{2, 3}},
       {{0, 10}, {1, 11}, {5, 12}, {6, 13}}},
      {"paragraphs removed take their keys' records with them",
       {Fill{0, 10}, Fill{1, 11}, Fill{2, 12}, Fill{3, 13}, Fill{4, 14}, Shift{3, -2}},
       {{0, 10}, {1, 13}, {2, 14}}},
      {"a removal reaching past the first key stops there",
       {Fill{0, 10}, Fill{1, 11}, Fill{2, 12}, Shift{1, -5}},
       {{0, 11}, {1, 12}}},
      {"a shift past the last key changes nothing",
       {Fill{0, 10}, Fill{1, 11}, Shift{9, 4}},
       {{0, 10}, {1, 11}}},
      {"a forgotten record serves a later fill and no one else",
       {Fill{0, 10}, Fill{1, 11}, Fill{2, 12}, Forget{1}, Fill{5, 15}, Fill{6, 16}},
       {{0, 10}, {2, 12}, {5, 15}, {6, 16}}},
      {"records of removed keys serve later fills and no one else",
       {Fill{0, 10}, Fill{1, 11}, Fill{2, 12}, Fill{3, 13}, Shift{3, -2}, Fill{4, 14}, Fill{5, 15},
        Fill{6, 16}},
       {{0, 10}, {1, 13}, {4, 14}, {5, 15}, {6, 16}}},
      {"keys filled, moved and filled again between the moved ones",
       {Fill{1, 11}, Fill{2, 12}, Shift{2, 2}, Fill{2, 20}, Fill{3, 30}, Shift{2, -1}},
       {{1, 20}, {2, 30}, {3, 12}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeptBreaks kept;
    std::uint64_t keys = 0;
    for (const Step& step : c.steps) {
      if (const auto* fill = std::get_if<Fill>(&step)) {
        ParaBreaks& breaks = kept.fill(fill->para);
        // A filled record has to come back empty even when its key held rows before or the record
        // served another key. All three fields are set below, so that one left over from an
        // earlier fill shows up here.
        EXPECT_TRUE(breaks.rows.empty());
        EXPECT_FALSE(breaks.gap.has_value());
        EXPECT_FALSE(breaks.widow_control);
        breaks.rows.push_back(BrokenRow{.first_char = fill->tag});
        breaks.widow_control = true;
        breaks.gap = 1.0f;
        keys = std::max(keys, fill->para + 1);
      } else if (const auto* forget = std::get_if<Forget>(&step)) {
        kept.forget(forget->para);
      } else {
        const Shift& shift = std::get<Shift>(step);
        kept.shift(shift.at, shift.delta);
        // A removal leaves the bound as it is. It may then be too high, which does no harm, since
        // kept_tags skips keys without a record.
        if (shift.delta > 0) keys += static_cast<std::uint64_t>(shift.delta);
      }
    }
    EXPECT_EQ(kept_tags(kept, keys + 1), c.kept);
  }
}

TEST(KeptBreaks, ClearedKeepsNothing) {
  KeptBreaks kept;
  kept.fill(0).rows.push_back(BrokenRow{.first_char = 1});
  kept.fill(4).rows.push_back(BrokenRow{.first_char = 2});
  kept.clear();
  EXPECT_EQ(kept.find(0), nullptr);
  EXPECT_EQ(kept.find(4), nullptr);
  // Key 4 held a row before the clear, so this fill shows that the row does not come back.
  EXPECT_TRUE(kept.fill(4).rows.empty());
}

}  // namespace
