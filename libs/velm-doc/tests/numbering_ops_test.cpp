// The list commands: list membership, applying, clearing and re-levelling
// lists, Backspace at the start of an item and automatic lists.

#include <velm_doc/history.hpp>
#include <velm_doc/list_templates.hpp>
#include <velm_doc/numbering_ops.hpp>
#include <velm_doc/numbering_part.hpp>

#include "support.hpp"

namespace {

using namespace velm_doc;
using doc_test::count_of;
using doc_test::kNumbered1;
using doc_test::load;
using doc_test::saved_body;
using doc_test::texts;

// Paragraph styles "ListPara" (numId 5, level 2) and "Plain" (none).
constexpr std::string_view kStyles =
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:style w:type=\"paragraph\" w:styleId=\"Plain\"><w:pPr><w:jc w:val=\"left\"/></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"ListPara\"><w:pPr><w:numPr><w:ilvl w:val=\"2\"/>"
    "<w:numId w:val=\"5\"/></w:numPr></w:pPr></w:style></w:styles>";

// The properties element is written even when its content is empty, so a plain paragraph in these
// tests still has one.
std::string para(std::string_view ppr, std::string_view text) {
  return "<w:p><w:pPr>" + std::string(ppr) + "</w:pPr><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
}

// The level comes before the number, the order the schema asks for. Tests of numbering kept as raw
// markup write the two the other way round by hand.
std::string num_pr(std::string_view ilvl, std::string_view num_id) {
  return "<w:numPr><w:ilvl w:val=\"" + std::string(ilvl) + "\"/><w:numId w:val=\"" + std::string(num_id) +
         "\"/></w:numPr>";
}

// Gives a document with the two styles above and two lists that share one definition. List 5 has
// to exist because the style "ListPara" refers to it.
Doc load_with_lists(std::string_view body) {
  Doc doc = load(body);
  read_style_lists(doc, kStyles);
  const std::string template_part = numbering_root_xml(*template_text(kNumbered1));
  // numId 1 and 5 both use the Numbered 1 definition.
  std::string part = template_part;
  // The extra list goes right before the closing tag, after the definition it points to. The
  // search runs from the end to find that tag.
  part.insert(part.rfind("</w:numbering>"), "<w:num w:numId=\"5\"><w:abstractNumId w:val=\"0\"/></w:num>");
  EXPECT_TRUE(read_numbering_part(doc, part));
  return doc;
}

TextPos at(std::size_t p, std::uint32_t offset = 0) { return TextPos{p, offset}; }

TEST(ListMembership, DirectRawAndStyleListsAsATable) {
  struct Case {
    std::string name;
    std::string ppr;
    std::optional<ListInfo> expected;
  };
  // Levels run from 0 to 8, so 12 becomes 8. The id 4294967295 is cut to 2147483647, the largest
  // signed 32-bit value. Direct numbering wins over the style, and a direct id of 0 takes the
  // paragraph out of the style's list, so it reports no list at all.
  const Case cases[] = {
      {"typed", num_pr("3", "1"), ListInfo{1, 3}},
      {"no level", "<w:numPr><w:numId w:val=\"1\"/></w:numPr>", ListInfo{1, 0}},
      {"level capped", num_pr("12", "1"), ListInfo{1, 8}},
      {"id capped", num_pr("0", "4294967295"), ListInfo{2147483647, 0}},
      {"raw (out of order)", "<w:numPr><w:numId w:val=\"1\"/><w:ilvl w:val=\"4\"/></w:numPr>",
       ListInfo{1, 4}},
      {"style", "<w:pStyle w:val=\"ListPara\"/>", ListInfo{5, 2}},
      {"zero over style", "<w:pStyle w:val=\"ListPara\"/>" + num_pr("0", "0"), std::nullopt},
      {"plain style", "<w:pStyle w:val=\"Plain\"/>", std::nullopt},
      {"none", "", std::nullopt},
  };
  for (const Case& c : cases) {
    const Doc doc = load_with_lists(para(c.ppr, "x"));
    EXPECT_EQ(list_info_at(doc, 0), c.expected) << c.name;
  }
  // The document has one paragraph, so index 1 is past the end and gives no list instead of
  // failing.
  const Doc doc = load_with_lists(para("", "x"));
  EXPECT_EQ(list_info_at(doc, 1), std::nullopt);
}

TEST(ApplyNumbering, WritesTheLevelAndNumberAndDropsTheIndentation) {
  auto doc =
      load(para("<w:ind w:left=\"900\" w:hanging=\"200\"/>", "one") + para("<w:ind w:start=\"5\"/>", "two"));
  // The positions are given end first and the level is too deep: the command orders the range and
  // cuts level 12 to 8. The indentation has to go because direct indentation would override that
  // of the list level.
  ASSERT_TRUE(apply_numbering(doc, at(1, 2), at(0, 1), kNumbered1, 12));
  EXPECT_EQ(list_info_at(doc, 0), (ListInfo{1, 8}));
  EXPECT_EQ(list_info_at(doc, 1), (ListInfo{1, 8}));
  const std::string body = saved_body(doc);
  EXPECT_EQ(count_of(body, "<w:ind"), 0u) << body;  // typed and raw indentation both gone
  EXPECT_EQ(count_of(body, "<w:numPr><w:ilvl w:val=\"8\"/><w:numId w:val=\"1\"/></w:numPr>"), 2u) << body;
  // Two paragraphs and the new numbering part make up one undo step, and the step records that it
  // created the part.
  EXPECT_EQ(doc.undo.size(), 1u);
  ASSERT_TRUE(doc.undo.back().numbering);
  EXPECT_TRUE(doc.undo.back().numbering->part_created);

  // Moving from level 8 to 7 and then leaving the list must not bring the old indentation back;
  // undo alone does that.
  ASSERT_TRUE(change_list_level(doc, at(0), at(1), -1));
  ASSERT_TRUE(clear_numbering(doc, at(0), at(1)));
  EXPECT_EQ(count_of(saved_body(doc), "<w:ind"), 0u);

  // One undo per command; the first brings back the indentation and removes
  // the part the command created.
  ASSERT_TRUE(doc_undo(doc));
  ASSERT_TRUE(doc_undo(doc));
  ASSERT_TRUE(doc_undo(doc));
  // The part existed for this list alone, so with the first command undone the document has no
  // numbering again.
  EXPECT_FALSE(doc.numbering);
  EXPECT_EQ(saved_body(doc),
            para("<w:ind w:left=\"900\" w:hanging=\"200\"/>", "one") + para("<w:ind w:start=\"5\"/>", "two"));
}

TEST(ApplyNumbering, ReplacesARawNumberingChildWithTheTypedValue) {
  auto doc = load_with_lists(para("<w:numPr><w:numId w:val=\"1\"/><w:ilvl w:val=\"4\"/></w:numPr>", "x"));
  // The old numbering is in an order the typed model doesn't take and is kept as raw markup. It
  // must be removed when the typed value is set, or the paragraph would end up with two numPr
  // elements.
  ASSERT_TRUE(apply_numbering(doc, at(0), at(0), ExistingList{5}, 1));
  EXPECT_EQ(list_info_at(doc, 0), (ListInfo{5, 1}));
  const std::string body = saved_body(doc);
  EXPECT_EQ(count_of(body, "<w:numPr>"), 1u) << body;
  EXPECT_FALSE(doc.undo.back().numbering);  // an existing list adds nothing
}

TEST(ApplyNumbering, RefusalsChangeNothing) {
  auto doc = load(para("", "x"));
  // Three refusals: the document has no list 3, offset 5 is past the one character of text, and
  // the bullet family has no template 8.
  EXPECT_FALSE(apply_numbering(doc, at(0), at(0), ExistingList{3}, 0));
  EXPECT_FALSE(apply_numbering(doc, at(0), at(5), kNumbered1, 0));
  EXPECT_FALSE(apply_numbering(doc, at(0), at(0), TemplateChoice{ListFamily::Bullets, 8}, 0));
  // Arguments are checked before a numbering part is created, so a refusal leaves no empty part,
  // no undo step and the same generation.
  EXPECT_TRUE(doc.undo.empty());
  EXPECT_FALSE(doc.numbering);
  EXPECT_EQ(doc.generation, 0u);
}

TEST(ClearNumbering, RemovesOrOverridesAndLeavesPlainParagraphs) {
  auto doc = load_with_lists(para(num_pr("1", "1"), "a") + para("", "b") +
                             para("<w:pStyle w:val=\"ListPara\"/>", "c"));
  // The range mixes three cases. "a" has direct numbering, which is simply removed; "b" is in no
  // list and is left as it is; "c" gets its list from the style, which can't be removed here, so a
  // direct id of 0 is written to override it.
  ASSERT_TRUE(clear_numbering(doc, at(0), at(2)));
  EXPECT_EQ(list_info_at(doc, 0), std::nullopt);
  EXPECT_EQ(list_info_at(doc, 2), std::nullopt);
  const std::string body = saved_body(doc);
  EXPECT_EQ(count_of(body, "<w:numPr><w:numId w:val=\"0\"/></w:numPr>"), 1u) << body;
  // One numPr in the whole body shows that "a" lost its own and "b" gained none.
  EXPECT_EQ(count_of(body, "<w:numPr>"), 1u) << body;
  EXPECT_EQ(list_info_at(doc, 1), std::nullopt);
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"a", "b", "c"}));

  // With no list left in the range the command reports false and adds no undo step, so undo
  // doesn't stop at a change nobody can see.
  EXPECT_FALSE(clear_numbering(doc, at(0), at(2)));  // nothing left to clear
  EXPECT_EQ(doc.undo.size(), 1u);
}

