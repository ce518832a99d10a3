// Structural primitives, table placement and new tables.

#include <velm_doc/edit_ops.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/insert.hpp>
#include <velm_doc/new_table.hpp>
#include <velm_doc/para_edit.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_doc/slots.hpp>
#include <velm_doc/structure.hpp>
#include <velm_xmltree/check.hpp>

#include "support.hpp"
#include "table_support.hpp"

namespace {

using namespace velm_doc;
using doc_test::count_of;
using doc_test::grid_table;
using doc_test::load;
using doc_test::new_para;
using doc_test::para_xml;
using doc_test::saved_and_checked;
using doc_test::saved_body;
using doc_test::texts;

// Builds small documents from WordprocessingML fragments, edits their structure and checks the
// paragraph texts, the saved XML and the undo and redo stacks. The edits come in two layers.
// insert_new_node and remove_node change the Doc and hand back a list of changes, which the caller
// must either record with commit_step or roll back with discard_changes. The table and row
// helpers, such as insert_table_block and remove_table_node, record their own undo step.
// References taken from the slots of a loaded document stay usable across these edits, while
// inserted nodes are addressed by the uid that the insert returns.
velm_wml::WmlCell cell_of(std::vector<velm_wml::WmlBlock> blocks) {
  velm_wml::WmlCell cell;
  std::uint32_t at = 0;
  // Blocks are numbered 0, 1, 2 in the order given and moved out of the by-value vector, so the
  // caller's list order becomes the order in the cell.
  for (auto& block : blocks) cell.blocks.emplace_back(at++, std::move(block));
  return cell;
}

// Parent reference for top-level inserts. The body comes from the loaded source, so it is named by
// its source node and not by a uid.
NodeRef body(const Doc& doc) { return NodeRef::src(doc.body_node); }

// Redo has to bring back the same uids as the first insert, because later steps on the stacks may
// refer to nodes by uid. Comparing the XML alone would not show a renumbering, so the last
// record's uid is checked as well.
TEST(InsertNode, TableRecordsInDepthFirstOrderUndoneAndRedoneWithTheirUids) {
  auto doc = load(para_xml("a") + "<w:sectPr/>");
  NewTableSpec spec;
  spec.rows = 2;
  spec.cols = 3;
  auto inserted = insert_new_node(doc, body(doc), std::nullopt, build_new_table(spec));
  ASSERT_TRUE(inserted);
  EXPECT_EQ(inserted->top_uid, 1u);
  // One table, two rows and six cells make nine records. The paragraphs built along with the cells
  // get uids but no records of their own here.
  ASSERT_EQ(inserted->changes.size(), 9u);
  ASSERT_EQ(doc.new_nodes.size(), 9u);
  // table, row, its three cells (each cell's paragraph takes the next uid), row, cells.
  const std::vector<Uid> uids = {1, 2, 3, 5, 7, 9, 10, 12, 14};
  // The gaps are the cell paragraphs: cell 3 is followed by paragraph 4, cell 5 by 6 and cell 7 by
  // 8, so the second row starts at 9 and its last cell is 14.
  for (std::size_t i = 0; i < uids.size(); ++i) EXPECT_EQ(doc.new_nodes[i].uid, uids[i]) << i;
  // insert_new_node has already changed the document; this only records the changes as one step,
  // without which the undo below would have nothing to take back.
  commit_step(doc, {}, std::move(inserted->changes));
  const std::string after = doc_to_xml(doc);
  // The loaded paragraph plus one for each of the 2 x 3 cells gives 7.
  EXPECT_EQ(para_count(doc), 7u);
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_TRUE(doc.new_nodes.empty());
  EXPECT_EQ(para_count(doc), 1u);
  ASSERT_TRUE(doc_redo(doc));
  EXPECT_EQ(doc.new_nodes.size(), 9u);
  EXPECT_EQ(doc.new_nodes.back().uid, 14u);
  EXPECT_EQ(doc_to_xml(doc), after);
}

// A payload may itself hold a table. The insert turns that inner table into a record of its own,
// whose parent is the new cell, and leaves its anchor empty although a paragraph comes before it.
// The saved order must still be paragraph first, table second.
TEST(InsertNode, ATableInACellAfterItsOnlyParagraphBecomesAnUnanchoredNewTable) {
  auto doc = load(grid_table(1, 1) + "<w:sectPr/>");
  const NodeRef row = doc.slots[0].cell_uids.back().row;
  NewTableSpec spec;
  auto cell = cell_of({velm_wml::WmlBlock{new_para("x")}, velm_wml::WmlBlock{build_new_table(spec)}});
  auto inserted = insert_new_node(doc, row, std::nullopt, std::move(cell));
  ASSERT_TRUE(inserted);
  const NewNode* nested = nullptr;
  // The payload holds one table and the outer table was loaded, not inserted, so at most one
  // record can match.
  for (const NewNode& node : doc.new_nodes) {
    if (std::holds_alternative<NewTable>(*node.body)) nested = &node;
  }
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->parent, NodeRef::new_node(inserted->top_uid));
  EXPECT_FALSE(nested->anchor);
  commit_step(doc, {}, std::move(inserted->changes));
  const std::string saved = saved_and_checked(doc);
  // The loaded table opens first, so the last opening tag belongs to the nested one. With a single
  // table in the output, the search would find the outer tag, which stands before the text, and
  // the check would fail.
  EXPECT_LT(saved.find(">x<"), saved.rfind("<w:tbl>"));
}

