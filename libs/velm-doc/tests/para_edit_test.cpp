// Run-level splicing: where typed text goes, what a cut keeps, how a split
// shares runs and kept children, and that copies carry no source identity.

#include <velm_doc/edit_ops.hpp>
#include <velm_doc/marks.hpp>
#include <velm_doc/para_edit.hpp>
#include <velm_wml/serialize.hpp>

#include "support.hpp"

namespace {

using namespace velm_doc;
using doc_test::count_of;
using doc_test::load;
using doc_test::saved_body;

const velm_wml::WmlParagraph& first_para(const Doc& doc) { return *para_at(doc, 0); }

// Gives direct access to the stored paragraph, so the para_ functions can be tested without the
// document commands around them. Paragraph 0 must exist, since the location is not checked.
velm_wml::WmlParagraph& first_para_mut(Doc& doc) {
  const auto at = locate_para(doc, 0);
  return doc.slots[at->slot].paras[at->index];
}

std::size_t runs_in(const velm_wml::WmlParagraph& paragraph) { return collect_runs(paragraph.items).size(); }

// Two runs of two characters, bold then italic, so offset 2 is the boundary where it shows which
// side an edit takes its formatting from.
constexpr std::string_view kTwoRuns =
    "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>ab</w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>cd</w:t></w:r></w:p>";

// The run that ends at an offset wins over the one that starts there, so offset 2 is still bold.
// Offset 0 has no run before it and takes the first one.
TEST(Splice, RunPropsAtOffsetPickTheRunBeforeTheOffset) {
  auto doc = load(kTwoRuns);
  const struct {
    std::uint32_t offset;
    bool bold;
  } cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {4, false}};
  for (const auto& c : cases) {
    auto props = run_props_at_offset(first_para(doc), c.offset);
    ASSERT_TRUE(props) << c.offset;
    // Comparing with an engaged true makes an unset flag and an explicit false both count as not
    // bold.
    EXPECT_EQ(props->b == std::optional<bool>(true), c.bold) << c.offset;
  }
}

TEST(Splice, TypingAtARunBoundaryExtendsTheEarlierText) {
  auto doc = load(kTwoRuns);
  // Offset 2 is both the end of "ab" and the start of "cd". The character joins the earlier text,
  // so no third run appears.
  ASSERT_TRUE(insert_text(doc, 0, 2, "X"));
  EXPECT_EQ(para_text(doc, 0), "abXcd");
  EXPECT_EQ(runs_in(first_para(doc)), 2u);
}

TEST(Splice, TypingLandsAtEveryCharacterOffsetOfLongAndMultibyteTexts) {
  // Each text split into its characters; the two texts are two runs, so an
  // offset in the second counts past the whole first.
  const std::vector<std::vector<std::string>> runs_cases[] = {
      {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r"},
       {"s", "t", "u", "v", "w", "x", "y", "z", "0", "1"}},
      {{"a", "b", "c", "d", "e", "f", "g", "\u1EBF", "h", "i", "j", "k", "l", "m", "n", "o", "p",
        "\U0001F600"},
       {"\u00E9", "a", "b", "c", "d", "e", "f", "g", "h", "\u4E2D"}},
      {{"\u00E9", "\u00E9", "\u00E9"}, {"x", "y", "z", "w", "v", "u", "t", "s", "r", "q", "p"}},
      // Longer than two 32-byte stretches, with a multibyte character in
      // the second.
      {{"a", "b", "c", "d", "e",      "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r",
        "s", "t", "u", "v", "w",      "x", "y", "z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
        "a", "b", "c", "d", "\u00E9", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q",
        "r", "s", "t", "u", "v",      "w", "x", "y", "z", "0", "1", "2", "3", "4", "5", "6", "7", "8"},
       {"s", "t"}},
  };
  for (const auto& runs : runs_cases) {
    // A flat list of characters lets an index serve as a character offset, even where a character
    // takes several bytes.
    std::vector<std::string> chars;
    std::string body = "<w:p>";
    for (const auto& run : runs) {
      body += "<w:r><w:t>";
      for (const auto& c : run) {
        body += c;
        chars.push_back(c);
      }
      body += "</w:t></w:r>";
    }
    body += "</w:p>";
    // Includes the offset behind the last character. The document is loaded afresh each time, so
    // one insertion does not shift the next.
    for (std::size_t k = 0; k <= chars.size(); ++k) {
      auto doc = load(body);
      ASSERT_TRUE(insert_text(doc, 0, static_cast<std::uint32_t>(k), "|")) << body << " at " << k;
      std::string expected;
      // Puts the bar in front of character k: "abc" with k = 1 gives "a|bc". The last offset has
      // no character to precede, so the line below appends the bar.
      for (std::size_t i = 0; i < chars.size(); ++i) expected += (i == k ? "|" : "") + chars[i];
      if (k == chars.size()) expected += "|";
      EXPECT_EQ(para_text(doc, 0), expected) << k;
      // Plain text goes into an existing text at each offset, the boundary between the runs
      // included, so the number of runs must not grow.
      EXPECT_EQ(runs_in(first_para(doc)), runs.size()) << k;
    }
  }
}

