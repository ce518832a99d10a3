// Change tracking: the ranges of layout blocks edits hand to relayout.

#include <velm_doc/dirty.hpp>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/marks.hpp>
#include <velm_doc/new_table.hpp>
#include <velm_doc/table_cmd.hpp>

#include "edit_script.hpp"
#include "support.hpp"

namespace {

using namespace velm_doc;
using doc_test::load;

constexpr std::string_view kFive =
    "<w:p><w:r><w:t>p0</w:t></w:r></w:p><w:p><w:r><w:t>p1</w:t></w:r></w:p><w:p><w:r><w:t>p2</w:t></w:r></"
    "w:p>"
    "<w:p><w:r><w:t>p3</w:t></w:r></w:p><w:p><w:r><w:t>p4</w:t></w:r></w:p>";

constexpr std::string_view kWithTable =
    "<w:p><w:r><w:t>p0</w:t></w:r></w:p>"
    "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>b</w:t></w:r></w:p></"
    "w:tc>"
    "</w:tr></w:tbl><w:p><w:r><w:t>p2</w:t></w:r></w:p><w:sectPr/>";

struct DirtyCase {
  const char* name;
  std::string_view body;
  void (*edits)(Doc&);
  DirtyRange expected;
};

TEST(Dirty, RangesOfEdits) {
  const DirtyCase cases[] = {
      {"type into the third of five",
       kFive,
       [](Doc& d) { ASSERT_TRUE(insert_text(d, 2, 1, "x")); },
       {2, 1, 1}},
      {"split the third", kFive, [](Doc& d) { ASSERT_TRUE(split_para(d, 2, 1)); }, {2, 1, 2}},
      {"join the third to the second",
       kFive,
       [](Doc& d) { ASSERT_TRUE(join_para_with_prev(d, 2)); },
       {1, 2, 1}},
      {"type twice in one paragraph",
       kFive,
       [](Doc& d) {
         ASSERT_TRUE(insert_text(d, 0, 1, "x"));
         ASSERT_TRUE(insert_text(d, 0, 2, "y"));
       },
       {0, 1, 1}},
      {"split then type into the new paragraph",
       kFive,
       [](Doc& d) {
         ASSERT_TRUE(split_para(d, 0, 1));
         ASSERT_TRUE(insert_text(d, 1, 0, "y"));
       },
       {0, 1, 2}},
      {"edits in two paragraphs",
       kFive,
       [](Doc& d) {
         ASSERT_TRUE(insert_text(d, 1, 0, "x"));
         ASSERT_TRUE(split_para(d, 4, 1));
       },
       {1, 4, 5}},
      {"type into a cell of the second block",
       kWithTable,
       [](Doc& d) { ASSERT_TRUE(insert_text(d, 2, 0, "x")); },
       {1, 1, 1}},
      {"type after the table", kWithTable, [](Doc& d) { ASSERT_TRUE(insert_text(d, 3, 0, "x")); }, {2, 1, 1}},
  };
  for (const auto& c : cases) {
    auto doc = load(c.body);
    c.edits(doc);
    EXPECT_EQ(take_dirty(doc), std::optional<DirtyRange>(c.expected)) << c.name;
    EXPECT_FALSE(take_dirty(doc)) << c.name;
    EXPECT_FALSE(doc.needs_full_relayout) << c.name;
  }
}

TEST(Dirty, FreshDocumentHasNothing) {
  auto doc = load(kFive);
  EXPECT_FALSE(take_dirty(doc));
  EXPECT_FALSE(doc.needs_full_relayout);
}

TEST(Dirty, UndoAndRedoReportTheirChange) {
  auto doc = load(kFive);
  ASSERT_TRUE(split_para(doc, 3, 1));
  take_dirty(doc);
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(take_dirty(doc), std::optional<DirtyRange>({3, 2, 1}));
  ASSERT_TRUE(doc_redo(doc));
  EXPECT_EQ(take_dirty(doc), std::optional<DirtyRange>({3, 1, 2}));
}

TEST(Dirty, ARecordThatNoLongerFitsAsksForAFullRelayout) {
  auto doc = load(kFive);
  mark_block_dirty(doc, BlockKey{40, kBodyElementKind}, 1, std::nullopt);
  EXPECT_FALSE(take_dirty(doc));
  EXPECT_TRUE(doc.needs_full_relayout);
}

TEST(Dirty, BlockUnitsPerElement) {
  auto doc = load(kWithTable);
  ASSERT_TRUE(split_para(doc, 0, 1));
  EXPECT_EQ(block_units(doc, 0), 2u);
  EXPECT_EQ(block_units(doc, 1), 1u);
  EXPECT_EQ(block_units(doc, 3), 1u);
  EXPECT_EQ(block_units(doc, 4), 0u);
  apply_block_removal(doc, 1, doc.slots[1].cell_uids.front().table.uid, true);
  EXPECT_EQ(block_units(doc, 1), 0u);
}

TEST(Dirty, EveryTextEditGivesARange) {
  auto doc = load(kWithTable);
  doc_test::SplitMix source(5);
  for (int i = 0; i < 200; ++i) {
    const auto [kind, made] = doc_test::random_edit(doc, source);
    const auto range = take_dirty(doc);
    if (made) {
      EXPECT_TRUE(range) << i;
    } else {
      EXPECT_FALSE(range) << i;
    }
  }
  EXPECT_FALSE(doc.needs_full_relayout);
}

constexpr std::string_view kTwoTables =
    "<w:p><w:r><w:t>p0</w:t></w:r></w:p><w:p><w:r><w:t>p1</w:t></w:r></w:p>"
    "<w:tbl><w:tblPr><w:tblW w:w=\"4000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/>"
    "<w:gridCol w:w=\"2000\"/></w:tblGrid>"
    "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"2000\" "
    "w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc>"
    "<w:tc><w:tcPr><w:tcW w:w=\"2000\" "
    "w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc></w:tr>"
    "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"2000\" "
    "w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc>"
    "<w:tc><w:tcPr><w:tcW w:w=\"2000\" "
    "w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:t>d</w:t></w:r></w:p></w:tc></w:tr>"
    "</w:tbl><w:p><w:r><w:t>p6</w:t></w:r></w:p>"
    "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>e</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
    "<w:p><w:r><w:t>p8</w:t></w:r></w:p><w:sectPr/>";

// A table command changes only its own body-level table: the range is that
// one layout block (none after it when the table went), never a full relayout.
TEST(Dirty, TableCommandsGiveTheirTablesBlock) {
  using namespace table_cmds;
  struct Case {
    const char* name;
    std::size_t para;
    TableCmd cmd;
    DirtyRange expected;
  };
  // Layout blocks: p0, p1, table, p6, table, p8, sectPr.
  const Case cases[] = {
      {"row below", 2, InsertRow{RowSide::Below}, {2, 1, 1}},
      {"row above", 4, InsertRow{RowSide::Above}, {2, 1, 1}},
      {"column right", 3, InsertCol{ColSide::Right}, {2, 1, 1}},
      {"row deleted", 2, DeleteRow{}, {2, 1, 1}},
      {"column deleted", 2, DeleteCol{}, {2, 1, 1}},
      {"cells merged", 2, MergeCells{GridPos{0, 0}, 2, 1}, {2, 1, 1}},
      {"column narrower", 2, SetColWidth{1, 1500}, {2, 1, 1}},
      {"row taller", 2, SetRowHeight{0, 900, HeightRule::Exact}, {2, 1, 1}},
      {"table deleted", 2, DeleteTable{}, {2, 1, 0}},
      {"second table's only row deleted", 7, DeleteRow{}, {4, 1, 0}},
  };
  for (const Case& c : cases) {
    auto doc = load(kTwoTables);
    ASSERT_TRUE(table_cmd(doc, c.para, c.cmd)) << c.name;
    EXPECT_EQ(take_dirty(doc), std::optional<DirtyRange>(c.expected)) << c.name;
    EXPECT_FALSE(doc.needs_full_relayout) << c.name;
    // Undo and redo change the same block back and forth.
    const DirtyRange back{c.expected.first, c.expected.new_count, c.expected.old_count};
    ASSERT_TRUE(doc_undo(doc)) << c.name;
    EXPECT_EQ(take_dirty(doc), std::optional<DirtyRange>(back)) << "undo " << c.name;
    EXPECT_FALSE(doc.needs_full_relayout) << "undo " << c.name;
    ASSERT_TRUE(doc_redo(doc)) << c.name;
    EXPECT_EQ(take_dirty(doc), std::optional<DirtyRange>(c.expected)) << "redo " << c.name;
    EXPECT_FALSE(doc.needs_full_relayout) << "redo " << c.name;
  }

  // Two commands before one relayout: the range covers both tables; so
  // does undoing both.
  auto doc = load(kTwoTables);
  ASSERT_TRUE(table_cmd(doc, 7, InsertRow{RowSide::Below}));
  ASSERT_TRUE(table_cmd(doc, 2, InsertRow{RowSide::Below}));
  EXPECT_EQ(take_dirty(doc), std::optional<DirtyRange>({2, 3, 3}));
  EXPECT_FALSE(doc.needs_full_relayout);
  ASSERT_TRUE(doc_undo(doc));
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(take_dirty(doc), std::optional<DirtyRange>({2, 3, 3}));
  EXPECT_FALSE(doc.needs_full_relayout);

  // A text edit is undone as before: its step carries no table.
  ASSERT_TRUE(insert_text(doc, 0, 0, "x"));
  (void)take_dirty(doc);
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(take_dirty(doc), std::optional<DirtyRange>({0, 1, 1}));
}

TEST(Dirty, ATableCommandOnANewTableKeepsItsBlockUnlessTheTableGoes) {
  auto doc = load(kTwoTables);
  const auto first = insert_table_at(doc, 0, 2, false, NewTableSpec{2, 2});
  ASSERT_TRUE(first);
  (void)take_dirty(doc);
  doc.needs_full_relayout = false;
  // Layout blocks now: p0, the new table, p1, ...
  ASSERT_TRUE(table_cmd(doc, *first, table_cmds::InsertRow{RowSide::Below}));
  EXPECT_EQ(take_dirty(doc), std::optional<DirtyRange>({1, 1, 1}));
  EXPECT_FALSE(doc.needs_full_relayout);
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(take_dirty(doc), std::optional<DirtyRange>({1, 1, 1}));
  EXPECT_FALSE(doc.needs_full_relayout);
  ASSERT_TRUE(doc_redo(doc));
  EXPECT_EQ(take_dirty(doc), std::optional<DirtyRange>({1, 1, 1}));
  EXPECT_FALSE(doc.needs_full_relayout);
  // A new table's removal renumbers the new blocks beside it, and so does
  // undoing it.
  ASSERT_TRUE(table_cmd(doc, *first, table_cmds::DeleteTable{}));
  (void)take_dirty(doc);
  EXPECT_TRUE(doc.needs_full_relayout);
  doc.needs_full_relayout = false;
  ASSERT_TRUE(doc_undo(doc));
  (void)take_dirty(doc);
  EXPECT_TRUE(doc.needs_full_relayout);
}

}  // namespace