TEST(ChangeListLevel, MovesBetweenLevelsAsATable) {
  struct Case {
    std::string name;
    std::string body;
    std::int8_t delta;
    bool changed;
    std::optional<ListInfo> first;
  };
  // From level 1, a delta of -3 stops at 0 and still counts as a change, while level 8 plus 1
  // stays at 8 and does not. A delta of 0 on a style list counts as a change because it writes the
  // style's list and level into the paragraph. One plain paragraph in the range refuses the
  // command for the list items beside it too.
  const Case cases[] = {
      {"down one", para(num_pr("1", "1"), "a"), 1, true, ListInfo{1, 2}},
      {"up past zero", para(num_pr("1", "1"), "a"), -3, true, ListInfo{1, 0}},
      {"already deepest", para(num_pr("8", "1"), "a"), 1, false, ListInfo{1, 8}},
      {"style list gets direct", para("<w:pStyle w:val=\"ListPara\"/>", "a"), 0, true, ListInfo{5, 2}},
      {"a plain paragraph refuses", para(num_pr("1", "1"), "a") + para("", "b"), 1, false, ListInfo{1, 1}},
      {"plain only", para("", "a"), 1, false, std::nullopt},
  };
  for (const Case& c : cases) {
    auto doc = load_with_lists(c.body);
    const std::string before = saved_body(doc);
    const std::size_t last = para_count(doc) - 1;
    EXPECT_EQ(change_list_level(doc, at(0), at(last), c.delta), c.changed) << c.name;
    EXPECT_EQ(list_info_at(doc, 0), c.first) << c.name;
    // A refused move must leave the saved markup as it was, not merely give the same list answer.
    if (!c.changed) {
      EXPECT_EQ(saved_body(doc), before) << c.name;
      EXPECT_TRUE(doc.undo.empty()) << c.name;
    }
  }
  auto doc = load_with_lists(para("<w:pStyle w:val=\"ListPara\"/>", "a"));
  ASSERT_TRUE(change_list_level(doc, at(0), at(0), 1));
  // The style supplies list 5 at level 2; the move writes list 5 at level 3 directly and leaves
  // the style alone.
  EXPECT_NE(saved_body(doc).find(num_pr("3", "5")), std::string::npos);
}

