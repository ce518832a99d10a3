// Text edits recorded in the history: refusals change nothing, undo and redo
// swap snapshots, undoing the first edit of a slot makes it clean, an edit
// inside one text item holds only its bytes, and the history keeps to its
// byte cap.

#include <functional>
#include <limits>

#include <velm_doc/dirty.hpp>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/marks.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_wml/serialize.hpp>

#include "support.hpp"

namespace {

using namespace velm_doc;
using doc_test::load;
using doc_test::texts;

// The paragraphs are 3, 3 and 5 characters long, and the offsets in the tests that load this text
// depend on those lengths.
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
  // The insert, the undo and the redo each move the generation on by one. Undo does not bring the
  // earlier number back, so equal generations mean that nothing happened in between.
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

  // Two edits of one slot with only the second undone: "two" becomes "tawo", then "tbawo", then
  // "tawo" again. The first edit still stands, so the slot has to stay dirty.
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
  // A split adds its new paragraph to the same slot, so paragraph positions and slot indexes part
  // ways from here on.
  EXPECT_EQ(doc.slots[0].paras.size(), 2u);
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"o", "ne", "two", "three"}));
  // Position 3 is "three", which lives in slot 2, because slot 0 now holds two paragraphs. The
  // join moves its text into slot 1 and leaves slot 2 in place with no paragraphs, ready for the
  // undo to fill again.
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
  // With the flag set, the insert of "p" leaves the undone "c" on the redo stack. It is cleared
  // again before the insert of "d", which would otherwise keep that step too.
  doc.keep_redo = true;
  ASSERT_TRUE(insert_text(doc, 0, 0, "p"));
  EXPECT_EQ(doc.redo.size(), 1u);
  ASSERT_TRUE(doc_undo_discard(doc));
  doc.keep_redo = false;
  ASSERT_TRUE(insert_text(doc, 0, 0, "d"));
  EXPECT_TRUE(doc.redo.empty());
}

// Offset 3 is the place after the last character of "one" and still valid, so 4 is the first to be
// refused; paragraphs run from 0 to 2. Each case loads its own document, so a change made by one
// cannot show up in the next.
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
  // A split at offset 0 puts an empty paragraph in front and moves "three" to position 3. The next
  // split, at its full length of 5, puts an empty one behind it.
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
  // Position 1 is the cell's paragraph and position 2 the one after the table, so these calls try
  // to join into the table and out of it.
  EXPECT_FALSE(join_para_with_prev(doc, 1));
  EXPECT_FALSE(join_para_with_prev(doc, 2));
  // Takes out the whole table, named by the uid recorded for the table around the cell's
  // paragraph. The two outer paragraphs become neighbours at positions 0 and 1 in the same
  // container, so the join that follows is allowed.
  apply_block_removal(doc, 1, doc.slots[1].cell_uids.front().table.uid, true);
  EXPECT_EQ(para_count(doc), 2u);
  EXPECT_TRUE(join_para_with_prev(doc, 1));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"beforeafter"}));
}

TEST(History, HoldingDeleteOverALongParagraphHoldsOnlyTheDeletedCharacters) {
  const std::string long_text(200000, 'x');
  auto doc = load("<w:p><w:r><w:t>" + long_text + "</w:t></w:r></w:p>");
  const std::string loaded = doc_to_xml(doc);
  // Each pass deletes the character at offset 1000 and the rest closes up, as when the key is held
  // down. A full copy of the paragraph in each step would come to about 120 MB, while the bound
  // below allows 1 KB a step.
  for (int i = 0; i < 600; ++i) ASSERT_TRUE(delete_text(doc, 0, 1000, 1001));
  EXPECT_EQ(doc.undo.size(), 600u);
  EXPECT_LT(doc.history_bytes, std::size_t{600} * 1024);
  // The document keeps a running total of its history, which has to match the sum over the steps;
  // if the two drifted apart, the cap would be applied to a wrong figure.
  std::size_t held = 0;
  for (const Step& step : doc.undo) held += step.bytes;
  EXPECT_EQ(held, doc.history_bytes);
  for (int i = 0; i < 600; ++i) ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(doc_to_xml(doc), loaded);
}

