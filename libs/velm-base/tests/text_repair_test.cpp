/*
 * Runs byte strings, well-formed and broken, through UTF-8 repair and through trimming and
 * splitting at Unicode white space. Repair replaces broken bytes with U+FFFD, whereas trimming and
 * splitting keep them as ordinary content.
 */
#include "velm_base/text_repair.hpp"

#include <gtest/gtest.h>

namespace velm_base {
namespace {

TEST(TextRepair, ReplacesEachMaximalSubpart) {
  struct Case {
    std::string_view bytes;
    std::string_view repaired;
  };
  // A cut-off sequence whose bytes so far form a valid beginning counts as one fault. In \xc0\x80
  // the first byte can start no sequence, so each byte is replaced on its own.
  const Case cases[] = {
      {"plain", "plain"},
      {"Vi\xe1\xbb\x87t", "Vi\xe1\xbb\x87t"},
      {"a\xe1\x80z", "a\xef\xbf\xbdz"},                          // truncated three-byte sequence: one U+FFFD
      {"\xc0\x80", "\xef\xbf\xbd\xef\xbf\xbd"},                  // overlong: two
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // surrogate: three
      {"\xf0\x9f\x98", "\xef\xbf\xbd"},                          // truncated four-byte sequence
      {"x\x80", "x\xef\xbf\xbd"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_utf8_lossy(c.bytes), c.repaired) << c.bytes;
}

TEST(TextRepair, TrimsUnicodeWhiteSpace) {
  EXPECT_EQ(trim_unicode_white_space(" \t42\n "), "42");
  EXPECT_EQ(trim_unicode_white_space("\xc2\xa0true\xe3\x80\x80"), "true");  // U+00A0, U+3000
  EXPECT_EQ(trim_unicode_white_space("   "), "");
  EXPECT_EQ(trim_unicode_white_space("a b"), "a b");
  EXPECT_EQ(trim_unicode_white_space("\xff "), "\xff");
  EXPECT_EQ(trim_leading_unicode_white_space("\xe2\x80\x83 a b "), "a b ");  // U+2003
  EXPECT_EQ(trim_trailing_unicode_white_space(" a b\xe2\x80\x83 "), " a b");
  // Scanning back from the end meets a continuation byte with no lead; it ends the trim and is
  // kept.
  EXPECT_EQ(trim_trailing_unicode_white_space("\x80 "), "\x80");
}

TEST(TextRepair, SplitsAtRunsOfUnicodeWhiteSpace) {
  using Pieces = std::vector<std::string_view>;
  // A run of white space separates once and gives no empty pieces, at the edges either, so blank
  // text yields an empty list.
  const struct {
    std::string_view text;
    Pieces pieces;
  } cases[] = {
      {"", {}},
      {" \t\n ", {}},
      {"*/ w 2", {"*/", "w", "2"}},
      {"  a\t\tb  ", {"a", "b"}},
      {"w14\xe3\x80\x80wp14\xc2\xa0x", {"w14", "wp14", "x"}},  // U+3000, U+00A0
      {"\xff \xc2", {"\xff", "\xc2"}},                         // bytes that are not UTF-8 are kept
  };
  for (const auto& c : cases) EXPECT_EQ(split_unicode_white_space(c.text), c.pieces) << c.text;
}

}  // namespace
}  // namespace velm_base
