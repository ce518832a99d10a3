// Caret and selection upkeep and the structural commands: select all,
// clamping after undo, deleting a text selection, splitting, undo with an
// empty history, the caret rectangle and hit tests.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "viewer/doc_state/open_built.hpp"
#include "viewer/doc_state/state_util.hpp"

namespace viewer::doc_state {
namespace {

using doc_state_test::open_body;
using doc_state_test::para;
using doc_state_test::table;
using doc_state_test::text_of;

// The whole document runs from {0, 0} to the end of the last paragraph: "three" is paragraph 1
// with five characters, so the caret lands at {1, 5}. The copied text joins the paragraphs with a
// line break.
TEST(SelectAll, AnchorsAtTheStartAndEndsAtTheLastParagraph) {
  auto state = open_body(para("one") + para("three"));
  ASSERT_TRUE(state);
  // Set beforehand so that the check below proves the command drops them; marks that were never
  // set would pass it too.
  state->pending_marks.emplace();
  select_whole_document(*state);
  EXPECT_EQ(std::get<TextSelection>(state->selection).anchor, (TextPos{0, 0}));
  EXPECT_EQ(state->caret, (TextPos{1, 5}));
  EXPECT_FALSE(state->pending_marks);
  EXPECT_EQ(selected_text(*state), "one\nthree");

  // With one empty paragraph, anchor and caret meet at {0, 0}. The anchor is set all the same, so
  // an anchor alone does not mean there is text: selected_text gives no value here.
  auto empty = open_body(para(""));
  ASSERT_TRUE(empty);
  select_whole_document(*empty);
  EXPECT_EQ(std::get<TextSelection>(empty->selection).anchor, (TextPos{0, 0}));
  EXPECT_EQ(empty->caret, (TextPos{0, 0}));
  EXPECT_FALSE(selected_text(*empty)) << "an empty selection";
}

TEST(ClampSelection, UndoRemovingParagraphsBringsCaretAndAnchorBack) {
  auto state = open_body(para("abc"));
  ASSERT_TRUE(state);
  state->caret = TextPos{0, 3};
  // The leading break ends "abc", so the paste adds two paragraphs and leaves the caret after the
  // ten characters of "third line", at {2, 10}.
  ASSERT_TRUE(paste_text(*state, "\nsecond\nthird line"));
  EXPECT_EQ(state->caret, (TextPos{2, 10}));
  // This anchor stands at the end of "second", a paragraph the undo takes away, so it has no place
  // left to point to.
  state->selection = TextSelection{TextPos{1, 6}};
  state->pending_marks.emplace();
  ASSERT_TRUE(undo_or_redo(*state, false));
  // The place before the paste and {2, 10} clamped into the remaining "abc" come to the same:
  // paragraph 2 becomes 0 and offset 10 becomes 3.
  EXPECT_EQ(state->caret, (TextPos{0, 3}));
  EXPECT_EQ(std::get<TextSelection>(state->selection).anchor, std::nullopt);
  EXPECT_FALSE(state->pending_marks);
}

// Caret and anchor follow different rules. A caret outside the document is pulled to the nearest
// valid place, since there must be one; an anchor outside it is dropped, which leaves no selection
// instead of one the person never made.
TEST(ClampSelection, CaretAndAnchorEndUpInsideTheDocument) {
  struct Case {
    const char* name;
    TextPos caret;
    std::optional<TextPos> anchor;
    TextPos caret_after;
    std::optional<TextPos> anchor_after;
  };
  // The paragraphs hold 3, 6 and 5 characters. A caret at {5, 1} takes the last paragraph and
  // keeps offset 1, giving {2, 1}, while {1, 40} keeps its paragraph and is cut to offset 6. An
  // offset equal to the length is still valid; an anchor at {0, 9} lies past the three characters
  // of "one" and goes.
  const Case cases[] = {
      {"inside its paragraph", {1, 2}, std::nullopt, {1, 2}, std::nullopt},
      {"at its paragraph's end", {1, 6}, std::nullopt, {1, 6}, std::nullopt},
      {"past its paragraph's end", {1, 40}, std::nullopt, {1, 6}, std::nullopt},
      {"past the last paragraph", {5, 1}, std::nullopt, {2, 1}, std::nullopt},
      {"an anchor that still holds", {2, 1}, TextPos{0, 2}, {2, 1}, TextPos{0, 2}},
      {"an anchor past its paragraph's end", {0, 1}, TextPos{0, 9}, {0, 1}, std::nullopt},
      {"an anchor past the last paragraph", {0, 1}, TextPos{3, 0}, {0, 1}, std::nullopt},
      {"an anchor in the caret's paragraph that still holds", {1, 5}, TextPos{1, 2}, {1, 5}, TextPos{1, 2}},
      {"an anchor at the caret's paragraph's end", {1, 2}, TextPos{1, 6}, {1, 2}, TextPos{1, 6}},
      {"both past the last paragraph", {5, 1}, TextPos{5, 0}, {2, 1}, std::nullopt},
  };
  auto state = open_body(para("one") + para("second") + para("third"));
  ASSERT_TRUE(state);
  // All rows share one state, so each sets both caret and selection before clamping and nothing
  // carries over from the row before.
  for (const Case& c : cases) {
    state->caret = c.caret;
    state->selection = TextSelection{c.anchor};
    clamp_selection(*state);
    EXPECT_EQ(state->caret, c.caret_after) << c.name;
    EXPECT_EQ(std::get<TextSelection>(state->selection).anchor, c.anchor_after) << c.name;
  }
}

// A false result only says that no step was undone or redone. The upkeep still happens: the caret
// at {4, 9} comes back to {0, 3}, the end of the only paragraph.
TEST(UndoOrRedo, EmptyHistoryStillClampsAndDropsPendingMarks) {
  auto state = open_body(para("abc"));
  ASSERT_TRUE(state);
  state->caret = TextPos{4, 9};
  state->pending_marks.emplace();
  EXPECT_FALSE(undo_or_redo(*state, false));
  EXPECT_FALSE(undo_or_redo(*state, true));
  EXPECT_EQ(state->caret, (TextPos{0, 3}));
  EXPECT_FALSE(state->pending_marks);
}

// The anchor lies after the caret, as in a selection made backwards, so the deletion has to put
// the two ends in order. "keep" stays from paragraph 0, "keep" from offset 4 of paragraph 2, and
// the three paragraphs join into one with the caret at the seam.
TEST(DeleteSelected, TextRangeAcrossParagraphs) {
  auto state = open_body(para("keep gone") + para("gone too") + para("too keep"));
  ASSERT_TRUE(state);
  EXPECT_FALSE(delete_selected(*state)) << "nothing selected";
  state->selection = TextSelection{TextPos{2, 4}};
  state->caret = TextPos{0, 4};
  // An edit has to forget the x position held for vertical motion; it is set here so that the last
  // check can see it cleared.
  state->remembered_x = {true, 100};
  ASSERT_TRUE(delete_selected(*state));
  EXPECT_EQ(velm_doc::para_count(*state->doc), 1u);
  EXPECT_EQ(text_of(*state, 0), "keepkeep");
  EXPECT_EQ(state->caret, (TextPos{0, 4}));
  EXPECT_EQ(std::get<TextSelection>(state->selection).anchor, std::nullopt);
  EXPECT_FALSE(state->remembered_x.set);
}

TEST(SplitAtCaret, MovesTheCaretToTheNewParagraph) {
  auto state = open_body(para("headtail"));
  ASSERT_TRUE(state);
  state->caret = TextPos{0, 4};
  ASSERT_TRUE(split_at_caret(*state));
  EXPECT_EQ(text_of(*state, 0), "head");
  EXPECT_EQ(text_of(*state, 1), "tail");
  EXPECT_EQ(state->caret, (TextPos{1, 0}));
  // Without a document the split reports false and must not reach for the missing pointer.
  state->doc.reset();
  EXPECT_FALSE(split_at_caret(*state));
}

TEST(CaretRect, HitTestsAndCaretAgree) {
  auto state = open_body(para("first") + para("second line"));
  ASSERT_TRUE(state);
  state->caret = TextPos{1, 3};
  const auto rect = caret_rect(*state);
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->page, 0u);
  EXPECT_GT(rect->height, 0);
  // A point slightly right of the caret and halfway down its height keeps off the line's edges;
  // the hit test must still settle on offset 3, not on the next character's place.
  const auto hit = doc_position_at(*state, rect->page, rect->x + 1, rect->top + rect->height / 2);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->pos, (TextPos{1, 3}));
  // With no anchor yet, the first extension makes the old caret {1, 3} the anchor. Later ones move
  // the caret alone, so the selection can grow and shrink around a fixed end.
  extend_selection_to(*state, TextPos{0, 2});
  EXPECT_EQ(std::get<TextSelection>(state->selection).anchor, (TextPos{1, 3}));
  EXPECT_EQ(state->caret, (TextPos{0, 2}));
  extend_selection_to(*state, TextPos{0, 1});
  EXPECT_EQ(std::get<TextSelection>(state->selection).anchor, (TextPos{1, 3})) << "the anchor stays";
}

