// The table commands: dispatch and queries, rows, columns, whole tables,
// merging and splitting, widths and heights, and their undo.

#include <functional>
#include <map>
#include <set>

#include <velm_doc/edit_ops.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/new_table.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_doc/slots.hpp>
#include <velm_doc/structure.hpp>
#include <velm_doc/table_cmd.hpp>
#include <velm_doc/view.hpp>
#include <velm_wml/serialize.hpp>
#include <velm_xmltree/check.hpp>

#include "support.hpp"
#include "table_support.hpp"

namespace {

using namespace velm_doc;
using namespace velm_doc::table_cmds;
using doc_test::count_of;
using doc_test::grid_table;
using doc_test::load;
using doc_test::para_xml;
using doc_test::reparsed;
using doc_test::saved_body;
using doc_test::texts;

// It closes the body with one empty paragraph of its own, which is the last empty string in the
// expected texts below.
constexpr std::string_view kEnd = doc_test::kTableBodyEnd;

// The maximum is part of the comparison, so it stays zero except where the refusal reports a
// limit, as with too many columns.
TableEditError err(TableEditErrorKind kind, std::uint64_t max = 0) { return {kind, max}; }

// Checks that undo then redo gives the same bytes.
void expect_undo_redo_round_trip(Doc& doc, std::string_view before) {
  // The edited bytes must be taken before the undo, as the redo is compared with them. The helper
  // leaves the edit redone, so a caller can go on editing from the same state.
  const std::string after = doc_to_xml(doc);
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(doc_to_xml(doc), before);
  ASSERT_TRUE(doc_redo(doc));
  EXPECT_EQ(doc_to_xml(doc), after);
}

// The cells of row `r` of the saved first table.
std::vector<velm_wml::WmlCell> saved_row(const Doc& doc, std::size_t r) {
  // The block type derives from a variant, and std::get needs that base, hence the cast. The first
  // block has to be a table: anything else throws here, so this suits only fixtures that begin
  // with one.
  const auto& table = std::get<velm_wml::WmlTable>(
      static_cast<const velm_wml::WmlBlockBase&>(doc.wml.body->blocks.front().second));
  std::vector<velm_wml::WmlCell> cells;
  for (const auto& [position, cell] : table.rows.at(r).second.cells) cells.push_back(cell);
  return cells;
}

// Unlike the row helper above, this one skips blocks in front of the table. The result refers into
// the document, so a caller that keeps it must keep the document as well; using it on a temporary
// works only within the one expression.
const velm_wml::WmlTable& first_table(const Doc& doc) {
  for (const auto& [position, block] : doc.wml.body->blocks) {
    if (const auto* table =
            std::get_if<velm_wml::WmlTable>(&static_cast<const velm_wml::WmlBlockBase&>(block)))
      return *table;
  }
  // Being static, the empty table can be returned by reference; a caller then sees no grid and no
  // rows, and its own comparison fails.
  static const velm_wml::WmlTable none;
  return none;
}

// Widths are kept as written instead of parsed, so a value such as +1440 can be checked for
// surviving unchanged. A column without a width shows as a question mark, and a table without a
// grid gives an empty list.
std::vector<std::string> grid_of(const velm_wml::WmlTable& table) {
  std::vector<std::string> out;
  if (table.grid) {
    for (const auto& col : table.grid->cols) out.push_back(col.w ? col.w->text() : "?");
  }
  return out;
}

// The properties element is written even when the argument is empty, so these cells always have
// one to read back or extend.
std::string cell_with(std::string_view tc_pr, std::string_view text) {
  return "<w:tc><w:tcPr>" + std::string(tc_pr) + "</w:tcPr>" + para_xml(text) + "</w:tc>";
}

// Paragraph 0 stands before the table, so each command is refused there whatever its arguments,
// and no undo step may be left behind. Paragraph 1 is the table's cell and shows that the state
// query itself works.
TEST(TableCmd, OutsideATableEveryCommandIsNotInCell) {
  auto doc = load(para_xml("top") + grid_table(1, 1) + std::string(kEnd));
  const TableCmd all[] = {InsertRow{},     InsertCol{},         DeleteRow{},
                          DeleteCol{},     DeleteTable{},       MergeCells{{0, 0}, 1, 2},
                          SplitCell{1, 2}, SetColWidth{0, 900}, SetRowHeight{0, 300}};
  for (const TableCmd& cmd : all) {
    const auto result = table_cmd(doc, 0, cmd);
    ASSERT_FALSE(result) << cmd.index();
    EXPECT_EQ(result.error(), err(TableEditErrorKind::NotInCell)) << cmd.index();
  }
  EXPECT_EQ(table_state_at(doc, 0), TableState::NotInTable);
  EXPECT_EQ(table_state_at(doc, 1), TableState::Rectangular);
  EXPECT_FALSE(merged_cell_span_at(doc, 0));
  EXPECT_TRUE(doc.undo.empty());
  // The key depends on the kind of refusal and does not carry the number 63.
  EXPECT_EQ(message_key(err(TableEditErrorKind::TooManyCols, 63)), "refused_too_many_cols");
}

// A span of 1 covers a single column, yet its presence alone makes the table count as merged, even
// for deleting the whole table. Setting a width only touches the grid, so it is still taken:
// column 1 goes from 3000 to 2000.
TEST(TableCmd, MergedCellsBlockStructuralCommandsButNotWidths) {
  const std::string table =
      "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/>"
      "</w:tblGrid><w:tr>" +
      cell_with("<w:gridSpan w:val=\"1\"/>", "a") + cell_with("", "b") + "</w:tr></w:tbl>";
  auto doc = load(table + std::string(kEnd));
  for (const TableCmd& cmd : {TableCmd{InsertRow{}}, TableCmd{DeleteCol{}}, TableCmd{DeleteTable{}}}) {
    const auto result = table_cmd(doc, 0, cmd);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), err(TableEditErrorKind::MergedCells));
  }
  ASSERT_TRUE(table_cmd(doc, 0, SetColWidth{1, 2000}));
  EXPECT_EQ(grid_of(first_table(reparsed(doc))), (std::vector<std::string>{"3000", "2000"}));
}

// Cells a merge made block the structural commands of their own table, in
// its loaded rows and in rows put in after the merge, and of no other
// table; once the merge is undone, its table takes them again.
TEST(TableCmd, AMergeAnEditMadeBlocksItsOwnTableAlone) {
  // Paragraphs 0-8 are the first table's cells, 9 a body paragraph, 10-13
  // the second table's cells.
  auto doc = load(grid_table(3, 3) + para_xml("between") + grid_table(2, 2) + std::string(kEnd));
  // The second table is edited first because a row put into the first one would move paragraph 10.
  // Its new row lies below its first loaded row.
  ASSERT_TRUE(table_cmd(doc, 10, InsertRow{RowSide::Below}));
  ASSERT_TRUE(table_cmd(doc, 0, InsertRow{RowSide::Below}));
  // The first table is now four rows: its merge takes the top two.
  ASSERT_TRUE(table_cmd(doc, 0, MergeCells{{0, 0}, 2, 2}));
  struct Case {
    std::string_view name;
    std::size_t para;
    bool refused;
  };
  // The second table's six cells and the body's last paragraph follow.
  const std::size_t first_table_end = texts(doc).size() - 1 - 7;
  ASSERT_EQ(texts(doc)[first_table_end], "between");
  // The second table starts one past the paragraph between the tables. Its first loaded row takes
  // offsets 1 and 2, so offset 3 is the first cell of the row put in.
  const Case cases[] = {
      {"in the merged cell", 0, true},
      {"in a loaded row below the merge", first_table_end - 1, true},
      {"in the other table's loaded row", first_table_end + 1, false},
      {"in the other table's new row", first_table_end + 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = table_cmd(doc, c.para, TableCmd{InsertRow{RowSide::Above}});
    if (c.refused) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), err(TableEditErrorKind::MergedCells));
    } else {
      ASSERT_TRUE(result);
      // An accepted insertion is taken back at once, so the paragraph numbers computed above still
      // fit the next case.
      ASSERT_TRUE(doc_undo(doc));
    }
  }
  ASSERT_TRUE(doc_undo(doc));  // the merge
  // Only the merge has been undone; the row inserted earlier is still in the first table, which
  // now accepts another.
  EXPECT_TRUE(table_cmd(doc, 0, InsertRow{RowSide::Below}));
}

