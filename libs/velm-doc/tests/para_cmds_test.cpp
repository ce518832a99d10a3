// The paragraph-level structure commands: breaks, horizontal rules, check
// boxes and check lists, moving paragraphs.

#include <velm_doc/breaks.hpp>
#include <velm_doc/checkbox.hpp>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/hr_insert.hpp>
#include <velm_doc/move_para.hpp>
#include <velm_doc/para_props.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_doc/word_stats.hpp>
#include <velm_xmltree/check.hpp>

#include "support.hpp"
#include "table_support.hpp"

namespace {

using namespace velm_doc;
using doc_test::count_of;
using doc_test::grid_table;
using doc_test::load;
using doc_test::para_xml;
using doc_test::saved_and_checked;
using doc_test::saved_body;
using doc_test::texts;

const std::string kBold = "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t></w:r></w:p>";

// The result of para_at is dereferenced without a check, so the index must name an existing
// paragraph.
const velm_wml::WmlParagraph& paragraph(const Doc& doc, std::size_t index) { return *para_at(doc, index); }

// The break stays as the last character of the first half, where the plain text shows it as a
// newline, and the rest of the text moves to a new paragraph. The offsets cover the start, the
// middle and the end of "abc".
TEST(Breaks, PageBreakSplitsTheParagraphAfterIt) {
  struct Case {
    std::uint32_t offset;
    std::vector<std::string> texts;
  };
  const Case cases[] = {{0, {"\n", "abc"}}, {1, {"a\n", "bc"}}, {3, {"abc\n", ""}}};
  for (const Case& c : cases) {
    auto doc = load(para_xml("abc") + "<w:sectPr/>");
    // Taken from the serializer and not from the input string, so the comparison after undo sees
    // only what the edit changed.
    const std::string before = doc_to_xml(doc);
    ASSERT_TRUE(insert_break(doc, 0, c.offset));
    EXPECT_EQ(texts(doc), c.texts) << c.offset;
    EXPECT_NE(saved_and_checked(doc).find("<w:br w:type=\"page\"/>"), std::string::npos);
    // A single undo restores the text, so inserting the break and splitting the paragraph form one
    // history step.
    ASSERT_TRUE(doc_undo(doc));
    EXPECT_EQ(doc_to_xml(doc), before);
  }
  auto doc = load(para_xml("abc") + "<w:sectPr/>");
  // "abc" has length 3, so 3 is the last valid offset and 4 is refused, as is paragraph 1 of a
  // one-paragraph document. A refusal leaves no undo entry.
  EXPECT_FALSE(insert_break(doc, 0, 4));
  EXPECT_FALSE(insert_break(doc, 1, 0));
  EXPECT_TRUE(doc.undo.empty());
}

// A sectPr in a paragraph's properties marks the last paragraph of its section. When a break at
// the end makes a new paragraph, the sectPr has to move there, or that paragraph would fall into
// the next section. The width of 100 is only a tag to find it by.
TEST(Breaks, AtTheEndTheNewParagraphKeepsTheFormattingAndTheSection) {
  auto doc = load(
      "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"100\"/></w:sectPr></w:pPr><w:r><w:rPr><w:b/></w:rPr>"
      "<w:t>bold</w:t></w:r></w:p>" +
      para_xml("x") + "<w:sectPr/>");
  ASSERT_TRUE(insert_break(doc, 0, 4));
  // The new paragraph has no text yet, so "more" can only turn out bold if the split left a
  // formatted run there for the typing to pick up.
  ASSERT_TRUE(insert_text(doc, 1, 0, "more"));
  const std::string body = saved_body(doc);
  bool bold_more = false;
  // Wraps each run in an item list of its own, because runs_plain_text takes a list, and so finds
  // the run whose whole text is "more".
  for (const auto* run : collect_runs(paragraph(doc, 1).items)) {
    std::string text;
    InlineItems one;
    one.emplace_back(0, velm_wml::WmlInline{*run});
    runs_plain_text(one, text);
    if (text == "more") bold_more = run->rpr && run->rpr->b == true;
  }
  EXPECT_TRUE(bold_more) << body;
  EXPECT_FALSE(paragraph(doc, 0).ppr && paragraph(doc, 0).ppr->sectPr);
  EXPECT_EQ(count_of(body, "<w:pgSz w:w=\"100\"/>"), 1u);
  // The page break is written before the section properties, so it still belongs to the section
  // they close.
  EXPECT_LT(body.find("w:type=\"page\""), body.find("<w:pgSz"));
}

// Unlike insert_break, this puts the break inside the paragraph and does not split it, for a page
// break as well as a line break.
TEST(Breaks, LineBreakRunKeepsTheParagraphCount) {
  auto doc = load(para_xml("abcd") + "<w:sectPr/>");
  ASSERT_TRUE(insert_break_run(doc, 0, 2, BreakKind::Line));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"ab\ncd"}));
  EXPECT_NE(saved_and_checked(doc).find("<w:br/>"), std::string::npos);
  // "ab\ncd" has 5 characters, so offset 5 is its end and is accepted. The length grows to 6, and
  // offset 7 is then one past the end and refused.
  ASSERT_TRUE(insert_break_run(doc, 0, 5, BreakKind::Page));
  EXPECT_EQ(para_char_len(doc, 0), 6u);
  EXPECT_FALSE(insert_break_run(doc, 0, 7, BreakKind::Line));
}

