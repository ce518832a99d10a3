/*
 * Tests the table pickers on small documents assembled from WordprocessingML strings. The fragment
 * helpers nest into one another to form a body, doc_of wraps and loads it, and first_table fetches
 * the outer table where a test needs to walk inside. The cases settle which table counts as
 * unmerged, which paragraph a pick names, and from what depth the nested search gives up.
 */
#include "viewer/oracles/oracle_runner/doc_helpers.hpp"

#include <string>
#include <variant>

#include <gtest/gtest.h>

namespace viewer::oracles {
namespace {

// The fragments use the prefix w without declaring it, so it has to be bound on this root element.
constexpr std::string_view kHead =
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
constexpr std::string_view kTail = "</w:body></w:document>";

std::string p(std::string_view text) { return "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>"; }
// The properties go before the content because w:tcPr comes first in a cell.
std::string tc(std::string_view content, std::string_view props = "") {
  return "<w:tc>" + std::string(props) + std::string(content) + "</w:tc>";
}
std::string tbl(std::string_view rows) { return "<w:tbl><w:tblGrid/>" + std::string(rows) + "</w:tbl>"; }
std::string tr(std::string_view cells) { return "<w:tr>" + std::string(cells) + "</w:tr>"; }

velm_doc::Doc doc_of(std::string_view body) {
  auto doc = velm_doc::doc_from_xml(std::string(kHead) + std::string(body) + std::string(kTail));
  if (!doc) ADD_FAILURE() << "document does not load";
  return std::move(*doc);
}

// The reference points into the document, so the document has to outlive it. Only top-level blocks
// are looked at, not tables inside cells.
const velm_wml::WmlTable& first_table(const velm_doc::Doc& doc) {
  for (const auto& [order, block] : doc.wml.body->blocks) {
    if (const auto* table = std::get_if<velm_wml::WmlTable>(&block)) return *table;
  }
  throw std::logic_error("no table");
}

TEST(DocHelpers, TablePickers) {
  const std::string span = "<w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr>";
  const std::string plain_props = "<w:tcPr><w:tcW w:w=\"100\" w:type=\"dxa\"/></w:tcPr>";
  struct Case {
    std::string_view name;
    std::string body;
    TablePick unmerged;
    TablePick first;
  };
  // The paragraph number runs in document order and includes paragraphs inside cells. In "merged
  // then clean", a is 0, x is 1, b is 2 and y is 3, so the clean table gives 3 and the first table
  // gives 1.
  const Case cases[] = {
      {"one spanned cell", p("a") + tbl(tr(tc(p("x"), span))) + p("b"), {false, 0}, {false, 1}},
      {"merged then clean",
       p("a") + tbl(tr(tc(p("x"), span))) + p("b") + tbl(tr(tc(p("y")) + tc(p("z")))) + p("c"),
       {true, 3},
       {false, 1}},
      {"properties without merge", tbl(tr(tc(p("x"), plain_props))) + p("b"), {true, 0}, {true, 0}},
      {"no table", p("a") + p("b"), {false, 0}, {false, 0}},
  };
  for (const Case& c : cases) {
    const velm_doc::Doc doc = doc_of(c.body);
    const TablePick unmerged = find_unmerged_table(doc);
    EXPECT_EQ(unmerged.found, c.unmerged.found) << c.name;
    // On a miss this picker's paragraph number is not part of what is expected, so it is compared
    // only on a hit.
    if (c.unmerged.found) {
      EXPECT_EQ(unmerged.para, c.unmerged.para) << c.name;
    }
    const TablePick first = first_table_is_unmerged(doc);
    EXPECT_EQ(first.found, c.first.found) << c.name;
    // Here the number is checked on a miss too: a merged first table is still located, as the 1 in
    // "one spanned cell" shows. Without a table there is nothing to locate.
    if (c.name != "no table") {
      EXPECT_EQ(first.para, c.first.para) << c.name;
    }
  }
}

TEST(DocHelpers, NestedPickerIgnoresTheOuterMergeAndSearchesDepthFirst) {
  const std::string span = "<w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr>";
  // A merged top-level table holding a clean nested table: only the nested picker finds it.
  const velm_doc::Doc merged = doc_of(tbl(tr(tc(tbl(tr(tc(p("inner")))) + p("after"), span))) + p("end"));
  EXPECT_FALSE(find_unmerged_table(merged).found);
  const NestedTablePick nested = find_unmerged_nested_table(first_table(merged), 0);
  EXPECT_TRUE(nested.found);

  // A nested table whose first cell holds only a table is not the hit; the
  // one inside it is.
  const velm_doc::Doc deep = doc_of(tbl(tr(tc(tbl(tr(tc(tbl(tr(tc(p("deepest"))))))) + p("x")))) + p("end"));
  const NestedTablePick hit = find_unmerged_nested_table(first_table(deep), 0);
  ASSERT_TRUE(hit.found);
  // Its paragraph is the innermost "deepest" one, not the empty one after the table.
  const auto& level1 =
      std::get<velm_wml::WmlTable>(first_table(deep).rows[0].second.cells[0].second.blocks[0].second);
  // The path follows first row, first cell, first block, as the document was built. std::get
  // throws if a block is of another kind, so changing the body above means changing this walk.
  const auto& level2 = std::get<velm_wml::WmlTable>(level1.rows[0].second.cells[0].second.blocks[0].second);
  const auto& deepest =
      std::get<velm_wml::WmlParagraph>(level2.rows[0].second.cells[0].second.blocks[0].second);
  EXPECT_EQ(hit.uid, deepest.node.value);
}

TEST(DocHelpers, NestingBeyondTheDepthLimitIsNotSearched) {
  // The clean table nested in the outer one is searched at depths 0 to 31
  // of the call, not from 32 on.
  const velm_doc::Doc doc = doc_of(tbl(tr(tc(tbl(tr(tc(p("inner")))) + p("x")))) + p("end"));
  // The second argument is the depth the call starts from, so two levels of table are enough to
  // test the limit.
  EXPECT_TRUE(find_unmerged_nested_table(first_table(doc), 31).found);
  EXPECT_FALSE(find_unmerged_nested_table(first_table(doc), kMaxTableSearchDepth).found);
}

}  // namespace
}  // namespace viewer::oracles
