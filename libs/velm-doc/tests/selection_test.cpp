// Selection spans and the edits over a selection.

#include <gtest/gtest.h>

#include <velm_doc/history.hpp>
#include <velm_doc/selection.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_xmltree/check.hpp>

#include "find_support.hpp"
#include "support.hpp"

namespace {

using namespace velm_doc;
using doc_test::load;
using doc_test::p;
using doc_test::texts;

std::string sect_p(std::string_view text) {
  return "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:pPr><w:r><w:t>" +
         std::string(text) + "</w:t></w:r></w:p>";
}
// Paragraphs in cells share one numbering with the rest of the document. For a, this table and b
// the indexes are a 0, x 1, y 2 and b 3, which the cases below rely on.
std::string table(std::string_view a, std::string_view b) {
  return "<w:tbl><w:tr><w:tc>" + p(a) + "</w:tc><w:tc>" + p(b) + "</w:tc></w:tr></w:tbl>";
}
const std::string kBodySect = "<w:sectPr><w:pgSz w:w=\"12240\"/></w:sectPr>";

enum class Expect { Flat, Crossing, Invalid };

Expect kind_of(const SelectionSpan& span) {
  if (std::holds_alternative<FlatSpan>(span)) return Expect::Flat;
  if (std::holds_alternative<CrossingSpan>(span)) return Expect::Crossing;
  return Expect::Invalid;
}

struct SpanCase {
  const char* name;
  std::string body;
  std::size_t p0;
  std::uint32_t o0;
  std::size_t p1;
  std::uint32_t o1;
  Expect expect;
};

TEST(SelectionSpan, ClassifiesTheCases) {
  const std::string two_tables = p("a") + table("x", "y") + table("u", "v") + p("b");
  // An offset may equal the paragraph's length but not pass it. A section is allowed on the first
  // paragraph of the selection, not on a later one. A table has to be taken whole: the selection
  // may start at its very beginning or stop at its very end, provided the other end is in an
  // ordinary paragraph outside it. With two_tables the numbers run to b at 5, so 1 to 4 goes from
  // the start of one table to the end of the next and is refused.
  const SpanCase cases[] = {
      {"equal ends", p("abc"), 0, 1, 0, 1, Expect::Flat},
      {"end at length", p("abc"), 0, 0, 0, 3, Expect::Flat},
      {"end past length", p("abc"), 0, 0, 0, 4, Expect::Invalid},
      {"middle has section", p("a") + sect_p("b") + p("c"), 0, 0, 2, 1, Expect::Invalid},
      {"last has section", p("a") + p("b") + sect_p("c"), 0, 0, 2, 1, Expect::Invalid},
      {"first has section", sect_p("a") + p("b") + p("c"), 0, 0, 2, 1, Expect::Flat},
      {"table between", p("a") + table("x", "y") + p("b"), 0, 1, 3, 0, Expect::Crossing},
      {"into cell middle", p("a") + table("x", "y") + p("b"), 0, 0, 1, 1, Expect::Invalid},
      {"to table end", p("a") + table("x", "y") + p("b"), 0, 0, 2, 1, Expect::Crossing},
      {"from table start", p("a") + table("x", "y") + p("b"), 1, 0, 3, 1, Expect::Crossing},
      {"from table middle", p("a") + table("x", "y") + p("b"), 2, 0, 3, 1, Expect::Invalid},
      {"table to table", two_tables, 1, 0, 4, 1, Expect::Invalid},
      {"two cells", p("a") + table("x", "y") + p("b"), 1, 0, 2, 1, Expect::Invalid},
      {"body section between", p("a") + kBodySect + p("b"), 0, 0, 1, 1, Expect::Invalid},
      {"past the end", p("a"), 0, 0, 1, 0, Expect::Invalid},
  };
  for (const auto& c : cases) {
    const Doc doc = load(c.body);
    EXPECT_EQ(kind_of(selection_span(doc, c.p0, c.o0, c.p1, c.o1)), c.expect) << c.name;
  }
}

TEST(SelectionSpan, CrossingRecordsEdgesAndWholeBlocks) {
  const Doc doc = load(p("a") + table("x", "y") + p("b"));
  const auto span = selection_span(doc, 0, 1, 3, 0);
  const auto* crossing = std::get_if<CrossingSpan>(&span);
  ASSERT_NE(crossing, nullptr);
  EXPECT_EQ(crossing->start.kind, SpanEdgeKind::InParagraph);
  EXPECT_EQ(crossing->end.kind, SpanEdgeKind::InParagraph);
  EXPECT_TRUE(crossing->inner_slots.empty());
  ASSERT_EQ(crossing->whole_blocks.size(), 1u);
  // Stopping at the end of y takes in the table's last cell, so that edge is the table itself and
  // not a point in a paragraph.
  const auto to_end = selection_span(doc, 0, 0, 2, 1);
  ASSERT_TRUE(std::holds_alternative<CrossingSpan>(to_end));
  EXPECT_EQ(std::get<CrossingSpan>(to_end).end.kind, SpanEdgeKind::WholeTable);
}

TEST(SelectionSpan, ARemovedTableLeavesAFlatSpan) {
  Doc doc = load(p("a") + table("x", "y") + p("b"));
  ASSERT_TRUE(std::holds_alternative<CrossingSpan>(selection_span(doc, 0, 1, 3, 0)));
  // Index 1 counts blocks, not paragraphs: a, the table, b. node is a copy, so it stays usable
  // while the removal changes the blocks.
  const auto& block = doc.wml.body->blocks[1].second;
  const NodeId node = std::get<velm_wml::WmlTable>(static_cast<const velm_wml::WmlBlockBase&>(block)).node;
  apply_block_removal(doc, 1, node.value, true);
  ASSERT_EQ(para_count(doc), 2u);
  EXPECT_TRUE(std::holds_alternative<FlatSpan>(selection_span(doc, 0, 1, 1, 0)));
  ASSERT_TRUE(edit_selection(doc, {0, 1}, {1, 0}, SelectionInsert::nothing()));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"ab"}));
}