// A payload must be complete in itself and fit its parent: rows go under tables, cells under rows,
// and paragraphs or tables under the body or a cell. The cases run against one shared document, so
// a refusal that left something behind would also show up in the cases after it.
TEST(InsertNode, RefusesMalformedPayloadsAndWrongParents) {
  auto doc = load(grid_table(1, 1) + para_xml("p") + "<w:sectPr/>");
  const CellRefs refs = doc.slots[0].cell_uids.back();
  velm_wml::WmlTable no_rows;
  velm_wml::WmlRow no_cells;
  velm_wml::WmlCell no_para;
  NewTableSpec spec;
  const auto table = build_new_table(spec);
  const velm_wml::WmlRow row = table.rows.front().second;
  const velm_wml::WmlCell cell = row.cells.front().second;
  struct Case {
    const char* name;
    NodeRef parent;
    InsertPayload payload;
  };
  // The first three payloads have a fitting parent but lack required content. The others are well
  // formed and fail on the parent alone: wrong kind, a uid that was not handed out, or a
  // paragraph, which is no container.
  const Case cases[] = {
      {"table without rows", body(doc), no_rows},
      {"row without cells", refs.table, no_cells},
      {"cell without paragraph", refs.row, no_para},
      {"row under the body", body(doc), row},
      {"cell under a table", refs.table, cell},
      {"table under a row", refs.row, table},
      {"paragraph under a row", refs.row, new_para("x")},
      {"missing parent", NodeRef::new_node(99), new_para("x")},
      {"paragraph as parent", doc.slots[1].id, new_para("x")},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(insert_new_node(doc, c.parent, std::nullopt, c.payload)) << c.name;
    EXPECT_TRUE(doc.new_nodes.empty()) << c.name;
    // A refusal must come before any uid is taken, or failed attempts would shift the uids of
    // later inserts.
    EXPECT_EQ(doc.next_uid, 0u) << c.name;
  }
  // The same kind of paragraph payload is accepted under a cell, so the refusals above come from
  // the parent and not from the paragraph.
  EXPECT_TRUE(insert_new_node(doc, refs.cell, std::nullopt, new_para("x")));
}