// The caret's line as a walk over every line finds it: the first line of
// the paragraph whose range holds the offset, else the paragraph's last.
std::optional<std::size_t> line_by_walk(const DocState& state, TextPos pos) {
  std::optional<std::size_t> last;
  for (std::size_t i = 0; i < state.layout.lines.size(); ++i) {
    const velm_layout::LineBox& line = state.layout.lines[i];
    if (line.para_key != pos.para) continue;
    // Both ends count as inside. Where one line's end_char equals the next line's first_char, the
    // earlier line wins, because the walk returns at the first match.
    if (line.first_char <= pos.offset && pos.offset <= line.end_char) return i;
    // Kept for offsets past the paragraph's end, which no line's range holds. A paragraph without
    // any line leaves this empty.
    last = i;
  }
  return last;
}

// Every caret place of every paragraph (each row's first and last offset,
// the middle, past the end), in body paragraphs, table cells, around a
// section break and in the pages a relayout stopped at its page limit left
// from the last layout: the line the caret stands on is the walk's.
TEST(CaretRect, TheCaretsLineIsTheOneAWalkOverEveryLineFinds) {
  std::string body;
  for (int i = 0; i < 100; ++i) {
    body +=
        para(fmt::format("Paragraph {} with words enough to wrap onto a second line of the page, "
                         "more or less, and a few more to be sure.",
                         i));
    if (i == 6)
      body +=
          table({{"a cell whose words wrap onto a second line of its own narrow column", "b"}, {"", "d"}});
    // A section ends with the paragraph that carries its properties, so the text before and after
    // this one is laid out with different page settings.
    if (i == 12) {
      body +=
          para("Ends a section", R"(<w:pPr><w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" )"
                                 R"(w:right="2440" w:bottom="1440" w:left="2440"/></w:sectPr></w:pPr>)");
    }
  }
  // An empty paragraph has length 0, so its offsets start as 0, 0, 0 and 3, the last one past the
  // end.
  body += para("");
  auto state = open_body(body);
  ASSERT_TRUE(state && state->editable());
  const auto check_every_place = [&](std::string_view when) {
    const std::size_t paras = velm_doc::para_count(*state->doc);
    for (std::size_t p = 0; p < paras; ++p) {
      const std::uint32_t length = velm_doc::para_char_len(*state->doc, p).value_or(0);
      std::vector<std::uint32_t> offsets = {0, length / 2, length, length + 3};
      for (const velm_layout::LineBox& line : state->layout.lines) {
        if (line.para_key != p) continue;
        // The row ends are the places where two neighbouring lines may both hold the offset, so a
        // lookup that does not walk is most likely to differ there.
        offsets.push_back(line.first_char);
        offsets.push_back(line.end_char);
      }
      for (const std::uint32_t offset : offsets) {
        state->caret = TextPos{p, offset};
        // Cleared so that a line noted for the previous place cannot decide this lookup.
        state->caret_line = {};
        EXPECT_EQ(caret_line_index(*state), line_by_walk(*state, state->caret))
            << when << ": paragraph " << p << " offset " << offset;
      }
    }
  };
  // Opening shows the first pages while the rest is laid out; those hold
  // no block checkpoints.
  check_every_place("as opened");
  complete_layout(*state);
  ASSERT_GT(state->layout.pages.size(), 2u);
  check_every_place("laid out");
  state->caret = TextPos{1, 5};
  // The long word without a break makes an early paragraph taller, so the content after it has to
  // move, and the relayout limited to one page leaves blocks from the last layout behind.
  ASSERT_TRUE(type_text(*state, std::string(600, 'g') + " "));
  relayout(*state, 1);
  // Without stale blocks the next check would only repeat the one on a finished layout.
  ASSERT_FALSE(state->stale_blocks.empty()) << "the relayout did not stop at the limit";
  check_every_place("stopped at a page limit");
  complete_layout(*state);
  check_every_place("completed");
}