TEST(Splice, TextWithATabBecomesANewRunEvenInsideAText) {
  auto doc = load("<w:p><w:r><w:t>abcd</w:t></w:r></w:p>");
  // The text is cut into "ab" and "cd" and the insertion stands between them as a run of its own,
  // which makes three runs and 4 + 3 = 7 characters.
  ASSERT_TRUE(insert_text(doc, 0, 2, "a\tb"));
  EXPECT_EQ(para_text(doc, 0), "aba\tbcd");
  EXPECT_EQ(runs_in(first_para(doc)), 3u);
  EXPECT_EQ(para_char_len(doc, 0), 7u);
}

TEST(Splice, LengthUpToABoundStopsAtTheBoundAndElseCountsEverything) {
  // Long ASCII (stepped over 32 and eight bytes at a time), multibyte text
  // inside and after the first 32-byte stretch, tabs, breaks, drawings and
  // a link's runs, each at every bound either side of the true length.
  const std::string_view bodies[] = {
      "<w:p><w:r><w:t>abcdefghijklmnopqrstuvwxyz0123456789</w:t></w:r></w:p>",
      "<w:p><w:r><w:t>abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789</w:t></w:r></"
      "w:p>",
      "<w:p><w:r><w:t>abcdefghijklmnopqrstuvwxyz0123456789abcd\u00E9efghijklmnopqrstuvwxyz0123\u4E2D</w:t></"
      "w:r></w:p>",
      "<w:p><w:r><w:t>abcdefghijklmnopqrstu\U0001F600vwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789</"
      "w:t></w:r></w:p>",
      "<w:p><w:r><w:t>ab\u00E9cdefgh\u4E2Dijklmn\U0001F600op</w:t></w:r><w:r><w:t>\u1EBFxyz</w:t></w:r></"
      "w:p>",
      "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:cr/></w:r>"
      "<w:r><w:drawing><wp:inline/></w:drawing></w:r><w:r><w:t>cd</w:t></w:r></w:p>",
      "<w:p><w:r><w:t>ab</w:t></w:r><w:hyperlink w:anchor=\"x\"><w:r><w:t>cdefghijkl</w:t></w:r>"
      "<w:r><w:tab/></w:r></w:hyperlink><w:r><w:t>mn</w:t></w:r></w:p>",
      "<w:p/>",
  };
  for (const std::string_view body : bodies) {
    const auto doc = load(body);
    const std::optional<std::uint32_t> length = para_char_len(doc, 0);
    ASSERT_TRUE(length) << body;
    // Goes two past the true length, so both sides are covered. The sixth body has 7 characters: a
    // bound of 3 gives 3 and a bound of 9 gives 7.
    for (std::uint32_t bound = 0; bound <= *length + 2; ++bound) {
      EXPECT_EQ(para_char_len_up_to(doc, 0, bound), std::min(*length, bound)) << body << " bound " << bound;
    }
    // A missing paragraph gives no value at all, even for bound 0, so it cannot be mistaken for an
    // empty one.
    EXPECT_EQ(para_char_len_up_to(doc, 1, 0), std::nullopt) << body;
  }
}

TEST(Splice, CharModelCountsTabsAndBreaksButNotDrawings) {
  auto doc = load(
      "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:cr/></w:r>"
      "<w:r><w:drawing><wp:inline/></w:drawing></w:r></w:p>");
  // The letter, the tab, the second letter, the break and the carriage return make 5. The drawing
  // counts as nothing and leaves no character in the plain text either.
  EXPECT_EQ(para_char_len(doc, 0), 5u);
  EXPECT_EQ(para_text(doc, 0), "a\tb\n\n");
}

