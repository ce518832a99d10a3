// Copying the selection as plain text and pasting plain text over it.

#include <gtest/gtest.h>

#include "fixture.hpp"

namespace viewer::doc_state {
namespace {

using doc_state_test::open_body;
using doc_state_test::para;
using doc_state_test::text_of;

// Offsets count characters, not bytes: 1 to 5 in "héllo world" gives "éllo", although é takes two
// bytes. An offset past the end, such as 99, stops at the end of the paragraph, and a missing
// anchor or one equal to the caret yields no text rather than an empty string.
TEST(SelectedText, TextSelections) {
  auto state = open_body(para("héllo world") + para("middle") + para("last line"));
  ASSERT_TRUE(state);
  const struct {
    std::optional<TextPos> anchor;
    TextPos caret;
    std::optional<std::string> want;
  } cases[] = {
      {TextPos{0, 1}, {0, 5}, "éllo"},
      {TextPos{0, 5}, {0, 1}, "éllo"},  // either order
      {TextPos{0, 6}, {2, 4}, "world\nmiddle\nlast"},
      {std::nullopt, {0, 3}, std::nullopt},
      {TextPos{1, 2}, {1, 2}, std::nullopt},
      {TextPos{0, 3}, {0, 99}, "lo world"},
  };
  for (const auto& c : cases) {
    state->selection = TextSelection{c.anchor};
    state->caret = c.caret;
    EXPECT_EQ(selected_text(*state), c.want);
  }
}

TEST(PasteText, LineEndsOfEveryKindBreakParagraphs) {
  // A "\r\n" pair counts as one break. Were it taken as two, the second text would make five
  // paragraphs instead of three.
  for (const std::string_view text : {"one\ntwo\nthree", "one\r\ntwo\r\nthree", "one\rtwo\r\nthree"}) {
    auto state = open_body(para("[]"));
    ASSERT_TRUE(state);
    // The caret stands between the brackets, so "[" must stay with the first pasted line and "]"
    // must move behind the last one.
    state->caret = TextPos{0, 1};
    ASSERT_TRUE(paste_text(*state, text));
    EXPECT_EQ(velm_doc::para_count(*state->doc), 3u);
    EXPECT_EQ(text_of(*state, 0), "[one");
    EXPECT_EQ(text_of(*state, 1), "two");
    EXPECT_EQ(text_of(*state, 2), "three]");
    EXPECT_EQ(state->caret, (TextPos{2, 5}));
  }
}

TEST(PasteText, OneLetterAndABreakSplitsAfterIt) {
  auto state = open_body(para("ab"));
  ASSERT_TRUE(state);
  state->caret = TextPos{0, 1};
  // The break at the end of the text opens a paragraph that takes over what followed the caret,
  // here "b", with the caret at its start.
  ASSERT_TRUE(paste_text(*state, "x\n"));
  EXPECT_EQ(text_of(*state, 0), "ax");
  EXPECT_EQ(text_of(*state, 1), "b");
  EXPECT_EQ(state->caret, (TextPos{1, 0}));
}

TEST(PasteText, ReplacesTheSelectionAndDropsControlCharacters) {
  auto state = open_body(para("keep this out"));
  ASSERT_TRUE(state);
  state->selection = TextSelection{TextPos{0, 5}};
  state->caret = TextPos{0, 9};
  // The literal is split because a hex escape takes in every hex digit that follows it: "\x85at"
  // would read the "a" as part of the number.
  ASSERT_TRUE(paste_text(*state,
                         "t\x01h\x7f\xc2\x85"
                         "at"));
  EXPECT_EQ(text_of(*state, 0), "keep that out");
  // Offsets 5 to 9 cover "this". The four letters left after filtering put the caret at 5 + 4 = 9.
  EXPECT_EQ(state->caret, (TextPos{0, 9}));
  EXPECT_EQ(std::get<TextSelection>(state->selection).anchor, std::nullopt);
  EXPECT_FALSE(paste_text(*state, "\x01\x02")) << "nothing left to paste";
}

TEST(PasteText, LineAndByteLimits) {
  auto state = open_body(para("x"));
  ASSERT_TRUE(state);
  // A text of n breaks has n + 1 lines, so this string is one line over the limit and the same
  // string less one character is exactly at it.
  std::string lines(kMaxPasteLines, '\n');  // one line more than breaks
  const std::uint64_t generation = state->doc->generation;
  EXPECT_EQ(paste_plain_text(*state, lines), PasteResult::TooManyLines);
  // An unchanged generation shows that the limit is checked before anything is edited, not undone
  // afterwards.
  EXPECT_EQ(state->doc->generation, generation);
  EXPECT_EQ(velm_doc::para_count(*state->doc), 1u);
  lines.pop_back();
  EXPECT_EQ(paste_plain_text(*state, lines), PasteResult::Pasted);
  EXPECT_EQ(velm_doc::para_count(*state->doc), kMaxPasteLines);
  EXPECT_EQ(state->caret, (TextPos{kMaxPasteLines - 1, 0}));
  EXPECT_EQ(paste_plain_text(*state, std::string(kMaxPasteBytes + 1, 'a')), PasteResult::TooLarge);
  // Neither the oversized nor the empty paste may record a step, since the single undo below has
  // to reach the accepted paste.
  EXPECT_EQ(paste_plain_text(*state, ""), PasteResult::Refused);
  // The whole paste is one step.
  ASSERT_TRUE(undo_or_redo(*state, false));
  EXPECT_EQ(velm_doc::para_count(*state->doc), 1u);
}

}  // namespace
}  // namespace viewer::doc_state
