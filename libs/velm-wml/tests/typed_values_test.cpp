// Line rules, width units and cell keywords read once where they enter the
// model, the footnotes part read into notes, and block content read with its
// content controls opened.

#include <velm_wml/footnotes.hpp>
#include <velm_wml/model.hpp>

#include "support.hpp"

namespace {

using namespace velm_wml;
using wml_test::document;
using wml_test::first_table;
using wml_test::load;

// One text and the value it should parse to; no value means the word is not recognised.
template <class Value>
struct WordCase {
  std::string_view text;
  std::optional<Value> value;
};

// Checks a parser twice, by direct call and through the keyword type built on it. The parser is a
// template argument because it is part of the type `WmlKeyword<Value, Parse>`, so callers name
// both arguments and the braced cases need no deduction.
template <class Value, std::optional<Value> (*Parse)(std::string_view) noexcept>
void expect_words(std::initializer_list<WordCase<Value>> cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(Parse(c.text), c.value) << '"' << c.text << '"';
    // The keyword keeps the text for the writer beside the value it read.
    const WmlKeyword<Value, Parse> keyword{std::string(c.text)};
    EXPECT_EQ(keyword.text(), c.text);
    // The value is empty for an unknown word, yet the text checked above is still there, so an
    // unknown word can be written back.
    EXPECT_EQ(keyword.value(), c.value) << '"' << c.text << '"';
  }
}

// The parsers neither fold case nor trim spaces: "Exact" and " exact" are both unknown. An unknown
// word gives no value instead of a default, which leaves the choice of fallback to the caller.
TEST(WmlValueWords, WordsAreComparedExactly) {
  expect_words<LineRule, parse_line_rule>({{"auto", LineRule::Auto},
                                           {"exact", LineRule::Exact},
                                           {"atLeast", LineRule::AtLeast},
                                           {"Exact", std::nullopt},
                                           {" exact", std::nullopt},
                                           {"atleast", std::nullopt},
                                           {"", std::nullopt}});
  expect_words<WidthType, parse_width_type>({{"nil", WidthType::Nil},
                                             {"pct", WidthType::Pct},
                                             {"dxa", WidthType::Dxa},
                                             {"auto", WidthType::Auto},
                                             {"DXA", std::nullopt},
                                             {"dxa ", std::nullopt},
                                             {"", std::nullopt}});
  // No `val` is kept as the empty text and continues the region above.
  expect_words<CellMerge, parse_cell_merge>({{"restart", CellMerge::Restart},
                                             {"continue", CellMerge::Continue},
                                             {"", CellMerge::Continue},
                                             {"Restart", std::nullopt},
                                             {"begin", std::nullopt}});
  expect_words<CellAlign, parse_cell_align>({{"top", CellAlign::Top},
                                             {"center", CellAlign::Center},
                                             {"both", CellAlign::Both},
                                             {"bottom", CellAlign::Bottom},
                                             {"middle", std::nullopt},
                                             {"Bottom", std::nullopt}});
  // Empty text is no rule here, unlike the merge word above, where it stands for a continued
  // region.
  expect_words<RowHeightRule, parse_row_height_rule>({{"auto", RowHeightRule::Auto},
                                                      {"atLeast", RowHeightRule::AtLeast},
                                                      {"exact", RowHeightRule::Exact},
                                                      {"Exact", std::nullopt},
                                                      {"", std::nullopt}});
  // "auto" is a word for widths, line rules and row heights but not for layouts, where the word is
  // "autofit". The parsers do not share one word list.
  expect_words<TableLayout, parse_table_layout>({{"fixed", TableLayout::Fixed},
                                                 {"autofit", TableLayout::Autofit},
                                                 {"Fixed", std::nullopt},
                                                 {"auto", std::nullopt}});
  // The parser takes an optional plus sign and digits, and refuses zero, a minus sign, spaces,
  // trailing letters and numbers that overflow. It does not cap: "64" gives 64 here, and the limit
  // on columns is applied later by `grid_span`.
  expect_words<std::uint64_t, parse_grid_span>({{"3", 3u},
                                                {"+4", 4u},
                                                {"64", 64u},
                                                {"0", std::nullopt},
                                                {"", std::nullopt},
                                                {"+", std::nullopt},
                                                {"2x", std::nullopt},
                                                {" 2", std::nullopt},
                                                {"-1", std::nullopt},
                                                {"99999999999999999999999", std::nullopt}});
}