// Nothing goes into a loaded container that is taken out or stands in one
// taken out; its neighbours still take new nodes, and so does it once put
// back.
TEST(InsertNode, RefusedUnderATakenOutRowOrTable) {
  auto doc = load(grid_table(2, 2) + para_xml("p") + "<w:sectPr/>");
  // Slots follow the paragraphs in document order. In a 2 x 2 table with one paragraph per cell,
  // slots 0 and 1 lie in row 0, and slots 2 and 3 in row 1.
  const CellRefs first = doc.slots[0].cell_uids.back();   // row 0, cell 0
  const CellRefs second = doc.slots[2].cell_uids.back();  // row 1, cell 0
  // Guards the premise of the test: if both references named the same row, the insert beside the
  // removed row would prove nothing.
  ASSERT_NE(first.row, second.row);
  auto row_gone = remove_node(doc, first.row);
  ASSERT_TRUE(row_gone);
  EXPECT_FALSE(insert_new_node(doc, first.row, std::nullopt, new_para("x"))) << "the row itself";
  EXPECT_FALSE(insert_new_node(doc, first.cell, std::nullopt, new_para("x"))) << "a cell of the row";
  auto beside = insert_new_node(doc, second.cell, std::nullopt, new_para("x"));
  ASSERT_TRUE(beside) << "a cell of the row left standing";
  // Changes are rolled back newest first: the paragraph was inserted while the row was out, so it
  // goes before the row is put back.
  discard_changes(doc, beside->changes);
  discard_changes(doc, *row_gone);
  auto back = insert_new_node(doc, first.cell, std::nullopt, new_para("x"));
  ASSERT_TRUE(back) << "the cell once its row is back";
  discard_changes(doc, back->changes);
  auto table_gone = remove_node(doc, first.table);
  ASSERT_TRUE(table_gone);
  // The payload is a complete cell from a default table and a row is its proper parent, so only
  // the missing table can cause the refusal.
  EXPECT_FALSE(insert_new_node(doc, second.row, std::nullopt,
                               build_new_table(NewTableSpec{}).rows[0].second.cells[0].second))
      << "a row of the table";
  EXPECT_FALSE(insert_new_node(doc, second.cell, std::nullopt, new_para("x"))) << "a cell of the table";
  discard_changes(doc, *table_gone);
  // After every edit is discarded the output must equal the loaded text exactly, which shows that
  // the removals and refused inserts left no trace.
  EXPECT_EQ(doc_to_xml(doc), doc_test::document(grid_table(2, 2) + para_xml("p") + "<w:sectPr/>"));
}

// New elements are written with the prefix w. Where the document already binds w to another
// namespace they would be read as foreign elements, so both the low-level insert and the
// caret-level insert must refuse, and neither may leave an undo step.
TEST(InsertNode, RefusedWhenThePrefixWIsBoundToAnotherNamespace) {
  auto loaded = doc_from_xml(
      "<m:document xmlns:m=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:w=\"urn:other\"><m:body><m:p><m:r><m:t>a</m:t></m:r></m:p></m:body></m:document>");
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(insert_new_node(*loaded, NodeRef::src(loaded->body_node), std::nullopt, new_para("x")));
  EXPECT_FALSE(insert_table_at(*loaded, 0, 1, false, NewTableSpec{}));
  EXPECT_TRUE(loaded->undo.empty());
}