TEST(History, DeletingLongStretchesStaysUnderTheCap) {
  // Each delete holds the 400 KB it took out; an insert of them back holds
  // only their place. 200 of each hold about 80 MB, over the cap.
  const std::string chunk(400000, 'y');
  auto doc = load("<w:p><w:r><w:t>ab</w:t></w:r></w:p>");
  std::size_t peak = 0;
  for (int i = 0; i < 200; ++i) {
    // The insert gives "a", the chunk and "b"; the delete from 1 to 400001 takes exactly the chunk
    // out again, so each round starts and ends at "ab".
    ASSERT_TRUE(insert_text(doc, 0, 1, chunk));
    ASSERT_TRUE(delete_text(doc, 0, 1, 400001));
    EXPECT_GE(doc.undo.back().bytes, chunk.size());
    peak = std::max(peak, doc.history_bytes);
  }
  // The total may pass the cap by no more than one step, for which the size of the newest one
  // stands.
  EXPECT_LE(peak, kHistoryByteCap + step_bytes(doc.undo.back()));
  // The 200 rounds record 400 steps, so a smaller count shows that old ones were dropped.
  EXPECT_LT(doc.undo.size(), 400u);
  std::size_t held = 0;
  for (const Step& step : doc.undo) held += step.bytes;
  EXPECT_EQ(held, doc.history_bytes);
  // The steps that remain still undo and redo.
  const std::size_t steps = doc.undo.size();
  for (std::size_t i = 0; i < steps; ++i) ASSERT_TRUE(doc_undo(doc));
  // Inserts and deletes alternate and the newest step is a delete, so the count tells what the
  // oldest remaining step is. With 2 left it is an insert, and undoing both gives "ab"; with 3
  // left it is a delete, and undoing that one last puts the chunk back.
  EXPECT_EQ(para_text(doc, 0), steps % 2 == 0 ? "ab" : "a" + chunk + "b");
  for (std::size_t i = 0; i < steps; ++i) ASSERT_TRUE(doc_redo(doc));
  EXPECT_EQ(para_text(doc, 0), "ab");
}

// The paragraph as the writer puts it out from the model, whatever the
// slot's state.
std::string written_para(const Doc& doc, std::size_t para) {
  std::string out;
  // The position has to name a paragraph that exists, as the result is dereferenced without a
  // check.
  velm_wml::write_paragraph(doc.xml, *para_at(doc, para), out);
  return out;
}