TEST(HorizontalRule, Patterns) {
  struct Case {
    std::string_view text;
    std::uint8_t preset;
  };
  // A pattern is three or more of one character and nothing else: "=====" still gives 1. Too short
  // ("--"), mixed ("-=-"), with a leading space or with trailing text gives 6, the result for no
  // pattern.
  const Case cases[] = {{"---", 0},  {"===", 1},  {"___", 2},  {"***", 3}, {"~~~~~~", 4},
                        {"###", 5},  {"--", 6},   {"-=-", 6},  {"", 6},    {"aaa", 6},
                        {"---x", 6}, {" ---", 6}, {"=====", 1}};
  for (const Case& c : cases) EXPECT_EQ(hr_pattern_of_text(c.text), c.preset) << c.text;
  // Preset 4 is the one the table above gives for a row of tildes.
  const auto wave = hr_border_preset(4);
  ASSERT_TRUE(wave);
  EXPECT_EQ(wave->val, "wave");
  ASSERT_TRUE(wave->sz && wave->space);
  // Border sizes are in eighths of a point, so 6 is a line of 0.75 pt.
  EXPECT_EQ(wave->sz->text(), "6");
  EXPECT_EQ(wave->space->text(), "1");
  EXPECT_EQ(wave->color, "auto");
}

// The rule is no object of its own: the pattern paragraph is removed and the paragraph before it
// gets a bottom border.
TEST(HorizontalRule, TheRuleGoesToThePreviousParagraph) {
  auto doc =
      load("<w:p><w:pPr><w:pBdr><w:top w:val=\"single\"/></w:pBdr></w:pPr><w:r><w:t>text</w:t></w:r></w:p>" +
           para_xml("---") + para_xml("") + "<w:sectPr/>");
  const std::string before = doc_to_xml(doc);
  // Paragraph 1 holds the dashes. It goes away and paragraph 0 takes the border, so the three
  // paragraphs become "text" and the empty one.
  EXPECT_EQ(insert_hr(doc, 1, 0), HrInsertResult::Done);
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"text", ""}));
  // The top border the paragraph already had must survive, with the new bottom border written
  // after it in the same pBdr.
  EXPECT_NE(
      saved_and_checked(doc).find("<w:pBdr><w:top w:val=\"single\"/><w:bottom w:val=\"single\" w:sz=\"6\" "
                                  "w:space=\"1\" w:color=\"auto\"/></w:pBdr>"),
      std::string::npos);
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(doc_to_xml(doc), before);

  // Two paragraphs of one slot (made by a split).
  auto split = load(para_xml("text---") + "<w:sectPr/>");
  // Splitting "text---" at 4 gives "text" and "---" in the same slot, so removing the pattern
  // paragraph must not take its neighbour along.
  ASSERT_TRUE(split_para(split, 0, 4));
  EXPECT_EQ(insert_hr(split, 1, 1), HrInsertResult::Done);
  EXPECT_EQ(texts(split), (std::vector<std::string>{"text"}));
  // Preset 1, which the "===" pattern selects, draws a double line.
  EXPECT_EQ(paragraph(split, 0).ppr->pBdr->bottom->val, "double");
}

