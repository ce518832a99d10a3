// Formatting the selection, the pending typing marks, typed text and the
// ruler marks of a paragraph.

#include <gtest/gtest.h>

#include <velm_doc/para_props.hpp>
#include <velm_doc/serialize.hpp>

#include "fixture.hpp"
#include "viewer/doc_state/open_built.hpp"

namespace viewer::doc_state {
namespace {

using doc_state_test::open_body;
using doc_state_test::open_bytes;
using doc_state_test::Package;
using doc_state_test::para;
using doc_state_test::save_bytes;
using doc_state_test::text_of;

// Fields left at Unchanged, here italic by default, keep what the text or the pending marks
// already have.
velm_doc::RunMarks marks_with(velm_doc::Toggle bold, velm_doc::Toggle italic = velm_doc::Toggle::Unchanged) {
  velm_doc::RunMarks marks;
  marks.bold = bold;
  marks.italic = italic;
  return marks;
}

// Moves the selection and caret to the range and drops the pending marks, because the summary
// would otherwise report those in place of the text's own formatting. Tests that go on editing
// afterwards must set the caret and selection again.
velm_doc::MarkState bold_over(DocState& state, TextPos from, TextPos to) {
  state.selection = TextSelection{from};
  state.caret = to;
  state.pending_marks.reset();
  const auto summary = selection_format_state(state);
  EXPECT_TRUE(summary);
  // NoRuns is only a filler for a summary that could not be made, and the expectation above has
  // already failed by then.
  return summary ? summary->bold : velm_doc::MarkState::NoRuns;
}

TEST(PendingMarks, BoldAtACollapsedCaretWaitsForTypedText) {
  auto state = open_body(para("plain"));
  ASSERT_TRUE(state);
  state->caret = TextPos{0, 5};
  const std::uint64_t generation = state->doc->generation;
  ASSERT_TRUE(apply_mark_to_selection(*state, marks_with(velm_doc::Toggle::On)));
  EXPECT_EQ(state->doc->generation, generation) << "the document is not changed";
  EXPECT_EQ(selection_format_state(*state)->bold, velm_doc::MarkState::All) << "the toolbar shows bold";
  ASSERT_TRUE(type_text(*state, "XY"));
  // Typing in two calls shows that the bold lasts past the first insertion: offsets 5 to 8 cover
  // X, Y and Z.
  ASSERT_TRUE(type_text(*state, "Z"));
  EXPECT_EQ(text_of(*state, 0), "plainXYZ");
  EXPECT_EQ(state->caret, (TextPos{0, 8}));
  EXPECT_EQ(bold_over(*state, {0, 5}, {0, 8}), velm_doc::MarkState::All);
  EXPECT_EQ(bold_over(*state, {0, 0}, {0, 5}), velm_doc::MarkState::None);

  // Moving the caret loses the pending marks.
  state->selection = TextSelection{};
  // The bold_over calls left a range selected. Without an empty selection the next command would
  // format that range instead of setting pending marks.
  state->caret = TextPos{0, 8};
  ASSERT_TRUE(apply_mark_to_selection(*state, marks_with(velm_doc::Toggle::On)));
  // The motion goes to the start of the document, where the "q" then joins plain text and so must
  // not come out bold.
  ASSERT_TRUE(apply_motion(*state, Motion::DocEdge, Direction::Prev, false));
  EXPECT_FALSE(state->pending_marks);
  ASSERT_TRUE(type_text(*state, "q"));
  EXPECT_EQ(text_of(*state, 0), "qplainXYZ");
  EXPECT_EQ(bold_over(*state, {0, 0}, {0, 1}), velm_doc::MarkState::None);
}

TEST(PendingMarks, ChangesMergeFieldByField) {
  auto state = open_body(para("x"));
  ASSERT_TRUE(state);
  ASSERT_TRUE(apply_mark_to_selection(*state, marks_with(velm_doc::Toggle::On)));
  ASSERT_TRUE(apply_mark_to_selection(*state, marks_with(velm_doc::Toggle::Unchanged, velm_doc::Toggle::On)));
  // The later bold-off replaces the earlier bold-on, while the italic set in between is kept
  // because this change leaves it at Unchanged.
  ASSERT_TRUE(apply_mark_to_selection(*state, marks_with(velm_doc::Toggle::Off)));
  ASSERT_TRUE(state->pending_marks);
  EXPECT_EQ(state->pending_marks->bold, velm_doc::Toggle::Off);
  EXPECT_EQ(state->pending_marks->italic, velm_doc::Toggle::On);

  velm_doc::RunMarks fill;
  fill.fill = "AUTO";
  ASSERT_TRUE(apply_mark_to_selection(*state, fill));
  // With a collapsed caret the summary includes the pending marks, so it shows bold off and italic
  // on although the document's "x" was never formatted.
  const auto shown = selection_format_state(*state);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->fill.kind, velm_doc::FillSummary::Kind::None) << "an AUTO fill shows as no shading";
  EXPECT_EQ(shown->bold, velm_doc::MarkState::None);
  EXPECT_EQ(shown->italic, velm_doc::MarkState::All);
}

TEST(FormatSelection, MarksARangeWithoutTouchingThePendingMarks) {
  auto state = open_body(para("abcdef"));
  ASSERT_TRUE(state);
  state->selection = TextSelection{TextPos{0, 1}};
  state->caret = TextPos{0, 3};
  ASSERT_TRUE(apply_mark_to_selection(*state, marks_with(velm_doc::Toggle::On)));
  EXPECT_FALSE(state->pending_marks);
  EXPECT_EQ(bold_over(*state, {0, 1}, {0, 3}), velm_doc::MarkState::All);
  // Only "bc" is bold, so a range over all six letters holds both kinds and reads as Mixed.
  EXPECT_EQ(bold_over(*state, {0, 0}, {0, 6}), velm_doc::MarkState::Mixed);
}

TEST(FormatSelection, AlignmentActsOnTheCaretParagraphOrTheRange) {
  auto state = open_body(para("one") + para("two") + para("three"));
  ASSERT_TRUE(state);
  state->caret = TextPos{1, 1};
  // With no anchor only the caret's paragraph is aligned, and paragraph 0 serves as the check that
  // its neighbour is left alone.
  ASSERT_TRUE(apply_alignment(*state, velm_wml::Justify::Center));
  EXPECT_EQ(velm_doc::para_props_at(*state->doc, 1)->align, velm_wml::Justify::Center);
  EXPECT_NE(velm_doc::para_props_at(*state->doc, 0)->align, velm_wml::Justify::Center);
  // A state without a document is the read-only case: commands return false and the format summary
  // is empty.
  state->doc.reset();
  EXPECT_FALSE(apply_alignment(*state, velm_wml::Justify::End)) << "read only";
  EXPECT_FALSE(selection_format_state(*state));
}

TEST(TypeText, FiltersAndNormalisesAndReplacesTheSelection) {
  auto state = open_body(para("abc"));
  ASSERT_TRUE(state);
  state->caret = TextPos{0, 3};
  ASSERT_TRUE(type_text(*state, "e\xcc\x81"));  // e + combining acute
  EXPECT_EQ(text_of(*state, 0), "abc\xc3\xa9");
  // The letter and its accent are typed as two characters but stored as one, so the caret goes
  // from 3 to 4, not 5.
  EXPECT_EQ(state->caret, (TextPos{0, 4}));
  // Text that is filtered down to nothing returns false, which tells the caller that no edit took
  // place.
  EXPECT_FALSE(type_text(*state, "\xe2\x80\x8b"));  // a lone zero width space
  state->selection = TextSelection{TextPos{0, 0}};
  state->caret = TextPos{0, 2};
  // The range covers "ab". Typing replaces it, puts the caret after the new letter and clears the
  // anchor, so the next letter does not replace anything.
  ASSERT_TRUE(type_text(*state, "Z"));
  EXPECT_EQ(text_of(*state, 0), "Zc\xc3\xa9");
  EXPECT_EQ(state->caret, (TextPos{0, 1}));
  EXPECT_EQ(std::get<TextSelection>(state->selection).anchor, std::nullopt);
}

std::string ind(std::string_view attrs, std::string_view tabs = {}) {
  // Tabs go before the indent because the format fixes the order of elements inside w:pPr.
  return fmt::format("<w:pPr>{}<w:ind {}/></w:pPr>", tabs, attrs);
}

TEST(RulerMarks, IndentsAndTabStops) {
  auto state = open_body(
      para("a", ind(R"(w:left="720" w:firstLine="360")")) +
      para("b", ind(R"(w:left="720" w:hanging="360")")) +
      para(
          "c",
          ind(R"(w:left="100" w:right="200")",
              R"(<w:tabs><w:tab w:val="center" w:pos="2000" w:leader="dot"/><w:tab w:val="clear" w:pos="3000"/><w:tab w:val="end" w:pos="4000"/></w:tabs>)")));
  ASSERT_TRUE(state);
  // The first-line mark is measured from the text edge and not from the left indent: 720 + 360 =
  // 1080 for a first-line indent and 720 - 360 = 360 for a hanging one. With neither it equals the
  // left mark, here 100. In the last case the indents need 100 + 200 = 300 twips of a width of 50,
  // so all three marks fall back to 0.
  const struct {
    std::size_t para;
    float width;
    float left, right, first_line;
  } cases[] = {
      {0, 9000, 720, 0, 1080},
      {1, 9000, 720, 0, 360},
      {2, 9000, 100, 200, 100},
      {2, 50, 0, 0, 0},  // no room: both marks 0
  };
  for (const auto& c : cases) {
    const auto marks = paragraph_ruler_marks(*state, c.para, c.width);
    ASSERT_TRUE(marks) << c.para;
    EXPECT_FLOAT_EQ(marks->left, c.left) << c.para << " " << c.width;
    EXPECT_FLOAT_EQ(marks->right, c.right) << c.para << " " << c.width;
    EXPECT_FLOAT_EQ(marks->first_line, c.first_line) << c.para << " " << c.width;
    EXPECT_FALSE(marks->in_list);
  }
  // The "clear" entry at 3000 removes a stop and so is not listed, "end" is reported as Right, and
  // a stop without a leader has none rather than an empty name.
  const auto tabs = paragraph_ruler_marks(*state, 2, 9000)->tabs;
  EXPECT_EQ(tabs, (std::vector<RulerTab>{{2000, velm_wml::TabKind::Center, "dot"},
                                         {4000, velm_wml::TabKind::Right, std::nullopt}}));
  // The body has paragraphs 0 to 2, so index 3 is past the end and gives no marks.
  EXPECT_FALSE(paragraph_ruler_marks(*state, 3, 9000));
}

// Paragraph 0 is plain, paragraph 1 bold by its paragraph style; each wraps
// onto several lines, and a third paragraph follows them.
Package unseen_marks_package() {
  // The sentence has 96 characters including its final space, so each repetition starts at a
  // multiple of 96 and the offsets in the cases can be traced to words.
  const std::string words(
      "The quick brown fox jumps over the lazy dog while the editor keeps every byte it did not touch. ");
  Package package;
  package.body = para(words + words + words) +
                 para(words + words, R"(<w:pPr><w:pStyle w:val="Strong"/></w:pPr>)") + para(words);
  package.rels = {{"rId1", "styles", "styles.xml"}};
  package.add(
      "word/styles.xml",
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
      R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="Strong"><w:name w:val="Strong"/><w:basedOn w:val="Normal"/>)"
      R"(<w:rPr><w:b/></w:rPr></w:style></w:styles>)");
  return package;
}