// A row is rectangular when its spans add up to the grid's columns, here three. A span of +2 and a
// plain cell make 3; abc counts as 1, so two cells make only 2 and the row is ragged; 0 also
// counts as 1, so three cells fit.
TEST(TableCmd, RectangularityAndTheSplitShape) {
  struct Case {
    const char* name;
    std::string second_row;
    TableState state;
  };
  const Case cases[] = {
      {"two cells in three columns", cell_with("", "a") + cell_with("", "b"), TableState::Ragged},
      {"span +2", cell_with("<w:gridSpan w:val=\"+2\"/>", "a") + cell_with("", "b"), TableState::Rectangular},
      {"span abc counts 1", cell_with("<w:gridSpan w:val=\"abc\"/>", "a") + cell_with("", "b"),
       TableState::Ragged},
      {"span 0 counts 1",
       cell_with("<w:gridSpan w:val=\"0\"/>", "a") + cell_with("", "b") + cell_with("", "c"),
       TableState::Rectangular},
  };
  for (const Case& c : cases) {
    // A sound three-column table comes first, so paragraph 3 is the first cell of the table under
    // study, and the answer must come from that table and not from its neighbour.
    auto doc =
        load(grid_table(1, 3) + "<w:tbl><w:tblGrid><w:gridCol/><w:gridCol/><w:gridCol/></w:tblGrid><w:tr>" +
             c.second_row + "</w:tr></w:tbl>" + std::string(kEnd));
    EXPECT_EQ(table_state_at(doc, 3), c.state) << c.name;
  }
  auto wide = load("<w:tbl><w:tblGrid><w:gridCol/></w:tblGrid><w:tr>" +
                   cell_with("<w:gridSpan w:val=\"99\"/>", "a") + "</w:tr></w:tbl>" + std::string(kEnd));
  // The pair is rows then columns. A span of 99 is cut to 63, the same number at which inserting a
  // column is refused further down.
  EXPECT_EQ(merged_cell_span_at(wide, 0), std::make_pair(std::uint64_t{1}, std::uint64_t{63}));
  auto span2 =
      load("<w:tbl><w:tr>" + cell_with("<w:gridSpan w:val=\"2\"/>", "a") +
           cell_with("<w:gridSpan w:val=\"2\"/><w:vMerge/>", "b") + "</w:tr></w:tbl>" + std::string(kEnd));
  EXPECT_EQ(merged_cell_span_at(span2, 0), std::make_pair(std::uint64_t{1}, std::uint64_t{2}));
  // A vMerge without a value continues a merge from above, so that cell has no split shape of its
  // own, although it spans two columns.
  EXPECT_FALSE(merged_cell_span_at(span2, 1));
  EXPECT_EQ(table_state_at(span2, 0), TableState::NotInTable);  // no grid
}

// Row properties, cell shading and paragraph alignment must each appear twice after the insertion,
// while the text does not: the new paragraph is empty. The caret moves to paragraph 1, the new
// row's cell.
TEST(TableCmd, InsertRowBelowTheLastRowCopiesTheRowsProperties) {
  const std::string table =
      "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr><w:trPr><w:cantSplit/></w:trPr>"
      "<w:tc><w:tcPr><w:shd w:val=\"clear\" w:fill=\"FF0000\"/></w:tcPr><w:p><w:pPr><w:jc w:val=\"center\"/>"
      "</w:pPr><w:r><w:t>a</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
  auto doc = load(table + std::string(kEnd));
  const std::string before = doc_to_xml(doc);
  const auto caret = table_cmd(doc, 0, InsertRow{RowSide::Below});
  ASSERT_TRUE(caret);
  EXPECT_EQ(*caret, 1u);
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"a", "", ""}));
  const std::string body = saved_body(doc);
  EXPECT_EQ(count_of(body, "<w:cantSplit/>"), 2u);
  EXPECT_EQ(count_of(body, "w:fill=\"FF0000\""), 2u);
  EXPECT_EQ(count_of(body, "<w:jc w:val=\"center\"/>"), 2u);
  reparsed(doc);
  expect_undo_redo_round_trip(doc, before);
  // The helper left the insertion redone, so a row above the first gives four paragraphs with the
  // text now second.
  ASSERT_TRUE(table_cmd(doc, 0, InsertRow{RowSide::Above}));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"", "a", "", ""}));
}

// Each cell of a row put in takes the properties of the first paragraph of
// the cell it stands under or over, cell by cell, whether the row it copies
// was loaded or put in before, and in a table after other cells.
TEST(TableCmd, InsertRowGivesEachCellItsOwnCellsFirstParagraphProperties) {
  const auto para_with = [](std::string_view jc, std::string_view text) {
    return "<w:p><w:pPr><w:jc w:val=\"" + std::string(jc) + "\"/></w:pPr><w:r><w:t>" + std::string(text) +
           "</w:t></w:r></w:p>";
  };
  // The first cell's second paragraph is aligned differently from its first. Copying paragraph by
  // paragraph would give center, right, right; going cell by cell gives center, right, both.
  const std::string row = "<w:tr><w:tc>" + para_with("center", "a") + para_with("right", "a2") +
                          "</w:tc><w:tc>" + para_with("right", "b") + "</w:tc><w:tc>" +
                          para_with("both", "c") + "</w:tc></w:tr>";
  const std::string table =
      "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/>"
      "<w:gridCol w:w=\"3000\"/></w:tblGrid>" +
      row + "</w:tbl>";
  // Paragraphs 0-1 the first table's cells, 2 the body's, 3-6 the second
  // table's (its first cell holds two).
  auto doc = load(grid_table(1, 2) + para_xml("between") + table + std::string(kEnd));
  // Yields a word even when the paragraph or its alignment is absent, so a failure prints a
  // readable list instead of dereferencing nothing.
  const auto jc_of = [&doc](std::size_t para) {
    const velm_wml::WmlParagraph* paragraph = para_at(doc, para);
    return paragraph && paragraph->ppr && paragraph->ppr->jc ? paragraph->ppr->jc->text()
                                                             : std::string("none");
  };
  // The caret is in the second paragraph of the first cell, which must not change what is copied.
  // The source row takes paragraphs 3 to 6, so the new row starts at 7.
  const auto below = table_cmd(doc, 4, InsertRow{RowSide::Below});
  ASSERT_TRUE(below);
  ASSERT_EQ(*below, 7u);
  EXPECT_EQ((std::vector<std::string>{jc_of(7), jc_of(8), jc_of(9)}),
            (std::vector<std::string>{"center", "right", "both"}));
  // A row copied from the row just put in: its cells are the edit's own.
  const auto again = table_cmd(doc, 8, InsertRow{RowSide::Below});
  ASSERT_TRUE(again);
  ASSERT_EQ(*again, 10u);
  EXPECT_EQ((std::vector<std::string>{jc_of(10), jc_of(11), jc_of(12)}),
            (std::vector<std::string>{"center", "right", "both"}));
  reparsed(doc);
}