TEST(ChangeListLevel, AListWithAnEmptiedLevelIsNoTemplateAndMovesFreely) {
  // Numbered 1 with level 3 emptied: no text, no indentation, decimal.
  std::string text = *template_text(kNumbered1);
  const auto from = text.find("<w:lvl w:ilvl=\"3\"");
  // The 8 is the length of the closing tag, so the cut takes in the whole level element.
  const auto to = text.find("</w:lvl>", from) + 8;
  text.replace(from, to - from, "<w:lvl w:ilvl=\"3\"><w:start w:val=\"1\"/><w:lvlText w:val=\"\"/></w:lvl>");
  auto doc = load(para(num_pr("2", "1"), "a"));
  ASSERT_TRUE(read_numbering_part(doc, numbering_root_xml(text)));
  // Level 3's text is empty, so the list no longer matches Numbered 1 and the
  // move is allowed (a list that matches a template has no empty level).
  EXPECT_EQ(template_of_num(doc, 1), std::nullopt);
  // The move from level 2 to 3 lands on exactly the emptied level.
  EXPECT_TRUE(change_list_level(doc, at(0), at(0), 1));
}

TEST(ListKeys, BackspaceLeavesTheListKeepingTheTextInPlace) {
  auto doc = load_with_lists(para(num_pr("2", "1"), "a") + para("<w:pStyle w:val=\"ListPara\"/>", "b"));
  // Leaving the list would also lose the indentation its level supplies. The command writes that
  // indentation into the paragraph, so the text doesn't jump to the left.
  ASSERT_TRUE(list_key_action(doc, 0));
  EXPECT_EQ(list_info_at(doc, 0), std::nullopt);
  const auto* first = para_at(doc, 0);
  EXPECT_FALSE(first->ppr->numPr);
  EXPECT_EQ(first->ppr->ind->left, "2160");
  ASSERT_TRUE(list_key_action(doc, 1));
  // Paragraph 1 has its list from the style, so removing direct numbering would do nothing. It
  // gets the id 0 override, and the indentation is still looked up from the list it was in.
  EXPECT_EQ(para_at(doc, 1)->ppr->numPr->numId, "0");
  EXPECT_EQ(para_at(doc, 1)->ppr->ind->left, "2160");  // level 2 of Numbered 1
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"a", "b"}));
}