TEST(History, TextEditsAreUndoneAndRedoneExactly) {
  constexpr std::string_view kTwoRuns =
      "<w:p><w:r><w:t>one</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>two</w:t></w:r></w:p>";
  constexpr std::string_view kLink =
      "<w:p><w:r><w:t>go </w:t></w:r><w:hyperlink w:anchor=\"x\"><w:r><w:t>there</w:t></w:r>"
      "<w:r><w:t> now</w:t></w:r></w:hyperlink></w:p>";
  // Five links nested in one another around a single text. The row that uses it allows twice the
  // bytes of other edits that restructure runs.
  constexpr std::string_view kDeepLink =
      "<w:p><w:hyperlink w:anchor=\"a\"><w:hyperlink w:anchor=\"b\"><w:hyperlink w:anchor=\"c\">"
      "<w:hyperlink w:anchor=\"d\"><w:hyperlink w:anchor=\"e\"><w:r><w:t>deep</w:t></w:r></w:hyperlink>"
      "</w:hyperlink></w:hyperlink></w:hyperlink></w:hyperlink></w:p>";
  velm_doc::RunMarks bold;
  bold.bold = Toggle::On;
  // An edit inside one text item holds its bytes; one that restructures the
  // runs holds them (under 2 KB for these short paragraphs) but not the
  // paragraph with its own properties.
  constexpr std::size_t kSplice = 1024;
  constexpr std::size_t kRuns = 4096;
  // Sets no bound in practice, for an edit whose step may hold the paragraph as a whole.
  constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();
  const struct {
    const char* name;
    std::string_view body;
    // Some rows capture the bold marks declared above, which a plain function pointer could not
    // do.
    std::function<bool(Doc&)> edit;
    std::string_view after;  // the paragraph's text after the edit
    std::size_t held_under;  // the step holds the change, not the paragraph
  } cases[] = {
      {"insert at a run's start", kTwoRuns, [](Doc& d) { return insert_text(d, 0, 0, "x"); }, "xonetwo",
       kSplice},
      {"insert in a run", kTwoRuns, [](Doc& d) { return insert_text(d, 0, 2, "xy"); }, "onxyetwo", kSplice},
      {"insert at the boundary of two runs", kTwoRuns, [](Doc& d) { return insert_text(d, 0, 3, "x"); },
       "onextwo", kSplice},
      {"insert at the paragraph's end", kTwoRuns, [](Doc& d) { return insert_text(d, 0, 6, "x"); }, "onetwox",
       kSplice},
      {"a space at a text's edge", kTwoRuns, [](Doc& d) { return insert_text(d, 0, 0, " "); }, " onetwo",
       kSplice},
      {"a space in a run", kTwoRuns, [](Doc& d) { return insert_text(d, 0, 1, " "); }, "o netwo", kSplice},
      {"several characters", kTwoRuns, [](Doc& d) { return insert_text(d, 0, 4, "ti\u1EBFng Vi\u1EC7t "); },
       "onetti\u1EBFng Vi\u1EC7t wo", kSplice},
      {"a tab makes a new run", kTwoRuns, [](Doc& d) { return insert_text(d, 0, 4, "a\tb"); }, "oneta\tbwo",
       kRuns},
      {"into an empty paragraph", "<w:p/>", [](Doc& d) { return insert_text(d, 0, 0, "x"); }, "x", kRuns},
      {"before a tab", "<w:p><w:r><w:tab/><w:t>x</w:t></w:r></w:p>",
       [](Doc& d) { return insert_text(d, 0, 0, "y"); }, "y\tx", kRuns},
      {"into a hyperlink's second run", kLink, [](Doc& d) { return insert_text(d, 0, 9, "!"); },
       "go there !now", kSplice},
      {"deeper than a path names", kDeepLink, [](Doc& d) { return insert_text(d, 0, 2, "e"); }, "deeep",
       2 * kRuns},  // five hyperlink records
      {"pending marks make a new run", kTwoRuns,
       [&](Doc& d) {
         // The typed letter is bold and its neighbours are not, so it cannot join their text:
         // "one" ends up as "o", "B" and "ne".
         return insert_text_marked(d, TextPos{0, 1}, "B", bold);
       },
       "oBnetwo", kRuns},
      {"bold on part of a run", kTwoRuns,
       [&](Doc& d) {
         return set_range_marks(d, TextPos{0, 1}, TextPos{0, 2}, bold);
       },
       "onetwo", kRuns},
      {"bold across two runs", kTwoRuns,
       [&](Doc& d) {
         // Covers the "e" of the first run and the "tw" of the second. The second run is bold
         // already, so only the "e" gains the mark, and the text reads the same as before.
         return set_range_marks(d, TextPos{0, 2}, TextPos{0, 5}, bold);
       },
       "onetwo", kRuns},
      {"bold on the whole paragraph", kTwoRuns,
       [&](Doc& d) {
         // Covers all six characters, and is the one row with no real limit on what its step
         // holds.
         return set_range_marks(d, TextPos{0, 0}, TextPos{0, 6}, bold);
       },
       "onetwo", kWhole},
      {"delete in a run", kTwoRuns, [](Doc& d) { return delete_text(d, 0, 1, 2); }, "oetwo", kSplice},
      {"delete a multibyte character", "<w:p><w:r><w:t>vi\u1EC7t</w:t></w:r></w:p>",
       [](Doc& d) { return delete_text(d, 0, 2, 3); }, "vit", kSplice},
      {"delete a text's edge space", "<w:p><w:r><w:t xml:space=\"preserve\"> ab</w:t></w:r></w:p>",
       [](Doc& d) { return delete_text(d, 0, 0, 1); }, "ab", kSplice},
      {"delete spanning runs", kTwoRuns, [](Doc& d) { return delete_text(d, 0, 2, 4); }, "onwo", kRuns},
      {"delete spanning runs around a bookmark",
       "<w:p><w:r><w:t>ab</w:t></w:r><w:bookmarkStart w:id=\"0\" w:name=\"m\"/><w:r><w:t>cd</w:t></w:r>"
       "<w:bookmarkEnd w:id=\"0\"/><w:r><w:t>ef</w:t></w:r></w:p>",
       [](Doc& d) { return delete_text(d, 0, 1, 5); }, "af", kRuns},
      {"delete the runs before a bookmark",
       "<w:p><w:r><w:t>ab</w:t></w:r><w:r><w:t>cd</w:t></w:r><w:bookmarkStart w:id=\"0\" w:name=\"m\"/>"
       "<w:r><w:t>ef</w:t></w:r><w:bookmarkEnd w:id=\"0\"/></w:p>",
       [](Doc& d) { return delete_text(d, 0, 0, 4); }, "ef", kRuns},
      {"typing with marks after a bookmark",
       "<w:p><w:r><w:t>ab</w:t></w:r><w:bookmarkStart w:id=\"0\" w:name=\"m\"/><w:r><w:t>cd</w:t></w:r>"
       "<w:bookmarkEnd w:id=\"0\"/></w:p>",
       [&](Doc& d) {
         // Offsets count text only and the bookmark between the runs takes up none: "ab" ends at
         // 2, so offset 3 falls between "c" and "d" in the run after the bookmark.
         return insert_text_marked(d, TextPos{0, 3}, "X", bold);
       },
       "abcXd", kRuns},
      {"delete a run's whole text", kTwoRuns, [](Doc& d) { return delete_text(d, 0, 0, 3); }, "two", kRuns},
      {"delete in a hyperlink", kLink, [](Doc& d) { return delete_text(d, 0, 4, 7); }, "go te now", kSplice},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The paragraph after the tested one makes an edit or undo that reaches too far show up in the
    // saved text.
    auto doc = load(std::string(c.body) + "<w:p><w:r><w:t>next</w:t></w:r></w:p>");
    const std::string saved = doc_to_xml(doc);
    // Kept beside the saved text because the two can disagree. A slot wrongly restored in the
    // model but marked clean could still save correctly, and only writing the paragraph from the
    // model would show the damage.
    const std::string para = written_para(doc, 0);
    ASSERT_TRUE(c.edit(doc));
    EXPECT_EQ(para_text(doc, 0), c.after);
    const std::string edited_saved = doc_to_xml(doc);
    const std::string edited_para = written_para(doc, 0);
    ASSERT_EQ(doc.undo.size(), 1u);
    EXPECT_LT(doc.undo.back().bytes, c.held_under);
    // Undo and redo swap snapshots, so anything lost in the first swap shows at the latest in the
    // second round.
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(doc_undo(doc));
      EXPECT_EQ(written_para(doc, 0), para);
      EXPECT_EQ(doc_to_xml(doc), saved);
      EXPECT_TRUE(doc.dirty_slots.empty());
      ASSERT_TRUE(doc_redo(doc));
      EXPECT_EQ(written_para(doc, 0), edited_para);
      EXPECT_EQ(doc_to_xml(doc), edited_saved);
    }
    std::size_t held = 0;
    for (const Step& step : doc.undo) held += step.bytes;
    EXPECT_EQ(held, doc.history_bytes);
  }
}