// The length is counted item by item, without the plain text; it must
// stay the count of the characters that text holds, with multi-byte
// characters, tabs, breaks and hyperlinks.
TEST(Splice, LengthIsTheCharactersOfThePlainText) {
  // Lengths 7, 8 and 17 sit just below, on and one past eight-byte steps. The last case adds up as
  // 2 + 1 + 9 + 1 for the first run, 11 for the link and 3 for "end", which is 27.
  const struct {
    const char* body;
    std::uint32_t length;
  } cases[] = {
      {"<w:p/>", 0},
      {"<w:p><w:r><w:t>abcdefg</w:t></w:r></w:p>", 7},
      {"<w:p><w:r><w:t>abcdefgh</w:t></w:r></w:p>", 8},
      {"<w:p><w:r><w:t>abcdefghijklmnopq</w:t></w:r></w:p>", 17},
      {"<w:p><w:r><w:t>abcdefg\xC3\xA9xyz</w:t></w:r></w:p>", 11},  // a two-byte letter
      {"<w:p><w:r><w:t>\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9</w:t></w:r></w:p>", 5},
      {"<w:p><w:r><w:t>abcdef\xE2\x9C\x93\xF0\x9F\x98\x80gh</w:t></w:r></w:p>", 10},
      {"<w:p><w:r><w:t>\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xA7\xE3\x81\x99</w:t></w:r></w:p>", 5},
      {"<w:p><w:r><w:t>ab</w:t><w:tab/><w:t>cdefghij\xC3\xA9</w:t><w:br/></w:r>"
       "<w:hyperlink w:anchor=\"x\"><w:r><w:t>link text \xE2\x9C\x93</w:t></w:r></w:hyperlink>"
       "<w:r><w:t>end</w:t></w:r></w:p>",
       27},
  };
  for (const auto& c : cases) {
    auto doc = load(c.body);
    EXPECT_EQ(para_char_len(doc, 0), c.length) << c.body;
    const std::optional<std::string> text = para_text(doc, 0);
    ASSERT_TRUE(text) << c.body;
    std::uint32_t characters = 0;
    // A UTF-8 continuation byte has 10 as its top two bits, so masking with 0xC0 gives 0x80.
    // Skipping those counts one per character, independently of the code under test.
    for (const char byte : *text) characters += (static_cast<unsigned char>(byte) & 0xC0) == 0x80 ? 0 : 1;
    EXPECT_EQ(characters, c.length) << c.body;
  }
}

// A cut removes characters, and items without width inside the range stay: the drawing survives,
// and so do both bookmark ends although the text between them is gone. A hyperlink is the
// exception, dropped once it has no content left.
TEST(Splice, CutKeepsZeroWidthItemsAndDropsEmptiedHyperlinks) {
  const struct {
    const char* body;
    // The end is exclusive: 1 to 3 of "abcd" removes "b" and "c" and leaves "ad".
    std::uint32_t start, end;
    const char* text;
    const char* kept;  // survives in the saved body
    const char* gone;  // must be gone
  } cases[] = {
      {"<w:p><w:r><w:t>ab</w:t></w:r><w:r><w:drawing><wp:inline/></w:drawing></w:r><w:r><w:t>cd</w:t></w:r></"
       "w:p>",
       1, 3, "ad", "<w:drawing>", nullptr},
      {"<w:p><w:r><w:t>a</w:t></w:r><w:hyperlink w:anchor=\"x\"><w:r><w:t>bc</w:t></w:r></w:hyperlink>"
       "<w:r><w:t>d</w:t></w:r></w:p>",
       1, 3, "ad", nullptr, "hyperlink"},
      {"<w:p><w:r><w:t>a</w:t></w:r><w:bookmarkStart w:id=\"1\" w:name=\"m\"/><w:r><w:t>bc</w:t></w:r>"
       "<w:bookmarkEnd w:id=\"1\"/><w:r><w:t>d</w:t></w:r></w:p>",
       1, 3, "ad", "<w:bookmarkStart w:id=\"1\" w:name=\"m\"/><w:bookmarkEnd w:id=\"1\"/>", nullptr},
  };
  for (const auto& c : cases) {
    auto doc = load(c.body);
    ASSERT_TRUE(delete_text(doc, 0, c.start, c.end)) << c.body;
    EXPECT_EQ(para_text(doc, 0), c.text) << c.body;
    const std::string saved = saved_body(doc);
    if (c.kept) {
      EXPECT_NE(saved.find(c.kept), std::string::npos) << saved;
    }
    if (c.gone) {
      EXPECT_EQ(saved.find(c.gone), std::string::npos) << saved;
    }
  }
}

