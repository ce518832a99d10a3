/*
 * Drives a single-line editor through typing, deleting, caret movement, pointer selection and
 * input-method composition, checking text, caret, history and revision along the way. The field is
 * a plain value that free functions change; anchor and caret are character indexes, and the
 * selection runs between them. The undo list holds whole-text snapshots, oldest first, with the
 * latest recorded state at its end, so a single entry means there is nothing to undo. Typing or
 * repeated deletes may update that last entry instead of adding one. A composition changes the
 * text at once but reaches the history only when committed or ended.
 */
#include "dedi_rareravu/line_edit.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dedi_rareravu/cluster.hpp"

namespace dedi_rareravu {
namespace {

std::vector<std::string> undo_texts(const LineEdit& edit) {
  std::vector<std::string> out;
  for (const EditSnapshot& entry : edit.undo) out.push_back(entry.text);
  return out;
}

// Sends a key as a timed keystroke: it replaces the selection and carries a time in milliseconds,
// which lets it join the typing entry before it. The tests call textline_insert_text without a
// time, and its edits stand alone.
void type(LineEdit& edit, std::string_view key, std::uint64_t at_ms) {
  const CharSpan selection = edit.selection();
  textline_replace_range(edit, selection.start, selection.end, key, at_ms);
}

TEST(LineEditNew, StartsAtTheEndWithOneHistoryEntry) {
  LineEdit edit = textline_new("abc");
  EXPECT_EQ(edit.anchor, 3u);
  EXPECT_EQ(edit.caret, 3u);
  EXPECT_EQ(edit.undo, (std::vector<EditSnapshot>{{"abc", 3}}));
  EXPECT_EQ(edit.revision, 0u);
  textline_undo(edit);
  EXPECT_EQ(edit.text, "abc");
  EXPECT_EQ(edit.revision, 0u);
  EXPECT_EQ(textline_new(std::string("a\xC3")).text, "a\uFFFD");
}

TEST(LineEditHistory, TypingGroupsByPauseAndGroupLength) {
  LineEdit edit = textline_new("");
  type(edit, "a", 0);
  type(edit, "b", 500);
  type(edit, "c", 1400);
  EXPECT_EQ(undo_texts(edit), (std::vector<std::string>{"", "abc"}));
  // Keys 500 and 900 ms apart shared an entry; this one comes 1100 ms after the last and opens
  // another.
  type(edit, "d", 2500);
  EXPECT_EQ(undo_texts(edit), (std::vector<std::string>{"", "abc", "abcd"}));
  textline_undo(edit);
  EXPECT_EQ(edit.text, "abc");
  textline_undo(edit);
  EXPECT_EQ(edit.text, "");

  // One key every 500 ms joins one entry for 30 s, then a new one opens.
  LineEdit steady = textline_new("");
  for (std::uint64_t t = 0; t <= 30000; t += 500) type(steady, "x", t);
  EXPECT_EQ(steady.undo.size(), 2u);
  // The pause is still only 500 ms here; a new entry opens because this key comes 30.5 s after the
  // first one of the group.
  type(steady, "y", 30500);
  EXPECT_EQ(steady.undo.size(), 3u);

  // A clock that runs backwards counts as no time passing.
  LineEdit backwards = textline_new("");
  type(backwards, "a", 5000);
  type(backwards, "b", 100);
  EXPECT_EQ(backwards.undo.size(), 2u);
}

TEST(LineEditHistory, UntimedEditsNeverJoinTyping) {
  LineEdit edit = textline_new("");
  type(edit, "a", 0);
  textline_insert_text(edit, "PASTE");
  // This key comes only 10 ms after the first one, yet the paste between them ended the typing
  // entry, so b gets its own.
  type(edit, "b", 10);
  EXPECT_EQ(undo_texts(edit), (std::vector<std::string>{"", "a", "aPASTE", "aPASTEb"}));
}

TEST(LineEditHistory, UndoRedoRoundTripRaisesRevisionByTwo) {
  LineEdit edit = textline_new("x");
  textline_insert_text(edit, "yz");
  const std::string text = edit.text;
  const std::uint32_t caret = edit.caret;
  const std::uint64_t revision = edit.revision;
  textline_undo(edit);
  EXPECT_EQ(edit.text, "x");
  textline_redo(edit);
  EXPECT_EQ(edit.text, text);
  EXPECT_EQ(edit.caret, caret);
  EXPECT_EQ(edit.revision, revision + 2);
  textline_redo(edit);
  EXPECT_EQ(edit.revision, revision + 2);
  // A new edit empties redo.
  textline_undo(edit);
  textline_insert_text(edit, "!");
  EXPECT_TRUE(edit.redo.empty());
}

TEST(LineEditHistory, HeldDeleteKeysMakeOneStepPerRun) {
  LineEdit edit = textline_new("hello world");
  // Five single deletes share one entry, which is rewritten as the run goes on and ends up holding
  // hello with its trailing space.
  for (int i = 0; i < 5; ++i) textline_delete_backward(edit, false);
  EXPECT_EQ(edit.text, "hello ");
  EXPECT_EQ(undo_texts(edit), (std::vector<std::string>{"hello world", "hello "}));
  textline_move_caret(edit, CaretMove::Home, false);
  for (int i = 0; i < 3; ++i) textline_delete_forward(edit, false);
  EXPECT_EQ(undo_texts(edit), (std::vector<std::string>{"hello world", "hello ", "lo "}));
  // Moving the caret ends the run.
  textline_move_caret(edit, CaretMove::End, false);
  textline_delete_backward(edit, false);
  // The entries now hold hello world, hello, lo with a space, and lo, so two undos go back past
  // the last delete and the whole forward run.
  EXPECT_EQ(edit.undo.size(), 4u);
  textline_undo(edit);
  textline_undo(edit);
  EXPECT_EQ(edit.text, "hello ");
}

TEST(LineEditHistory, RepeatedPastesStayWithinTheByteBudget) {
  LineEdit edit = textline_new("start");
  const std::string chunk(50000, 'p');
  for (int i = 0; i < 400; ++i) {
    textline_select_all(edit);
    textline_insert_text(edit, chunk + std::to_string(i));
  }
  std::size_t bytes = 0;
  for (const EditSnapshot& entry : edit.undo) bytes += entry.text.size();
  EXPECT_LE(bytes, kLineEditHistoryBytes);
  // Whatever is dropped to meet the budget must come from between the two ends: the starting text
  // stays reachable and the newest entry matches the field.
  EXPECT_EQ(edit.undo.front().text, "start");
  EXPECT_EQ(edit.undo.back().text, chunk + "399");
  while (edit.undo.size() > 1) textline_undo(edit);
  EXPECT_EQ(edit.text, "start");
}

TEST(LineEditDelete, AtTheEdgesRecordsNothing) {
  LineEdit edit = textline_new("ab");
  textline_set_caret(edit, 0);
  const std::uint64_t revision = edit.revision;
  textline_delete_backward(edit, false);
  textline_delete_backward(edit, true);
  EXPECT_EQ(edit.revision, revision);
  textline_move_caret(edit, CaretMove::End, false);
  const std::uint64_t at_end = edit.revision;
  textline_delete_forward(edit, false);
  textline_delete_forward(edit, true);
  EXPECT_EQ(edit.revision, at_end);
  EXPECT_EQ(edit.undo.size(), 1u);
}

struct DeleteCase {
  const char* name;
  std::string text;
  std::uint32_t caret;
  bool forward;
  bool by_word;
  std::string result;
  std::uint32_t caret_after;
};

TEST(LineEditDelete, ByClusterAndByWord) {
  const std::string stacked = "vi\u0065\u0323\u0302t";  // "việt" with decomposed marks
  const std::vector<DeleteCase> cases = {
      {"backward cluster", "abc", 2, false, false, "ac", 1},
      {"backward stacked marks as one", stacked, 5, false, false, "vit", 2},
      {"forward stacked marks as one", stacked, 2, true, false, "vit", 2},
      {"backward emoji sequence", "a\U0001F468\u200D\U0001F469b", 4, false, false, "ab", 1},
      {"backward word", "hello big world", 13, false, true, "hello big ld", 10},
      {"backward word from word start takes the previous", "hello big world", 10, false, true, "hello world",
       6},
      {"forward word includes trailing space", "hello big world", 6, true, true, "hello world", 6},
      {"forward word from inside", "hello big world", 2, true, true, "hebig world", 2},
  };
  // In hello big world, a word delete back from 13 removes 10 to 13, only the part before the
  // caret; from 10, already a word start, it removes 6 to 10, the previous word and its space.
  // Forward from 2 removes 2 to 6, the rest of hello and the space.
  for (const DeleteCase& c : cases) {
    LineEdit edit = textline_new(c.text);
    textline_set_caret(edit, c.caret);
    if (c.forward) {
      textline_delete_forward(edit, c.by_word);
    } else {
      textline_delete_backward(edit, c.by_word);
    }
    EXPECT_EQ(edit.text, c.result) << c.name;
    EXPECT_EQ(edit.caret, c.caret_after) << c.name;
  }
}

TEST(LineEditDelete, SelectionGoesFirst) {
  LineEdit edit = textline_new("hello");
  textline_move_caret_to(edit, 1, false);
  textline_move_caret_to(edit, 4, true);
  textline_delete_forward(edit, true);
  EXPECT_EQ(edit.text, "ho");
  EXPECT_EQ(edit.caret, 1u);
}

TEST(LineEditLimit, InsertIsCutToTheRoomLeft) {
  LineEdit edit = textline_new("abc");
  edit.max_chars = 5;
  textline_move_caret_to(edit, 1, false);
  textline_move_caret_to(edit, 2, true);
  // One of three characters is being replaced, so two remain and a limit of 5 leaves room for 123;
  // the caret lands at 1 + 3.
  textline_insert_text(edit, "12345");
  EXPECT_EQ(edit.text, "a123c");
  EXPECT_TRUE(edit.truncated);
  EXPECT_EQ(edit.caret, 4u);
  textline_insert_text(edit, "x");
  EXPECT_EQ(edit.text, "a123c");
  EXPECT_TRUE(edit.truncated);
  EXPECT_EQ(edit.undo.size(), 2u);
  textline_delete_backward(edit, false);
  EXPECT_FALSE(edit.truncated);

  // The ceiling holds without a field limit, and a cut never splits a cluster.
  LineEdit big = textline_new(std::string(kLineEditMaxChars - 2, 'a'));
  // Two characters of room remain; b takes one, and the e with its two marks needs three, so the
  // whole cluster is left out and one place stays free.
  textline_insert_text(big, "b\u0065\u0323\u0302");
  EXPECT_TRUE(big.truncated);
  EXPECT_EQ(textline_char_count(big.text), kLineEditMaxChars - 1);
  EXPECT_EQ(textline_char_count(textline_new(std::string(kLineEditMaxChars + 7, 'z')).text),
            kLineEditMaxChars);

  EXPECT_EQ(textline_limit_insert(2, "abc", 0, 3, "wxyz"), (std::pair<std::string, bool>{"wx", true}));
  // Zero is a real limit here, not a sign for no limit.
  EXPECT_EQ(textline_limit_insert(0, "", 0, 0, "w"), (std::pair<std::string, bool>{"", true}));
}

TEST(LineEditInsert, MergingWithTheNeighbourKeepsTheCaretAtTheClusterStart) {
  LineEdit edit = textline_new("\u0301x");  // a lone combining mark first
  textline_set_caret(edit, 0);
  textline_insert_text(edit, "e");
  EXPECT_EQ(edit.text, "e\u0301x");
  // The caret would follow e at 1, but the mark joins e into the cluster 0 to 2, so it snaps back
  // to 0.
  EXPECT_EQ(edit.caret, 0u);
  EXPECT_EQ(grapheme_clusters(edit.text), (std::vector<std::uint32_t>{0, 2, 3}));
}

struct MoveCase {
  const char* name;
  std::string text;
  std::uint32_t anchor;
  std::uint32_t caret;
  CaretMove unit;
  bool extend;
  std::uint32_t anchor_after;
  std::uint32_t caret_after;
};

TEST(LineEditMove, UnitsAndSelections) {
  const std::string hello = "hello big world";
  const std::string stacked = "vi\u0065\u0323\u0302t";
  // A plain left or right move over a selection only collapses it to that side, even when the
  // caret is at the other end; word moves go on from the caret, so with 0 to 8 selected a word
  // right lands on 10, the start of world.
  const std::vector<MoveCase> cases = {
      {"left collapses to the start", hello, 2, 5, CaretMove::Left, false, 2, 2},
      {"left extends one cluster", hello, 2, 5, CaretMove::Left, true, 2, 4},
      {"right collapses to the end", hello, 5, 2, CaretMove::Right, false, 5, 5},
      {"right over stacked marks", stacked, 2, 2, CaretMove::Right, false, 5, 5},
      {"left over stacked marks", stacked, 5, 5, CaretMove::Left, false, 2, 2},
      {"left at start stays", hello, 0, 0, CaretMove::Left, false, 0, 0},
      {"right at end stays", hello, 15, 15, CaretMove::Right, false, 15, 15},
      {"word left from inside", hello, 8, 8, CaretMove::WordLeft, false, 6, 6},
      {"word left from word start", hello, 6, 6, CaretMove::WordLeft, false, 0, 0},
      {"word right past trailing space", hello, 0, 0, CaretMove::WordRight, false, 6, 6},
      {"word right to the end", hello, 11, 11, CaretMove::WordRight, false, 15, 15},
      {"word moves start from the caret", hello, 0, 8, CaretMove::WordRight, false, 10, 10},
      {"word right extends", hello, 0, 0, CaretMove::WordRight, true, 0, 6},
      {"home", hello, 4, 4, CaretMove::Home, false, 0, 0},
      {"end extends", hello, 4, 4, CaretMove::End, true, 4, 15},
      // A word that ends inside a cluster (letter + variation selector)
      // still moves the caret to the right.
      {"word right over a cluster split", "a\uFE0F b", 0, 0, CaretMove::WordRight, false, 2, 2},
  };
  for (const MoveCase& c : cases) {
    LineEdit edit = textline_new(c.text);
    edit.anchor = c.anchor;
    edit.caret = c.caret;
    // Starts in word mode to show that a caret move returns to character mode, even one that
    // leaves the caret in place.
    edit.select_mode = SelectMode::Word;
    textline_move_caret(edit, c.unit, c.extend);
    EXPECT_EQ(edit.anchor, c.anchor_after) << c.name;
    EXPECT_EQ(edit.caret, c.caret_after) << c.name;
    EXPECT_EQ(edit.select_mode, SelectMode::Char) << c.name;
  }
}

TEST(LineEditMove, IndexesSnapAndRevisionCountsChanges) {
  LineEdit edit = textline_new("vi\u0065\u0323\u0302t");
  textline_move_caret_to(edit, 4, false);
  EXPECT_EQ(edit.caret, 2u);
  EXPECT_EQ(edit.revision, 1u);
  // Index 3 snaps to 2, where the caret already is, so nothing changes and the revision stays at
  // 1.
  textline_move_caret_to(edit, 3, false);
  EXPECT_EQ(edit.revision, 1u);
  textline_set_caret(edit, 99);
  EXPECT_EQ(edit.caret, 6u);
  textline_select_all(edit);
  EXPECT_EQ(edit.select_mode, SelectMode::All);
  EXPECT_EQ(edit.anchor, 0u);
  // With the whole text selected, this call collapses the selection to the end instead of
  // selecting again.
  textline_select_all_or_end(edit, true);
  EXPECT_EQ(edit.anchor, 6u);
  EXPECT_EQ(edit.select_mode, SelectMode::Char);
}

struct WordCase {
  const char* name;
  std::string text;
  std::uint32_t index;
  CharSpan word;
};

TEST(LineEditWord, RangeAtIndex) {
  const std::vector<WordCase> cases = {
      {"inside a word", "hello big world", 7, {6, 9}},
      {"just past the last letter", "hello", 5, {0, 5}},
      {"on a run of spaces", "ab   cd", 3, {2, 5}},
      {"first space after a word belongs to the word", "ab   cd", 2, {0, 2}},
      {"empty text", "", 0, {0, 0}},
      {"punctuation run", "a,,b", 1, {1, 3}},
      {"vietnamese word", "xin ch\u00E0o b\u1EA1n", 5, {4, 8}},
      {"index past the end", "one two", 99, {4, 7}},
      {"widened to whole clusters", "a\uFE0F b", 0, {0, 2}},
  };
  // An index between a word and a space belongs to the word: 2 in ab, three spaces, cd gives 0 to
  // 2. Between a letter and punctuation the run that follows wins, so 1 in a,,b gives 1 to 3. An
  // index past the end is treated as the end.
  for (const WordCase& c : cases) {
    EXPECT_EQ(textline_word_range_at(c.text, c.index), c.word) << c.name;
  }
}

TEST(LineEditPointer, DoubleClickThenDragSelectsWholeWords) {
  LineEdit edit = textline_new("hello big world");
  textline_click_at(edit, 12, 1);
  EXPECT_EQ(edit.selection(), (CharSpan{10, 15}));
  EXPECT_EQ(edit.select_mode, SelectMode::Word);
  textline_drag_to(edit, 2);
  // Dragging back past the clicked word moves the anchor to that word's far end, 15, so world
  // stays selected along with the words back to the pointer; dragging right again puts the anchor
  // back at 10.
  EXPECT_EQ(edit.anchor, 15u);
  EXPECT_EQ(edit.caret, 0u);
  textline_drag_to(edit, 13);
  EXPECT_EQ(edit.anchor, 10u);
  EXPECT_EQ(edit.caret, 15u);

  textline_click_at(edit, 3, 2);
  EXPECT_EQ(edit.select_mode, SelectMode::All);
  const std::uint64_t revision = edit.revision;
  textline_drag_to(edit, 4);
  EXPECT_EQ(edit.selection(), (CharSpan{0, 15}));
  EXPECT_EQ(edit.revision, revision);

  textline_click_at(edit, 4, 0);
  textline_drag_to(edit, 8);
  EXPECT_EQ(edit.selection(), (CharSpan{4, 8}));
  EXPECT_EQ(edit.select_mode, SelectMode::Char);

  LineEdit empty = textline_new("");
  textline_click_at(empty, 0, 1);
  EXPECT_FALSE(empty.has_selection());
}

TEST(LineEditPreedit, CompositionUpdatesCommitAndCancel) {
  LineEdit edit = textline_new("ab");
  textline_set_caret(edit, 1);
  textline_set_preedit(edit, "xy", 1);
  EXPECT_EQ(edit.text, "axyb");
  EXPECT_EQ(edit.preedit, (CharSpan{1, 3}));
  EXPECT_EQ(edit.caret, 2u);
  EXPECT_EQ(edit.undo.size(), 1u);
  // The update replaces the previous composition, here 1 to 3, and a caret offset past its end is
  // held to its length: 1 + 1 gives 2.
  textline_set_preedit(edit, "\u1EC7", 99);
  EXPECT_EQ(edit.text, "a\u1EC7b");
  EXPECT_EQ(edit.caret, 2u);
  // The commit takes the composition's place, so the history goes straight from ab to the final
  // text, without the steps between.
  textline_insert_text(edit, "\u1EC7t");
  EXPECT_EQ(edit.text, "a\u1EC7tb");
  EXPECT_FALSE(edit.preedit);
  EXPECT_EQ(undo_texts(edit), (std::vector<std::string>{"ab", "a\u1EC7tb"}));

  // An empty composition removes what was composed without recording.
  textline_set_preedit(edit, "zz", 2);
  const std::uint64_t revision = edit.revision;
  textline_set_preedit(edit, "", 0);
  EXPECT_EQ(edit.text, "a\u1EC7tb");
  EXPECT_EQ(edit.caret, 3u);
  EXPECT_EQ(edit.revision, revision + 1);
  EXPECT_EQ(edit.undo.size(), 2u);
}

TEST(LineEditPreedit, CancellingOverASelectionGivesTheTextBack) {
  LineEdit edit = textline_new("hello world");
  textline_move_caret_to(edit, 6, false);
  textline_move_caret_to(edit, 11, true);
  textline_set_preedit(edit, "th", 2);
  EXPECT_EQ(edit.text, "hello th");
  EXPECT_EQ(edit.undo.size(), 1u);
  // Committing empty text cancels: the selected world, which the composition had replaced, returns
  // and is selected again.
  textline_insert_text(edit, "");
  EXPECT_EQ(edit.text, "hello world");
  EXPECT_EQ(edit.selection(), (CharSpan{6, 11}));

  // Committed, one entry is recorded and undo restores the selected text.
  textline_set_preedit(edit, "th", 2);
  // The empty update comes in the middle of one composing run; the single recorded entry shows
  // that it adds no history of its own.
  textline_set_preedit(edit, "", 0);
  textline_set_preedit(edit, "there", 5);
  textline_insert_text(edit, "there");
  EXPECT_EQ(undo_texts(edit), (std::vector<std::string>{"hello world", "hello there"}));
  textline_undo(edit);
  EXPECT_EQ(edit.text, "hello world");
}

TEST(LineEditPreedit, EndingKeepsTheCompositionInHistory) {
  LineEdit edit = textline_new("");
  type(edit, "a", 0);
  textline_set_preedit(edit, "b", 1);
  textline_end_preedit(edit);
  EXPECT_EQ(edit.text, "ab");
  EXPECT_FALSE(edit.preedit);
  EXPECT_EQ(edit.undo.back().text, "ab");
  textline_undo(edit);
  textline_redo(edit);
  EXPECT_EQ(edit.text, "ab");

  // A filter applies to compositions as to typed text.
  LineEdit hex = textline_new("");
  hex.filter = HexColorFilter{};
  // The filter leaves nothing of zz, so no composition is open afterwards.
  textline_set_preedit(hex, "zz", 2);
  EXPECT_EQ(hex.text, "");
  EXPECT_FALSE(hex.preedit);
  textline_set_preedit(hex, "ab", 2);
  EXPECT_EQ(hex.text, "AB");
}

TEST(LineEditPreedit, EditsWhileComposingEndTheCompositionFirst) {
  LineEdit edit = textline_new("x");
  textline_set_preedit(edit, "ab", 2);
  // Ending the composition records xab before b is deleted, which is why two undos are needed to
  // get back to x.
  textline_delete_backward(edit, false);
  EXPECT_EQ(edit.text, "xa");
  EXPECT_FALSE(edit.preedit);
  textline_undo(edit);
  EXPECT_EQ(edit.text, "xab");
  textline_undo(edit);
  EXPECT_EQ(edit.text, "x");
}

}  // namespace
}  // namespace dedi_rareravu