// The caret goes to the first paragraph of the row put in, above or below
// the caret's row, first, middle or last, in a nested table, and beside a
// row whose cell holds a nested table; the document's paragraphs are then
// those of a whole rebuild.
TEST(TableCmd, InsertRowPutsTheCaretInTheNewRowsFirstParagraph) {
  const std::string outer = "<w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr><w:tc>" +
                            para_xml("outer") + grid_table(2, 1) + para_xml("after") +
                            "</w:tc></w:tr><w:tr><w:tc>" + para_xml("x") + "</w:tc></w:tr></w:tbl>";
  // 0 top; 1-6 the first table's rows of two; 7 mid; 8 outer, 9-10 the
  // nested table, 11 after (all the outer table's first row); 12 x; 13 end.
  const std::string body = para_xml("top") + grid_table(3, 2) + para_xml("mid") + outer + para_xml("end");
  struct Case {
    std::string_view name;
    std::size_t para;
    RowSide side;
    std::size_t caret;
  };
  // Above, the caret lands on the number the row's first paragraph had: from 4, whose row is 3 and
  // 4, it is 3. Below, it is one past the row's last paragraph, counting nested tables: the outer
  // row runs from 8 to 11, so both 8 and 11 give 12.
  const Case cases[] = {
      {"above the first row", 1, RowSide::Above, 1},
      {"below the first row", 2, RowSide::Below, 3},
      {"above a middle row", 4, RowSide::Above, 3},
      {"below the last row", 6, RowSide::Below, 7},
      {"below a nested row", 9, RowSide::Below, 10},
      {"above a nested row", 10, RowSide::Above, 10},
      {"above a row after one holding a table", 12, RowSide::Above, 12},
      {"below a row holding a table", 8, RowSide::Below, 12},
      {"below a row holding a table, from after it", 11, RowSide::Below, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = load(body + std::string(kEnd));
    const std::size_t before = texts(doc).size();
    const auto caret = table_cmd(doc, c.para, InsertRow{c.side});
    ASSERT_TRUE(caret);
    EXPECT_EQ(*caret, c.caret);
    const std::vector<std::string> now = texts(doc);
    // The number of new paragraphs depends on the table's columns: two in the first table, one in
    // the nested and outer ones. They must be empty and stand together from the caret on.
    const std::size_t added = now.size() - before;
    ASSERT_GE(added, 1u);
    for (std::size_t k = 0; k < added; ++k) EXPECT_EQ(now.at(c.caret + k), "") << "new paragraph " << k;
    // The live paragraph list is compared with one read afresh from the saved text, which exposes
    // a slot list that was updated wrongly after the insertion.
    EXPECT_EQ(now, texts(reparsed(doc)));
  }
}

// The step that inserted a row holds the row as it was put in, sharing
// the document's record until a patch of the row gives the document a
// changed one: redoing the insertion brings back the unpatched row.
TEST(TableCmd, AnInsertedRowIsSharedWithItsStepUntilAPatchChangesIt) {
  // Puts in one row, then changes its height, and compares the record held by the document with
  // the one held by the insertion step before and after that change.
  auto doc = load(grid_table(1, 2) + std::string(kEnd));
  const std::string before = doc_to_xml(doc);
  ASSERT_TRUE(table_cmd(doc, 0, InsertRow{RowSide::Below}));
  const std::string inserted = doc_to_xml(doc);
  ASSERT_EQ(doc.undo.size(), 1u);
  const Step& insert_step = doc.undo.front();
  // Looks through the step's structural changes for the added node with the given id, passing over
  // other kinds of change; null means the step did not add it.
  const auto step_record = [&](Uid uid) -> const NewNode* {
    for (const StructChange& change : insert_step.struct_changes) {
      const auto* added = std::get_if<NewAdded>(&change);
      if (added && added->node.uid == uid) return &added->node;
    }
    return nullptr;
  };
  ASSERT_FALSE(doc.new_nodes.empty());
  for (const NewNode& record : doc.new_nodes) {
    const NewNode* held = step_record(record.uid);
    ASSERT_NE(held, nullptr) << record.uid;
    // The pointers are compared, not the contents: before any patch both sides must hold the very
    // same body, not an equal copy.
    EXPECT_EQ(held->body.get(), record.body.get()) << record.uid;
  }
  // The row's own record comes first among the new nodes; the next check confirms that, since the
  // rest of the test reads this id as a row.
  const Uid row = doc.new_nodes.front().uid;
  ASSERT_TRUE(std::holds_alternative<NewRow>(*doc.new_nodes.front().body));

  ASSERT_TRUE(table_cmd(doc, 1, SetRowHeight{1, 500, HeightRule::Exact}));
  const std::string patched = doc_to_xml(doc);
  EXPECT_NE(saved_body(doc).find("w:val=\"500\""), std::string::npos);
  const NewNode* record = find_new_node(doc, row);
  ASSERT_NE(record, nullptr);
  const auto& now = std::get<NewRow>(*record->body).row;
  // From here the two sides must differ: the document's row carries a height, and the one kept by
  // the step does not. A patch written into the shared body would change both.
  EXPECT_TRUE(now.tr_pr && now.tr_pr->trHeight);
  const NewNode* held = step_record(row);
  ASSERT_NE(held, nullptr);
  const auto& as_inserted = std::get<NewRow>(*held->body).row;
  EXPECT_FALSE(as_inserted.tr_pr && as_inserted.tr_pr->trHeight);

  // Two undos go back through the inserted state to the loaded one. The first redo must then give
  // the row without its height, and only the second brings the height back.
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(doc_to_xml(doc), inserted);
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(doc_to_xml(doc), before);
  ASSERT_TRUE(doc_redo(doc));
  EXPECT_EQ(doc_to_xml(doc), inserted);
  ASSERT_TRUE(doc_redo(doc));
  EXPECT_EQ(doc_to_xml(doc), patched);
}

// Paragraph 4 is in the last row, so no row follows to take the caret and it goes up to the row
// before. Deleting a table's only row removes the table as well.
TEST(TableCmd, DeleteRowMovesTheCaretAndDeletesALastRowsTable) {
  auto doc = load(grid_table(3, 2) + std::string(kEnd));
  const std::string before = doc_to_xml(doc);
  const auto caret = table_cmd(doc, 4, DeleteRow{});
  ASSERT_TRUE(caret);
  EXPECT_EQ(*caret, 2u);  // the first cell of the new last row
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"r0c0", "r0c1", "r1c0", "r1c1", ""}));
  reparsed(doc);
  expect_undo_redo_round_trip(doc, before);

  auto single = load(para_xml("x") + grid_table(1, 2) + std::string(kEnd));
  ASSERT_TRUE(table_cmd(single, 1, DeleteRow{}));
  EXPECT_EQ(texts(single), (std::vector<std::string>{"x", ""}));

  // The only row of a table that is its cell's only block.
  auto nested = load("<w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr><w:tc>" +
                     grid_table(1, 1) + "</w:tc></w:tr></w:tbl>" + std::string(kEnd));
  // Removing the inner table would leave its cell without any block, so the command is refused
  // instead of writing such a cell.
  const auto refused = table_cmd(nested, 0, DeleteRow{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), err(TableEditErrorKind::MalformedTable));
}

