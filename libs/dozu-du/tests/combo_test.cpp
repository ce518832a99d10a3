/*
 * Pins the logic behind a combo list without drawing anything: moving the highlight, scrolling,
 * filtering rows and gathering typed keys into a search prefix. The functions take a state and
 * return the new one, so a test feeds each result into the next call. Times are plain millisecond
 * arguments, which lets the tests choose exact gaps.
 */
#include "dozu_du/combo.hpp"

#include <gtest/gtest.h>

namespace dozu_du {
namespace {

// The scroll changes only as far as the highlight needs: row 9 with a page of 8 gives 9 + 1 - 8 =
// 2. Without a highlight, a step counts from row 0. The trailing {3, 1} must come through each
// call unchanged.
TEST(ComboHighlight, MovesWithinTheListAndScrollsTheLeast) {
  struct Case {
    std::optional<std::uint64_t> highlight;
    std::uint64_t scroll;
    std::int32_t step;
    std::uint64_t page, count;
    std::optional<std::uint64_t> want_highlight;
    std::uint64_t want_scroll;
  };
  const Case cases[] = {
      {std::nullopt, 0, 1, 8, 0, std::nullopt, 0},  // empty list: unchanged
      {0, 0, -1, 8, 20, 0, 0},
      {19, 12, 1, 8, 20, 19, 12},
      {0, 0, 9, 8, 20, 9, 2},
      {9, 2, -8, 8, 20, 1, 1},
      {0, 0, 4, 8, 5, 4, 0},  // fewer rows than a page
      {std::nullopt, 0, 3, 8, 20, 3, 0},
      {3, 50, 0, 8, 20, 3, 3},  // a scroll past the end is pulled back
      {0, 0, 100, 8, 20, 19, 12},
      {5, 0, 1, 0, 20, 6, 0},  // no page: the scroll only follows upwards
  };
  for (const Case& c : cases) {
    const ComboListState got = combo_move_highlight({c.highlight, c.scroll, {3, 1}}, c.step, c.page, c.count);
    EXPECT_EQ(got, (ComboListState{c.want_highlight, c.want_scroll, {3, 1}}))
        << c.highlight.value_or(99) << " step " << c.step;
  }
}

// The last scroll position is count - page, here 20 - 8 = 12, or 0 when all rows fit. The
// highlight stays at 4 even when the scroll passes it.
TEST(ComboScroll, StopsAtBothEnds) {
  const ComboListState state{4, 5, {}};
  EXPECT_EQ(combo_scroll_by(state, 100, 8, 20).scroll, 12u);
  EXPECT_EQ(combo_scroll_by(state, -100, 8, 20).scroll, 0u);
  EXPECT_EQ(combo_scroll_by(state, 2, 8, 20), (ComboListState{4, 7, {}}));
  EXPECT_EQ(combo_scroll_by(state, 2, 8, 5).scroll, 0u);
}

// The result holds row indices, not strings. Case is ignored, also outside ASCII, and an empty
// query keeps all rows in order.
TEST(ComboFilter, PrefixMatchesFirstThenInnerMatches) {
  const std::vector<std::string_view> rows = {"Arial", "Calibri", "Carlito", "Tahoma"};
  EXPECT_EQ(combo_filter(rows, "ar"), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(combo_filter(rows, "AR"), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(combo_filter(rows, ""), (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(combo_filter(rows, "xyz"), (std::vector<std::size_t>{}));
  const std::vector<std::string_view> vietnamese = {"Bảng", "ĐẬM", "Chữ đậm"};
  EXPECT_EQ(combo_filter(vietnamese, "đậm"), (std::vector<std::size_t>{1, 2}));
}

TEST(TypeAhead, KeysWithinASecondBuildAPrefix) {
  // The fields are the lower-cased prefix, the prefix as typed and the time of the last key.
  TypeAhead t = type_ahead_key({}, U'C', 10'000);
  t = type_ahead_key(t, U'a', 10'900);
  EXPECT_EQ(t, (TypeAhead{"ca", "Ca", 10'900}));
  t = type_ahead_key(t, U'R', 11'901);  // 1001 ms later: a new prefix
  EXPECT_EQ(t, (TypeAhead{"r", "R", 11'901}));
  t = type_ahead_key(t, U'x', 11'000);  // the clock went backwards: no time passed
  EXPECT_EQ(t.typed, "Rx");
  t = type_ahead_key(t, U'y', 12'000);  // exactly a second later: still the same prefix
  EXPECT_EQ(t.typed, "Rxy");
}

TEST(TypeAhead, PushBackspaceAndFullLowerCasing) {
  TypeAhead t = type_ahead_new("Đ", 5);
  EXPECT_EQ(t.lowered, "đ");
  // Pushing appends however much time has passed, unlike type_ahead_key, which starts over after a
  // second.
  t = type_ahead_push(t, U'\u0130', 99'999);  // İ lower-cases to two characters
  EXPECT_EQ(t.lowered, "đi\u0307");
  EXPECT_EQ(t.typed, "Đ\u0130");
  EXPECT_EQ(t.last_key_ms, 99'999u);
  // Backspace removes one code point from each string separately. The lowered form loses just its
  // combining dot, while the typed form loses the whole letter, so the two can differ in length;
  // an empty string stays empty.
  t = type_ahead_backspace(t);
  EXPECT_EQ(t.lowered, "đi");
  EXPECT_EQ(t.typed, "Đ");
  t = type_ahead_backspace(type_ahead_backspace(t));
  EXPECT_EQ(t, (TypeAhead{"", "", 99'999}));
}

// Exactly six hex digits count, in either case, and come back in upper case.
TEST(TypeAhead, HexColourCodes) {
  EXPECT_EQ(type_ahead_hex(type_ahead_new("2f80ed", 0)), "2F80ED");
  EXPECT_EQ(type_ahead_hex(type_ahead_new("2F80ED", 0)), "2F80ED");
  EXPECT_EQ(type_ahead_hex(type_ahead_new("2f80e", 0)), std::nullopt);
  EXPECT_EQ(type_ahead_hex(type_ahead_new("2f80eg", 0)), std::nullopt);
  EXPECT_EQ(type_ahead_hex(type_ahead_new("", 0)), std::nullopt);
}

}  // namespace
}  // namespace dozu_du