// Here w is not bound at all, so there is no conflict. The insert goes ahead and the save has to
// declare w, since the loaded elements use m and the new ones use w.
TEST(InsertNode, AMainPrefixOtherThanWGetsWDeclaredForNewElements) {
  auto loaded = doc_from_xml(
      "<m:document xmlns:m=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<m:body><m:p><m:r><m:t>a</m:t></m:r></m:p></m:body></m:document>");
  ASSERT_TRUE(loaded);
  // Offset 1 is the end of the one-letter paragraph, so the table goes in after it and no text is
  // split.
  ASSERT_TRUE(insert_table_at(*loaded, 0, 1, false, NewTableSpec{}));
  const std::string saved = saved_and_checked(*loaded);
  EXPECT_NE(saved.find("xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""),
            std::string::npos);
}

// The same loaded table is edited through both layers: first a row through remove_node, rolled
// back by hand, then the whole table through remove_table_node, which can be undone directly
// because it records its step.
TEST(RemoveNode, SourceRowsAndTablesGoOnceAndComeBackEdited) {
  auto doc = load(grid_table(2, 1) + para_xml("p") + "<w:sectPr/>");
  const NodeRef row = doc.slots[0].cell_uids.back().row;
  auto removed = remove_node(doc, row);
  ASSERT_TRUE(removed);
  // The row is already out, so a second removal is refused. A second change list for the same row
  // could not be rolled back independently of the first.
  EXPECT_FALSE(remove_node(doc, row));
  discard_changes(doc, *removed);
  EXPECT_EQ(doc_to_xml(doc), doc_test::document(grid_table(2, 1) + para_xml("p") + "<w:sectPr/>"));

  const NodeRef table = doc.slots[0].cell_uids.back().table;
  ASSERT_TRUE(remove_table_node(doc, table));
  EXPECT_EQ(saved_body(doc), para_xml("p") + "<w:sectPr/>");
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"r0c0", "r1c0", "p"}));
}

// Text typed into a new table changes the inserted node and not the loaded source. Undoing the
// removal must therefore restore the node as it stood when it was removed, with the text, and not
// the empty table first built.
TEST(RemoveNode, UndoingTheRemovalOfAnEditedNewTableRestoresTheEdits) {
  auto doc = load(para_xml("a") + "<w:sectPr/>");
  auto span = insert_table_block(doc, 1, build_new_table(NewTableSpec{}));
  ASSERT_TRUE(span);
  ASSERT_TRUE(insert_text(doc, span->first, 0, "edited"));
  ASSERT_TRUE(remove_table_node(doc, NodeRef::new_node(span->top_uid)));
  // The empty paragraph that remains is the one added after the table when it was placed at the
  // end of the body; removing the table does not take it along.
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"a", ""}));
  // Three steps are on the stack, and one undo takes back only the removal, so the typed text
  // survives.
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"a", "edited", ""}));
}

// A new step normally clears the redo stack. While keep_redo is set the stack is left alone, and
// the flag stays in force until the caller resets it.
TEST(CommitStep, KeepRedoLeavesTheRedoStack) {
  auto doc = load(para_xml("a") + "<w:sectPr/>");
  ASSERT_TRUE(insert_text(doc, 0, 1, "b"));
  // Moves the typing step to the redo stack, giving the later inserts one entry to keep or to
  // clear.
  ASSERT_TRUE(doc_undo(doc));
  doc.keep_redo = true;
  ASSERT_TRUE(insert_table_block(doc, 1, build_new_table(NewTableSpec{})));
  EXPECT_EQ(doc.redo.size(), 1u);
  doc.keep_redo = false;
  ASSERT_TRUE(insert_table_block(doc, 0, build_new_table(NewTableSpec{})));
  EXPECT_TRUE(doc.redo.empty());
}

// Index 1 is the gap after the only paragraph. The section properties must stay the last element
// of the body, and a table placed at the end gets an empty paragraph after it.
TEST(Placement, AppendedTableGoesBeforeTheSectionPropertiesWithAParagraphAfterIt) {
  auto doc = load(para_xml("a") + "<w:sectPr/>");
  const std::string before = doc_to_xml(doc);
  auto span = insert_table_block(doc, 1, build_new_table(NewTableSpec{}));
  ASSERT_TRUE(span);
  EXPECT_EQ(span->first, 1u);
  // The span counts the paragraphs inside the table, one for the default 1 x 1 table. The
  // paragraph added after the table is not part of it.
  EXPECT_EQ(span->count, 1u);
  const std::string saved = saved_and_checked(doc);
  const auto table_end = saved.find("</w:tbl>");
  ASSERT_NE(table_end, std::string::npos);
  // The 21 characters are the 8 of the closing table tag, the 6 of the empty paragraph and the
  // first 7 of the section properties, so nothing may stand between them.
  EXPECT_EQ(saved.substr(table_end, 21), "</w:tbl><w:p/><w:sect");
  EXPECT_LT(table_end, saved.find("<w:sectPr/>"));
  // The table and its trailing paragraph share one step, so a single undo restores the loaded
  // text.
  EXPECT_EQ(doc.undo.size(), 1u);
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(doc_to_xml(doc), before);
}