// Text typed into paragraphs lives in their slots until a save; every row
// command and undo builds the slot list again, and each paragraph must get
// its own slot's text back, wherever the command moved it.
TEST(TableCmd, TypedTextStaysWithItsParagraphThroughRowCommandsAndUndo) {
  // Within this test the name hides the library's own Step, which the test above uses.
  struct Step {
    std::string_view what;
    std::function<bool(Doc&)> edit;
    std::vector<std::string> texts;
  };
  using V = std::vector<std::string>;
  const auto type = [](std::size_t para, std::string_view text) {
    // The text is captured as a view, which holds because the callers pass string literals.
    return [para, text](Doc& doc) { return insert_text(doc, para, 0, text); };
  };
  const auto command = [](std::size_t para, TableCmd cmd) {
    return [para, cmd](Doc& doc) { return table_cmd(doc, para, cmd).has_value(); };
  };
  // The steps share one document, so each paragraph number counts from the state the step before
  // left. After the row below Br1c0, the new cells are 5 and 6, so typing at 6 gives C its place,
  // and r2c1 is then 8. Undos follow in reverse order of the edits, so moving or removing a step
  // changes what the later ones act on.
  const std::vector<Step> steps = {
      {"typed before the table", type(0, "A"),
       V{"Ax", "r0c0", "r0c1", "r1c0", "r1c1", "r2c0", "r2c1", "y", ""}},
      {"typed into a cell", type(3, "B"), V{"Ax", "r0c0", "r0c1", "Br1c0", "r1c1", "r2c0", "r2c1", "y", ""}},
      {"a row below the typed cell's", command(3, InsertRow{RowSide::Below}),
       V{"Ax", "r0c0", "r0c1", "Br1c0", "r1c1", "", "", "r2c0", "r2c1", "y", ""}},
      {"typed into the new row", type(6, "C"),
       V{"Ax", "r0c0", "r0c1", "Br1c0", "r1c1", "", "C", "r2c0", "r2c1", "y", ""}},
      {"typed after the new row", type(8, "D"),
       V{"Ax", "r0c0", "r0c1", "Br1c0", "r1c1", "", "C", "r2c0", "Dr2c1", "y", ""}},
      {"the first row deleted", command(1, DeleteRow{}),
       V{"Ax", "Br1c0", "r1c1", "", "C", "r2c0", "Dr2c1", "y", ""}},
      {"a row above the typed cell's", command(1, InsertRow{RowSide::Above}),
       V{"Ax", "", "", "Br1c0", "r1c1", "", "C", "r2c0", "Dr2c1", "y", ""}},
      {"typed into that row", type(1, "E"),
       V{"Ax", "E", "", "Br1c0", "r1c1", "", "C", "r2c0", "Dr2c1", "y", ""}},
      {"the typed row deleted", command(1, DeleteRow{}),
       V{"Ax", "Br1c0", "r1c1", "", "C", "r2c0", "Dr2c1", "y", ""}},
      {"the deleted row's typing back", doc_undo,
       V{"Ax", "E", "", "Br1c0", "r1c1", "", "C", "r2c0", "Dr2c1", "y", ""}},
      {"the typing into it undone", doc_undo,
       V{"Ax", "", "", "Br1c0", "r1c1", "", "C", "r2c0", "Dr2c1", "y", ""}},
      {"the row above undone", doc_undo, V{"Ax", "Br1c0", "r1c1", "", "C", "r2c0", "Dr2c1", "y", ""}},
      {"the first row back", doc_undo,
       V{"Ax", "r0c0", "r0c1", "Br1c0", "r1c1", "", "C", "r2c0", "Dr2c1", "y", ""}},
      {"the first row deleted again", doc_redo, V{"Ax", "Br1c0", "r1c1", "", "C", "r2c0", "Dr2c1", "y", ""}},
      {"the middle row deleted", command(2, DeleteRow{}), V{"Ax", "", "C", "r2c0", "Dr2c1", "y", ""}},
      {"typed after the table", type(5, "F"), V{"Ax", "", "C", "r2c0", "Dr2c1", "Fy", ""}},
      {"that typing undone", doc_undo, V{"Ax", "", "C", "r2c0", "Dr2c1", "y", ""}},
      {"the middle row back", doc_undo, V{"Ax", "Br1c0", "r1c1", "", "C", "r2c0", "Dr2c1", "y", ""}},
      {"a column before the typed cells", command(1, InsertCol{ColSide::Left}),
       V{"Ax", "", "Br1c0", "r1c1", "", "", "C", "", "r2c0", "Dr2c1", "y", ""}},
      {"typed after the table again", type(10, "G"),
       V{"Ax", "", "Br1c0", "r1c1", "", "", "C", "", "r2c0", "Dr2c1", "Gy", ""}},
      {"the whole table deleted", command(1, DeleteTable{}), V{"Ax", "Gy", ""}},
      {"the table back", doc_undo, V{"Ax", "", "Br1c0", "r1c1", "", "", "C", "", "r2c0", "Dr2c1", "Gy", ""}},
  };
  auto doc = load(para_xml("x") + grid_table(3, 2) + para_xml("y") + std::string(kEnd));
  for (const Step& step : steps) {
    ASSERT_TRUE(step.edit(doc)) << step.what;
    // The live slots and the saved text are checked after each step: the first catches text tied
    // to the wrong slot, the second catches typing that never reached the document.
    EXPECT_EQ(texts(doc), step.texts) << step.what;
    EXPECT_EQ(texts(reparsed(doc)), step.texts) << step.what;
  }
}

// A row command writes out only the edited paragraphs of its own table:
// those edited outside it stay dirty, renumbered as its new slots push the
// later ones along, so the save, the undo of a later edit (which asks
// whether the paragraph was edited before it) and a whole rebuild still
// find them.
TEST(TableCmd, ParagraphsEditedOutsideTheTableStayDirtyThroughARowCommand) {
  using V = std::vector<std::string>;
  // Edits one paragraph before, one inside and one after the table, then inserts a row. The two
  // new cells push the last edited paragraph from 6 to 8.
  auto doc = load(para_xml("x") + grid_table(2, 2) + para_xml("y") + para_xml("z") + std::string(kEnd));
  ASSERT_TRUE(insert_text(doc, 0, 0, "A"));
  ASSERT_TRUE(insert_text(doc, 2, 0, "B"));
  ASSERT_TRUE(insert_text(doc, 6, 0, "C"));
  ASSERT_TRUE(table_cmd(doc, 3, InsertRow{RowSide::Below}));
  // The slots of "Ax" and "Cz" (paragraphs 0 and 8 now) are the dirty ones.
  const auto slot_of = [&](std::size_t para) {
    const auto at = locate_para(doc, para);
    return at ? at->slot : doc.slots.size();
  };
  // The edited cell is not in the set: the row command has already written its text out, as it did
  // for its own table only.
  EXPECT_EQ(doc.dirty_slots, (std::set<std::size_t>{slot_of(0), slot_of(8)}));
  const V shown{"Ax", "r0c0", "Br0c1", "r1c0", "r1c1", "", "", "y", "Cz", ""};
  EXPECT_EQ(texts(doc), shown);
  EXPECT_EQ(texts(reparsed(doc)), shown);

  ASSERT_TRUE(insert_text(doc, 8, 0, "D"));
  // Undoing D leaves C in the same paragraph, so its slot has to stay marked as edited. Clearing
  // the mark here would drop the C from the next save.
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(texts(reparsed(doc)), shown) << "the typing before the row command was lost with the later undo";

  const std::string saved = doc_to_xml(doc);
  // The whole rebuild writes out what was still pending, so the set ends empty and the saved bytes
  // stay the same.
  rebuild_slots(doc);
  EXPECT_TRUE(doc.dirty_slots.empty());
  EXPECT_EQ(doc_to_xml(doc), saved);
  // Only the row insertion is undone. The three typed letters belong to earlier steps and must
  // remain.
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(texts(reparsed(doc)), (V{"Ax", "r0c0", "Br0c1", "r1c0", "r1c1", "y", "Cz", ""}));
}

// Every edited paragraph after the table keeps its slot dirty through a
// row or column command, however many there are: each entry must move by
// the slots the command put in and still name its own paragraph.
TEST(TableCmd, EveryDirtySlotAfterTheTableFollowsItsParagraph) {
  struct Case {
    std::string_view what;
    std::size_t caret;
    TableCmd cmd;
  };
  // Each command adds two paragraphs, a row through its two cells and a column through one cell in
  // each of two rows. The edited paragraphs after the table therefore move from 5, 6 and 7 to 7, 8
  // and 9, while paragraph 0 stays.
  const std::vector<Case> cases = {
      {"a row below the first", 1, InsertRow{RowSide::Below}},
      {"a row above the first", 1, InsertRow{RowSide::Above}},
      {"a row below the last", 4, InsertRow{RowSide::Below}},
      {"a column to the right", 1, InsertCol{ColSide::Right}},
  };
  for (const Case& c : cases) {
    auto doc = load(para_xml("x") + grid_table(2, 2) + para_xml("y") + para_xml("z") + para_xml("w") +
                    std::string(kEnd));
    for (const std::size_t para : {0u, 5u, 6u, 7u}) ASSERT_TRUE(insert_text(doc, para, 0, "E")) << c.what;
    ASSERT_TRUE(table_cmd(doc, c.caret, c.cmd)) << c.what;
    // The expected slots are found from the text shown, not by adding an offset, so an entry that
    // points at a neighbouring paragraph is caught.
    std::set<std::size_t> edited;
    const std::vector<std::string> shown = texts(doc);
    for (std::size_t para = 0; para < shown.size(); ++para) {
      if (!shown[para].starts_with("E")) continue;
      const auto at = locate_para(doc, para);
      ASSERT_TRUE(at) << c.what;
      edited.insert(at->slot);
    }
    // Four were edited, so four must be found; otherwise two equally short sets could agree below.
    EXPECT_EQ(edited.size(), 4u) << c.what;
    EXPECT_EQ(doc.dirty_slots, edited) << c.what;
    EXPECT_EQ(texts(reparsed(doc)), shown) << c.what;
  }
}