TEST(ListKeys, BackspaceStepsAnIndentedParagraphLeft) {
  auto doc = load(para("<w:ind w:left=\"900\" w:leftChars=\"3\"/>", "a"));
  std::vector<std::optional<std::string>> lefts;
  // Each call moves the paragraph 360 to the left: 900, 540, 180. From 180 a full step would pass
  // zero, so the left value is removed. The next call finds nothing to reduce and returns false,
  // which ends the loop.
  while (list_key_action(doc, 0)) {
    const auto* paragraph = para_at(doc, 0);
    const auto& left = paragraph->ppr->ind ? paragraph->ppr->ind->left : std::nullopt;
    lefts.push_back(left ? std::optional(left->text()) : std::nullopt);
    // The value in characters takes precedence over the plain one in word processors, so keeping
    // it would hide the step.
    EXPECT_FALSE(paragraph->ppr->ind && paragraph->ppr->ind->leftChars);
  }
  EXPECT_EQ(lefts, (std::vector<std::optional<std::string>>{"540", "180", std::nullopt}));
  EXPECT_FALSE(para_at(doc, 0)->ppr->ind);

  // Here the step gives exactly 0. The left value goes, but the hanging value is still in use, so
  // the indentation element must stay.
  auto hanging = load(para("<w:ind w:left=\"360\" w:hanging=\"360\"/>", "a"));
  ASSERT_TRUE(list_key_action(hanging, 0));
  ASSERT_TRUE(para_at(hanging, 0)->ppr->ind);
  EXPECT_FALSE(para_at(hanging, 0)->ppr->ind->left);
  EXPECT_EQ(para_at(hanging, 0)->ppr->ind->hanging, "360");

  // A negative, a missing and an unreadable indentation are all refused without an undo step,
  // which leaves the key free for its ordinary action.
  for (const std::string ppr : {"<w:ind w:left=\"-200\"/>", "", "<w:ind w:left=\"x\"/>"}) {
    auto plain = load(para(ppr, "a"));
    EXPECT_FALSE(list_key_action(plain, 0)) << ppr;
    EXPECT_TRUE(plain.undo.empty());
  }
  EXPECT_FALSE(list_key_action(doc, 7));
}

TEST(AutoformatList, TheTypedPrefixBecomesANewList) {
  // The attribute preserves the space after the full stop, so the typed prefix is three characters
  // long.
  auto doc = load("<w:p><w:r><w:t xml:space=\"preserve\">1. </w:t></w:r></w:p>");
  // The command removes the three characters and puts the paragraph into a new list at level 0.
  // Both belong to one undo step, so a single undo gives back the typed "1. " and takes away the
  // part the list created.
  ASSERT_TRUE(autoformat_list(doc, 0, 3, kNumbered1));
  EXPECT_EQ(texts(doc), std::vector<std::string>{""});
  EXPECT_EQ(list_info_at(doc, 0), (ListInfo{1, 0}));
  EXPECT_EQ(doc.undo.size(), 1u);
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(texts(doc), std::vector<std::string>{"1. "});
  EXPECT_EQ(list_info_at(doc, 0), std::nullopt);
  EXPECT_FALSE(doc.numbering);

  // After the undo the text is three characters long again. A prefix of 4 is longer than the text,
  // a prefix of 0 is empty, and paragraph 3 doesn't exist.
  EXPECT_FALSE(autoformat_list(doc, 0, 4, kNumbered1));
  EXPECT_FALSE(autoformat_list(doc, 0, 0, kNumbered1));
  EXPECT_FALSE(autoformat_list(doc, 3, 1, kNumbered1));
  EXPECT_FALSE(doc.numbering);
  // Pending additions are picked up by the next undo step, so any left here would be attached to
  // an unrelated edit.
  EXPECT_FALSE(doc.pending_numbering);
}

}  // namespace
