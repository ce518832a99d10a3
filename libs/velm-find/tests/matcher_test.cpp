/*
 * Checks text search from the whole call down to its parts, then two string helpers for caret
 * escapes and for carrying letter case over to a replacement. Search rows go through the local
 * `find`, which packs a needle and its flags into a query, runs `find_in_text` and hands back the
 * matches to compare. Other tests look directly at what that search can be seen to rest on: the
 * length limit and shift table of `build_matcher`, and the source spans kept by `fold_text`. The
 * tests share no state, so they can run in any order.
 */
#include "velm_find/matcher.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velm_find/fold.hpp"

namespace {

using velm_find::FindQuery;
using velm_find::TextMatch;

// Returns the matches, or an empty list when the search is refused. The refusal is also recorded
// as a test failure, so a row that expects no matches cannot pass because of an error.
std::vector<TextMatch> find(std::string_view text, std::string needle, bool match_case = false,
                            bool ignore_marks = false, bool whole_word = false) {
  // The query takes whole_word before ignore_marks, the reverse of this helper's parameters. All
  // are bools, so a mix-up would compile silently.
  FindQuery query{std::move(needle), match_case, whole_word, ignore_marks};
  auto result = velm_find::find_in_text(text, query);
  EXPECT_TRUE(result.has_value());
  return result ? *result : std::vector<TextMatch>{};
}

// One row of the search table. `expected` holds half-open ranges counted in code points of the
// unfolded text: a decomposed "café" has five, so its match is {0, 5}, while the precomposed one
// gives {0, 4}.
struct MatchCase {
  const char* what;
  std::string text;
  std::string needle;
  bool match_case;
  bool ignore_marks;
  bool whole_word;
  std::vector<TextMatch> expected;
};

// Vietnamese letters in the texts below: "Ặ" U+1EB6, "ặ" U+1EB7, "é" U+00E9,
// "ệ" U+1EC7 (e, circumflex U+0302, dot below U+0323), "đ" U+0111, "Đ" U+0110.
TEST(FindMatches, Folding) {
  // The three flags in each row are match_case, ignore_marks and whole_word, in that order.
  const std::vector<MatchCase> cases = {
      {"case folded", "x \u1EB6 y", "\u1EB7", false, false, false, {{2, 3}}},
      {"case kept", "x \u1EB6 y", "\u1EB7", true, false, false, {}},
      {"precomposed needle, decomposed text", "cafe\u0301", "caf\u00E9", false, false, false, {{0, 5}}},
      {"precomposed needle, precomposed text", "caf\u00E9", "caf\u00E9", false, true, false, {{0, 4}}},
      {"bare letter skips marked letter", "caf\u00E9 cafe\u0301", "cafe", false, false, false, {}},
      {"bare letter with marks ignored",
       "caf\u00E9 cafe\u0301",
       "cafe",
       false,
       true,
       false,
       {{0, 4}, {5, 10}}},
      {"marks out of canonical order", "Vi\u0065\u0302\u0323t", "Vi\u1EC7t", false, false, false, {{0, 6}}},
      {"d with stroke is its own letter", "\u0111i", "di", false, true, false, {}},
      {"capital d with stroke folds", "\u0110i \u0111i", "\u0111i", false, false, false, {{0, 2}, {3, 5}}},
      {"no-break space in text", "a\u00A0b", "a b", true, false, false, {{0, 3}}},
      {"no-break space in needle", "a b", "a\u00A0b", true, false, false, {{0, 3}}},
      {"leftmost, never overlapping", "aaaa", "aa", false, false, false, {{0, 2}, {2, 4}}},
      {"odd remainder", "aaa", "aa", false, false, false, {{0, 2}}},
      {"match inside a cluster refused", "\u00E9", "e", false, false, false, {}},
      {"lone mark never starts inside a cluster", "e\u0301", "\u0301", false, false, false, {}},
      {"dotted capital I keeps its dot mark", "\u0130stanbul", "istanbul", false, false, false, {}},
      {"dotted capital I without marks", "\u0130stanbul", "istanbul", false, true, false, {{0, 8}}},
      {"sharp s is not SS", "STRASSE", "stra\u00DFe", false, false, false, {}},
      {"capital sharp s lower-cases", "\u1E9E", "\u00DF", false, false, false, {{0, 1}}},
      {"ligature stays whole", "\uFB01x", "fi", false, true, false, {}},
      {"hangul syllable against its jamo", "\uD55C", "\u1112\u1161\u11AB", false, false, false, {{0, 1}}},
      {"whole word after underscore", "ab_c", "ab", false, false, true, {{0, 2}}},
      {"whole word in brackets", "(ab)", "ab", false, false, true, {{1, 3}}},
      {"whole word refuses a longer word", "abc", "ab", false, false, true, {}},
      {"whole word refuses a following mark", "ab\u0301", "ab", false, false, true, {}},
      {"marks ignored: the cluster is matched whole", "ab\u0301", "ab", false, true, true, {{0, 3}}},
      {"whole word off for needles with spaces", "xa by", "a b", false, false, true, {{1, 4}}},
      {"positions count chars, not bytes",
       "Vi\u1EC7t Nam vi\u1EC7t",
       "vi\u1EC7t",
       false,
       false,
       false,
       {{0, 4}, {9, 13}}},
      {"diacritics ignored across Vietnamese",
       "Ti\u1EBFng Vi\u1EC7t",
       "tieng viet",
       false,
       true,
       false,
       {{0, 10}}},
  };
  for (const MatchCase& c : cases) {
    // EXPECT lets the remaining rows run after a mismatch, and `what` names the row that failed.
    EXPECT_EQ(find(c.text, c.needle, c.match_case, c.ignore_marks, c.whole_word), c.expected) << c.what;
  }
}

// With marks ignored, a needle made only of marks has nothing left to compare, so it must behave
// like the empty needle: a successful search with no matches.
TEST(FindMatches, EmptyAndMarkOnlyNeedlesMatchNothing) {
  EXPECT_TRUE(find("abc", "").empty());
  EXPECT_TRUE(find("e\u0301\u0301", "\u0301\u0300", false, true).empty());
}

TEST(BuildMatcher, NeedleLengthLimit) {
  std::string needle;
  // Each letter is three bytes in UTF-8 and three code points once decomposed, so accepting 255 of
  // them shows that the limit counts the needle's own characters, not bytes or folded ones.
  for (int i = 0; i < 255; ++i) needle += "\u1EC7";
  FindQuery query{needle};
  EXPECT_TRUE(velm_find::build_matcher(query).has_value());
  query.needle += "a";
  const auto refused = velm_find::build_matcher(query);
  // ASSERT ends the test here, before `error()` is read from a result that has none.
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().too_long, (velm_find::NeedleTooLong{256, 255}));
  EXPECT_NE(velm_find::display(refused.error()).find("255"), std::string::npos);
  // The search passes the refusal on instead of reporting zero matches.
  EXPECT_FALSE(velm_find::find_in_text("x", query).has_value());
}

