// Table commands on the tables of the real documents of the corpus: every
// accepted command saves a part that re-parses with every table's grid as
// consistent as it was, undo then redo gives the same bytes, a refused
// command changes nothing, and undoing everything gives the loaded bytes.

#include <velm_doc/history.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_doc/table_cmd.hpp>
#include <velm_xmltree/check.hpp>

#include "support.hpp"
#include "table_support.hpp"

namespace {

using namespace velm_doc;
using namespace velm_doc::table_cmds;

// The first paragraph of the top-level table `table`, if it is still there.
std::optional<std::size_t> table_caret(const Doc& doc, NodeRef table) {
  // Paragraph numbers run on over all visible slots, so an invisible slot is skipped without
  // adding to the count. Only the front entry of the cell path, the outermost table, is compared,
  // so a slot inside a nested table counts as part of `table` too.
  std::size_t para = 0;
  for (const Slot& slot : doc.slots) {
    if (!slot_is_visible(doc, slot)) continue;
    if (!slot.cell_uids.empty() && slot.cell_uids.front().table == table && !slot.paras.empty()) return para;
    para += slot.paras.size();
  }
  return std::nullopt;
}

TEST(StructureCorpus, TableCommandsKeepGridsAndHistoryExact) {
  const auto files = doc_test::corpus_docx();
  if (files.empty()) GTEST_SKIP() << "corpus not present";
  // The commands run in this order on one table, each on what the accepted ones before it left.
  // DeleteTable must stay last, because once it is accepted there is no caret for anything after
  // it.
  const TableCmd script[] = {InsertRow{RowSide::Below},
                             InsertCol{ColSide::Right},
                             SetColWidth{0, 1500},
                             SetRowHeight{0, 400, HeightRule::Exact},
                             MergeCells{{0, 0}, 1, 2},
                             SplitCell{1, 2},
                             SplitCell{2, 1},
                             DeleteCol{},
                             DeleteRow{},
                             InsertRow{RowSide::Above},
                             DeleteTable{}};
  std::size_t accepted = 0;
  std::size_t tables = 0;
  for (const auto& file : files) {
    const auto text = doc_test::main_part(file);
    if (!text) continue;
    auto loaded = doc_from_xml(*text);
    if (!loaded) continue;
    Doc& doc = *loaded;
    const std::string name = file.filename().string();
    // A loaded document may already hold uneven tables, so later counts are held against this
    // number and not against zero.
    const std::size_t ragged_before = doc_test::ragged_tables(doc);
    std::optional<NodeRef> table;
    for (const Slot& slot : doc.slots) {
      if (!slot.cell_uids.empty()) {
        table = slot.cell_uids.front().table;
        break;
      }
    }
    if (!table) continue;
    ++tables;
    const std::string original = doc_to_xml(doc);
    std::size_t steps = 0;
    for (const TableCmd& cmd : script) {
      // Looked up again for every command, since the one before may have removed or shifted the
      // paragraph used last time.
      const auto caret = table_caret(doc, *table);
      if (!caret) break;
      const std::string before = doc_to_xml(doc);
      const auto result = table_cmd(doc, *caret, cmd);
      // A refused command is left out of `steps`, so the closing undo loop does not look for a
      // history entry for it.
      if (!result) {
        EXPECT_EQ(doc_to_xml(doc), before) << name << " refused " << cmd.index();
        continue;
      }
      ++accepted;
      ++steps;
      const std::string after = doc_to_xml(doc);
      ASSERT_EQ(velm_xmltree::check_ns_wellformed(after), std::nullopt) << name << " " << cmd.index();
      auto again = doc_from_xml(after);
      ASSERT_TRUE(again) << name << " " << cmd.index();
      EXPECT_LE(doc_test::ragged_tables(*again), ragged_before) << name << " " << cmd.index();
      EXPECT_EQ(doc_test::texts(*again), doc_test::texts(doc)) << name << " " << cmd.index();
      // The undo and redo pair ends in the `after` state, so the next command builds on this one
      // and the history still holds it once.
      ASSERT_TRUE(doc_undo(doc));
      EXPECT_EQ(doc_to_xml(doc), before) << name << " undo " << cmd.index();
      ASSERT_TRUE(doc_redo(doc));
      EXPECT_EQ(doc_to_xml(doc), after) << name << " redo " << cmd.index();
    }
    // Each accepted command must be exactly one undo step, or this count would miss the loaded
    // state.
    for (std::size_t i = 0; i < steps; ++i) ASSERT_TRUE(doc_undo(doc));
    EXPECT_EQ(doc_to_xml(doc), original) << name;
  }
  EXPECT_GT(tables, 0u);
  // More than one accepted command per table on average, so the test cannot pass with nearly
  // everything refused.
  EXPECT_GT(accepted, tables);
}

}  // namespace