TEST(HorizontalRule, FirstParagraphAndRefusals) {
  auto first = load(para_xml("___") + para_xml("x") + "<w:sectPr/>");
  // With no paragraph before it, the pattern paragraph takes the border itself and only loses its
  // text.
  EXPECT_EQ(insert_hr(first, 0, 2), HrInsertResult::Done);
  EXPECT_EQ(texts(first), (std::vector<std::string>{"", "x"}));
  EXPECT_EQ(paragraph(first, 0).ppr->pBdr->bottom->sz->text(), "12");

  struct Case {
    const char* name;
    std::string body;
    std::size_t para;
    HrInsertResult result;
  };
  // Each case is refused for its own reason. The border may not cross from a table cell into the
  // body, and neither of the two paragraphs may carry a sectPr, since removing or joining across
  // it would disturb the sections. The last case asks for paragraph 3 where only paragraph 0
  // exists.
  const Case cases[] = {
      {"previous paragraph outside the cell",
       para_xml("x") + "<w:tbl><w:tr><w:tc>" + para_xml("---") + "</w:tc></w:tr></w:tbl><w:sectPr/>", 1,
       HrInsertResult::OtherContainer},
      {"pattern ends a section",
       para_xml("x") + "<w:p><w:pPr><w:sectPr/></w:pPr><w:r><w:t>---</w:t></w:r></w:p><w:sectPr/>", 1,
       HrInsertResult::SectionBreak},
      {"previous ends a section",
       "<w:p><w:pPr><w:sectPr/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>" + para_xml("---") + "<w:sectPr/>", 1,
       HrInsertResult::SectionBreak},
      {"past the end", para_xml("---") + "<w:sectPr/>", 3, HrInsertResult::NotFound},
  };
  for (const Case& c : cases) {
    auto doc = load(c.body);
    const std::string before = doc_to_xml(doc);
    EXPECT_EQ(insert_hr(doc, c.para, 0), c.result) << c.name;
    // A refused call must leave both the written document and the undo stack as they were, so a
    // caller has nothing to roll back.
    EXPECT_EQ(doc_to_xml(doc), before) << c.name;
    EXPECT_TRUE(doc.undo.empty()) << c.name;
  }
}

TEST(HorizontalRule, StyleOverARange) {
  auto doc = load("<w:p><w:pPr><w:pBdr><w:left w:val=\"dotted\"/></w:pBdr></w:pPr></w:p>" + para_xml("b") +
                  grid_table(1, 1) + para_xml("c") + "<w:sectPr/>");
  // The result is not a count of paragraphs: four get the border here, the one in the table cell
  // included, and the result is 3. The call below from paragraph 9, which does not exist, gives 2.
  EXPECT_EQ(set_hr_style(doc, {0, 0}, {3, 1}), 3);
  for (std::size_t p = 0; p < 4; ++p) EXPECT_EQ(paragraph(doc, p).ppr->pBdr->bottom->val, "single") << p;
  // Only the bottom border is set, so a left border that was there before stays.
  EXPECT_EQ(paragraph(doc, 0).ppr->pBdr->left->val, "dotted");
  // The whole range is one undo entry, not one per paragraph.
  EXPECT_EQ(doc.undo.size(), 1u);
  saved_and_checked(doc);
  EXPECT_EQ(set_hr_style(doc, {9, 0}, {0, 0}), 2);
  EXPECT_EQ(doc.undo.size(), 1u);
}