TEST(Splice, DeletingInsideOneTextKeepsItsRun) {
  auto doc = load("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>abcdef</w:t></w:r></w:p>");
  // The same range is deleted three times while the text moves up, so "c", "d" and "e" go one
  // after another.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(delete_text(doc, 0, 2, 3));
  EXPECT_EQ(para_text(doc, 0), "abf");
  EXPECT_EQ(runs_in(first_para(doc)), 1u);
  // Removes the last three characters, so what stays behind is a run with properties and no text.
  ASSERT_TRUE(delete_text(doc, 0, 0, 3));
  EXPECT_EQ(para_text(doc, 0), "");
  // Emptying a formatted run leaves it in front, so the next typed text keeps
  // its formatting.
  ASSERT_EQ(runs_in(first_para(doc)), 1u);
  EXPECT_EQ(run_props_at_offset(first_para(doc), 0)->b, std::optional<bool>(true));
}

// A field is a chain of begin, instruction, separate and end runs. Losing one of them would leave
// the field open over the content behind it, so a cut may take the visible result but not the
// marks.
TEST(Splice, CuttingAcrossAFieldLeavesItClosed) {
  auto doc = load(
      "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
      "<w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t>b</w:t></w:r></w:p>");
  // Only the result "1" counts as text; the marks and the instruction have no width. The range 0
  // to 3 therefore spans the entire field.
  ASSERT_EQ(para_text(doc, 0), "a1b");
  ASSERT_TRUE(delete_text(doc, 0, 0, 3));
  const std::string saved = saved_body(doc);
  EXPECT_EQ(count_of(saved, "w:fldCharType=\"begin\""), 1u) << saved;
  EXPECT_EQ(count_of(saved, "w:fldCharType=\"separate\""), 1u) << saved;
  EXPECT_EQ(count_of(saved, "w:fldCharType=\"end\""), 1u) << saved;
  EXPECT_EQ(count_of(saved, "PAGE"), 1u) << saved;
  // Presence alone is not enough: the instruction has to stay between the begin and the end mark.
  EXPECT_LT(saved.find("begin"), saved.find("PAGE"));
  EXPECT_LT(saved.find("PAGE"), saved.find("end"));
}

TEST(Splice, KeptChildrenKeepTheirPlaceAmongTheRuns) {
  auto doc = load(
      "<w:p><w:r><w:t>ab</w:t></w:r><w:bookmarkStart w:id=\"0\" w:name=\"x\"/><w:r><w:t>cd</w:t></w:r>"
      "<w:bookmarkEnd w:id=\"0\"/><w:r><w:t>ef</w:t></w:r></w:p>");
  // Offset 3 lies between "c" and "d", so this cuts a run that stands between two bookmarks. The
  // kept children behind it have to move along with the new runs.
  ASSERT_TRUE(insert_text(doc, 0, 3, "\t"));
  // After the tab the text is "abc\tdef", so 6 to 7 removes the "f".
  ASSERT_TRUE(delete_text(doc, 0, 6, 7));
  EXPECT_EQ(para_text(doc, 0), "abc\tde");
  const std::string saved = saved_body(doc);
  const auto start = saved.find("bookmarkStart");
  const auto end = saved.find("bookmarkEnd");
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  // The angle brackets make each search match a whole text element, which also shows that "c" and
  // "d" now stand in separate ones.
  EXPECT_LT(saved.find(">ab<"), start) << saved;
  EXPECT_LT(start, saved.find(">c<")) << saved;
  EXPECT_LT(saved.find("<w:tab/>"), end) << saved;
  EXPECT_LT(end, saved.find(">e<")) << saved;
}

// A child without width standing exactly at the offset goes to the second half. The symbol follows
// two characters, so a split at 2 moves it and a split at 3 leaves it in the first.
TEST(Splice, SplittingARunGivesEachKeptChildToOneHalf) {
  // The symbol is a kept child of the run between its two texts.
  constexpr std::string_view kBody =
      "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>ab</w:t><w:sym w:font=\"Symbol\" w:char=\"F0B7\"/>"
      "<w:t>cd</w:t></w:r></w:p>";
  const struct {
    std::uint32_t offset;
    bool symbol_in_first;
  } cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, true}};
  for (const auto& c : cases) {
    auto doc = load(kBody);
    ASSERT_TRUE(split_para(doc, 0, c.offset)) << c.offset;
    ASSERT_EQ(para_count(doc), 2u);
    std::string first;
    std::string second;
    // The halves are written separately, because the saved body as a whole would not show which of
    // them holds the symbol.
    velm_wml::write_paragraph(doc.xml, *para_at(doc, 0), first);
    velm_wml::write_paragraph(doc.xml, *para_at(doc, 1), second);
    EXPECT_EQ(count_of(first, "w:sym") + count_of(second, "w:sym"), 1u) << c.offset;
    EXPECT_EQ(count_of(first, "w:sym") == 1, c.symbol_in_first) << c.offset << ": " << first;
    // Joined again, the halves must give the full text, so the split neither loses nor repeats a
    // character.
    EXPECT_EQ(*para_text(doc, 0) + *para_text(doc, 1), "abcd");
  }
}