TEST(History, AThousandKeysHoldWhatWasTypedAndUndoOneByOne) {
  auto doc = load(
      "<w:p><w:r><w:t xml:space=\"preserve\">Some text </w:t></w:r><w:r><w:rPr><w:i/></w:rPr>"
      "<w:t>in two runs</w:t></w:r></w:p><w:p><w:r><w:t>two</w:t></w:r></w:p>");
  const std::string loaded = doc_to_xml(doc);
  std::vector<std::string> saved;
  // "Some text " is 10 characters long, so typing starts on the boundary between the plain run and
  // the italic one.
  std::uint32_t caret = 10;
  for (int i = 0; i < 1000; ++i) {
    // Every seventh key is a space, first at 6 and then at 13, and the others run through the
    // alphabet by their index, so key 7 is an "h". The spaces bring in the case of a blank at a
    // text's edge.
    const char typed[2] = {i % 7 == 6 ? ' ' : static_cast<char>('a' + i % 26), 0};
    ASSERT_TRUE(insert_text(doc, 0, caret, typed));
    ++caret;
    // Entry 0 is the document after 100 keys and entry 9 the one after all 1000.
    if (i % 100 == 99) saved.push_back(doc_to_xml(doc));
  }
  EXPECT_EQ(doc.undo.size(), 1000u);
  // This allows about 524 bytes for each key.
  EXPECT_LT(doc.history_bytes, std::size_t{512} * 1024);
  // At the top of pass i there are still i + 1 keys in the text, so the comparison has to come
  // before the undo: pass 999 compares with entry 9, pass 899 with entry 8.
  for (int i = 999; i >= 0; --i) {
    if (i % 100 == 99) {
      EXPECT_EQ(doc_to_xml(doc), saved[static_cast<std::size_t>(i / 100)]) << i;
    }
    ASSERT_TRUE(doc_undo(doc));
  }
  EXPECT_EQ(doc_to_xml(doc), loaded);
  EXPECT_TRUE(doc.dirty_slots.empty());
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(doc_redo(doc));
  EXPECT_EQ(doc_to_xml(doc), saved.back());
}