// The second content control brings an id of 5 into the document, so the box inserted in paragraph
// 0 has to find one that is not taken.
TEST(CheckBox, InsertWritesTheContentControl) {
  auto doc = load("<w:p/><w:sdt><w:sdtPr><w:id w:val=\"5\"/></w:sdtPr><w:sdtContent>" + para_xml("c") +
                  "</w:sdtContent></w:sdt>" + "<w:sectPr/>");
  ASSERT_TRUE(insert_checkbox(doc, 0));
  // The box itself counts as no character; the 1 is the space inserted after it. Text offsets in a
  // boxed paragraph are therefore one higher than in the bare text.
  EXPECT_EQ(para_char_len(doc, 0), 1u);
  // A paragraph holds at most one box, so a second insertion is refused.
  EXPECT_FALSE(insert_checkbox(doc, 0));
  const std::string body = saved_body(doc);
  // The box is placed as the first item of the paragraph. The cast names the variant base that
  // std::get reads from.
  const auto& box = std::get<velm_wml::SdtCheckbox>(
      static_cast<const velm_wml::WmlInlineBase&>(paragraph(doc, 0).items.front().second));
  ASSERT_TRUE(box.identity);
  EXPECT_NE(*box.identity, 5u);
  // The id must also fit a signed 32-bit integer, whose maximum is 0x7FFFFFFF.
  EXPECT_LE(*box.identity, 0x7FFFFFFFu);
  // The id is chosen at insertion, so it is read back from the box and spliced into the expected
  // text; the rest has to match byte for byte.
  const std::string expected = "<w:p><w:sdt><w:sdtPr><w:id w:val=\"" + std::to_string(*box.identity) +
                               "\"/><w14:checkbox><w14:checked w14:val=\"0\"/><w14:checkedState "
                               "w14:val=\"2612\" w14:font=\"MS Gothic\"/>"
                               "<w14:uncheckedState w14:val=\"2610\" w14:font=\"MS "
                               "Gothic\"/></w14:checkbox></w:sdtPr><w:sdtContent><w:r>"
                               "<w:rPr><w:rFonts w:ascii=\"MS Gothic\" w:eastAsia=\"MS Gothic\" w:hAnsi=\"MS "
                               "Gothic\" w:hint=\"eastAsia\"/>"
                               "</w:rPr><w:t>\u2610</w:t></w:r></w:sdtContent></w:sdt><w:r><w:t "
                               "xml:space=\"preserve\"> </w:t></w:r></w:p>";
  // Compares the start of the body only, because the content control from the input follows the
  // first paragraph.
  EXPECT_EQ(body.substr(0, expected.size()), expected);
  saved_and_checked(doc);
  // The plain text is a single space, yet the paragraph counts as one word, which comes from the
  // box.
  EXPECT_EQ(paragraph_words(paragraph(doc, 0)), 1u);
}

TEST(CheckBox, TheWord2010PrefixIsDeclaredIgnorableOrRefused) {
  auto plain = doc_from_xml(
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"x\" "
      "xmlns:x=\"urn:x\"><w:body><w:p/></w:body></w:document>");
  ASSERT_TRUE(plain);
  // The box needs w14 elements, so inserting it has to declare that prefix on the root and add it
  // to mc:Ignorable, which lets readers that do not know the namespace skip them.
  ASSERT_TRUE(insert_checkbox(*plain, 0));
  const std::string saved = saved_and_checked(*plain);
  // Cut at the first '>' so that matches further down in the document cannot satisfy the checks on
  // the root element.
  const std::string root = saved.substr(0, saved.find('>'));
  EXPECT_NE(root.find("xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\""),
            std::string::npos);
  // The existing entry "x" has to stay in the list, with w14 added after it.
  EXPECT_NE(root.find("mc:Ignorable=\"x w14\""), std::string::npos) << root;

  // Here w14 is already bound to another namespace, so w14:checkbox would mean something else. The
  // single and the range command both refuse, and neither leaves an undo entry.
  auto clash = doc_from_xml(
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:w14=\"urn:other\"><w:body><w:p/><w:p/></w:body></w:document>");
  ASSERT_TRUE(clash);
  EXPECT_FALSE(insert_checkbox(*clash, 0));
  EXPECT_FALSE(toggle_checkboxes_in_range(*clash, {0, 0}, {1, 0}));
  EXPECT_TRUE(clash->undo.empty());
}