// Typed cell properties and the repeated (kept) ones read the same words to
// the same values; the writer still puts back the bytes it read.
TEST(WmlTableRead, CellWordsAndWidthUnitsAreTypedWhereTheyEnter) {
  // The three cells cover, in turn, recognised words, unrecognised words, and repeated children
  // whose later copies go to the kept list.
  const std::string source =
      "<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblInd w:w=\"10\" w:type=\"Dxa\"/></w:tblPr>"
      "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"100\" w:type=\"dxa\"/><w:gridSpan w:val=\"+3\"/><w:vMerge/>"
      "<w:vAlign w:val=\"bottom\"/></w:tcPr><w:p/></w:tc>"
      "<w:tc><w:tcPr><w:gridSpan w:val=\"0\"/><w:vMerge w:val=\"begin\"/><w:vAlign w:val=\"middle\"/>"
      "</w:tcPr><w:p/></w:tc>"
      "<w:tc><w:tcPr><w:gridSpan w:val=\"2\"/><w:gridSpan w:val=\"5\"/><w:vMerge "
      "w:val=\"restart\"/><w:vMerge/>"
      "<w:vAlign w:val=\"top\"/><w:vAlign w:val=\"center\"/></w:tcPr><w:p/></w:tc></w:tr></w:tbl>";
  auto loaded = load(document(source));
  const auto& table = first_table(loaded);
  ASSERT_TRUE(table.tbl_pr && table.tbl_pr->tblW && table.tbl_pr->tblInd);
  EXPECT_EQ(table.tbl_pr->tblW->type->value(), WidthType::Pct);
  // "Dxa" differs from the unit in case alone. The text is stored in the typed field and the value
  // is empty, so the element is still typed and not moved to `kept`.
  EXPECT_EQ(table.tbl_pr->tblInd->type, "Dxa");
  EXPECT_FALSE(table.tbl_pr->tblInd->type->value());

  const auto& cells = table.rows.at(0).second.cells;
  ASSERT_EQ(cells.size(), 3u);
  const WmlTcPr& first = *cells[0].second.tc_pr;
  EXPECT_EQ(first.tcW->type->value(), WidthType::Dxa);
  EXPECT_EQ(first.gridSpan->value(), 3u);
  // The sign survives in the text although the value is a plain 3, so the writer can give back
  // "+3".
  EXPECT_EQ(first.gridSpan, "+3");
  EXPECT_EQ(first.vMerge->value(), CellMerge::Continue);
  EXPECT_EQ(first.vAlign->value(), CellAlign::Bottom);
  EXPECT_EQ(grid_span(first), 3u);

  // Unknown words do not cause refusal: the three fields are filled and hold no value. This is why
  // a reader of the model must test `value()` as well as the field itself. `grid_span` then falls
  // back to 1 for the "0".
  const WmlTcPr& second = *cells[1].second.tc_pr;
  EXPECT_FALSE(second.gridSpan->value());
  EXPECT_EQ(grid_span(second), 1u);
  EXPECT_FALSE(second.vMerge->value());
  EXPECT_EQ(second.vMerge, "begin");
  EXPECT_FALSE(second.vAlign->value());

  // The first of each pair fills the typed field (2, restart, top); the second is listed in
  // `kept_values` in document order (5, continue, center).
  const WmlTcPr& third = *cells[2].second.tc_pr;
  EXPECT_EQ(third.gridSpan->value(), 2u);
  EXPECT_EQ(third.vMerge->value(), CellMerge::Restart);
  EXPECT_EQ(third.vAlign->value(), CellAlign::Top);
  ASSERT_EQ(third.kept_values.size(), 3u);
  EXPECT_EQ(third.kept_values[0].kind, TcPrKind::GridSpan);
  EXPECT_EQ(third.kept_values[0].grid_span->value(), 5u);
  EXPECT_EQ(third.kept_values[1].kind, TcPrKind::VMerge);
  // The kept `vMerge` has no attribute, so its `val` is absent, while `cell_merge` is still
  // present and reads as continue. Code that looked at `val` alone would miss the merge.
  EXPECT_FALSE(third.kept_values[1].val);
  ASSERT_TRUE(third.kept_values[1].cell_merge);
  EXPECT_EQ(third.kept_values[1].cell_merge->value(), CellMerge::Continue);
  EXPECT_EQ(third.kept_values[2].kind, TcPrKind::VAlign);
  EXPECT_EQ(third.kept_values[2].cell_align->value(), CellAlign::Center);

  std::string out;
  write_table(loaded.tree, table, out);
  // Typing the values must not change the bytes: "Dxa", "+3" and the unknown words come back as
  // written.
  EXPECT_EQ(out, source);
}