// Lays the whole document out afresh from its current content. The tests compare the incrementally
// kept layout with this, so a part wrongly left alone shows as a difference.
velm_layout::DocLayout full_layout_of(DocState& state) {
  return velm_layout::layout_document(state.ctx, *state.doc, state.layout_parts(), state.footnotes);
}

struct MarkCase {
  const char* name;
  std::size_t para;
  std::uint32_t from;
  std::uint32_t to;  // 0: the paragraph's end
  velm_doc::RunMarks change;
  // Compared with the document's `dirty` record, which must be empty after the command exactly
  // when this is true.
  bool unseen;  // the layout's change record is left as it was
};

// Adds a size to a change that might otherwise draw nothing new, which forces the layout to be
// done again.
velm_doc::RunMarks sized(velm_doc::RunMarks marks, std::uint32_t size) {
  marks.size = size;
  return marks;
}

// A command that changes nothing drawn still changes the document (runs cut,
// an explicit bold-off that is saved and undone) but lays nothing out again;
// any command whose items differ is laid out as before.
TEST(UnseenMarks, OnlyCommandsThatChangeNothingDrawnLeaveTheLayoutAlone) {
  const velm_doc::RunMarks off = marks_with(velm_doc::Toggle::Off);
  const velm_doc::RunMarks on = marks_with(velm_doc::Toggle::On);
  // Offsets 0, 4 and 20 lie at word starts and 19 at a word end, while 5 and 6 cut "quick" in two.
  // Offsets 150 to 169 are 54 to 73 of the second repetition, "editor keeps every ". Turning bold
  // off on plain text goes unseen only when no word is cut. Unbolding the whole paragraph also
  // lays it out again, although its words are plain.
  const MarkCase cases[] = {
      {"unbold plain words", 0, 0, 20, off, true},
      {"unbold plain words mid-paragraph", 0, 4, 20, off, true},
      {"unbold text bold by its style", 1, 0, 20, off, false},
      {"unbold cut mid-word", 0, 0, 6, off, false},
      {"unbold words ending before a space", 0, 4, 19, off, true},
      {"unbold from inside a word", 0, 5, 20, off, false},
      {"unbold words far into the paragraph", 0, 150, 169, off, true},
      {"bold plain words", 0, 0, 20, on, false},
      {"unbold with a size", 0, 0, 20, sized(off, 40), false},
      {"unbold the whole paragraph", 0, 0, 0, off, false},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = open_bytes(unseen_marks_package().bytes());
    ASSERT_TRUE(state && state->editable());
    // The layout is finished and brought up to date first, so that any change record found later
    // comes from the command under test.
    complete_layout(*state);
    relayout(*state);
    ASSERT_FALSE(state->doc->dirty);
    const std::string before = velm_doc::doc_to_xml(*state->doc);
    // A `to` of 0 is replaced by the paragraph's length in characters, since the cases are written
    // before any document is open.
    const std::uint32_t to = c.to != 0 ? c.to : *velm_doc::para_char_len(*state->doc, c.para);
    state->selection = TextSelection{TextPos{c.para, c.from}};
    state->caret = TextPos{c.para, to};
    ASSERT_TRUE(apply_mark_to_selection(*state, c.change));
    const std::string marked = velm_doc::doc_to_xml(*state->doc);
    EXPECT_NE(marked, before) << "the document changed";
    // The record must be read before the next relayout.
    EXPECT_EQ(state->doc->dirty.has_value(), !c.unseen);
    relayout(*state);
    // Holds for both kinds of case: a skipped layout must equal a full one just as a redone layout
    // does.
    EXPECT_TRUE(state->layout == full_layout_of(*state)) << "after the command";

    // The save writes what the command made, and reopens with it.
    auto reopened = open_bytes(save_bytes(*state));
    ASSERT_TRUE(reopened && reopened->editable());
    // Compared with the XML after the command, not the original, so a change that layout ignored
    // must still reach the saved file.
    EXPECT_EQ(velm_doc::doc_to_xml(*reopened->doc), marked);

    ASSERT_TRUE(undo_or_redo(*state, false));
    EXPECT_EQ(velm_doc::doc_to_xml(*state->doc), before) << "undone";
    // The undo goes through relayout too, since it may take back a change that was drawn.
    relayout(*state);
    EXPECT_TRUE(state->layout == full_layout_of(*state)) << "after the undo";
  }
}