// A row or column an edit made stands before the loaded one it was put in
// front of; deleting that one must leave it where it stands, not move it to
// the end of its table or row.
TEST(TableCmd, ANewRowOrColumnKeepsItsPlaceWhenItsNeighbourIsDeleted) {
  struct Case {
    std::string_view what;
    std::size_t rows, cols;
    std::vector<std::pair<std::size_t, TableCmd>> commands;  // (caret paragraph, command)
    std::vector<std::string> texts;
  };
  using V = std::vector<std::string>;
  // Each caret counts paragraphs as the commands before it leave them. In the first case the new
  // column makes the row empty, r0c0, r0c1, so paragraph 1 is the old first column and deleting it
  // leaves the new one in front. In the last case both loaded neighbours above the third row go,
  // and the new row must still stand before r2c0.
  const std::vector<Case> cases = {
      {"a column put left of the first, the first deleted",
       2,
       2,
       {{0, InsertCol{ColSide::Left}}, {1, DeleteCol{}}},
       V{"", "r0c1", "", "r1c1", ""}},
      {"a column put right of the first, the second deleted",
       1,
       3,
       {{0, InsertCol{ColSide::Right}}, {2, DeleteCol{}}},
       V{"r0c0", "", "r0c2", ""}},
      {"a row put above the second, the second deleted",
       3,
       1,
       {{1, InsertRow{RowSide::Above}}, {2, DeleteRow{}}},
       V{"r0c0", "", "r2c0", ""}},
      {"a row put above the second, the second and first deleted",
       3,
       1,
       {{1, InsertRow{RowSide::Above}}, {2, DeleteRow{}}, {0, DeleteRow{}}},
       V{"", "r2c0", ""}},
  };
  for (const Case& c : cases) {
    auto doc = load(grid_table(c.rows, c.cols) + std::string(kEnd));
    const std::string before = doc_to_xml(doc);
    for (const auto& [para, cmd] : c.commands) ASSERT_TRUE(table_cmd(doc, para, cmd)) << c.what;
    EXPECT_EQ(texts(doc), c.texts) << c.what;
    EXPECT_EQ(texts(reparsed(doc)), c.texts) << c.what;
    // One undo for each command has to restore the loaded bytes, so each command must have
    // recorded exactly one step.
    for (std::size_t k = 0; k < c.commands.size(); ++k) ASSERT_TRUE(doc_undo(doc)) << c.what;
    EXPECT_EQ(doc_to_xml(doc), before) << c.what;
  }
}

TEST(TableCmd, InsertColumnWidthsAndTheColumnLimit) {
  const std::string widths =
      "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"2000\"/>"
      "</w:tblGrid><w:tr>" +
      cell_with("", "a") + cell_with("", "b") + "</w:tr></w:tbl>";
  struct Case {
    std::size_t para;
    ColSide side;
    std::vector<std::string> grid;
    std::size_t caret;
  };
  // In these cases the new column takes the width of the column whose place it takes, not that of
  // the caret's column: right of the 1000 column it stands before the 2000 one and gets 2000. Put
  // after the last column it gets that one's width.
  const Case cases[] = {
      {1, ColSide::Right, {"1000", "2000", "2000"}, 2},
      {0, ColSide::Left, {"1000", "1000", "2000"}, 0},
      {0, ColSide::Right, {"1000", "2000", "2000"}, 1},
  };
  for (const Case& c : cases) {
    auto doc = load(widths + std::string(kEnd));
    const std::string before = doc_to_xml(doc);
    const auto caret = table_cmd(doc, c.para, InsertCol{c.side});
    ASSERT_TRUE(caret);
    EXPECT_EQ(*caret, c.caret);
    EXPECT_EQ(grid_of(first_table(reparsed(doc))), c.grid);
    expect_undo_redo_round_trip(doc, before);
  }
  // A grid of 63 columns is full, and the refusal carries that limit. From 62 one more is
  // accepted, which fixes the boundary from both sides.
  auto full = load(grid_table(1, 63, "100") + std::string(kEnd));
  const auto refused = table_cmd(full, 0, InsertCol{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), err(TableEditErrorKind::TooManyCols, 63));
  auto almost = load(grid_table(1, 62, "100") + std::string(kEnd));
  ASSERT_TRUE(table_cmd(almost, 0, InsertCol{}));
  EXPECT_EQ(first_table(reparsed(almost)).grid->cols.size(), 63u);
}

TEST(TableCmd, ColumnCommandsWidenThePreferredWidthOnlyWhenItFillsTheText) {
  // The page is 11906 wide with margins of 1440 on each side, which leaves 11906 - 2880 = 9026 for
  // text.
  const std::string section =
      "<w:sectPr><w:pgSz w:w=\"11906\"/><w:pgMar w:left=\"1440\" w:right=\"1440\"/></w:sectPr>";
  struct Case {
    const char* name;
    std::string width;
    std::string tbl_w;
    TableCmd cmd;
    std::optional<velm_wml::WmlWidth> expected;
  };
  // Three columns of 3000 make 9000, below the text width of 9026, so the automatic width stays.
  // Three of 3009 make 9027, which fills it, so the width becomes fixed at the new sum, 4 x 3009 =
  // 12036. Deleting leaves an automatic width alone but takes the column off a fixed one: 9000 -
  // 3000 = 6000.
  const Case cases[] = {
      {"narrow insert", "3000", "<w:tblW w:w=\"0\" w:type=\"auto\"/>", InsertCol{},
       velm_wml::WmlWidth{"0", "auto"}},
      {"wide insert", "3009", "<w:tblW w:w=\"0\" w:type=\"auto\"/>", InsertCol{},
       velm_wml::WmlWidth{"12036", "dxa"}},
      {"auto delete", "3000", "<w:tblW w:w=\"0\" w:type=\"auto\"/>", DeleteCol{},
       velm_wml::WmlWidth{"0", "auto"}},
      {"dxa delete", "3000", "<w:tblW w:w=\"9000\" w:type=\"dxa\"/>", DeleteCol{},
       velm_wml::WmlWidth{"6000", "dxa"}},
  };
  for (const Case& c : cases) {
    // The body is ended by hand here because the section with the page size has to come last in
    // it.
    auto doc = load(grid_table(1, 3, c.width, c.tbl_w) + "<w:p/>" + section);
    EXPECT_EQ(text_width(doc), 9026u);
    ASSERT_TRUE(table_cmd(doc, 0, c.cmd)) << c.name;
    // Kept in a variable because the properties read next are a reference into it.
    const Doc saved = reparsed(doc);
    const auto& props = first_table(saved).tbl_pr;
    ASSERT_TRUE(props && props->tblW) << c.name;
    EXPECT_EQ(props->tblW->w, c.expected->w) << c.name;
    EXPECT_EQ(props->tblW->type, c.expected->type) << c.name;
  }
  // Without a section to read, a default page applies and gives 9071.
  EXPECT_EQ(text_width(load("<w:p/>")), 9071u);
}