// Ticking strikes the item's text through and unticking takes that back. Text that was struck
// before the box was ticked has to come out of both steps still struck.
TEST(CheckBox, TogglingStrikesThroughUnlessTheTextWasStruck) {
  auto doc =
      load(para_xml("task") + "<w:p><w:r><w:rPr><w:strike/></w:rPr><w:t>done</w:t></w:r></w:p><w:sectPr/>");
  ASSERT_TRUE(insert_checkbox(doc, 0));
  ASSERT_TRUE(insert_checkbox(doc, 1));
  // The box is found at offset 0; offset 1 lies behind the inserted space, where there is none to
  // toggle.
  EXPECT_FALSE(toggle_checkbox(doc, 0, 1));
  ASSERT_TRUE(toggle_checkbox(doc, 0, 0));
  std::string body = saved_body(doc);
  EXPECT_NE(body.find("<w14:checked w14:val=\"1\"/>"), std::string::npos);
  EXPECT_NE(body.find("<w:rPr><w:strike/></w:rPr><w:t>task</w:t>"), std::string::npos) << body;
  ASSERT_TRUE(toggle_checkbox(doc, 0, 0));
  body = saved_body(doc);
  // Unticking does not drop the strike element but writes it as explicitly off.
  EXPECT_NE(body.find("<w:rPr><w:strike w:val=\"0\"/></w:rPr><w:t>task</w:t>"), std::string::npos) << body;

  // Paragraph 1 was struck in the input, so after ticking and unticking its plain strike must be
  // back, without the explicit off value that "task" has.
  ASSERT_TRUE(toggle_checkbox(doc, 1, 0));
  ASSERT_TRUE(toggle_checkbox(doc, 1, 0));
  EXPECT_NE(saved_body(doc).find("<w:rPr><w:strike/></w:rPr><w:t>done</w:t>"), std::string::npos);
  // Takes back only the last toggle, so the box of paragraph 1 is checked again. It is the only
  // checked one at this point, since the first box was unticked.
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_NE(saved_body(doc).find("<w14:checked w14:val=\"1\"/>"), std::string::npos);
  saved_and_checked(doc);
}

// This box has no fonts and no run properties, unlike the ones insert_checkbox writes. Toggling
// may change its state and its glyph but must not add the missing parts.
TEST(CheckBox, ABoxFromTheFileIsWrittenAsReadAfterTwoToggles) {
  const std::string box =
      "<w:p><w:sdt><w:sdtPr><w:id w:val=\"9\"/><w14:checkbox><w14:checked w14:val=\"0\"/><w14:checkedState "
      "w14:val=\"2612\"/>"
      "<w14:uncheckedState w14:val=\"2610\"/></w14:checkbox>"
      "</w:sdtPr><w:sdtContent><w:r><w:t>\u2610</w:t></w:r></w:sdtContent></w:sdt><w:r><w:t>x</w:t></w:r></"
      "w:p>";
  auto doc = load(box + "<w:sectPr/>");
  ASSERT_TRUE(toggle_checkbox(doc, 0, 0));
  EXPECT_NE(saved_body(doc).find("<w14:checked w14:val=\"1\"/>"), std::string::npos);
  EXPECT_NE(saved_body(doc).find("\u2612"), std::string::npos);
  ASSERT_TRUE(toggle_checkbox(doc, 0, 0));
  const std::string body = saved_body(doc);
  // Compares up to the end of the content control only, because the toggles also touch the strike
  // of the text after it.
  EXPECT_EQ(body.substr(0, body.find("</w:sdt>")), box.substr(0, box.find("</w:sdt>")));
}

TEST(CheckBox, RemovingACheckedBoxTakesItsStrikeAway) {
  auto doc = load(para_xml("item") + "<w:sectPr/>");
  ASSERT_TRUE(insert_checkbox(doc, 0));
  ASSERT_TRUE(toggle_checkbox(doc, 0, 0));
  ASSERT_TRUE(remove_checkbox(doc, 0));
  // The space that came with the box is ordinary text and stays when the box is removed.
  EXPECT_EQ(texts(doc), (std::vector<std::string>{" item"}));
  EXPECT_FALSE(holds_checkbox(paragraph(doc, 0)));
  // Looks for a strike that is on; an explicitly disabled one is written with a value and would
  // not match.
  EXPECT_EQ(count_of(saved_body(doc), "<w:strike/>"), 0u);
  EXPECT_FALSE(remove_checkbox(doc, 0));
}