// Only a box at the paragraph's start takes a click on it to offset 0; a box
// further on is a character like any other.
TEST(CaretRect, ClickOnACheckBoxGivesItsOwnPlace) {
  const std::string box =
      R"(<w:r><w:fldChar w:fldCharType="begin"><w:ffData><w:checkBox><w:default w:val="0"/></w:checkBox>)"
      R"(</w:ffData></w:fldChar></w:r><w:r><w:instrText> FORMCHECKBOX </w:instrText></w:r>)"
      R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)";
  auto state = open_body("<w:p>" + box + R"(<w:r><w:t xml:space="preserve"> ab </w:t></w:r>)" + box +
                         R"(<w:r><w:t xml:space="preserve"> cd</w:t></w:r></w:p>)");
  ASSERT_TRUE(state);
  std::vector<std::pair<std::uint32_t, float>> boxes;
  for (const velm_layout::LineBox& line : state->layout.lines) {
    for (const velm_layout::RunBox& run : line.runs) {
      // Three quarters across lies in the right half, where a click on an ordinary character would
      // go to the place after it. The box at the paragraph's start must give offset 0 even there.
      if (run.checkbox != velm_layout::CheckBoxState::NotACheckBox)
        boxes.emplace_back(run.first_char, run.x + run.width * 0.75f);
    }
  }
  ASSERT_EQ(boxes.size(), 2u);
  const velm_layout::LineBox& line = state->layout.lines.front();
  const float y = line.top + line.height / 2;
  EXPECT_EQ(doc_position_at(*state, line.page, boxes[0].second, y)->pos, (TextPos{0, 0}));
  const TextPos second = doc_position_at(*state, line.page, boxes[1].second, y)->pos;
  EXPECT_EQ(second.para, 0u);
  // Only a lower bound is checked: the place before or after the second box will do, as long as
  // the click does not jump back to 0.
  EXPECT_GE(second.offset, boxes[1].first) << "not the paragraph's start";
}

}  // namespace
}  // namespace viewer::doc_state