// Table and row words, typed and kept alike.
TEST(WmlTableRead, LayoutHeightRuleAndKeptAlignmentAreTyped) {
  // The first `jc` and the first `tblLayout` fill the fields, which leaves three kept children:
  // `jc` "end", `tblLayout` "autofit", and the `tblLayout` with no type.
  const std::string source =
      "<w:tbl><w:tblPr><w:jc w:val=\"center\"/><w:tblLayout w:type=\"fixed\"/><w:jc w:val=\"end\"/>"
      "<w:tblLayout w:type=\"autofit\"/><w:tblLayout/></w:tblPr>"
      "<w:tr><w:trPr><w:trHeight w:hRule=\"exact\" w:val=\"400\"/><w:trHeight w:hRule=\"wide\"/></w:trPr>"
      "<w:tc><w:p/></w:tc></w:tr></w:tbl>";
  auto loaded = load(document(source));
  const auto& table = first_table(loaded);
  ASSERT_TRUE(table.tbl_pr && table.tbl_pr->tblLayout);
  EXPECT_EQ(table.tbl_pr->tblLayout->value(), TableLayout::Fixed);
  const auto& kept = table.tbl_pr->kept_values;
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].kind, TblPrKind::Jc);
  // The optional is checked first because the next line dereferences it.
  ASSERT_TRUE(kept[0].jc);
  EXPECT_EQ(kept[0].jc->value(), Justify::End);
  EXPECT_EQ(kept[1].table_layout->value(), TableLayout::Autofit);
  EXPECT_EQ(kept[2].kind, TblPrKind::TblLayout);
  // With no `w:type` there is no keyword at all, which differs from a keyword whose word is
  // unknown, as with "wide" below.
  EXPECT_FALSE(kept[2].table_layout);

  const auto& tr_pr = table.rows.at(0).second.tr_pr;
  ASSERT_TRUE(tr_pr && tr_pr->trHeight && tr_pr->trHeight->hRule);
  EXPECT_EQ(tr_pr->trHeight->hRule->value(), RowHeightRule::Exact);
  ASSERT_EQ(tr_pr->kept_heights.size(), 1u);
  // The repeated height has a rule but no `val`. Its unknown word is kept as text with no value,
  // just as in a typed field.
  EXPECT_EQ(tr_pr->kept_heights[0].hRule, "wide");
  EXPECT_FALSE(tr_pr->kept_heights[0].hRule->value());

  std::string out;
  write_table(loaded.tree, table, out);
  EXPECT_EQ(out, source);
}

