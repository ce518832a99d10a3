/*
 * Checks how text is cut into segments and how its words are counted, mostly through tables of
 * input and expected result. Segment offsets count characters, not bytes. The two functions follow
 * different rules: segmentation sets punctuation apart, while the count takes stretches between
 * white space and leaves out those made only of en or em dashes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velm_text/word.hpp"

namespace {

using velm_text::WordKind;
using velm_text::WordSegment;

constexpr WordKind W = WordKind::Word;
constexpr WordKind S = WordKind::Space;
constexpr WordKind T = WordKind::Tab;
constexpr WordKind P = WordKind::Punct;

struct SegmentCase {
  // Literals such as "a\xFF" "b" are split so that the b is not read as a hex digit.
  std::string text;
  // Each entry is start, word_end, end and kind. Spaces after a word or punctuation belong to its
  // segment but lie past word_end: "ab  " gives 0, 2, 4. Leading spaces form their own segment,
  // and each tab stands alone.
  std::vector<WordSegment> segments;
};

TEST(WordBoundaries, Table) {
  const SegmentCase cases[] = {
      {"", {}},
      {"don\u2019t stop", {{0, 5, 6, W}, {6, 10, 10, W}}},
      {"don't", {{0, 5, 5, W}}},
      {"a,\tb", {{0, 1, 1, W}, {1, 2, 2, P}, {2, 3, 3, T}, {3, 4, 4, W}}},
      {"  x", {{0, 2, 2, S}, {2, 3, 3, W}}},
      {"x\u00A0y", {{0, 1, 2, W}, {2, 3, 3, W}}},
      {"ab  ", {{0, 2, 4, W}}},
      {"a \tb", {{0, 1, 2, W}, {2, 3, 3, T}, {3, 4, 4, W}}},
      {"\t\t", {{0, 1, 1, T}, {1, 2, 2, T}}},
      {"...  x", {{0, 3, 5, P}, {5, 6, 6, W}}},
      // Vietnamese, precomposed and with a combining acute accent.
      {"Ti\u1EBFng Vi\u1EC7t!", {{0, 5, 6, W}, {6, 10, 10, W}, {10, 11, 11, P}}},
      {"Vie\u0301t", {{0, 5, 5, W}}},
      {"2024\u5E74 \u00BD", {{0, 5, 6, W}, {6, 7, 7, W}}},  // Han letters and No are word characters
      {"x\u3000y\u2028z", {{0, 1, 2, W}, {2, 3, 4, W}, {4, 5, 5, W}}},
      {"a\x01"
       "b",
       {{0, 1, 1, W}, {1, 2, 2, P}, {2, 3, 3, W}}},  // controls are punctuation
      {"a\xFF"
       "b",
       {{0, 1, 1, W}, {1, 2, 2, P}, {2, 3, 3, W}}},  // an undecodable byte is one character
      {"\U0001F600 ok", {{0, 1, 2, P}, {2, 4, 4, W}}},
      {" \n ", {{0, 3, 3, S}}},
  };
  for (const SegmentCase& c : cases) {
    EXPECT_EQ(velm_text::find_word_boundaries(c.text), c.segments) << c.text;
  }
}

TEST(WordBoundaries, SegmentsCoverTheTextWithoutGaps) {
  const std::string text = "  Hello, world!\tTi\u1EBFng  Vi\u1EC7t \u2014 ok\u00A0 ";
  const auto segments = velm_text::find_word_boundaries(text);
  ASSERT_FALSE(segments.empty());
  // Each segment has to start where the one before it ended, so a gap or an overlap fails here.
  std::uint32_t at = 0;
  for (const WordSegment& s : segments) {
    EXPECT_EQ(s.start, at);
    EXPECT_LE(s.start, s.word_end);
    EXPECT_LE(s.word_end, s.end);
    at = s.end;
  }
  // The text has 34 characters but more bytes, so byte offsets would fail.
  EXPECT_EQ(at, 34u);
}

TEST(WordCount, Table) {
  const std::pair<std::string, std::uint64_t> cases[] = {
      {"", 0},
      {"\u2014 \u2013 a", 1},
      {"a\u2014b", 1},
      {"\u2013 \u2014\u2014 \u2013", 0},
      {"hello  world\tfoo", 3},
      {"x\u00A0y", 2},
      {"  leading and trailing  ", 3},
      {"Ti\u1EBFng Vi\u1EC7t", 2},
      {"- -", 2},  // hyphen-minus is not a dash of the exception
      {"\n\r\u2029", 0},
  };
  for (const auto& [text, count] : cases) {
    EXPECT_EQ(velm_text::count_words(text), count) << text;
    // has_word has to agree with the count, also for text that holds only dashes or line ends.
    EXPECT_EQ(velm_text::has_word(text), count > 0) << text;
  }
}

}  // namespace
