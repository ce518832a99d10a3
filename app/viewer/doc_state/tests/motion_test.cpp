// Caret motions over small laid-out documents: the table of motions with
// their collapse rules, line edges, vertical motion with the remembered x,
// and word and paragraph selection.

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "viewer/doc_state/state_util.hpp"

namespace viewer::doc_state {
namespace {

using doc_state_test::open_body;
using doc_state_test::para;

// One row of the table: the state to set up, the motion to run, and the caret and anchor wanted
// afterwards. An empty anchor means there is a caret but no selected range.
struct MotionCase {
  const char* name;
  TextPos caret;
  std::optional<TextPos> anchor;
  Motion motion;
  Direction direction;
  bool extend;
  TextPos want_caret;
  std::optional<TextPos> want_anchor;
};

// All rows run on one shared state, so the loop sets the caret, selection and remembered x again
// before each motion. No row then depends on the one before it.
TEST(ApplyMotion, TableOfMotions) {
  using enum Motion;
  constexpr Direction P = Direction::Prev;
  constexpr Direction N = Direction::Next;
  // Offsets count the gaps between characters. In "foo bar" the space is at 3, the b at 4 and the
  // end at 7, so a word motion forward from 1 skips "foo" and its space and stops at 4. A collapse
  // by character stops at the edge of the selection without a further step, while a collapse by
  // word goes on from that edge: the selection 1 to 2 still ends at 4.
  const MotionCase cases[] = {
      {"word next lands before the next word", {0, 1}, {}, Word, N, false, {0, 4}, {}},
      {"word prev lands at the word start", {0, 4}, {}, Word, P, false, {0, 0}, {}},
      {"word next at paragraph end enters the next", {0, 7}, {}, Word, N, false, {1, 0}, {}},
      {"word prev at paragraph start leaves it", {1, 0}, {}, Word, P, false, {0, 7}, {}},
      {"word next inside the last word ends the text", {1, 1}, {}, Word, N, false, {1, 3}, {}},
      {"char next crosses a paragraph end", {0, 7}, {}, Char, N, false, {1, 0}, {}},
      {"char next at the document end stays", {2, 0}, {}, Char, N, false, {2, 0}, {}},
      {"char prev at the document start stays", {0, 0}, {}, Char, P, false, {0, 0}, {}},
      {"char prev crosses a paragraph start", {1, 0}, {}, Char, P, false, {0, 7}, {}},
      {"char prev collapses to the selection start only", {0, 5}, TextPos{0, 1}, Char, P, false, {0, 1}, {}},
      {"char next collapses to the selection end only", {0, 1}, TextPos{0, 5}, Char, N, false, {0, 5}, {}},
      {"word next collapses then moves", {0, 1}, TextPos{0, 2}, Word, N, false, {0, 4}, {}},
      {"paragraph end", {0, 2}, {}, ParaEdge, N, false, {0, 7}, {}},
      {"paragraph start", {0, 2}, {}, ParaEdge, P, false, {0, 0}, {}},
      {"document end", {0, 2}, {}, DocEdge, N, false, {2, 0}, {}},
      {"document start", {1, 2}, {}, DocEdge, P, false, {0, 0}, {}},
      {"extending anchors at the old caret", {0, 0}, {}, Char, N, true, {0, 1}, TextPos{0, 0}},
      {"extending keeps an anchor", {0, 3}, TextPos{0, 1}, Word, N, true, {0, 4}, TextPos{0, 1}},
  };
  // The empty third paragraph makes {2, 0} the end of the document, so the end cases also cover a
  // paragraph with no text.
  auto state = open_body(para("foo bar") + para("baz") + para(""));
  ASSERT_TRUE(state);
  for (const MotionCase& c : cases) {
    state->caret = c.caret;
    state->selection = TextSelection{c.anchor};
    state->remembered_x = {};
    // The result tells whether the motion was handled, not whether the caret moved: the two rows
    // that stay at a document edge also expect true.
    EXPECT_TRUE(apply_motion(*state, c.motion, c.direction, c.extend)) << c.name;
    EXPECT_EQ(state->caret, c.want_caret) << c.name;
    const auto* text = std::get_if<TextSelection>(&state->selection);
    // The pointer is null if a motion leaves some other kind of selection, so this has to stop the
    // test before the anchor is read.
    ASSERT_NE(text, nullptr) << c.name;
    EXPECT_EQ(text->anchor, c.want_anchor) << c.name;
  }
}

// Joins numbered words, each followed by a space. The digit is the index modulo 10, so all words
// have the same length: "wrapping" 60 times gives 60 pieces of 10 characters, 600 in all.
std::string long_text(std::string_view word, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += fmt::format("{}{} ", word, i % 10);
  return out;
}

TEST(ApplyMotion, HomeAndEndFollowTheLaidOutLine) {
  auto state = open_body(para(long_text("wrapping", 60)));
  ASSERT_TRUE(state);
  const auto& lines = state->layout.lines;
  // The second line must have a neighbour on both sides. Otherwise its edges could be mistaken for
  // the edges of the paragraph.
  ASSERT_GE(lines.size(), 3u);
  // Three characters into the line, so that the motion to its start has a distance to cover.
  state->caret = TextPos{0, lines[1].first_char + 3};
  ASSERT_TRUE(apply_motion(*state, Motion::LineEdge, Direction::Prev, false));
  EXPECT_EQ(state->caret, (TextPos{0, lines[1].first_char}));
  ASSERT_TRUE(apply_motion(*state, Motion::LineEdge, Direction::Next, false));
  EXPECT_EQ(state->caret, (TextPos{0, lines[1].end_char}));
  // The cache keeps the caret on the line it was moved to, even at an
  // offset the next line also holds.
  const auto rect = caret_rect(*state);
  // The line's top tells the two candidate lines apart, which the offset alone cannot do at a
  // wrap.
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->top, lines[1].top);
}

// Goes down from a long line through a short one to a long one. Offset 30 does not exist in "ab",
// so the caret stops at 2 there, but the x it came from is kept and gives offset 30 again on the
// third line.
TEST(ApplyMotion, VerticalMotionReturnsToTheRememberedX) {
  const std::string line = "abcdefghijklmnopqrstuvwxyz0123456789";
  auto state = open_body(para(line) + para("ab") + para(line));
  ASSERT_TRUE(state);
  // Each paragraph has to fit on one line. If the long ones wrapped, a step down would land inside
  // the same paragraph and the offsets below would not hold.
  ASSERT_EQ(state->layout.lines.size(), 3u);
  state->caret = TextPos{0, 30};
  ASSERT_TRUE(apply_motion(*state, Motion::Line, Direction::Next, false));
  EXPECT_EQ(state->caret, (TextPos{1, 2}));
  // The x has to outlast the clamped step. Without it the next step would start from the x of
  // offset 2.
  EXPECT_TRUE(state->remembered_x.set);
  ASSERT_TRUE(apply_motion(*state, Motion::Line, Direction::Next, false));
  EXPECT_EQ(state->caret, (TextPos{2, 30}));
  ASSERT_TRUE(apply_motion(*state, Motion::Line, Direction::Next, false));
  // There is no fourth line, so the motion goes to offset 36, the length of the text, instead of
  // staying at 30.
  EXPECT_EQ(state->caret, (TextPos{2, static_cast<std::uint32_t>(line.size())}))
      << "past the last line: document end";
  // Going to the document end this way does not pin the caret to a laid-out line, unlike the line
  // edge motions above.
  EXPECT_FALSE(state->caret_line.valid);
  state->caret = TextPos{0, 5};
  // Writing the caret directly does not clear the remembered x, so the test does it by hand before
  // starting a new vertical run.
  state->remembered_x = {};
  ASSERT_TRUE(apply_motion(*state, Motion::Line, Direction::Prev, false));
  EXPECT_EQ(state->caret, (TextPos{0, 0})) << "above the first line: document start";
  // Any other motion forgets the remembered x.
  ASSERT_TRUE(apply_motion(*state, Motion::Char, Direction::Next, false));
  EXPECT_FALSE(state->remembered_x.set);
}

TEST(ApplyMotion, ReadOnlyDocumentRefusesEveryMotion) {
  auto state = open_body(para("foo"));
  ASSERT_TRUE(state);
  // Dropping the editable document while keeping the layout is what makes the state read-only
  // here.
  state->doc.reset();
  for (const Motion motion :
       {Motion::Char, Motion::Word, Motion::LineEdge, Motion::ParaEdge, Motion::DocEdge, Motion::Line}) {
    EXPECT_FALSE(apply_motion(*state, motion, Direction::Next, false));
  }
}

// In "foo  bar, baz" the words cover 0 to 3, 5 to 8 and 10 to 13. A position that touches the end
// of a word still selects it, so 3 gives "foo", while 4 lies between the two spaces and gives
// nothing.
TEST(SelectWordAt, WordsButNotTheirSpaces) {
  auto state = open_body(para("foo  bar, baz") + para("x"));
  ASSERT_TRUE(state);
  using Range = std::optional<std::pair<TextPos, TextPos>>;
  const struct {
    TextPos at;
    Range want;
  } cases[] = {
      {{0, 1}, Range{{TextPos{0, 0}, TextPos{0, 3}}}},
      {{0, 3}, Range{{TextPos{0, 0}, TextPos{0, 3}}}},     // just after the word
      {{0, 4}, std::nullopt},                              // in the spaces after it
      {{0, 13}, Range{{TextPos{0, 10}, TextPos{0, 13}}}},  // after the last word
  };
  for (const auto& c : cases)
    EXPECT_EQ(select_word_at(*state, SelectUnit::Word, c.at), c.want) << c.at.offset;
  // The paragraph unit ignores words and punctuation and takes the full text, 0 to 13.
  EXPECT_EQ(select_word_at(*state, SelectUnit::Paragraph, TextPos{0, 2}),
            (Range{{TextPos{0, 0}, TextPos{0, 13}}}));
  // A paragraph index past the end yields no range instead of being clamped to the last paragraph.
  EXPECT_EQ(select_word_at(*state, SelectUnit::Paragraph, TextPos{9, 0}), std::nullopt);
}

}  // namespace
}  // namespace viewer::doc_state