TEST(WmlParagraphRead, LineRuleIsTypedAndItsTextKept) {
  // `text` is absent when the attribute is missing, and `rule` is absent when the word is missing
  // or unknown. "Exact" is the case that separates them: it has text but no rule.
  struct Case {
    std::string attr;
    std::optional<std::string> text;
    std::optional<LineRule> rule;
  };
  const Case cases[] = {{" w:lineRule=\"exact\"", "exact", LineRule::Exact},
                        {" w:lineRule=\"atLeast\"", "atLeast", LineRule::AtLeast},
                        {" w:lineRule=\"auto\"", "auto", LineRule::Auto},
                        {" w:lineRule=\"Exact\"", "Exact", std::nullopt},
                        {"", std::nullopt, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attr);
    auto loaded = load(document("<w:p><w:pPr><w:spacing w:line=\"300\"" + c.attr + "/></w:pPr></w:p>"));
    const WmlParagraph& paragraph = wml_test::first_paragraph(loaded);
    ASSERT_TRUE(paragraph.ppr && paragraph.ppr->spacing);
    const auto& rule = paragraph.ppr->spacing->lineRule;
    // Presence follows the attribute, not whether its word was understood.
    EXPECT_EQ(rule.has_value(), c.text.has_value());
    if (rule) {
      EXPECT_EQ(rule->text(), *c.text);
      EXPECT_EQ(rule->value(), c.rule);
    }
    // The reader of a `spacing` element alone reads it the same way.
    NodeId spacing{};
    // Finds the source element again through the node of the paragraph properties. It takes the
    // last element child, which is enough because `spacing` is the sole one here.
    for (const auto& child : loaded.tree.children_of(paragraph.ppr->node)) {
      if (child.is_element()) spacing = child.node;
    }
    const auto view = velm_xmltree::element_view(loaded.tree, spacing);
    ASSERT_TRUE(view);
    // Compares the optionals as wholes, so the case without the attribute also checks that both
    // readers report none.
    EXPECT_EQ(read_spacing(*view).lineRule, rule);
  }
}

// Left open so that a test can append its notes and the closing tag; it also binds the `w` prefix
// they use.
constexpr std::string_view kFootnotesOpen =
    "<w:footnotes xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";

// Covers the defaults of a note: a missing type counts as normal, and a missing or unreadable id
// becomes 0. Elements in another namespace and other elements such as `w:endnote` are passed over,
// so eight children give six notes.
TEST(WmlFootnotesRead, NotesWithTheirKindIdAndBlocks) {
  const auto part = wml_read_footnotes(
      std::string(kFootnotesOpen) +
      "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
      "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p/></w:footnote>"
      "<w:footnote w:id=\"2\"><w:p><w:r><w:t>a</w:t></w:r></w:p><w:p/></w:footnote>"
      "<w:footnote w:type=\"normal\" w:id=\"x\"><w:p/></w:footnote>"
      "<w:footnote w:type=\"Normal\" w:id=\"+7\"/>"
      "<w:footnote/>"
      "<x:footnote xmlns:x=\"urn:x\" w:id=\"9\"/><w:endnote w:id=\"10\"/>"
      "</w:footnotes>");
  ASSERT_TRUE(part);
  // What a note should read as, in the order of the notes in the source.
  struct Expected {
    std::int64_t id;
    bool normal;
    std::size_t blocks;
  };
  // The fourth has the id "x", which gives 0, and the fifth "+7", which gives 7. Ids can therefore
  // repeat: three of the six notes have id 0.
  const Expected expected[] = {{-1, false, 1}, {0, false, 1}, {2, true, 2},
                               {0, true, 1},   {7, false, 0}, {0, true, 0}};
  // Must stop the test on a mismatch, since the loop indexes the notes by the expected length.
  ASSERT_EQ(part->notes.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(part->notes[i].id, expected[i].id);
    EXPECT_EQ(part->notes[i].is_normal(), expected[i].normal);
    EXPECT_EQ(part->notes[i].blocks.size(), expected[i].blocks);
  }
  EXPECT_EQ(part->notes[0].type->value(), FootnoteKind::Separator);
  EXPECT_EQ(part->notes[1].type->value(), FootnoteKind::ContinuationSeparator);
  // "Normal" with a capital is an unknown kind. The type is present without a value, and
  // `is_normal()` is false for it, so an unknown type is not treated like a missing one.
  EXPECT_FALSE(part->notes[4].type->value());
}