// The paragraph also ends a section, so splitting it has to sort out the tick, the strike and the
// section properties together.
TEST(CheckBox, EnterInAnItemStartsANewUncheckedItem) {
  auto doc = load(
      "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"100\"/></w:sectPr></w:pPr><w:r><w:t>buy milk</w:t></w:r>"
      "</w:p><w:sectPr/>");
  ASSERT_TRUE(insert_checkbox(doc, 0));
  ASSERT_TRUE(toggle_checkbox(doc, 0, 0));
  const std::string before = doc_to_xml(doc);
  // The text is " buy milk" once the box and its space are in, so offset 5 falls after " buy ".
  // The rest, "milk", gets a box and a space of its own and becomes " milk".
  ASSERT_TRUE(split_checkbox_para(doc, 0, 5));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{" buy ", " milk"}));
  EXPECT_TRUE(holds_checkbox(paragraph(doc, 1)));
  const std::string body = saved_body(doc);
  // Skips the 6 characters of "</w:p>", so the second part starts right behind the first
  // paragraph.
  const std::string second = body.substr(body.find("</w:p>") + 6);
  // The tick stays with the first item, and the new one starts unchecked.
  EXPECT_EQ(count_of(body, "<w14:checked w14:val=\"1\"/>"), 1u);
  EXPECT_EQ(count_of(second, "<w14:checked w14:val=\"0\"/>"), 1u);
  // Searching for the bare word also rules out a strike written as off: the new item carries no
  // trace of the old tick.
  EXPECT_EQ(count_of(second, "strike"), 0u) << second;
  // The section properties go with the second paragraph, which is now the last one of that
  // section.
  EXPECT_NE(second.find("<w:pgSz"), std::string::npos);
  // The range runs to 5 but only two paragraphs exist, so there are two flags.
  EXPECT_EQ(checkbox_flags(doc, 0, 5), (std::vector<bool>{true, true}));
  saved_and_checked(doc);
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(doc_to_xml(doc), before);
  EXPECT_FALSE(split_checkbox_para(doc, 0, 99));
}

// The first paragraph of the range decides for the whole range: if it has a box, boxes are
// removed, otherwise they are added where missing.
TEST(CheckList, TheFirstParagraphDecides) {
  auto doc = load(para_xml("a") + para_xml("b") + grid_table(1, 1) + para_xml("c") + "<w:sectPr/>");
  const std::string before = doc_to_xml(doc);
  // The end comes before the start here, so both orders are accepted. The paragraph in the table
  // cell gets a box like the others.
  ASSERT_TRUE(toggle_checkboxes_in_range(doc, {3, 0}, {0, 0}));
  EXPECT_EQ(checkbox_flags(doc, 0, 3), (std::vector<bool>{true, true, true, true}));
  // The ids are handed out within one command, so each new box must also see those made just
  // before it. Four distinct ids prove that.
  std::unordered_set<std::uint32_t> ids;
  for (std::size_t p = 0; p < 4; ++p) {
    ids.insert(*std::get<velm_wml::SdtCheckbox>(
                    static_cast<const velm_wml::WmlInlineBase&>(paragraph(doc, p).items.front().second))
                    .identity);
  }
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_EQ(doc.undo.size(), 1u);
  saved_and_checked(doc);
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(doc_to_xml(doc), before);

  // A boxed first paragraph removes; an unboxed first paragraph adds.
  ASSERT_TRUE(insert_checkbox(doc, 1));
  // Only "b" has a box now. Paragraph "a" has none and leads the range, so "a" gains one and "b"
  // keeps its own. Later, with "a" boxed and "b" not, the same range removes instead.
  ASSERT_TRUE(toggle_checkboxes_in_range(doc, {0, 0}, {1, 0}));
  EXPECT_EQ(checkbox_flags(doc, 0, 1), (std::vector<bool>{true, true}));
  ASSERT_TRUE(toggle_checkboxes_in_range(doc, {1, 0}, {1, 0}));
  EXPECT_EQ(checkbox_flags(doc, 0, 1), (std::vector<bool>{true, false}));
  ASSERT_TRUE(toggle_checkboxes_in_range(doc, {0, 0}, {1, 0}));
  EXPECT_EQ(checkbox_flags(doc, 0, 1), (std::vector<bool>{false, false}));
  // The end names paragraph 9 of four, so the whole command is refused.
  EXPECT_FALSE(toggle_checkboxes_in_range(doc, {0, 0}, {9, 0}));
}