TEST(History, AnOpWhoseSlotIsGoneIsSkipped) {
  auto doc = load(kThree);
  ASSERT_TRUE(insert_text(doc, 0, 0, "z"));
  // Points the recorded change at a node that no slot has. The undo still reports success, but the
  // change is passed over and the typed "z" stays.
  doc.undo.back().ops.front().slot = NodeRef::new_node(99);
  EXPECT_TRUE(doc_undo(doc));
  EXPECT_EQ(para_text(doc, 0), "zone");
}

// An edit that changed only the text of one text item leaves the mark where
// it was; any other edit moves it to the generation the edit made.
TEST(History, OnlyEditsInsideOneTextItemKeepTheTextsOnlyMark) {
  // Three paragraphs here, unlike the constant of this name in the test above: "onetwo", "three"
  // and an empty one, which the cases address as 0, 1 and 2.
  constexpr std::string_view kTwoRuns =
      "<w:p><w:r><w:t>one</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>two</w:t></w:r></w:p>"
      "<w:p><w:r><w:t>three</w:t></w:r></w:p><w:p/>";
  RunMarks bold;
  bold.bold = Toggle::On;
  struct Case {
    const char* name;
    std::function<bool(Doc&)> edit;
    // True when the mark has to stay at 0, false when it has to equal the generation that the
    // whole edit ended on.
    bool texts_only;
  };
  const Case cases[] = {
      {"typing inside a text", [](Doc& d) { return insert_text(d, 0, 1, "x"); }, true},
      {"typing at a run's end", [](Doc& d) { return insert_text(d, 1, 5, "s"); }, true},
      {"deleting inside a text", [](Doc& d) { return delete_text(d, 0, 4, 5); }, true},
      {"typing a tab", [](Doc& d) { return insert_text(d, 0, 1, "\t"); }, false},
      {"typing into an empty paragraph", [](Doc& d) { return insert_text(d, 2, 0, "x"); }, false},
      {"deleting across runs", [](Doc& d) { return delete_text(d, 0, 2, 4); }, false},
      {"deleting a whole run's text", [](Doc& d) { return delete_text(d, 0, 3, 6); }, false},
      {"bolding",
       [&bold](Doc& d) {
         return set_range_marks(d, {0, 0}, {0, 2}, bold);
       },
       false},
      {"splitting", [](Doc& d) { return split_para(d, 0, 2); }, false},
      {"joining", [](Doc& d) { return join_para_with_prev(d, 1); }, false},
      {"undoing a keystroke", [](Doc& d) { return insert_text(d, 0, 1, "x") && doc_undo(d); }, false},
      {"redoing a keystroke", [](Doc& d) { return insert_text(d, 0, 1, "x") && doc_undo(d) && doc_redo(d); },
       false},
  };
  for (const Case& c : cases) {
    auto doc = load(kTwoRuns);
    ASSERT_TRUE(c.edit(doc)) << c.name;
    // At generation 0 both outcomes below would be the same number and the check would prove
    // nothing.
    EXPECT_GT(doc.generation, 0u) << c.name;
    // Undo and redo count as other edits even when they only reverse a keystroke: typing and
    // undoing ends at generation 2, and the mark has to be 2 as well.
    EXPECT_EQ(doc.texts_only_since, c.texts_only ? 0u : doc.generation) << c.name;
  }

  // Keystrokes after another edit count from that edit.
  auto doc = load(kTwoRuns);
  ASSERT_TRUE(insert_text(doc, 0, 1, "a"));
  ASSERT_TRUE(set_range_marks(doc, {1, 0}, {1, 2}, bold));
  const std::uint64_t marked = doc.generation;
  ASSERT_TRUE(insert_text(doc, 0, 2, "b"));
  // The first run reads "oabne" by now, and the delete takes only its "o". Some of the text
  // remains, so this too is an edit inside one text item and leaves the mark alone.
  ASSERT_TRUE(delete_text(doc, 0, 0, 1));
  EXPECT_EQ(doc.texts_only_since, marked);
  // Both keystrokes moved the generation on, so the mark stayed put although edits were made.
  EXPECT_EQ(doc.generation, marked + 2);
}

}  // namespace