TEST(SelectionSpan, EditableAndLineRules) {
  const Doc doc = load(p("a") + table("x", "y") + p("b"));
  // Both ends are the same here, and the offset of 9 is accepted although the paragraph has 1
  // character. The paragraph itself must exist: the last index is 3, so 4 fails.
  EXPECT_TRUE(selection_is_editable(doc, {0, 9}, {0, 9}));
  EXPECT_FALSE(selection_is_editable(doc, {4, 0}, {4, 0}));
  // The ends may come in reverse order. A selection across a table takes one line but not two.
  EXPECT_TRUE(selection_accepts_lines(doc, {3, 0}, {0, 1}, 1));
  EXPECT_FALSE(selection_accepts_lines(doc, {0, 1}, {3, 0}, 2));
}

TEST(SelectionEdit, DeletesAndReplacesWithinAndAcrossParagraphs) {
  Doc doc = load(p("hello world") + p("middle") + p("tail end"));
  EXPECT_TRUE(edit_selection(doc, {0, 11}, {0, 5}, SelectionInsert::nothing()));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"hello", "middle", "tail end"}));
  // Keeps hel from the first paragraph and end from the third, whose offset 5 is just after the
  // space; the middle paragraph goes.
  EXPECT_TRUE(edit_selection(doc, {0, 3}, {2, 5}, SelectionInsert::of_text("X")));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"helXend"}));
  // Nothing selected and nothing to insert is no edit. The next two texts are refused for a line
  // break and for a byte order mark.
  EXPECT_FALSE(edit_selection(doc, {0, 2}, {0, 2}, SelectionInsert::nothing()));
  EXPECT_FALSE(edit_selection(doc, {0, 0}, {0, 2}, SelectionInsert::of_text("a\nb")));
  EXPECT_FALSE(edit_selection(doc, {0, 0}, {0, 2}, SelectionInsert::of_text(std::string("a\xEF\xBB\xBF"))));
  EXPECT_TRUE(
      edit_selection(doc, {0, 1}, {0, 3}, SelectionInsert::of_break(SelectionInsert::BreakKind::Line)));
  EXPECT_EQ(para_count(doc), 1u);
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"h\nXend"}));
}