namespace {

// The paragraph whose text begins with `prefix`.
std::size_t para_starting(const Doc& doc, std::string_view prefix) {
  for (std::size_t p = 0; p < para_count(doc); ++p) {
    if (para_text(doc, p).value_or("").starts_with(prefix)) return p;
  }
  ADD_FAILURE() << "no paragraph begins with " << prefix;
  return 0;
}

// Takes `doc`'s range (the `taken`th) and checks it equals the one a walk
// over the whole body gives: a copy's, with its remembered start forgotten.
void take_and_compare_with_walk(Doc& doc, const char* name, int& taken) {
  SCOPED_TRACE(name);
  SCOPED_TRACE(taken++);
  Doc walked = doc;
  walked.dirty_start.reset();
  const std::optional<DirtyRange> expected = take_dirty(walked);
  EXPECT_EQ(take_dirty(doc), expected);
  EXPECT_EQ(doc.needs_full_relayout, walked.needs_full_relayout);
  doc.needs_full_relayout = false;
}

}  // namespace

// Typing into one paragraph again and again takes its range without walking
// the body to it: every range taken equals the one a walk over the body
// gives, after edits before the paragraph, on tables before it, structure
// added and undone, several edits in one record, and a change made outside
// the record (which asks for a full relayout).
TEST(Dirty, RangesTakenOneAfterAnotherEqualAWalkOverTheBody) {
  using namespace table_cmds;
  auto doc = load(kTwoTables);
  int taken = 0;
  const auto take_and_compare = [&](const char* name) { take_and_compare_with_walk(doc, name, taken); };
  const auto type_at_p8 = [&](int keys) {
    for (int k = 0; k < keys; ++k) {
      ASSERT_TRUE(insert_text(doc, para_starting(doc, "p8"), 2, "x"));
      take_and_compare("typed into p8");
    }
  };
  type_at_p8(3);
  ASSERT_TRUE(split_para(doc, para_starting(doc, "p0"), 1));
  take_and_compare("p0 split");
  type_at_p8(2);
  ASSERT_TRUE(table_cmd(doc, para_starting(doc, "a"), InsertRow{RowSide::Below}));
  take_and_compare("a row added to the first table");
  type_at_p8(2);
  ASSERT_TRUE(table_cmd(doc, para_starting(doc, "e"), DeleteTable{}));
  take_and_compare("the second table deleted");
  type_at_p8(2);
  ASSERT_TRUE(insert_table_at(doc, 0, 1, false, NewTableSpec{2, 2}));
  take_and_compare("a new table after the first paragraph");
  type_at_p8(2);
  ASSERT_TRUE(doc_undo(doc));
  take_and_compare("the last key undone");
  ASSERT_TRUE(doc_undo(doc));
  take_and_compare("the key before undone");
  ASSERT_TRUE(doc_undo(doc));
  take_and_compare("the new table undone");
  type_at_p8(1);
  // Edits before the paragraph and in it, in one record.
  ASSERT_TRUE(insert_text(doc, para_starting(doc, "p8"), 2, "x"));
  ASSERT_TRUE(split_para(doc, para_starting(doc, "p6"), 1));
  ASSERT_TRUE(insert_text(doc, para_starting(doc, "p8"), 2, "x"));
  take_and_compare("p6 split between two keys");
  type_at_p8(1);
  // A paragraph added by hand before p8, outside the record.
  doc.slots[0].paras.push_back(doc.slots[0].paras[0]);
  forget_para_index(doc);
  doc.needs_full_relayout = true;
  type_at_p8(2);
}