// Indexes name the gaps between top-level blocks. The blocks are paragraph, table, paragraph, so
// gaps 1 and 2 touch the table and are refused, gaps 0 and 3 are free, and 4 is past the end. An
// empty body still has gap 0. Two tables with nothing between them would be shown as one by Word.
TEST(Placement, NoTableNextToATable) {
  auto doc = load(para_xml("a") + grid_table(1, 1) + para_xml("b") + "<w:sectPr/>");
  EXPECT_TRUE(can_insert_table_at(doc, 0));
  EXPECT_FALSE(can_insert_table_at(doc, 1));
  EXPECT_FALSE(can_insert_table_at(doc, 2));
  EXPECT_TRUE(can_insert_table_at(doc, 3));
  EXPECT_FALSE(can_insert_table_at(doc, 4));
  EXPECT_FALSE(insert_table_block(doc, 2, build_new_table(NewTableSpec{})));
  EXPECT_TRUE(doc.undo.empty());
  auto empty = load("<w:sectPr/>");
  EXPECT_TRUE(can_insert_table_at(empty, 0));
}

// Splitting the paragraph and placing the table form one step: one undo joins the halves again and
// restores the loaded text, and one redo repeats both. The empty string in the expected texts is
// the paragraph of the table's single cell.
TEST(Placement, TableAtTheCaretSplitsTheParagraph) {
  auto doc = load(para_xml("abcdef") + para_xml("next") + "<w:sectPr/>");
  const std::string before = doc_to_xml(doc);
  auto span = split_para_insert_table(doc, 0, 3, build_new_table(NewTableSpec{}));
  ASSERT_TRUE(span);
  EXPECT_EQ(span->first, 1u);
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"abc", "", "def", "next"}));
  saved_and_checked(doc);
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"abcdef", "next"}));
  EXPECT_EQ(doc_to_xml(doc), before);
  ASSERT_TRUE(doc_redo(doc));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"abc", "", "def", "next"}));

  auto whole = load(para_xml("abc") + para_xml("x") + "<w:sectPr/>");
  // At offset 0 nothing is split and no empty paragraph is left before the table; the leading
  // empty text is the cell's own.
  ASSERT_TRUE(split_para_insert_table(whole, 0, 0, build_new_table(NewTableSpec{})));
  EXPECT_EQ(texts(whole), (std::vector<std::string>{"", "abc", "x"}));
  auto at_end = load(para_xml("abc") + para_xml("x") + "<w:sectPr/>");
  // At offset 3, the end of the text, the table goes after the paragraph. The next paragraph
  // already follows it, so no extra one is added.
  ASSERT_TRUE(split_para_insert_table(at_end, 0, 3, build_new_table(NewTableSpec{})));
  EXPECT_EQ(texts(at_end), (std::vector<std::string>{"abc", "", "x"}));
}

