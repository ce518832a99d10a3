/*
 * Pins down which header and footer words count as search needles, and which needle and wipe word
 * are picked from whole parts. Both tests walk a table of cases; the second builds its XML with
 * hf_part and compares exact strings, an empty one meaning that no word was found.
 */
#include "viewer/oracles/save_emit/save_emit.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace viewer::oracles {
namespace {

// Each run gets a paragraph of its own and is pasted in unescaped, so a text with & or < would
// give malformed XML.
std::string hf_part(const std::vector<std::string>& runs) {
  std::string body;
  for (const std::string& run : runs) body += "<w:p><w:r><w:t xml:space=\"preserve\">" + run + "</w:t></w:r></w:p>";
  return "<w:hdr xmlns:w=\"w\">" + body + "</w:hdr>";
}

TEST(SaveEmit, NeedleWords) {
  struct Case {
    std::string_view word;
    bool candidate;
    bool non_ascii;
  };
  const Case cases[] = {
      {"trang", true, false},      {"Tiêu", true, true},     {"đề", false, false},
      {"Header", true, false},     {"abc", false, false},    {"ab1d", false, false},
      {"Tie\u0302u", false, false},  // a combining mark: never a candidate
      {"©abc", false, false},      {"ªbcd", true, true},     {"page", true, false},
  };
  // A rejected word is expected to report non_ascii as false too: "đề" has non-ASCII letters but
  // is only two letters long, so both flags stay false.
  for (const Case& c : cases) {
    const NeedleWord facts = is_needle_word(c.word);
    EXPECT_EQ(facts.candidate, c.candidate) << c.word;
    EXPECT_EQ(facts.non_ascii, c.non_ascii) << c.word;
  }
}

TEST(SaveEmit, NeedleAndWipeWordFromHeaderAndFooterTexts) {
  struct Case {
    std::vector<std::string> runs;
    std::string needle;
    std::string wipe;
  };
  const Case cases[] = {
      {{"Tiêu đề trang"}, "trang", ""},
      {{"Header and page"}, "Header", ""},
      {{"Tiêu đề trang", "Confidential"}, "trang", "Confidential"},
      {{"Only"}, "Only", ""},
      {{"Header page", "HEADER"}, "Header", ""},  // a wipe word equal to the needle but for case is dropped
      {{"abc de"}, "", ""},
  };
  // In "Tiêu đề trang" the ASCII word "trang" is expected to win over the earlier "Tiêu", though
  // both qualify as candidates.
  for (const Case& c : cases) {
    const std::string part = hf_part(c.runs);
    const HfWords words = pick_hf_words({part});
    EXPECT_EQ(words.needle, c.needle) << testing::PrintToString(c.runs);
    EXPECT_EQ(words.wipe, c.wipe) << testing::PrintToString(c.runs);
  }
  // Text-box contents are not used.
  const std::string boxed = "<w:hdr><w:p><w:r><w:pict><w:txbxContent><w:p><w:r><w:t>Boxed words here</w:t></w:r></w:p>"
                            "</w:txbxContent></w:pict></w:r></w:p><w:p><w:r><w:t/></w:r></w:p></w:hdr>";
  EXPECT_EQ(pick_hf_words({boxed}).needle, "");
}

}  // namespace
}  // namespace viewer::oracles
