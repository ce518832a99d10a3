// Input-method composition in the document: provisional text that leaves
// no trace in the history, one undoable step for the commit, the text that
// may not enter, and the redo history a composition must not take away.

#include "viewer/doc_state/composition.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include <velm_base/utf8.hpp>

#include "fixture.hpp"

namespace viewer::doc_state {
namespace {

using doc_state_test::open_body;
using doc_state_test::para;
using doc_state_test::text_of;

// Drives one composition on an open document with its caret and anchor.
struct Composer {
  // Held by reference, so the state must outlive the composer, and the tests see each change
  // directly through their own pointer.
  DocState& state;
  ImeComposition ime;
  // Returns a reference so that a composition can clear the anchor and a cancel can put it back.
  // std::get throws if the selection holds anything but a TextSelection.
  std::optional<TextPos>& anchor() { return std::get<TextSelection>(state.selection).anchor; }
  bool place(std::string_view text) {
    return ime_place(ime, *state.doc, state.caret, anchor(), text, state.pending_marks);
  }
  bool commit(std::string_view text) {
    return ime_commit(ime, *state.doc, state.caret, anchor(), text, state.pending_marks);
  }
  bool cancel() { return ime_cancel(ime, *state.doc, state.caret, anchor()); }
};

TEST(Composition, PreeditsThenACommitMakeOneUndoableStepOfNfcText) {
  auto state = open_body(para("xy"));
  ASSERT_TRUE(state);
  state->caret = TextPos{0, 1};
  // The depth is taken before composing, so the later checks count only the steps that the
  // composition adds.
  const std::size_t steps = state->doc->undo.size();
  Composer composer{*state, {}};
  EXPECT_TRUE(composer.place("a"));
  EXPECT_EQ(text_of(*state, 0), "xay");
  EXPECT_TRUE(composer.place("a\u0302"));  // the input method's â, decomposed
  EXPECT_EQ(text_of(*state, 0), "x\u00e2y") << "shown in NFC while composing";
  // The second pre-edit takes back the first one's step before it inserts its own, so the depth
  // stays at steps + 1 rather than growing with each keystroke.
  EXPECT_EQ(state->doc->undo.size(), steps + 1) << "only the current provisional step is held";
  EXPECT_TRUE(composer.commit("\u00e2"));
  EXPECT_FALSE(composer.ime.composing());
  EXPECT_EQ(text_of(*state, 0), "x\u00e2y");
  // The composed letter counts as one character, so the caret goes from 1 to 2.
  EXPECT_EQ(state->caret, (TextPos{0, 2}));
  EXPECT_EQ(state->doc->undo.size(), steps + 1) << "one step for the whole composition";
  // One undo must bring back "xy", with none of the pre-edits appearing on the way.
  ASSERT_TRUE(undo_or_redo(*state, false));
  EXPECT_EQ(text_of(*state, 0), "xy");
}

TEST(Composition, CommittedTextIsFilteredAndNormalised) {
  struct Case {
    const char* name;
    std::string committed;
    // The expected result of the commit, which tells whether any text was left to insert after
    // filtering.
    bool inserted;
    std::string paragraph;
  };
  const Case cases[] = {
      {"e and a combining acute", "e\u0301", true, "\u00e9"},
      {"a lone zero-width space", "\u200b", false, ""},
      {"zero-width joiners stay", "a\u200db", true, "a\u200db"},
      {"direction marks dropped", "\u200fab\u202e", true, "ab"},
      {"Hangul jamo compose", "\u1100\u1161", true, "\uac00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = open_body(para(""));
    ASSERT_TRUE(state);
    Composer composer{*state, {}};
    // A provisional letter is placed first, so that each case also proves its removal, even where
    // the committed text is filtered down to nothing.
    EXPECT_TRUE(composer.place("x"));
    EXPECT_EQ(composer.commit(c.committed), c.inserted);
    EXPECT_EQ(text_of(*state, 0), c.paragraph) << "the provisional x is gone either way";
    // The caret is checked in Unicode scalars, not bytes: "a", a joiner and "b" put it at 3,
    // though the joiner alone takes three bytes.
    EXPECT_EQ(state->caret.offset, velm_base::count_scalars(c.paragraph));
  }
}

TEST(Composition, APreeditOverASelectionReplacesItAndCancelGivesItBack) {
  auto state = open_body(para("one word two"));
  ASSERT_TRUE(state);
  // Anchor 4 and caret 8 select "word", which the first pre-edit replaces.
  state->selection = TextSelection{TextPos{0, 4}};
  state->caret = TextPos{0, 8};
  const std::uint64_t generation = state->doc->generation;
  Composer composer{*state, {}};
  EXPECT_TRUE(composer.place("k"));
  EXPECT_EQ(text_of(*state, 0), "one k two");
  // The second pre-edit replaces "k" and not another stretch of the document, because the
  // selection was used up by the first.
  EXPECT_TRUE(composer.place("ka"));
  EXPECT_EQ(text_of(*state, 0), "one ka two");
  EXPECT_TRUE(composer.cancel());
  EXPECT_EQ(text_of(*state, 0), "one word two");
  // Cancel restores the selection as well as the text. The commit further down depends on this, as
  // it composes over the same word without selecting it again.
  EXPECT_EQ(composer.anchor(), (TextPos{0, 4}));
  EXPECT_EQ(state->caret, (TextPos{0, 8}));
  EXPECT_FALSE(composer.cancel()) << "nothing left to cancel";
  // The text is back but the generation has moved on, so an equal text does not mean an equal
  // generation.
  EXPECT_NE(state->doc->generation, generation);

  // Committing over the same selection replaces the word in one step.
  EXPECT_TRUE(composer.place("k"));
  EXPECT_TRUE(composer.commit("kai"));
  EXPECT_EQ(text_of(*state, 0), "one kai two");
  // The replaced word and the committed text belong to one step, so one undo brings "word" back.
  ASSERT_TRUE(undo_or_redo(*state, false));
  EXPECT_EQ(text_of(*state, 0), "one word two");
}

TEST(Composition, CancelKeepsTheRedoHistoryAndACommitClearsIt) {
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "cancel");
    auto state = open_body(para("ab"));
    ASSERT_TRUE(state);
    state->caret = TextPos{0, 2};
    ASSERT_TRUE(type_text(*state, "c"));
    // Undoing the typed "c" leaves one redo entry, which is what both branches then watch.
    ASSERT_TRUE(undo_or_redo(*state, false));
    ASSERT_EQ(state->doc->redo.size(), 1u);
    Composer composer{*state, {}};
    EXPECT_TRUE(composer.place("q"));
    EXPECT_EQ(state->doc->redo.size(), 1u) << "a provisional insertion keeps redo";
    if (commit) {
      EXPECT_TRUE(composer.commit("q"));
      EXPECT_TRUE(state->doc->redo.empty());
      EXPECT_EQ(text_of(*state, 0), "abq");
    } else {
      EXPECT_TRUE(composer.cancel());
      ASSERT_EQ(state->doc->redo.size(), 1u);
      EXPECT_EQ(text_of(*state, 0), "ab");
      // Redo has to work and not merely be present: it puts "c" back at the end of "ab", which
      // needs the document to be just as the undo left it.
      ASSERT_TRUE(undo_or_redo(*state, true));
      EXPECT_EQ(text_of(*state, 0), "abc");
    }
    // Checked after both endings, because a flag left raised would carry over into the next
    // ordinary edit.
    EXPECT_FALSE(state->doc->keep_redo) << "the flag is lowered after the insertion";
  }
}

TEST(Composition, AnEditBetweenLeavesTheProvisionalTextAndEmptyPreeditCancels) {
  auto state = open_body(para("ab"));
  ASSERT_TRUE(state);
  state->caret = TextPos{0, 2};
  Composer composer{*state, {}};
  EXPECT_TRUE(composer.place("x"));
  // The typed "!" adds a step above the provisional one, so undoing the latest step would now
  // remove the wrong text.
  ASSERT_TRUE(type_text(*state, "!"));  // some other edit reached the document
  EXPECT_TRUE(composer.place("y"));
  // The stale "x" stays (an unrelated step is never undone); the new
  // pre-edit goes to where the composition began.
  EXPECT_EQ(text_of(*state, 0), "abyx!");
  // This takes back only "y", the current provisional text. The stale "x" has become ordinary text
  // and remains.
  EXPECT_TRUE(composer.place("")) << "an empty pre-edit ends the composition";
  EXPECT_FALSE(composer.ime.composing());
  EXPECT_EQ(text_of(*state, 0), "abx!");

  ime_reset(composer.ime);
  EXPECT_FALSE(composer.ime.provisional_rev);
  // The cancel left the caret at offset 2, where the composition began, so "z" lands between "b"
  // and "x".
  EXPECT_TRUE(composer.commit("z")) << "a commit without a composition types";
  EXPECT_EQ(text_of(*state, 0), "abzx!");
}

TEST(Composition, TraceLinesOnlyWithTheVariablePresent) {
  auto state = open_body(para("ab"));
  ASSERT_TRUE(state);
  state->caret = TextPos{0, 2};
  Composer composer{*state, {}};
  ::unsetenv("VELM_IME_DBG");
  // The variable is removed before this first half, so a value set in the surrounding environment
  // cannot make it fail.
  testing::internal::CaptureStderr();
  composer.place("x");
  composer.commit("x");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ::setenv("VELM_IME_DBG", "", 1);
  testing::internal::CaptureStderr();
  // The variable is now set to an empty string, so its presence alone switches the trace on. This
  // composition starts after the committed "x", which is why the trace ends with "abxy".
  composer.place("y");
  composer.commit("y");
  const std::string trace = testing::internal::GetCapturedStderr();
  ::unsetenv("VELM_IME_DBG");
  EXPECT_NE(trace.find("IME-RETRACT no-provisional"), std::string::npos) << trace;
  EXPECT_NE(trace.find("IME-PLACE \"y\""), std::string::npos) << trace;
  EXPECT_NE(trace.find("provisional=Some("), std::string::npos) << trace;
  EXPECT_NE(trace.find("IME-COMMIT \"y\" changed=true"), std::string::npos) << trace;
  EXPECT_NE(trace.find("para=Some(\"abxy\")"), std::string::npos) << trace;
}

}  // namespace
}  // namespace viewer::doc_state