TEST(SelectionEdit, TypedTextKeepsTheStartFormattingAfterDeletingIt) {
  Doc doc = load("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t></w:r><w:r><w:t>plain</w:t></w:r></w:p>");
  // The bold run is deleted whole, so its formatting has to be picked up before the deletion;
  // afterwards only the plain run is there to copy from.
  ASSERT_TRUE(edit_selection(doc, {0, 0}, {0, 4}, SelectionInsert::of_text("new")));
  const std::string body = doc_test::saved_body(doc);
  EXPECT_NE(body.find("<w:b/></w:rPr><w:t xml:space=\"preserve\">new</w:t>"), std::string::npos) << body;
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"newplain"}));
}

TEST(SelectionEdit, CrossingDeleteRemovesTheTableAndUndoRestoresTheBytes) {
  Doc doc = load(p("before") + table("x", "y") + p("after"));
  const std::string original = doc_to_xml(doc);
  // Joins bef and ter into one paragraph. Removing the table and joining the text count as one
  // step, so a single undo brings back the file byte for byte.
  ASSERT_TRUE(edit_selection(doc, {0, 3}, {3, 2}, SelectionInsert::nothing()));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"befter"}));
  EXPECT_EQ(doc.undo.size(), 1u);
  const std::string saved = doc_to_xml(doc);
  EXPECT_EQ(saved.find("<w:tbl>"), std::string::npos);
  EXPECT_FALSE(velm_xmltree::check_ns_wellformed(saved).has_value());
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(doc_to_xml(doc), original);
  ASSERT_TRUE(doc_redo(doc));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"befter"}));
}

TEST(SelectionEdit, FromTableStartReplacesIntoTheFollowingParagraph) {
  Doc doc = load(p("a") + table("x", "y") + p("after"));
  ASSERT_TRUE(edit_selection(doc, {1, 0}, {3, 2}, SelectionInsert::of_text("Z")));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"a", "Zter"}));
}

TEST(SelectionEdit, PasteOfThreeLinesKeepsTheSectionOnTheLast) {
  Doc doc = load(sect_p("abcdef") + p("next"));
  ASSERT_TRUE(paste_lines(doc, {0, 2}, {0, 4}, {"one", "two", "three"}));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"abone", "two", "threeef", "next"}));
  const std::string body = doc_test::saved_body(doc);
  EXPECT_EQ(doc_test::count_of(body, "<w:sectPr>"), 1u);
  // Without a section the right side is 0, and no position is less than that, so the check fails
  // instead of passing by chance.
  EXPECT_LT(body.find("threeef"),
            body.find("<w:sectPr>") == std::string::npos ? 0 : body.rfind("</w:p>") + 1);
  const auto sect_at = body.find("<w:sectPr>");
  // The section sits in the paragraph's properties, ahead of its text, so a place after two and
  // before threeef means the third paragraph has it.
  EXPECT_GT(sect_at, body.find("two"));
  EXPECT_LT(sect_at, body.find("threeef"));
  EXPECT_FALSE(paste_lines(doc, {0, 0}, {0, 1}, {"a", "b\x01"}));
}

TEST(SelectionEdit, PasteOverACrossingSelection) {
  Doc doc = load(p("before") + table("x", "y") + p("after"));
  EXPECT_FALSE(paste_lines(doc, {0, 1}, {3, 1}, {"a", "b"}));
  EXPECT_TRUE(paste_lines(doc, {0, 1}, {3, 1}, {"Q"}));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"bQfter"}));
}

TEST(SelectionEdit, ClearCells) {
  const std::string cell3 =
      "<w:tbl><w:tr><w:tc><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t>a</w:t></w:r></w:p>" +
      p("b") + p("c") + "</w:tc><w:tc>" + p("d") + "</w:tc></w:tr></w:tbl>";
  Doc doc = load(cell3);
  // Refused are an empty list, the same cell twice, and a range that reaches d, which is in the
  // next cell. Ranges include both ends, so 0 to 2 is the first cell.
  EXPECT_FALSE(clear_cells(doc, {}));
  EXPECT_FALSE(clear_cells(doc, {{0, 2}, {0, 2}}));
  EXPECT_FALSE(clear_cells(doc, {{0, 3}}));
  ASSERT_TRUE(clear_cells(doc, {{0, 2}}));
  // A cleared cell keeps one empty paragraph, and it is the first one's properties that remain,
  // here the centring.
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"", "d"}));
  EXPECT_NE(doc_test::saved_body(doc).find("<w:jc w:val=\"center\"/>"), std::string::npos);
}

}  // namespace