// Deleting the only column removes the table, just as deleting the only row does. Elsewhere the
// caret stays in its row: from r0c2 it moves to r0c1, paragraph 1.
TEST(TableCmd, DeletingTheLastColumnOrTheOnlyBlock) {
  auto one = load(para_xml("x") + grid_table(2, 1) + std::string(kEnd));
  ASSERT_TRUE(table_cmd(one, 1, DeleteCol{}));
  EXPECT_EQ(texts(one), (std::vector<std::string>{"x", ""}));

  auto doc = load(grid_table(2, 3) + std::string(kEnd));
  const std::string before = doc_to_xml(doc);
  const auto caret = table_cmd(doc, 2, DeleteCol{});  // r0c2, the last column
  ASSERT_TRUE(caret);
  EXPECT_EQ(*caret, 1u);
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"r0c0", "r0c1", "r1c0", "r1c1", ""}));
  EXPECT_EQ(grid_of(first_table(reparsed(doc))), (std::vector<std::string>{"3000", "3000"}));
  expect_undo_redo_round_trip(doc, before);

  // Loaded without the usual ending, so the table is the body's only block and deleting it would
  // leave the body empty.
  auto only = load(grid_table(1, 1));
  const auto refused = table_cmd(only, 0, DeleteTable{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), err(TableEditErrorKind::MalformedTable));
}

TEST(TableCmd, DeletingANestedTableMovesTheCaretIntoItsCell) {
  auto doc = load("<w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr><w:tc>" + para_xml("outer") +
                  grid_table(1, 1) + para_xml("tail") + "</w:tc></w:tr></w:tbl>" + std::string(kEnd));
  // Paragraph 1 is the nested table's cell. Once that table is gone the same number belongs to the
  // paragraph after it, still inside the outer cell.
  const auto caret = table_cmd(doc, 1, DeleteTable{});
  ASSERT_TRUE(caret);
  EXPECT_EQ(*caret, 1u);
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"outer", "tail", ""}));
  reparsed(doc);
}

// The caret starts in r1c1, the far corner of the region, and ends in the first paragraph of the
// merged cell, which now holds the four texts in row order.
TEST(TableCmd, MergingARegion) {
  auto doc = load(grid_table(3, 3) + std::string(kEnd));
  const std::string before = doc_to_xml(doc);
  const auto caret = table_cmd(doc, 4, MergeCells{{0, 0}, 2, 2});
  ASSERT_TRUE(caret);
  EXPECT_EQ(*caret, 0u);
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"r0c0", "r0c1", "r1c0", "r1c1", "r0c2", "", "r1c2", "r2c0",
                                                  "r2c1", "r2c2", ""}));
  const Doc saved = reparsed(doc);
  const auto top = saved_row(saved, 0);
  ASSERT_EQ(top.size(), 2u);
  // The merged cell's width is the sum of its two columns, 3000 + 3000.
  EXPECT_EQ(top[0].tc_pr->tcW->w, "6000");
  EXPECT_EQ(top[0].tc_pr->tcW->type, "dxa");
  EXPECT_EQ(top[0].tc_pr->gridSpan, "2");
  EXPECT_EQ(top[0].tc_pr->vMerge, "restart");
  EXPECT_EQ(top[0].blocks.size(), 4u);
  const auto below = saved_row(saved, 1);
  ASSERT_EQ(below.size(), 2u);
  EXPECT_EQ(below[0].tc_pr->gridSpan, "2");
  // An empty value means vMerge was written without one, marking the cell as a continuation of the
  // restart above. It keeps one empty paragraph, since a cell has to contain one.
  EXPECT_EQ(below[0].tc_pr->vMerge, "");
  EXPECT_EQ(below[0].blocks.size(), 1u);
  expect_undo_redo_round_trip(doc, before);
}

TEST(TableCmd, MergeRefusals) {
  // In the first row the spanned cell takes grid columns 0 and 1, so a region starting at column 1
  // cuts through it. In the second row the cell d continues a merge and may not be part of a new
  // one.
  const std::string spanned =
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"1\"/><w:gridCol w:w=\"1\"/><w:gridCol "
      "w:w=\"1\"/></w:tblGrid><w:tr>" +
      cell_with("<w:gridSpan w:val=\"2\"/>", "a") + cell_with("", "b") + "</w:tr><w:tr>" +
      cell_with("", "c") + cell_with("<w:vMerge/>", "d") + cell_with("", "e") + "</w:tr></w:tbl>";
  const std::string nested =
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"1\"/><w:gridCol w:w=\"1\"/></w:tblGrid><w:tr>"
      "<w:tc>" +
      para_xml("a") + grid_table(1, 1) + "<w:p/></w:tc>" + cell_with("", "b") + "</w:tr></w:tbl>";
  // The bookmark tags stand directly in the cell, beside the paragraph and not within it, and that
  // content is enough to refuse the merge.
  const std::string kept =
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"1\"/><w:gridCol w:w=\"1\"/></w:tblGrid><w:tr>"
      "<w:tc><w:bookmarkStart w:id=\"0\" w:name=\"m\"/>" +
      para_xml("a") + "<w:bookmarkEnd w:id=\"0\"/></w:tc>" + cell_with("", "b") + "</w:tr></w:tbl>";
  struct Case {
    const char* name;
    std::string table;
    MergeCells cmd;
    TableEditErrorKind error;
  };
  // A region gives its top left corner as row and column, then its height and width. On a grid of
  // two columns, starting at column 1 with width 2 would reach column 3, so it is refused.
  const Case cases[] = {
      {"one cell", grid_table(2, 2), {{0, 0}, 1, 1}, TableEditErrorKind::InvalidRegion},
      {"no rows", grid_table(2, 2), {{0, 0}, 0, 2}, TableEditErrorKind::InvalidRegion},
      {"past the grid", grid_table(2, 2), {{0, 1}, 1, 2}, TableEditErrorKind::InvalidRegion},
      {"past the rows", grid_table(2, 2), {{1, 0}, 2, 1}, TableEditErrorKind::InvalidRegion},
      {"edge inside a spanned cell", spanned, {{0, 1}, 1, 2}, TableEditErrorKind::InvalidRegion},
      {"continuation cell inside", spanned, {{1, 0}, 1, 2}, TableEditErrorKind::InvalidRegion},
      {"nested table", nested, {{0, 0}, 1, 2}, TableEditErrorKind::InvalidRegion},
      {"untyped cell content", kept, {{0, 0}, 1, 2}, TableEditErrorKind::InvalidRegion},
  };
  for (const Case& c : cases) {
    auto doc = load(c.table + std::string(kEnd));
    const std::string before = doc_to_xml(doc);
    const auto result = table_cmd(doc, 0, c.cmd);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().kind, c.error) << c.name;
    // A refusal has to come before any change: the bytes stay the same and no undo step is
    // recorded.
    EXPECT_EQ(doc_to_xml(doc), before) << c.name;
    EXPECT_TRUE(doc.undo.empty()) << c.name;
  }
}

// A cell that spans three columns may only be split into exactly those three; two columns are
// refused, with or without extra rows. Each part then takes its own grid column's width and has no
// span.
TEST(TableCmd, SplittingAMergedCellIntoItsColumns) {
  const std::string table =
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"2000\"/><w:gridCol "
      "w:w=\"3000\"/></w:tblGrid><w:tr>" +
      cell_with("<w:gridSpan w:val=\"3\"/>", "a") + "</w:tr><w:tr>" + cell_with("", "x") +
      cell_with("", "y") + cell_with("", "z") + "</w:tr></w:tbl>";
  auto doc = load(table + std::string(kEnd));
  const std::string before = doc_to_xml(doc);
  EXPECT_EQ(table_cmd(doc, 0, SplitCell{2, 2}).error().kind, TableEditErrorKind::InvalidRegion);
  EXPECT_EQ(table_cmd(doc, 0, SplitCell{1, 2}).error().kind, TableEditErrorKind::InvalidRegion);
  ASSERT_TRUE(table_cmd(doc, 0, SplitCell{1, 3}));
  const auto row = saved_row(reparsed(doc), 0);
  ASSERT_EQ(row.size(), 3u);
  const char* widths[] = {"1000", "2000", "3000"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(row[i].tc_pr->tcW->w, widths[i]);
    EXPECT_FALSE(row[i].tc_pr->gridSpan);
  }
  // The text stays in the first part, and each of the other two gets an empty paragraph.
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"a", "", "", "x", "y", "z", ""}));
  expect_undo_redo_round_trip(doc, before);
}

