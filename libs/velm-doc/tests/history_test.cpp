// Text edits recorded in the history: refusals change nothing, undo and redo
// swap snapshots, undoing the first edit of a slot makes it clean, and the
// history keeps to its byte cap.

#include <velm_doc/dirty.hpp>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/serialize.hpp>

#include "support.hpp"

namespace {

using namespace velm_doc;
using doc_test::load;
using doc_test::texts;

constexpr std::string_view kThree =
    "<w:p><w:r><w:t>one</w:t></w:r></w:p><w:p><w:r><w:t>two</w:t></w:r></w:p>"
    "<w:p><w:r><w:t>three</w:t></w:r></w:p>";

TEST(History, EmptyStacksRefuseAndKeepTheGeneration) {
  auto doc = load(kThree);
  EXPECT_FALSE(doc_undo(doc));
  EXPECT_FALSE(doc_redo(doc));
  EXPECT_FALSE(doc_undo_discard(doc));
  EXPECT_EQ(doc.generation, 0u);
}

TEST(History, TypeUndoRedoIntoAnEmptyParagraph) {
  auto doc = load("<w:p/>");
  ASSERT_TRUE(insert_text(doc, 0, 0, "x"));
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(para_text(doc, 0), "");
  ASSERT_TRUE(doc_redo(doc));
  EXPECT_EQ(para_text(doc, 0), "x");
  EXPECT_EQ(doc.undo.size(), 1u);
  EXPECT_EQ(doc.redo.size(), 0u);
  EXPECT_EQ(doc.generation, 3u);
}

TEST(History, UndoingTheFirstEditOfASlotMakesItClean) {
  auto doc = load(kThree);
  const std::string loaded = doc_to_xml(doc);
  ASSERT_TRUE(insert_text(doc, 1, 1, "a"));
  EXPECT_TRUE(doc.dirty_slots.contains(1));
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_FALSE(doc.dirty_slots.contains(1));
  EXPECT_EQ(doc_to_xml(doc), loaded);

  ASSERT_TRUE(insert_text(doc, 1, 1, "a"));
  ASSERT_TRUE(insert_text(doc, 1, 1, "b"));
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_TRUE(doc.dirty_slots.contains(1));
  EXPECT_EQ(para_text(doc, 1), "tawo");
}

TEST(History, SplitAndJoinAreUndoneToTheSnapshots) {
  auto doc = load(kThree);
  const std::string loaded = doc_to_xml(doc);
  ASSERT_TRUE(split_para(doc, 0, 1));
  EXPECT_EQ(doc.slots[0].paras.size(), 2u);
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"o", "ne", "two", "three"}));
  ASSERT_TRUE(join_para_with_prev(doc, 3));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"o", "ne", "twothree"}));
  EXPECT_EQ(doc.slots[2].paras.size(), 0u);
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(doc.slots[2].paras.size(), 1u);
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(doc.slots[0].paras.size(), 1u);
  EXPECT_EQ(doc_to_xml(doc), loaded);
}

TEST(History, EditsEmptyRedoUnlessKeepRedoIsSet) {
  auto doc = load(kThree);
  for (const char* text : {"a", "b", "c"}) ASSERT_TRUE(insert_text(doc, 0, 0, text));
  EXPECT_EQ(doc.undo.size(), 3u);
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(doc.redo.size(), 1u);
  doc.keep_redo = true;
  ASSERT_TRUE(insert_text(doc, 0, 0, "p"));
  EXPECT_EQ(doc.redo.size(), 1u);
  ASSERT_TRUE(doc_undo_discard(doc));
  doc.keep_redo = false;
  ASSERT_TRUE(insert_text(doc, 0, 0, "d"));
  EXPECT_TRUE(doc.redo.empty());
}

TEST(History, RefusedEditsChangeNothing) {
  const struct {
    const char* name;
    bool (*edit)(Doc&);
  } cases[] = {
      {"insert past the end", [](Doc& d) { return insert_text(d, 0, 4, "x"); }},
      {"insert into no paragraph", [](Doc& d) { return insert_text(d, 3, 0, "x"); }},
      {"delete empty range", [](Doc& d) { return delete_text(d, 0, 1, 1); }},
      {"delete past the end", [](Doc& d) { return delete_text(d, 0, 1, 4); }},
      {"split past the end", [](Doc& d) { return split_para(d, 0, 4); }},
      {"join the first paragraph", [](Doc& d) { return join_para_with_prev(d, 0); }},
      {"join no paragraph", [](Doc& d) { return join_para_with_prev(d, 3); }},
  };
  for (const auto& c : cases) {
    auto doc = load(kThree);
    EXPECT_FALSE(c.edit(doc)) << c.name;
    EXPECT_EQ(doc.generation, 0u) << c.name;
    EXPECT_TRUE(doc.undo.empty()) << c.name;
    EXPECT_TRUE(doc.dirty_slots.empty()) << c.name;
    EXPECT_FALSE(doc.dirty) << c.name;
  }
}

TEST(History, EdgeOffsetsAreAccepted) {
  auto doc = load(kThree);
  EXPECT_TRUE(insert_text(doc, 0, 3, "!"));
  EXPECT_TRUE(delete_text(doc, 1, 0, 3));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"one!", "", "three"}));
  EXPECT_TRUE(split_para(doc, 2, 0));
  EXPECT_TRUE(split_para(doc, 3, 5));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"one!", "", "", "three", ""}));
  EXPECT_EQ(doc.generation, 4u);
}

TEST(History, JoinAcrossContainersIsRefusedButNotAcrossARemovedTable) {
  constexpr std::string_view kBody =
      "<w:p><w:r><w:t>before</w:t></w:r></w:p>"
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
      "<w:p><w:r><w:t>after</w:t></w:r></w:p>";
  auto doc = load(kBody);
  EXPECT_FALSE(join_para_with_prev(doc, 1));
  EXPECT_FALSE(join_para_with_prev(doc, 2));
  apply_block_removal(doc, 1, doc.slots[1].cell_uids.front().table.uid, true);
  EXPECT_EQ(para_count(doc), 2u);
  EXPECT_TRUE(join_para_with_prev(doc, 1));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"beforeafter"}));
}

TEST(History, HoldingDeleteOverALongParagraphStaysUnderTheCap) {
  const std::string long_text(200000, 'x');
  auto doc = load("<w:p><w:r><w:t>" + long_text + "</w:t></w:r></w:p>");
  std::size_t peak = 0;
  for (int i = 0; i < 600; ++i) {
    ASSERT_TRUE(delete_text(doc, 0, 1000, 1001));
    peak = std::max(peak, doc.history_bytes);
  }
  EXPECT_LE(peak, kHistoryByteCap + step_bytes(doc.undo.back()));
  EXPECT_LT(doc.undo.size(), 600u);
  std::size_t held = 0;
  for (const Step& step : doc.undo) held += step.bytes;
  EXPECT_EQ(held, doc.history_bytes);
  // The steps that remain still undo.
  const std::size_t steps = doc.undo.size();
  for (std::size_t i = 0; i < steps; ++i) ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(*para_char_len(doc, 0), 200000u - (600u - steps));
}

TEST(History, AnOpWhoseSlotIsGoneIsSkipped) {
  auto doc = load(kThree);
  ASSERT_TRUE(insert_text(doc, 0, 0, "z"));
  doc.undo.back().ops.front().slot = NodeRef::new_node(99);
  EXPECT_TRUE(doc_undo(doc));
  EXPECT_EQ(para_text(doc, 0), "zone");
}

}  // namespace
