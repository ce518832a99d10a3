// Finding a paragraph by its global index stays right across every kind of
// edit that adds, removes or hides paragraphs, and across their undo and
// redo: each step is looked up before it (so a kept count would be used)
// and checked after it against a plain walk over the slots.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <velm_doc/edit_ops.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/selection.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_doc/table_cmd.hpp>

#include "support.hpp"
#include "table_support.hpp"

namespace {

using namespace velm_doc;
using doc_test::grid_table;
using doc_test::load;
using doc_test::para_xml;

std::optional<ParaLocation> walked(const Doc& doc, std::size_t para) {
  std::size_t remaining = para;
  for (std::size_t s = 0; s < doc.slots.size(); ++s) {
    if (!slot_is_visible(doc, doc.slots[s])) continue;
    if (remaining < doc.slots[s].paras.size()) return ParaLocation{s, remaining};
    remaining -= doc.slots[s].paras.size();
  }
  return std::nullopt;
}

std::size_t walked_count(const Doc& doc) {
  std::size_t count = 0;
  for (const Slot& slot : doc.slots) count += slot_is_visible(doc, slot) ? slot.paras.size() : 0;
  return count;
}

void expect_lookups_agree(const Doc& doc, std::string_view after) {
  const std::size_t count = walked_count(doc);
  EXPECT_EQ(para_count(doc), count) << "after " << after;
  for (std::size_t para = 0; para <= count + 1; ++para) {
    EXPECT_EQ(locate_para(doc, para), walked(doc, para)) << "paragraph " << para << " after " << after;
  }
}

struct EditCase {
  std::string_view name;
  std::function<bool(Doc&)> edit;
};

// Three body paragraphs, a 2x2 table, two more paragraphs: paragraphs 0-2
// are the body's, 3-6 the cells', 7-8 the body's again.
std::string body() {
  return para_xml("alpha") + para_xml("beta") + para_xml("gamma") + grid_table(2, 2) + para_xml("delta") +
         para_xml("omega");
}

const std::vector<EditCase>& edits() {
  static const std::vector<EditCase> cases = {
      {"typing in a paragraph", [](Doc& doc) { return insert_text(doc, 1, 2, "xyz"); }},
      {"splitting a body paragraph", [](Doc& doc) { return split_para(doc, 0, 2); }},
      {"splitting a cell's paragraph", [](Doc& doc) { return split_para(doc, 5, 1); }},
      {"joining two body paragraphs", [](Doc& doc) { return join_para_with_prev(doc, 2); }},
      {"deleting across paragraphs",
       [](Doc& doc) {
         return edit_selection(doc, TextPos{0, 1}, TextPos{2, 1}, SelectionInsert::nothing());
       }},
      {"pasting lines",
       [](Doc& doc) {
         return paste_lines(doc, TextPos{1, 1}, TextPos{1, 1}, {"a", "b", "c"});
       }},
      {"a row put in below",
       [](Doc& doc) { return table_cmd(doc, 3, table_cmds::InsertRow{RowSide::Below}).has_value(); }},
      {"a row put in above",
       [](Doc& doc) { return table_cmd(doc, 5, table_cmds::InsertRow{RowSide::Above}).has_value(); }},
      {"a row taken out", [](Doc& doc) { return table_cmd(doc, 3, table_cmds::DeleteRow{}).has_value(); }},
      {"the table taken out",
       [](Doc& doc) { return table_cmd(doc, 4, table_cmds::DeleteTable{}).has_value(); }},
  };
  return cases;
}

TEST(ParaIndex, LookupsFollowEachEditItsUndoAndItsRedo) {
  for (const EditCase& step : edits()) {
    SCOPED_TRACE(step.name);
    Doc doc = load(body());
    expect_lookups_agree(doc, "loading");
    ASSERT_TRUE(step.edit(doc));
    expect_lookups_agree(doc, "the edit");
    ASSERT_TRUE(doc_undo(doc));
    expect_lookups_agree(doc, "its undo");
    ASSERT_TRUE(doc_redo(doc));
    expect_lookups_agree(doc, "its redo");
  }
}

// Edits one after another on one document, each followed by lookups, then
// all of them undone and redone: a count kept from any earlier state would
// show somewhere along the way.
TEST(ParaIndex, LookupsFollowEditsInARowAndTheWholeHistory) {
  Doc doc = load(body());
  std::size_t made = 0;
  for (const EditCase& step : edits()) {
    if (!step.edit(doc)) continue;
    ++made;
    expect_lookups_agree(doc, step.name);
  }
  ASSERT_GE(made, edits().size() - 2) << "most edits apply one after another";
  const std::string edited = doc_to_xml(doc);
  for (std::size_t i = 0; i < made; ++i) {
    ASSERT_TRUE(doc_undo(doc));
    expect_lookups_agree(doc, "an undo");
  }
  for (std::size_t i = 0; i < made; ++i) {
    ASSERT_TRUE(doc_redo(doc));
    expect_lookups_agree(doc, "a redo");
  }
  EXPECT_EQ(doc_to_xml(doc), edited);
}

// Rows put in one after another, into two tables, above and below, the
// caret in the row just made: each row's slots go into the kept count where
// they stand, and the paragraphs after both tables move with them.
TEST(ParaIndex, RowsPutInOneAfterAnotherKeepTheCountTrue) {
  Doc doc = load(para_xml("alpha") + grid_table(2, 3) + para_xml("beta") + grid_table(3, 2) +
                 para_xml("gamma") + para_xml("omega"));
  expect_lookups_agree(doc, "loading");
  struct Put {
    std::size_t para;
    RowSide side;
  };
  // Paragraph 1 is the first table's first cell, 13 the second table's
  // last cell's (before any row goes in).
  std::size_t first_table_cell = 1;
  std::size_t last_cell = 13;
  for (int i = 0; i < 6; ++i) {
    const bool first_table = i % 2 == 0;
    const Put put = first_table ? Put{first_table_cell, i % 4 == 0 ? RowSide::Below : RowSide::Above}
                                : Put{last_cell, i % 4 == 1 ? RowSide::Below : RowSide::Above};
    const auto caret = table_cmd(doc, put.para, table_cmds::InsertRow{put.side});
    ASSERT_TRUE(caret.has_value()) << "row " << i;
    expect_lookups_agree(doc, "row " + std::to_string(i));
    if (first_table) {
      first_table_cell = *caret;
      last_cell += 3;
    } else {
      last_cell = *caret;
    }
  }
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(doc_undo(doc));
    expect_lookups_agree(doc, "an undo");
  }
  EXPECT_EQ(para_count(doc), 1u + 6u + 1u + 6u + 2u);
}

// A copied document has its own slots: lookups on the copy count them, not
// the original's.
TEST(ParaIndex, ACopiedDocumentCountsItsOwnSlots) {
  Doc doc = load(body());
  expect_lookups_agree(doc, "loading");
  Doc copy = doc;
  ASSERT_TRUE(split_para(copy, 0, 1));
  expect_lookups_agree(copy, "a split in the copy");
  expect_lookups_agree(doc, "a split in the copy, on the original");
}

}  // namespace