// Splitting a cell of one column cuts the column itself, so the grid grows. The cell in the other
// row must then span both halves to keep its place.
TEST(TableCmd, SplittingAOneColumnCellAddsGridColumns) {
  const std::string table =
      "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"3001\"/><w:gridCol w:w=\"+1440\"/>"
      "</w:tblGrid><w:tr><w:tc>" +
      para_xml("1") + para_xml("2") + para_xml("3") + para_xml("4") + para_xml("5") + "</w:tc>" +
      cell_with("", "b") + "</w:tr><w:tr>" + cell_with("", "c") + cell_with("", "d") + "</w:tr></w:tbl>";
  auto doc = load(table + std::string(kEnd));
  const std::string before = doc_to_xml(doc);
  ASSERT_TRUE(table_cmd(doc, 0, SplitCell{1, 2}));
  const Doc saved = reparsed(doc);
  // 3001 does not halve evenly, so the last part takes the extra unit: 1500 and 1501. The
  // untouched column keeps its text, plus sign included.
  EXPECT_EQ(grid_of(first_table(saved)), (std::vector<std::string>{"1500", "1501", "+1440"}));
  EXPECT_EQ(saved_row(saved, 1)[0].tc_pr->gridSpan, "2");
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"1", "2", "3", "4", "5", "b", "c", "d", ""}));
  // The five paragraphs are shared out in order, the earlier parts taking the surplus: 3 and 2 for
  // two parts, and 2, 2 and 1 for three below.
  EXPECT_EQ(saved_row(saved, 0)[0].blocks.size(), 3u);
  EXPECT_EQ(saved_row(saved, 0)[1].blocks.size(), 2u);
  expect_undo_redo_round_trip(doc, before);

  auto three = load(table + std::string(kEnd));
  ASSERT_TRUE(table_cmd(three, 0, SplitCell{1, 3}));
  const Doc split = reparsed(three);
  EXPECT_EQ(saved_row(split, 0)[0].blocks.size(), 2u);
  EXPECT_EQ(saved_row(split, 0)[2].blocks.size(), 1u);
  // Widths work the other way from paragraphs, with the remainder in the last part: 1000, 1000 and
  // 1001.
  EXPECT_EQ(split_width(3001, 3), (std::vector<std::uint32_t>{1000, 1000, 1001}));
}

// Splitting the middle cell into three rows adds two rows to the table. The cells beside it become
// vertical merges over the three rows, so they still look like one cell each, while the split
// column has separate cells.
TEST(TableCmd, SplittingACellIntoRows) {
  auto doc = load(grid_table(1, 3) + std::string(kEnd));
  const std::string before = doc_to_xml(doc);
  ASSERT_TRUE(table_cmd(doc, 1, SplitCell{3, 1}));
  const Doc saved = reparsed(doc);
  const auto first = saved_row(saved, 0);
  EXPECT_EQ(first[0].tc_pr->vMerge, "restart");
  EXPECT_FALSE(first[1].tc_pr->vMerge);
  EXPECT_EQ(first[2].tc_pr->vMerge, "restart");
  for (std::size_t r = 1; r < 3; ++r) {
    const auto row = saved_row(saved, r);
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0].tc_pr->vMerge, "");
    EXPECT_FALSE(row[1].tc_pr->vMerge);
    EXPECT_EQ(row[2].tc_pr->vMerge, "");
  }
  // The source row has no row properties, and the added rows must not be given an empty element
  // for them.
  EXPECT_EQ(count_of(saved_body(doc), "<w:trPr"), 0u);
  expect_undo_redo_round_trip(doc, before);
}

// Rows that leave grid columns empty before or after their cells: every
// command that makes rows or cells keeps the table's rows as wide as its
// grid, and each undoes to the bytes it found.
TEST(TableCmd, RowsWithEmptyGridColumnsStayAsWideAsTheGrid) {
  // The first row has cells in grid columns 0 and 1 and leaves column 2 empty; the second leaves
  // column 0 empty and has cells in 1 and 2. So c stands under b, not under a.
  const std::string table =
      "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/>"
      "<w:gridCol w:w=\"3000\"/></w:tblGrid>"
      "<w:tr><w:trPr><w:gridAfter w:val=\"1\"/><w:wAfter w:w=\"3000\" w:type=\"dxa\"/></w:trPr>" +
      cell_with("", "a") + cell_with("", "b") + "</w:tr><w:tr><w:trPr><w:gridBefore w:val=\"1\"/></w:trPr>" +
      cell_with("", "c") + cell_with("", "d") + "</w:tr></w:tbl>";
  struct Case {
    const char* name;
    std::size_t para;
    TableCmd cmd;
    std::vector<std::string> grid;
    std::vector<std::string> texts;
    std::size_t grid_after;   // rows written with w:gridAfter
    std::size_t grid_before;  // rows written with w:gridBefore
  };
  const std::vector<std::string> three{"3000", "3000", "3000"};
  // New rows repeat the empty stretch of the row they come from: c split into three rows gives
  // three rows with gridBefore. Splitting a column does not add such rows, but a stretch over the
  // cut column has to widen, as the first row's does when d, in column 2, is cut in two.
  const Case cases[] = {
      {"split a into two rows", 0, SplitCell{2, 1}, three, {"a", "b", "", "", "c", "d", ""}, 2, 1},
      {"split c into three rows", 2, SplitCell{3, 1}, three, {"a", "b", "c", "d", "", "", "", "", ""}, 1, 3},
      {"insert row above a", 0, InsertRow{RowSide::Above}, three, {"", "", "a", "b", "c", "d", ""}, 2, 1},
      {"insert row below c", 2, InsertRow{RowSide::Below}, three, {"a", "b", "c", "d", "", "", ""}, 1, 2},
      // The split column lies after the first row's cells and under the
      // second row's cell "c".
      {"split c into two columns",
       2,
       SplitCell{1, 2},
       {"3000", "1500", "1500", "3000"},
       {"a", "b", "c", "", "d", ""},
       1,
       1},
      {"split d into two columns",
       3,
       SplitCell{1, 2},
       {"3000", "3000", "1500", "1500"},
       {"a", "b", "c", "d", "", ""},
       1,
       1},
      {"split a into two columns",
       0,
       SplitCell{1, 2},
       {"1500", "1500", "3000", "3000"},
       {"a", "", "b", "c", "d", ""},
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = load(table + std::string(kEnd));
    const std::string before = doc_to_xml(doc);
    ASSERT_TRUE(table_cmd(doc, c.para, c.cmd));
    EXPECT_EQ(texts(doc), c.texts);
    const Doc saved = reparsed(doc);  // no ragged row
    EXPECT_EQ(grid_of(first_table(saved)), c.grid);
    const std::string body = saved_body(doc);
    EXPECT_EQ(count_of(body, "<w:gridAfter "), c.grid_after) << body;
    EXPECT_EQ(count_of(body, "<w:gridBefore "), c.grid_before) << body;
    expect_undo_redo_round_trip(doc, before);
  }
  // The columns before a split column widen the stretch a row leaves empty.
  auto doc = load(table + std::string(kEnd));
  // Cutting column 0 into three turns the second row's single empty column into three, hence the
  // value 3.
  ASSERT_TRUE(table_cmd(doc, 0, SplitCell{1, 3}));
  const std::string body = saved_body(doc);
  EXPECT_NE(body.find("<w:gridBefore w:val=\"3\"/>"), std::string::npos) << body;
  reparsed(doc);
  // A height given to a row before it is split or copied goes with it.
  auto tall = load(table + std::string(kEnd));
  ASSERT_TRUE(table_cmd(tall, 0, SetRowHeight{0, 500}));
  ASSERT_TRUE(table_cmd(tall, 0, InsertRow{RowSide::Below}));
  // The height is set on one row, copied by the insertion and copied again by the split, so it
  // appears three times, as does the empty stretch after the cells.
  ASSERT_TRUE(table_cmd(tall, 0, SplitCell{2, 1}));
  const std::string tall_body = saved_body(tall);
  EXPECT_EQ(count_of(tall_body, "<w:trHeight w:val=\"500\"/>"), 3u) << tall_body;
  EXPECT_EQ(count_of(tall_body, "<w:gridAfter "), 3u) << tall_body;
  reparsed(tall);
}

TEST(TableCmd, ColumnWidths) {
  struct Case {
    std::uint32_t twips;
    std::uint64_t col;
    std::optional<std::string> width;
    std::optional<TableEditErrorKind> error;
  };
  // Zero is refused, but a small width such as 100 is raised to the minimum of 581, and 581 itself
  // is taken as it is. Column 2 is out of range in a table of two columns.
  const Case cases[] = {
      {0, 0, std::nullopt, TableEditErrorKind::ColumnTooNarrow},
      {100, 0, "581", std::nullopt},
      {581, 1, "581", std::nullopt},
      {900, 2, std::nullopt, TableEditErrorKind::InvalidRegion},
  };
  for (const Case& c : cases) {
    auto doc = load(grid_table(1, 2, "3000", "<w:tblW w:w=\"6000\" w:type=\"dxa\"/>") + std::string(kEnd));
    const std::string before = doc_to_xml(doc);
    const auto result = table_cmd(doc, 1, SetColWidth{c.col, c.twips});
    if (c.error) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().kind, *c.error);
      continue;
    }
    ASSERT_TRUE(result);
    // The command leaves the caret in its paragraph, even when another column is resized.
    EXPECT_EQ(*result, 1u);
    const Doc saved = reparsed(doc);
    EXPECT_EQ(first_table(saved).grid->cols[c.col].w, *c.width);
    // Only the grid entry changes: the table's preferred width and the widths in both cells remain
    // as loaded.
    EXPECT_EQ(first_table(saved).tbl_pr->tblW->w, "6000");
    EXPECT_EQ(count_of(saved_body(doc), "<w:tcW w:w=\"3000\""), 2u);
    expect_undo_redo_round_trip(doc, before);
  }
}