// The rule for symbols inside a run holds for children of the paragraph too: the bookmark stands
// after two characters, so offset 2 sends it to the second paragraph and offset 3 keeps it in the
// first.
TEST(Splice, SplittingAParagraphGivesEachKeptChildToOneSide) {
  constexpr std::string_view kBody =
      "<w:p><w:r><w:t>ab</w:t></w:r><w:bookmarkStart w:id=\"5\" w:name=\"m\"/><w:r><w:t>cd</w:t></w:r></w:p>";
  const struct {
    std::uint32_t offset;
    bool in_first;
  } cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, true}};
  for (const auto& c : cases) {
    auto doc = load(kBody);
    ASSERT_TRUE(split_para(doc, 0, c.offset));
    std::string first;
    std::string second;
    velm_wml::write_paragraph(doc.xml, *para_at(doc, 0), first);
    velm_wml::write_paragraph(doc.xml, *para_at(doc, 1), second);
    EXPECT_EQ(count_of(first + second, "bookmarkStart"), 1u) << c.offset;
    EXPECT_EQ(count_of(first, "bookmarkStart") == 1, c.in_first) << c.offset;
  }
}

// A paraId has to be unique in a document, so when a paragraph is split only one part may keep it.
TEST(Splice, SplitCopiesCarryNoSourceIdentity) {
  auto doc = load(
      "<w:p w14:paraId=\"1A2B3C4D\" w14:textId=\"77777777\" w:rsidR=\"00AA\"><w:r w:rsidR=\"00BB\">"
      "<w:t>abcd</w:t></w:r></w:p>");
  // "abcd" becomes "ab" and "cd", then "cd" becomes "c" and "d". The second split shows that the
  // part which kept the identity passes it on just once.
  ASSERT_TRUE(split_para(doc, 0, 2));
  ASSERT_TRUE(split_para(doc, 1, 1));
  const std::string saved = saved_body(doc);
  EXPECT_EQ(count_of(saved, "w14:paraId=\"1A2B3C4D\""), 1u) << saved;
  EXPECT_EQ(count_of(saved, "w14:textId=\"77777777\""), 1u) << saved;
  // The space after the tag name matches only paragraphs with attributes, and so not w:pPr. All
  // three still have some, so what a copy loses is its identity and not its whole set of
  // attributes.
  EXPECT_EQ(count_of(saved, "<w:p "), 3u) << saved;
  // The front part of a split is the copy and has no source node, and neither does its run. The
  // last part keeps the node of the paragraph that was read.
  EXPECT_TRUE(para_at(doc, 0)->node.is_none());
  EXPECT_TRUE(collect_runs(para_at(doc, 0)->items).front()->node.is_none());
  EXPECT_FALSE(para_at(doc, 2)->node.is_none());
}

// A split at an edge leaves one paragraph without text. It must still hold one run with the
// properties, or text typed there would lose the formatting.
TEST(Splice, SplitAtTheEdgesKeepsTheFormatting) {
  auto at_start = load("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>abc</w:t></w:r></w:p>");
  ASSERT_TRUE(split_para(at_start, 0, 0));
  EXPECT_EQ(para_text(at_start, 0), "");
  EXPECT_EQ(para_text(at_start, 1), "abc");
  auto front = collect_runs(para_at(at_start, 0)->items);
  ASSERT_EQ(front.size(), 1u);
  ASSERT_TRUE(front[0]->rpr);
  EXPECT_EQ(front[0]->rpr->b, std::optional<bool>(true));

  auto at_end = load("<w:p><w:r><w:rPr><w:i/></w:rPr><w:t>abc</w:t></w:r></w:p>");
  ASSERT_TRUE(split_para(at_end, 0, 3));
  auto back = collect_runs(para_at(at_end, 1)->items);
  ASSERT_EQ(back.size(), 1u);
  ASSERT_TRUE(back[0]->rpr);
  EXPECT_EQ(back[0]->rpr->i, std::optional<bool>(true));
  ASSERT_TRUE(insert_text(at_end, 1, 0, "z"));
  // Offset 1 is right behind the typed "z", so this reads the properties that character got.
  EXPECT_EQ(run_props_at_offset(*para_at(at_end, 1), 1)->i, std::optional<bool>(true));
}