// A cell has to end with a paragraph. Placing a table after its last one therefore adds a
// paragraph too, and the cell grows from one block to three.
TEST(Placement, TableAfterACellsLastParagraphGetsAParagraphAfterItInTheCell) {
  auto doc = load(grid_table(1, 1) + para_xml("p") + "<w:sectPr/>");
  const NodeRef cell = doc.slots[0].cell_uids.back().cell;
  ASSERT_TRUE(insert_table_in_cell(doc, cell, 1, build_new_table(NewTableSpec{})));
  const auto blocks = cell_blocks_at(doc, cell);
  ASSERT_TRUE(blocks);
  ASSERT_EQ(blocks->size(), 3u);
  EXPECT_EQ((*blocks)[1].kind, BlockKind::NewTable);
  EXPECT_EQ((*blocks)[2].kind, BlockKind::Para);
  // Index 2 is the gap right after the new table, so the rule against neighbouring tables applies
  // inside cells as well.
  EXPECT_FALSE(insert_table_in_cell(doc, cell, 2, build_new_table(NewTableSpec{})));
  saved_and_checked(doc);
}

TEST(Placement, RowsComeAndGo) {
  auto doc = load(grid_table(1, 2) + para_xml("p") + "<w:sectPr/>");
  const CellRefs refs = doc.slots[0].cell_uids.back();
  // The table has one row, and a table without rows is not valid, so its last row cannot be
  // removed.
  EXPECT_FALSE(remove_row_node(doc, refs.row));
  auto span =
      insert_row_node(doc, refs.table, 1, build_new_table(NewTableSpec{.rows = 1, .cols = 2}).rows[0].second);
  ASSERT_TRUE(span);
  // The two cells of the loaded row hold paragraphs 0 and 1, so the new row's two cells start at
  // 2.
  EXPECT_EQ(span->first, 2u);
  EXPECT_EQ(span->count, 2u);
  const std::size_t records = doc.new_nodes.size();
  ASSERT_TRUE(remove_row_node(doc, NodeRef::new_node(span->top_uid)));
  // The row record goes; the records of its cells stay, unreached.
  EXPECT_EQ(doc.new_nodes.size(), records - 1);
  // Refused on two counts: index 5 lies beyond the table's rows, and the row has no cells.
  EXPECT_FALSE(insert_row_node(doc, refs.table, 5, velm_wml::WmlRow{}));
}