TEST(UnseenMarks, BoldOffIsSavedForTextThatWasNotBold) {
  auto state = open_bytes(unseen_marks_package().bytes());
  ASSERT_TRUE(state && state->editable());
  state->selection = TextSelection{TextPos{0, 0}};
  state->caret = TextPos{0, 20};
  ASSERT_TRUE(apply_mark_to_selection(*state, marks_with(velm_doc::Toggle::Off)));
  ASSERT_FALSE(state->doc->dirty) << "nothing for layout";
  auto reopened = open_bytes(save_bytes(*state));
  ASSERT_TRUE(reopened && reopened->editable());
  const std::string xml = velm_doc::doc_to_xml(*reopened->doc);
  // Bold off is written out explicitly although the text was plain before. Leaving the element out
  // would let a style applied later make the text bold.
  EXPECT_NE(xml.find(R"(<w:b w:val="0"/>)"), std::string::npos) << xml.substr(0, 1200);
  EXPECT_EQ(bold_over(*reopened, {0, 0}, {0, 20}), velm_doc::MarkState::None);
}

// A command that changed nothing drawn leaves a stale stretch to the idle
// steps, as a pass joining the old layout at once would; they finish it.
TEST(UnseenMarks, AStaleStretchIsLeftToTheIdleSteps) {
  std::string body;
  // Sixty paragraphs of about two lines each run well past one page, so an edit near the top has
  // many blocks after it to bring up to date.
  for (int i = 0; i < 60; ++i) {
    body += para(fmt::format(
        "Paragraph {} with words enough to wrap onto a second line of the page, more or less.", i));
  }
  auto state = open_body(body);
  ASSERT_TRUE(state && state->editable());
  state->caret = TextPos{2, 5};
  // The 300 letters lengthen paragraph 2 by several lines, which moves everything below it.
  ASSERT_TRUE(type_text(*state, std::string(300, 'g')));
  // Given the limit of 1, relayout leaves some blocks stale here. The check after it makes sure of
  // that, as the rest of the test would otherwise prove nothing.
  relayout(*state, 1);
  ASSERT_FALSE(state->stale_blocks.empty());
  const std::vector<std::size_t> stale = state->stale_blocks;
  state->selection = TextSelection{TextPos{40, 0}};
  // Offsets 0 to 10 cover "Paragraph " with its space, so no word is cut and the bold-off changes
  // nothing drawn.
  state->caret = TextPos{40, 10};
  ASSERT_TRUE(apply_mark_to_selection(*state, marks_with(velm_doc::Toggle::Off)));
  // The counter is read after the command and before relayout, so an equal value shows that this
  // call did no layout work.
  const std::uint64_t counter = state->layout_counter;
  relayout(*state, 1);
  EXPECT_EQ(state->stale_blocks, stale);
  EXPECT_EQ(state->layout_counter, counter) << "nothing was laid out";
  // Finished at once right after another such command, as a save does it.
  state->selection = TextSelection{TextPos{41, 0}};
  state->caret = TextPos{41, 10};
  ASSERT_TRUE(apply_mark_to_selection(*state, marks_with(velm_doc::Toggle::Off)));
  ASSERT_FALSE(state->doc->dirty);
  // The command above left no change record, so complete_layout has to find its work in the stale
  // blocks alone and still end with the same layout as a full pass.
  complete_layout(*state);
  EXPECT_TRUE(state->stale_blocks.empty());
  EXPECT_TRUE(state->layout == full_layout_of(*state));
}

}  // namespace
}  // namespace viewer::doc_state
