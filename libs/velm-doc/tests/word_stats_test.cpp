// Word statistics: counts, content paragraphs, selections and caching.

#include <velm_doc/edit_ops.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/word_stats.hpp>

#include "support.hpp"

namespace {

using namespace velm_doc;
using doc_test::load;

// The text goes into the markup unescaped, so it must hold no "<" or "&". The preserve attribute
// keeps leading and trailing spaces significant.
std::string para(std::string_view text) {
  return "<w:p><w:r><w:t xml:space=\"preserve\">" + std::string(text) + "</w:t></w:r></w:p>";
}

constexpr std::string_view kCheckBox =
    "<w:p><w:sdt><w:sdtPr><w14:checkbox><w14:checked w14:val=\"0\"/>"
    "<w14:checkedState w14:val=\"2612\"/><w14:uncheckedState w14:val=\"2610\"/></w14:checkbox></w:sdtPr>"
    "<w:sdtContent><w:r><w:t>\xE2\x98\x90</w:t></w:r></w:sdtContent></w:sdt></w:p>";

// A word needs more than punctuation: the dash in "alpha — beta" adds nothing, and a paragraph of
// dashes alone counts neither as words nor as content. The check box glyph does count, as one word
// in one content paragraph.
TEST(WordStats, DocumentCounts) {
  const struct {
    std::string body;
    WordStats expected;
  } cases[] = {
      {"", {0, 0}},
      {para("alpha \xE2\x80\x94 beta"), {2, 1}},
      {para("\xE2\x80\x94 \xE2\x80\x93"), {0, 0}},
      {"<w:p/>", {0, 0}},
      {std::string(kCheckBox), {1, 1}},
      {para("one two") + "<w:p/>" + para("three"), {3, 2}},
  };
  for (const auto& c : cases) {
    auto doc = load(c.body);
    EXPECT_EQ(word_stats(doc), c.expected) << c.body;
  }
}

// Offsets are chars within a paragraph. A word cut by an end still counts, so 3 to 8 covers "lo
// wo" and gives 2. From {0, 6} to {2, 4} the sum is "world", three letters and "last", which is 5,
// and swapping the ends changes nothing.
TEST(WordStats, SelectionCounts) {
  auto doc = load(para("hello world") + para("a b c") + para("last words here"));
  const struct {
    TextPos a, b;
    std::uint64_t words;
  } cases[] = {
      {{0, 0}, {0, 5}, 1}, {{0, 3}, {0, 8}, 2}, {{0, 6}, {2, 4}, 5}, {{2, 4}, {0, 6}, 5}, {{1, 0}, {1, 0}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(selection_word_stats(doc, c.a, c.b), c.words) << c.a.para << ":" << c.a.offset;
}

// Each query before an edit fills the cache that the edit must make stale, so the order of these
// steps is the test. Undo has to move the generation as well.
TEST(WordStats, CachedUntilTheGenerationMoves) {
  auto doc = load(para("one two"));
  EXPECT_EQ(word_stats(doc).words, 2u);
  EXPECT_EQ(selection_word_stats(doc, {0, 0}, {0, 7}), 2u);
  ASSERT_TRUE(insert_text(doc, 0, 7, " three"));
  EXPECT_EQ(word_stats(doc).words, 3u);
  EXPECT_EQ(selection_word_stats(doc, {0, 0}, {0, 13}), 3u);
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(word_stats(doc).words, 2u);
  ASSERT_TRUE(split_para(doc, 0, 3));
  EXPECT_EQ(word_stats(doc), (WordStats{2, 2}));
  ASSERT_TRUE(doc.words.para_words);
  // The split leaves "one" and " two", one word each.
  EXPECT_EQ(doc.words.para_words->counts, (std::vector<std::uint32_t>{1, 1}));
}

TEST(WordStats, CharSliceClampsBothEnds) {
  EXPECT_EQ(char_slice("h\xC3\xA9llo", 1, 3), "\xC3\xA9l");
  EXPECT_EQ(char_slice("abc", 2, std::nullopt), "c");
  EXPECT_EQ(char_slice("abc", 3, 9), "");
  EXPECT_EQ(char_slice("abc", 2, 1), "");
}

}  // namespace