// Row and column commands on one table one after another take each range
// from where the last one found the table: every range equals the one a
// walk over the body gives, through rows added, typed into, taken away and
// undone, columns added, the other table's rows, a paragraph split before
// the table between two commands and in the same record as one, a new
// table put before it, and the table deleted.
TEST(Dirty, TableCommandsOneAfterAnotherEqualAWalkOverTheBody) {
  using namespace table_cmds;
  auto doc = load(kTwoTables);
  int taken = 0;
  const auto take_and_compare = [&](const char* name) { take_and_compare_with_walk(doc, name, taken); };
  const auto add_rows = [&](const char* cell, int rows) {
    for (int r = 0; r < rows; ++r) {
      ASSERT_TRUE(table_cmd(doc, para_starting(doc, cell), InsertRow{RowSide::Below}));
      take_and_compare(cell);
    }
  };
  add_rows("a", 3);
  ASSERT_TRUE(insert_text(doc, para_starting(doc, "c"), 1, "x"));
  take_and_compare("typed into a cell");
  add_rows("c", 2);
  ASSERT_TRUE(table_cmd(doc, para_starting(doc, "c"), DeleteRow{}));
  take_and_compare("a row taken away");
  ASSERT_TRUE(table_cmd(doc, para_starting(doc, "a"), InsertCol{ColSide::Right}));
  take_and_compare("a column added");
  add_rows("e", 2);
  add_rows("a", 1);
  ASSERT_TRUE(split_para(doc, para_starting(doc, "p0"), 1));
  take_and_compare("p0 split");
  add_rows("a", 2);
  ASSERT_TRUE(split_para(doc, para_starting(doc, "p1"), 1));
  ASSERT_TRUE(table_cmd(doc, para_starting(doc, "a"), InsertRow{RowSide::Below}));
  take_and_compare("p1 split and a row added in one record");
  add_rows("a", 1);
  ASSERT_TRUE(doc_undo(doc));
  take_and_compare("the last row undone");
  ASSERT_TRUE(doc_undo(doc));
  take_and_compare("the row before undone");
  add_rows("a", 1);
  ASSERT_TRUE(insert_table_at(doc, 0, 1, false, NewTableSpec{2, 2}));
  take_and_compare("a new table after the first paragraph");
  add_rows("a", 2);
  ASSERT_TRUE(table_cmd(doc, para_starting(doc, "a"), DeleteTable{}));
  take_and_compare("the table deleted");
  add_rows("e", 1);
}