// A shift is the last index minus the character's rightmost earlier index. In "abca" the last
// index is 3, so a at 0 gives 3, b at 1 gives 2 and c at 2 gives 1. Counting the final a would
// give a shift of 0, and the search could not advance.
TEST(BuildMatcher, ShiftTableKeepsRightmostPositionBeforeLast) {
  const auto matcher = velm_find::build_matcher(FindQuery{"abca"});
  ASSERT_TRUE(matcher.has_value());
  EXPECT_EQ(matcher->shift.at(U'a'), 3u);
  EXPECT_EQ(matcher->shift.at(U'b'), 2u);
  EXPECT_EQ(matcher->shift.at(U'c'), 1u);
  EXPECT_EQ(matcher->shift.size(), 3u);
}

// One source letter can fold to several characters, and each carries the span of its source, which
// is how a match in folded text maps back to original positions.
TEST(FoldText, SpansPointAtSourceClusters) {
  const auto folded = velm_find::fold_text("\u1EC6a", false, false);
  ASSERT_EQ(folded.size(), 4u);  // e, dot below, circumflex, a
  EXPECT_EQ(folded[0].ch, U'e');
  EXPECT_EQ(folded[1].ch, U'\u0323');
  EXPECT_EQ(folded[2].ch, U'\u0302');
  for (int i = 0; i < 3; ++i) EXPECT_EQ(std::pair(folded[i].start, folded[i].end), std::pair(0u, 1u));
  EXPECT_EQ(std::pair(folded[3].start, folded[3].end), std::pair(1u, 2u));
  // Ill-formed bytes stay one char each, so positions never drift.
  const auto broken = velm_find::fold_text(
      "a\xFF"
      "b",
      true, false);
  // The literal is split after \xFF because a directly following b would be read as another hex
  // digit of the escape.
  ASSERT_EQ(broken.size(), 3u);
  EXPECT_EQ(broken[1].ch, U'\uFFFD');
  EXPECT_EQ(broken[2].start, 2u);
}

// Pairs are consumed from left to right: in "^^t" the first two carets become one, so the t stays
// a plain letter. A caret before anything else, or at the end, is kept.
TEST(CaretEscapes, OnlyTabAndCaretAreSpecial) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a^tb", "a\tb"}, {"^^t", "^t"},          {"end^", "end^"}, {"^n", "^n"},
      {"^T", "^T"},     {"^\u00E9", "^\u00E9"}, {"^x^t", "^x\t"}, {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(velm_find::expand_caret_escapes(in), out) << in;
}

// All capitals make the replacement all capitals, and a single capital "A" counts as that. A
// leading capital raises only the first letter, where "ß" grows to "SS". Matched text without
// letters leaves the replacement as it is.
TEST(KeepCase, FollowsTheMatchedText) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"HELLO", "world", "WORLD"},
      {"Hello", "world", "World"},
      {"hello", "world", "world"},
      {"A", "bc", "BC"},
      {"1ab", "cd", "cd"},
      {"Hello", "\u00DFe", "SSe"},
      {"VI\u1EC6T", "vi\u1EC7t nam", "VI\u1EC6T NAM"},
      {"Hello", "", ""},
      {"", "abc", "abc"},
      {"123", "abc", "abc"},
  };
  for (const auto& [matched, replacement, expected] : cases) {
    EXPECT_EQ(velm_find::apply_keep_case(matched, replacement), expected) << matched << " / " << replacement;
  }
}

}  // namespace