// Both items are ticked before their boxes go. The strike on "mine" came from its tick and has to
// go too, while "struck" had its own in the input and must keep it.
TEST(CheckList, RemovingTakesAwayOnlyTheStrikeTheBoxesMade) {
  auto doc =
      load(para_xml("mine") + "<w:p><w:r><w:rPr><w:strike/></w:rPr><w:t>struck</w:t></w:r></w:p><w:sectPr/>");
  ASSERT_TRUE(toggle_checkboxes_in_range(doc, {0, 0}, {1, 0}));
  ASSERT_TRUE(toggle_checkbox(doc, 0, 0));
  ASSERT_TRUE(toggle_checkbox(doc, 1, 0));
  ASSERT_TRUE(toggle_checkboxes_in_range(doc, {0, 0}, {1, 0}));
  const std::string body = saved_body(doc);
  EXPECT_NE(body.find("<w:strike w:val=\"0\"/></w:rPr><w:t>mine</w:t>"), std::string::npos) << body;
  EXPECT_NE(body.find("<w:rPr><w:strike/></w:rPr><w:t>struck</w:t>"), std::string::npos) << body;
}

// Moving swaps a paragraph with its direct neighbour in the same container, so the ends of the
// document and the edges of tables and cells are barriers.
TEST(MoveParagraph, SwapsWithinItsContainer) {
  auto doc = load(para_xml("one") + para_xml("two") + grid_table(1, 1) + para_xml("three") + "<w:sectPr/>");
  const std::string before = doc_to_xml(doc);
  EXPECT_FALSE(move_para(doc, 0, false));
  EXPECT_FALSE(move_para(doc, 3, true));
  EXPECT_FALSE(move_para(doc, 1, true));   // a table below
  EXPECT_FALSE(move_para(doc, 2, false));  // out of the cell
  // A refused move must leave no undo entry and must not ask for a full relayout; a successful one
  // does both.
  EXPECT_TRUE(doc.undo.empty());
  EXPECT_FALSE(doc.needs_full_relayout);
  ASSERT_TRUE(move_para(doc, 0, true));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"two", "one", "r0c0", "three"}));
  EXPECT_TRUE(doc.needs_full_relayout);
  EXPECT_NE(saved_and_checked(doc).find("two</w:t></w:r></w:p><w:p><w:r><w:t>one"), std::string::npos);
  // Moving "one" back up restores the written document exactly, yet counts as a second step.
  // Undoing it therefore leads to the state after the first move, not to the start.
  ASSERT_TRUE(move_para(doc, 1, false));
  EXPECT_EQ(doc.undo.size(), 2u);
  EXPECT_EQ(doc_to_xml(doc), before);
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"two", "one", "r0c0", "three"}));

  auto split = load(para_xml("abcd") + "<w:sectPr/>");
  // The two halves "ab" and "cd" share one slot, so this move has to swap inside the slot and not
  // between slots.
  ASSERT_TRUE(split_para(split, 0, 2));
  ASSERT_TRUE(move_para(split, 1, false));
  EXPECT_EQ(texts(split), (std::vector<std::string>{"cd", "ab"}));
  saved_and_checked(split);
}

TEST(MoveParagraph, TheSectionPropertiesTravelWithTheirParagraph) {
  auto doc = load(para_xml("a") + "<w:p><w:pPr><w:sectPr/></w:pPr><w:r><w:t>b</w:t></w:r></w:p>" +
                  para_xml("c") + "<w:sectPr/>");
  // Paragraph "b" carries the sectPr and moves from 1 to 0. The properties go with it, so "a" now
  // comes after the section end.
  ASSERT_TRUE(move_para(doc, 1, false));
  EXPECT_TRUE(paragraph(doc, 0).ppr && paragraph(doc, 0).ppr->sectPr);
  EXPECT_FALSE(paragraph(doc, 1).ppr && paragraph(doc, 1).ppr->sectPr);
}

}  // namespace