// Each column gets the whole part of width / n and the last one also takes the remainder, so the
// widths add up to the input: 9026 / 3 is 3008 with 2 left over, giving 3010 at the end. A width
// smaller than n leaves zeros before the last column, and n = 0 gives an empty list.
TEST(NewTable, SplitWidth) {
  struct Case {
    std::uint32_t width;
    std::uint64_t n;
    std::vector<std::uint32_t> widths;
  };
  const Case cases[] = {
      {9026, 3, {3008, 3008, 3010}}, {3, 5, {0, 0, 0, 0, 3}}, {100, 0, {}}, {7, 1, {7}},
      {6, 6, {1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_width(c.width, c.n), c.widths) << c.width << "/" << c.n;
  // The column count is capped at 63, both in the split and in the grid of a built table, so
  // asking for 100 columns gives 63 and not an error.
  EXPECT_EQ(split_width(6300, 100).size(), 63u);
  EXPECT_EQ(build_new_table(NewTableSpec{.rows = 1, .cols = 100}).grid->cols.size(), 63u);
}

// Compares the whole saved body, so attribute order, element order and the trailing paragraph are
// fixed along with the values. The spec reads 1 row, 2 columns, width 4000, which gives two
// columns of 2000.
TEST(NewTable, WrittenWithOrWithoutTheGridStyle) {
  for (const bool grid_style : {true, false}) {
    auto doc = load(para_xml("a") + "<w:sectPr/>");
    ASSERT_TRUE(insert_table_block(doc, 1, build_new_table({1, 2, 4000, grid_style})));
    const std::string body = saved_body(doc);
    const std::string cell =
        "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr><w:p><w:pPr><w:ind w:firstLine=\"0\"/>"
        "</w:pPr></w:p></w:tc>";
    // With the style, the borders are left to TableGrid. Without it, the six border elements are
    // written on the table itself, since nothing else would draw them. The schema fixes the order
    // of these children, with borders after the width and before the layout.
    const std::string props =
        grid_style
            ? "<w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblLayout "
              "w:type=\"fixed\"/><w:tblLook w:val=\"04A0\" w:firstRow=\"1\" w:lastRow=\"0\" "
              "w:firstColumn=\"1\" w:lastColumn=\"0\" w:noHBand=\"0\" w:noVBand=\"1\"/>"
            : "<w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>"
              "<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
              "<w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
              "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
              "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
              "<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
              "<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
              "</w:tblBorders><w:tblLayout w:type=\"fixed\"/><w:tblLook w:val=\"0000\" w:firstRow=\"0\" "
              "w:lastRow=\"0\" w:firstColumn=\"0\" w:lastColumn=\"0\" w:noHBand=\"0\" w:noVBand=\"0\"/>";
    EXPECT_EQ(
        body,
        para_xml("a") + "<w:tbl><w:tblPr>" + props +
            "</w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr>" +
            cell + cell + "</w:tr></w:tbl><w:p/><w:sectPr/>")
        << grid_style;
  }
}

// Runs the full caret rules next to the coarser check behind the menu. The menu check is given no
// selection, and it also allows the start of a non-empty cell paragraph, so in those two cases it
// says yes while the insert still fails.
TEST(NewTable, PlacementAtTheCaret) {
  const std::string body =
      para_xml("before") + grid_table(1, 1) + para_xml("after") + para_xml("abcde") + "<w:sectPr/>";
  struct Case {
    const char* name;
    std::size_t para;
    std::uint32_t offset;
    bool selection;
    std::optional<InsertTableError> error;
    bool enabled;  // the menu's coarser answer
  };
  // The paragraphs are before (0), r0c0 in the cell (1), after (2) and abcde (3). Offset 6 is thus
  // the end of paragraph 0 but one past the end of paragraph 3, and offset 4 is the end of the
  // cell text.
  const Case cases[] = {
      {"selection", 3, 0, true, InsertTableError::HasSelection, true},
      {"start of the paragraph after a table", 2, 0, false, InsertTableError::AdjacentTable, false},
      {"end of the paragraph before a table", 0, 6, false, InsertTableError::AdjacentTable, false},
      {"past the end", 3, 6, false, InsertTableError::BadPosition, false},
      {"missing paragraph", 9, 0, false, InsertTableError::BadPosition, false},
      {"middle of a cell paragraph", 1, 2, false, InsertTableError::MidParagraphInCell, false},
      {"start of a non-empty cell paragraph", 1, 0, false, InsertTableError::MidParagraphInCell, true},
      {"middle of a top-level paragraph", 3, 2, false, std::nullopt, true},
      {"end of a cell's last paragraph", 1, 4, false, std::nullopt, true},
  };
  for (const Case& c : cases) {
    // A fresh document per case, because an accepted insert changes the paragraph numbers that the
    // next case relies on.
    auto doc = load(body);
    EXPECT_EQ(can_insert_table_at_caret(doc, c.para, c.offset), c.enabled) << c.name;
    const auto result = insert_table_at(doc, c.para, c.offset, c.selection, NewTableSpec{});
    if (c.error) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), *c.error) << c.name;
      EXPECT_TRUE(doc.undo.empty()) << c.name;
    } else {
      ASSERT_TRUE(result) << c.name;
      saved_and_checked(doc);
    }
  }
  auto doc = load(body);
  ASSERT_TRUE(insert_table_at(doc, 3, 2, false, NewTableSpec{}));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"before", "r0c0", "after", "ab", "", "cde"}));
  auto nested = load(body);
  auto first = insert_table_at(nested, 1, 4, false, NewTableSpec{});
  ASSERT_TRUE(first);
  // The insert returns the paragraph index inside the new table's first cell: paragraphs 0 and 1
  // are the text before and the outer cell's own, so the nested cell holds 2.
  EXPECT_EQ(*first, 2u);
  // Two entries, one for each table around the paragraph.
  EXPECT_EQ(cell_of_para(nested, 2)->size(), 2u);
}

}  // namespace