// Separates no part from an empty part. Malformed or empty text, a root without the namespace and
// a root of another name give nothing; a proper root without notes gives a part whose list is
// empty.
TEST(WmlFootnotesRead, APartThatIsNoFootnotesPartGivesNone) {
  EXPECT_FALSE(wml_read_footnotes("<w:footnotes"));
  EXPECT_FALSE(wml_read_footnotes(""));
  EXPECT_FALSE(wml_read_footnotes("<footnotes/>"));
  EXPECT_FALSE(wml_read_footnotes(
      "<w:endnotes xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>"));
  const auto empty = wml_read_footnotes(std::string(kFootnotesOpen) + "</w:footnotes>");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->notes.empty());
}

// The blocks of a document's body, its content controls opened; the
// document and body elements entered first, as a part's reader enters them.
std::vector<std::pair<std::uint32_t, WmlBlock>> body_blocks_opening_controls(std::string text) {
  std::vector<std::pair<std::uint32_t, WmlBlock>> blocks;
  auto tree = wml_test::parse(std::move(text));
  if (!tree.root) return blocks;
  WmlReader reader = make_plain_reader(tree);
  const auto root = enter_element(reader, *tree.root);
  for (const auto& child : tree.children_of(*tree.root)) {
    if (!child.is_element()) continue;
    const auto body = enter_element(reader, child.node);
    // Blocks are read when both the root and the child were entered. Blocks from further element
    // children of the root would be added to the same list.
    if (root && body) read_blocks_opening_controls(reader, child.node, blocks);
  }
  return blocks;
}

// Opening a control puts its blocks into the surrounding list at the control's place, and a nested
// control is opened in the same way.
TEST(WmlControlBlocks, AControlsBlocksStandWhereTheControlStands) {
  const std::string body =
      "<w:p/><w:sdt><w:sdtPr/><w:sdtContent><w:p/><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>"
      "<w:sdt><w:sdtContent><w:p/></w:sdtContent></w:sdt></w:sdtContent></w:sdt>"
      "<x:sdt xmlns:x=\"urn:x\"><w:sdtContent><w:p/></w:sdtContent></x:sdt><w:p/>";
  const auto blocks = body_blocks_opening_controls(document(body));
  // The first paragraph, the control's paragraph, table and nested control's
  // paragraph, and the last paragraph; a control outside the main namespace
  // is left out.
  ASSERT_EQ(blocks.size(), 5u);
  // A position is the index within the block's own parent, so the numbers are neither unique nor
  // rising. The control's content has its paragraph at 0 and its table at 1, the nested content
  // starts again at 0, and the last paragraph is at 3 because the two controls take 1 and 2.
  const std::uint32_t positions[] = {0, 0, 1, 0, 3};
  const bool tables[] = {false, false, true, false, false};
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].first, positions[i]) << i;
    EXPECT_EQ(std::holds_alternative<WmlTable>(blocks[i].second), tables[i]) << i;
  }
}

// Puts a single paragraph inside `depth` controls, so a test can tell from one block whether the
// innermost control was reached.
std::string nested_controls(std::uint32_t depth) {
  std::string text;
  for (std::uint32_t i = 0; i < depth; ++i) text += "<w:sdt><w:sdtContent>";
  text += "<w:p/>";
  for (std::uint32_t i = 0; i < depth; ++i) text += "</w:sdtContent></w:sdt>";
  return text;
}

// At the limit the paragraph is found. One level deeper the innermost control stays closed, and as
// it holds the sole paragraph the list is empty; nothing stands in for the unopened control.
TEST(WmlControlBlocks, ControlsDeeperThanTheLimitAreNotOpened) {
  for (const std::uint32_t depth : {kMaxControlDepth, kMaxControlDepth + 1}) {
    const auto blocks = body_blocks_opening_controls(document(nested_controls(depth)));
    EXPECT_EQ(blocks.size(), depth == kMaxControlDepth ? 1u : 0u) << depth;
  }
}

}  // namespace