// Height 0 and row 3, one past the last, are refused as a bad region. Row 2 exists but carries
// table property exceptions, and that is refused as a malformed table.
TEST(TableCmd, RowHeights) {
  const std::string rows =
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/></w:tblGrid>"
      "<w:tr><w:trPr><w:cantSplit/><w:trHeight w:val=\"400\" w:hRule=\"exact\"/><w:tblHeader/>"
      "</w:trPr>" +
      cell_with("", "a") + "</w:tr><w:tr>" + cell_with("", "b") +
      "</w:tr><w:tr><w:tblPrEx><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPrEx>" + cell_with("", "c") +
      "</w:tr></w:tbl>";
  auto doc = load(rows + std::string(kEnd));
  const std::string before = doc_to_xml(doc);
  EXPECT_EQ(table_cmd(doc, 0, SetRowHeight{0, 0}).error().kind, TableEditErrorKind::InvalidRegion);
  EXPECT_EQ(table_cmd(doc, 0, SetRowHeight{3, 200}).error().kind, TableEditErrorKind::InvalidRegion);
  EXPECT_EQ(table_cmd(doc, 0, SetRowHeight{2, 200}).error().kind, TableEditErrorKind::MalformedTable);

  ASSERT_TRUE(table_cmd(doc, 0, SetRowHeight{0, 500, HeightRule::AtLeast}));
  // The new height replaces the old one where it stood, between its two neighbours. The at-least
  // rule is the format's default and is written by leaving the attribute out, which also removes
  // the loaded exact rule.
  EXPECT_NE(saved_body(doc).find("<w:trPr><w:cantSplit/><w:trHeight w:val=\"500\"/><w:tblHeader/></w:trPr>"),
            std::string::npos);
  const std::string first = doc_to_xml(doc);
  ASSERT_TRUE(table_cmd(doc, 0, SetRowHeight{0, 600, HeightRule::Exact}));
  EXPECT_NE(saved_body(doc).find("<w:trHeight w:hRule=\"exact\" w:val=\"600\"/><w:tblHeader/>"),
            std::string::npos);
  // The undo must return to the height of 500 set by the step before, not to the 400 that was
  // loaded.
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(doc_to_xml(doc), first);

  ASSERT_TRUE(table_cmd(doc, 1, SetRowHeight{1, 700, HeightRule::Exact}));
  // This row had no properties, so an element for them is made and placed before the cell.
  EXPECT_NE(saved_body(doc).find("<w:tr><w:trPr><w:trHeight w:hRule=\"exact\" w:val=\"700\"/></w:trPr>"),
            std::string::npos);
  reparsed(doc);
  // The view shows the patched row before any save.
  const DocView view = build_view(doc);
  ASSERT_FALSE(view.items.empty());
  ASSERT_NE(view.items.front().table, nullptr);
  const auto& viewed = view.items.front().table->rows.at(1).second;
  ASSERT_TRUE(viewed.tr_pr && viewed.tr_pr->trHeight);
  EXPECT_EQ(viewed.tr_pr->trHeight->val, "700");
  ASSERT_TRUE(doc_undo(doc));
  // The table has one column, so slot 1 is the second row's cell. Undoing that row's height must
  // drop its patch and leave only the first row's.
  EXPECT_TRUE(doc.row_patches.size() == 1 && !doc.patched_rows.contains(doc.slots[1].cell_uids[0].row.uid));
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(doc_to_xml(doc), before);
}

// Runs a chain of commands on a table made in the session, whose rows and cells are new nodes
// instead of loaded ones, then goes all the way back and forward again.
TEST(TableCmd, NewTablesTakeEveryCommand) {
  auto doc = load(para_xml("x") + "<w:sectPr/>");
  const std::string before = doc_to_xml(doc);
  std::size_t steps = 0;
  ASSERT_TRUE(insert_table_at(doc, 0, 1, false, NewTableSpec{.rows = 3, .cols = 3, .width_twips = 9000}));
  ++steps;
  // The order matters. The table is three by three again after the two deletions; the merge of two
  // cells makes the span that the split into two columns needs. The split into rows then merges
  // the cells beside it over rows 0 and 1, so the last region starts at row 2, clear of them.
  const TableCmd script[] = {InsertRow{RowSide::Above},
                             InsertCol{ColSide::Left},
                             SetColWidth{0, 1200},
                             SetRowHeight{1, 400, HeightRule::Exact},
                             DeleteCol{},
                             DeleteRow{},
                             MergeCells{{0, 1}, 1, 2},
                             SplitCell{1, 2},
                             SplitCell{2, 1},
                             MergeCells{{2, 0}, 2, 2}};
  std::size_t caret = 1;
  for (const TableCmd& cmd : script) {
    const auto result = table_cmd(doc, caret, cmd);
    ASSERT_TRUE(result) << cmd.index() << " " << static_cast<int>(result.error().kind);
    // Each command starts from the caret the last one returned, so a caret left outside the table
    // would make the next command fail.
    caret = *result;
    ++steps;
    reparsed(doc);
  }
  EXPECT_EQ(doc.undo.size(), steps);
  std::vector<std::string> saves;
  for (std::size_t i = 0; i < steps; ++i) {
    // The states are stored newest first: entry 0 is the finished table and the last entry is the
    // table as first inserted. The redo loop therefore counts down.
    saves.push_back(doc_to_xml(doc));
    ASSERT_TRUE(doc_undo(doc));
  }
  EXPECT_EQ(doc_to_xml(doc), before);
  for (std::size_t i = steps; i-- > 0;) {
    ASSERT_TRUE(doc_redo(doc));
    EXPECT_EQ(doc_to_xml(doc), saves[i]);
  }
}

}  // namespace