// Formatting one paragraph after another takes each range from the last
// one's start, walking only the blocks between: every range equals the one
// a walk over the whole body gives, forwards and backwards, across both
// tables, after the paragraph walked back to or one walked over was split,
// and after a table row was added between two takes.
TEST(Dirty, RangesTakenFromParagraphToParagraphEqualAWalkOverTheBody) {
  using namespace table_cmds;
  struct Step {
    const char* name;
    const char* para;  // the text it begins with
    enum { Bold, Type, Split, AddRow } what;
  };
  const Step steps[] = {
      {"bold p8", "p8", Step::Bold},
      {"bold p0, back over both tables", "p0", Step::Bold},
      {"bold p6, forward over the first table", "p6", Step::Bold},
      {"bold p1, back", "p1", Step::Bold},
      {"split p1 where the last range began", "p1", Step::Split},
      {"bold p8, forward over the split", "p8", Step::Bold},
      {"split p6, walked back to", "p6", Step::Split},
      {"type into p0, back over the split one", "p0", Step::Type},
      {"a row added to the first table", "a", Step::AddRow},
      {"bold p8 after the row", "p8", Step::Bold},
      {"bold p6 again", "p6", Step::Bold},
      {"type into p1", "p1", Step::Type},
  };
  auto doc = load(kTwoTables);
  RunMarks bold;
  bold.bold = Toggle::On;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const std::size_t para = para_starting(doc, step.para);
    switch (step.what) {
      case Step::Bold:
        ASSERT_TRUE(set_range_marks(doc, TextPos{para, 0}, TextPos{para, 1}, bold));
        break;
      // After the paragraph's own text, so it still begins with it.
      case Step::Type:
        ASSERT_TRUE(insert_text(doc, para, 2, "x"));
        break;
      case Step::Split:
        ASSERT_TRUE(split_para(doc, para, 2));
        break;
      case Step::AddRow:
        ASSERT_TRUE(table_cmd(doc, para, InsertRow{RowSide::Below}));
        break;
    }
    Doc walked = doc;
    walked.dirty_start.reset();
    const std::optional<DirtyRange> expected = take_dirty(walked);
    ASSERT_TRUE(expected);
    EXPECT_EQ(take_dirty(doc), expected);
    EXPECT_FALSE(doc.needs_full_relayout);
  }
}