// The sectPr belongs to the last paragraph of a section. After a split that is the second one, and
// the first must not keep a copy, which would end the section twice.
TEST(Splice, SectionBreakStaysWithTheSecondParagraph) {
  auto doc = load(
      "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:pPr>"
      "<w:r><w:t>ab</w:t></w:r></w:p>");
  ASSERT_TRUE(split_para(doc, 0, 1));
  EXPECT_TRUE(para_sect_ids(doc.xml, *para_at(doc, 0)).empty());
  EXPECT_EQ(para_sect_ids(doc.xml, *para_at(doc, 1)).size(), 1u);
  EXPECT_EQ(count_of(saved_body(doc), "<w:sectPr"), 1u);
}

TEST(Splice, JoinKeepsTheFirstParagraphsPropertiesAndBothParagraphsKeptChildren) {
  auto doc = load(
      "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t>ab</w:t></w:r><w:bookmarkEnd w:id=\"3\"/></w:p>"
      "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:bookmarkStart w:id=\"4\" w:name=\"n\"/>"
      "<w:r><w:t>cd</w:t></w:r></w:p>");
  // Paragraph 1 is appended to paragraph 0. The first one's centring wins and the second one's
  // alignment is dropped with its properties.
  ASSERT_TRUE(join_para_with_prev(doc, 1));
  EXPECT_EQ(para_text(doc, 0), "abcd");
  const std::string saved = saved_body(doc);
  EXPECT_EQ(count_of(saved, "center"), 1u);
  EXPECT_EQ(count_of(saved, "right"), 0u);
  // The children keep their order across the seam: those of the first paragraph, then those of the
  // second, each at its place beside the text.
  EXPECT_LT(saved.find("bookmarkEnd"), saved.find("bookmarkStart")) << saved;
  EXPECT_LT(saved.find("bookmarkStart"), saved.find(">cd<")) << saved;
}

// One refused character rejects the insertion as a whole. A tab is accepted, while line feed,
// carriage return, other control characters, malformed UTF-8 such as a lone \xC3 and an empty text
// are not.
TEST(Splice, RefusedCharactersRefuseTheWholeText) {
  const struct {
    const char* text;
    bool accepted;
  } cases[] = {
      {"plain", true},     {"a\tb", true},          {"\xE2\x80\x8D", true},  {"a\nb", false},
      {"\r", false},       {"\xE2\x80\xA8", false}, {"\xEF\xBB\xBF", false}, {"\x01", false},
      {"\xC2\x85", false}, {"\xEF\xBF\xBE", false}, {"\xEF\xBF\xBF", false}, {"\xED\xA0\x80", false},
      {"\xC3", false},     {"\xE2\x80\x8B", false}, {"\xE2\x81\xA6", false}, {"", false},
  };
  for (const auto& c : cases) {
    auto doc = load("<w:p><w:r><w:t>x</w:t></w:r></w:p>");
    // PrintToString makes control characters and stray bytes readable in the failure message.
    EXPECT_EQ(insert_text(doc, 0, 1, c.text), c.accepted) << testing::PrintToString(std::string(c.text));
    // An accepted insertion advances the generation by one and adds one undo entry. A refused one
    // does neither, so the text has to be checked before anything changes.
    EXPECT_EQ(doc.generation, c.accepted ? 1u : 0u);
    EXPECT_EQ(doc.undo.size(), c.accepted ? 1u : 0u);
  }
}

// XML consumers may drop white space at the ends of a text unless xml:space says to preserve it,
// so the attribute has to appear as soon as the text ends in a space.
TEST(Splice, TypedSpacesArePreserved) {
  auto doc = load("<w:p><w:r><w:t>ab</w:t></w:r></w:p>");
  ASSERT_TRUE(insert_text(doc, 0, 2, " "));
  EXPECT_NE(saved_body(doc).find("xml:space=\"preserve\">ab </w:t>"), std::string::npos) << saved_body(doc);
}

// Changing a stretch of a paragraph in place writes what splitting it twice,
// changing the middle and joining the three writes: the same runs cut at
// the same places, kept children and zero-width items on the same sides.
// A paragraph's runs as "[key:text key:tab key:br ...]", one per run: the
// items each half of a split holds, and under which keys.
std::string run_items(const velm_wml::WmlParagraph& paragraph) {
  std::string out;
  for (const auto& [key, item] : paragraph.items) {
    // Takes the runs directly in the paragraph; bookmarks, hyperlinks and other items are passed
    // over.
    const auto* run = std::get_if<velm_wml::WmlRun>(&static_cast<const velm_wml::WmlInlineBase&>(item));
    if (run == nullptr) continue;
    // The star marks a run that has properties, so a case can tell a formatted empty run, written
    // "*[]", from no run at all.
    out += run->rpr ? "*[" : "[";
    for (const auto& [item_key, content] : run->items) {
      // Puts a space between items but none right after the opening bracket.
      if (out.back() != '[') out += ' ';
      // The key is part of the output because a split must leave it alone: when a text is cut in
      // two, both pieces keep the key of the original.
      out += std::to_string(item_key) + ":";
      const velm_wml::WmlRunItemBase& base = content;
      if (const auto* text = std::get_if<velm_wml::RunText>(&base)) {
        out += text->text;
      } else if (std::holds_alternative<velm_wml::RunTab>(base)) {
        out += "tab";
      } else if (std::holds_alternative<velm_wml::RunBreak>(base)) {
        out += "br";
      } else {
        out += "?";
      }
    }
    out += "]";
  }
  return out;
}

