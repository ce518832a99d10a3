/*
 * Checks how text divides into grapheme clusters and how positions are counted in scalar values. A
 * boundary list holds character indexes, not bytes, and runs from 0 to the text's character count.
 * Slicing and splicing use the same indexes, and snapping moves one that falls inside a cluster
 * onto a neighbouring boundary.
 */
#include "dedi_rareravu/cluster.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dedi_rareravu {
namespace {

struct ClusterCase {
  const char* name;
  std::string text;
  std::vector<std::uint32_t> boundaries;
};

TEST(GraphemeClusters, BoundariesFollowExtendedClusters) {
  const std::vector<ClusterCase> cases = {
      {"empty", "", {0}},
      {"ascii", "abc", {0, 1, 2, 3}},
      // Vietnamese "ệ" spelled e + dot below + circumflex: three chars, one cluster.
      {"stacked marks", "vi\u0065\u0323\u0302t", {0, 1, 2, 5, 6}},
      {"precomposed", "vi\u1EC7t", {0, 1, 2, 3, 4}},
      // Family emoji: man ZWJ woman ZWJ girl.
      {"zwj sequence", "a\U0001F468\u200D\U0001F469\u200D\U0001F467b", {0, 1, 6, 7}},
      {"flag pair", "\U0001F1FB\U0001F1F3x", {0, 2, 3}},
      {"crlf", "a\r\nb", {0, 1, 3, 4}},
      {"ill-formed byte reads as one char",
       std::string("a\xFF"
                   "b"),
       {0, 1, 2, 3}},
  };
  for (const ClusterCase& c : cases) {
    EXPECT_EQ(grapheme_clusters(c.text), c.boundaries) << c.name;
  }
}

TEST(CharIndexes, RangeAndSpliceCountScalarValues) {
  const std::string text = "h\u00E9llo w\u1EDFrld";  // é and ở are two-byte/three-byte
  EXPECT_EQ(textline_char_count(text), 11u);
  EXPECT_EQ(textline_char_range(text, 1, 4), "\u00E9ll");
  EXPECT_EQ(textline_char_range(text, 7, 99), "\u1EDFrld");
  // Reversed ends are put in order, so 4 to 1 gives the same slice as 1 to 4.
  EXPECT_EQ(textline_char_range(text, 4, 1), "\u00E9ll");
  EXPECT_EQ(textline_splice(text, 6, 11, "b\u1EA1n"), "h\u00E9llo b\u1EA1n");
  EXPECT_EQ(textline_splice(text, 0, 0, ">"), ">" + text);
  EXPECT_EQ(textline_splice(text, 50, 60, "!"), text + "!");
  // Character 2 follows h (one byte) and é (two bytes), so it starts at byte 3.
  EXPECT_EQ(textline_byte_offset(text, 2), 3u);
}

TEST(CharIndexes, SnapGoesToTheNeighbouringBoundary) {
  const std::vector<std::uint32_t> bounds = {0, 1, 4, 6};
  EXPECT_EQ(snap_down(bounds, 3), 1u);
  EXPECT_EQ(snap_down(bounds, 4), 4u);
  EXPECT_EQ(snap_down(bounds, 99), 6u);
  EXPECT_EQ(snap_up(bounds, 2), 4u);
  // No boundary lies at or above 99, so the last one is returned.
  EXPECT_EQ(snap_up(bounds, 99), 6u);
}

}  // namespace
}  // namespace dedi_rareravu