TEST(Splice, SplittingARunDividesItsItemsAtTheOffset) {
  // Tabs and breaks are a character each; an empty text is none.
  constexpr std::string_view kMixed =
      "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>ab</w:t><w:tab/><w:t>cd</w:t><w:br/><w:t>e</w:t></w:r></w:p>";
  // Texts of length zero sit at the start and in the middle, where the offset alone does not say
  // which half they belong to.
  constexpr std::string_view kEmptyTexts =
      "<w:p><w:r><w:t></w:t><w:t>ab</w:t><w:t></w:t><w:t>c</w:t></w:r></w:p>";
  // The middle letter takes two bytes. A cut at byte 2 would fall inside it, so these cases show
  // that offsets count characters.
  constexpr std::string_view kMultibyte = "<w:p><w:r><w:t>a\u00E9b</w:t></w:r></w:p>";
  // In the mixed run the items end at 2, 3, 5, 6 and 7. Offset 4 falls inside "cd", so "c" and "d"
  // both appear under key 3, while 3 and 6 fall between items and cut nothing. Offset 7 is the
  // end, and the second half has no run at all.
  const struct {
    std::string_view body;
    std::uint32_t offset;
    std::string first;
    std::string second;
  } cases[] = {
      // A formatted run split at its start leaves an empty copy in front.
      // Its items' keys count the properties as its first child.
      {kMixed, 0, "*[]", "*[1:ab 2:tab 3:cd 4:br 5:e]"},
      {kMixed, 1, "*[1:a]", "*[1:b 2:tab 3:cd 4:br 5:e]"},
      {kMixed, 2, "*[1:ab]", "*[2:tab 3:cd 4:br 5:e]"},
      {kMixed, 3, "*[1:ab 2:tab]", "*[3:cd 4:br 5:e]"},
      {kMixed, 4, "*[1:ab 2:tab 3:c]", "*[3:d 4:br 5:e]"},
      {kMixed, 6, "*[1:ab 2:tab 3:cd 4:br]", "*[5:e]"},
      {kMixed, 7, "*[1:ab 2:tab 3:cd 4:br 5:e]", ""},
      // An empty text leading at offset 0 goes first; one right at the
      // offset elsewhere goes second.
      {kEmptyTexts, 0, "[0:]", "[1:ab 2: 3:c]"},
      {kEmptyTexts, 1, "[0: 1:a]", "[1:b 2: 3:c]"},
      {kEmptyTexts, 2, "[0: 1:ab]", "[2: 3:c]"},
      {kMultibyte, 1, "[0:a]", "[0:\u00E9b]"},
      {kMultibyte, 2, "[0:a\u00E9]", "[0:b]"},
  };
  for (const auto& c : cases) {
    // Names the body and the offset in each failure message of this round.
    SCOPED_TRACE(std::string(c.body) + " at " + std::to_string(c.offset));
    auto doc = load(c.body);
    // Calls the run split directly, without split_para, so the halves show just what dividing the
    // items does.
    auto [first, second] = para_split_runs(first_para_mut(doc), c.offset, std::nullopt);
    EXPECT_EQ(run_items(first), c.first);
    EXPECT_EQ(run_items(second), c.second);
  }
}

// Loads each body twice. One copy is changed through para_change_range, the other by two splits, a
// change of the middle and two joins, and both have to write the same XML. The long way serves as
// the reference for the short one.
TEST(Splice, ChangingARangeInPlaceMatchesSplittingAndJoining) {
  // The text is "abc", "de", a tab and "f", 7 characters, with the bookmark start at 3 and its end
  // at 7. Ranges that begin or end at 3 test on which side the bookmark lands.
  constexpr std::string_view kRunsAndBookmark =
      "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:i/></w:rPr><w:t>abc</w:t></w:r>"
      "<w:bookmarkStart w:id=\"5\" w:name=\"m\"/><w:r><w:t>de</w:t></w:r><w:r><w:tab/><w:t>f</w:t></w:r>"
      "<w:bookmarkEnd w:id=\"5\"/></w:p>";
  // The link covers characters 2 to 6 of 8, so the ranges lie across its start, over exactly the
  // link, inside it and across its end. In the partial cases a run inside the link has to be cut.
  constexpr std::string_view kLink =
      "<w:p><w:r><w:t>ab</w:t></w:r><w:hyperlink w:anchor=\"x\"><w:r><w:t>cdef</w:t></w:r></w:hyperlink>"
      "<w:r><w:rPr><w:b/></w:rPr><w:t>gh</w:t></w:r></w:p>";
  // No kept children: the runs are cut where they stand. An empty
  // formatted run between two, a range from the start, one past the end.
  constexpr std::string_view kRunsOnly =
      "<w:p><w:r><w:rPr><w:i/></w:rPr><w:t>ab</w:t></w:r><w:r><w:rPr><w:u w:val=\"single\"/></w:rPr></w:r>"
      "<w:r><w:t>cd</w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>ef</w:t></w:r></w:p>";
  // One range, 3 to 10, ends behind the 6 characters of its body and has to act like one that ends
  // at the text's end.
  const struct {
    std::string_view body;
    std::uint32_t start;
    std::uint32_t end;
  } cases[] = {{kRunsOnly, 0, 1},
               {kRunsOnly, 0, 2},
               {kRunsOnly, 2, 4},
               {kRunsOnly, 1, 5},
               {kRunsOnly, 4, 6},
               {kRunsOnly, 5, 6},
               {kRunsOnly, 0, 6},
               {kRunsOnly, 3, 10},
               {kRunsAndBookmark, 0, 1},
               {kRunsAndBookmark, 1, 2},
               {kRunsAndBookmark, 0, 3},
               {kRunsAndBookmark, 3, 5},
               {kRunsAndBookmark, 2, 6},
               {kRunsAndBookmark, 5, 7},
               {kLink, 1, 3},
               {kLink, 2, 6},
               {kLink, 3, 5},
               {kLink, 5, 8},
               {kLink, 0, 7}};
  // Each range covers at least one character that is not bold yet, so setting bold has a visible
  // effect in all cases.
  RunMarks bold;
  bold.bold = Toggle::On;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.body) + " " + std::to_string(c.start) + ".." + std::to_string(c.end));
    auto in_place = load(c.body);
    std::string original;
    // Written out before the change, because the paragraph is then modified in place and its first
    // state would be gone.
    velm_wml::write_paragraph(in_place.xml, first_para(in_place), original);
    velm_wml::WmlParagraph& changed = first_para_mut(in_place);
    // The runs are cut at both ends of the range first and the callback then gets only the items
    // inside it, so text outside keeps its formatting.
    para_change_range(changed, c.start, c.end,
                      [&](velm_wml::WmlInline& item) { inline_set_marks(item, bold, {}); });

    auto joined = load(c.body);
    velm_wml::WmlParagraph& paragraph = first_para_mut(joined);
    // The paragraph is about to be moved from, and the front half of a split carries no source
    // identity. The node, the other attributes and the properties are therefore put aside here and
    // given back at the end, as a change in place leaves them alone.
    const velm_wml::NodeId node = paragraph.node;
    auto rest = paragraph.rest;
    auto ppr = paragraph.ppr;
    auto [before, tail] = para_split_runs(std::move(paragraph), c.start, std::nullopt);
    // The tail starts at the range's start, so the second offset is the length of the range: 2 to
    // 6 splits the tail at 4. For 3 to 10 that is 7, more than the 3 characters left, so the tail
    // goes into the middle whole.
    auto [middle, after] = para_split_runs(std::move(tail), c.end - c.start, std::nullopt);
    content_set_marks(middle.items, bold, {});
    // The middle has to be joined before the rest, since each join appends to the end of the first
    // part.
    join_paras_items(before, std::move(middle));
    join_paras_items(before, std::move(after));
    before.node = node;
    before.rest = std::move(rest);
    before.ppr = std::move(ppr);
    // Puts the result back into the document, so it is written from the same place and with the
    // same XML tree as any stored paragraph.
    paragraph = std::move(before);

    std::string now;
    std::string expected;
    velm_wml::write_paragraph(in_place.xml, changed, now);
    velm_wml::write_paragraph(joined.xml, paragraph, expected);
    EXPECT_EQ(now, expected);
    // Guards against a hollow match: two routes that both did nothing would also agree with each
    // other.
    EXPECT_NE(now, original);
  }
}

}  // namespace
