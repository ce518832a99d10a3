// Formatting the selection, the pending typing marks, typed text and the
// ruler marks of a paragraph.

#include <gtest/gtest.h>

#include <velm_doc/para_props.hpp>

#include "fixture.hpp"

namespace viewer::doc_state {
namespace {

using doc_state_test::open_body;
using doc_state_test::para;
using doc_state_test::text_of;

velm_doc::RunMarks marks_with(velm_doc::Toggle bold, velm_doc::Toggle italic = velm_doc::Toggle::Unchanged) {
  velm_doc::RunMarks marks;
  marks.bold = bold;
  marks.italic = italic;
  return marks;
}

velm_doc::MarkState bold_over(DocState& state, TextPos from, TextPos to) {
  state.selection = TextSelection{from};
  state.caret = to;
  state.pending_marks.reset();
  const auto summary = selection_format_state(state);
  EXPECT_TRUE(summary);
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
  ASSERT_TRUE(type_text(*state, "Z"));
  EXPECT_EQ(text_of(*state, 0), "plainXYZ");
  EXPECT_EQ(state->caret, (TextPos{0, 8}));
  EXPECT_EQ(bold_over(*state, {0, 5}, {0, 8}), velm_doc::MarkState::All);
  EXPECT_EQ(bold_over(*state, {0, 0}, {0, 5}), velm_doc::MarkState::None);

  // Moving the caret loses the pending marks.
  state->selection = TextSelection{};
  state->caret = TextPos{0, 8};
  ASSERT_TRUE(apply_mark_to_selection(*state, marks_with(velm_doc::Toggle::On)));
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
  ASSERT_TRUE(apply_mark_to_selection(*state, marks_with(velm_doc::Toggle::Off)));
  ASSERT_TRUE(state->pending_marks);
  EXPECT_EQ(state->pending_marks->bold, velm_doc::Toggle::Off);
  EXPECT_EQ(state->pending_marks->italic, velm_doc::Toggle::On);

  velm_doc::RunMarks fill;
  fill.fill = "AUTO";
  ASSERT_TRUE(apply_mark_to_selection(*state, fill));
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
  EXPECT_EQ(bold_over(*state, {0, 0}, {0, 6}), velm_doc::MarkState::Mixed);
}

TEST(FormatSelection, AlignmentActsOnTheCaretParagraphOrTheRange) {
  auto state = open_body(para("one") + para("two") + para("three"));
  ASSERT_TRUE(state);
  state->caret = TextPos{1, 1};
  ASSERT_TRUE(apply_alignment(*state, velm_doc::ParaAlign::Center));
  EXPECT_EQ(velm_doc::para_props_at(*state->doc, 1)->align, velm_doc::ParaAlign::Center);
  EXPECT_NE(velm_doc::para_props_at(*state->doc, 0)->align, velm_doc::ParaAlign::Center);
  state->doc.reset();
  EXPECT_FALSE(apply_alignment(*state, velm_doc::ParaAlign::Right)) << "read only";
  EXPECT_FALSE(selection_format_state(*state));
}

TEST(TypeText, FiltersAndNormalisesAndReplacesTheSelection) {
  auto state = open_body(para("abc"));
  ASSERT_TRUE(state);
  state->caret = TextPos{0, 3};
  ASSERT_TRUE(type_text(*state, "e\xcc\x81"));  // e + combining acute
  EXPECT_EQ(text_of(*state, 0), "abc\xc3\xa9");
  EXPECT_EQ(state->caret, (TextPos{0, 4}));
  EXPECT_FALSE(type_text(*state, "\xe2\x80\x8b"));  // a lone zero width space
  state->selection = TextSelection{TextPos{0, 0}};
  state->caret = TextPos{0, 2};
  ASSERT_TRUE(type_text(*state, "Z"));
  EXPECT_EQ(text_of(*state, 0), "Zc\xc3\xa9");
  EXPECT_EQ(state->caret, (TextPos{0, 1}));
  EXPECT_EQ(std::get<TextSelection>(state->selection).anchor, std::nullopt);
}

std::string ind(std::string_view attrs, std::string_view tabs = {}) {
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
  const auto tabs = paragraph_ruler_marks(*state, 2, 9000)->tabs;
  EXPECT_EQ(tabs, (std::vector<RulerTab>{{2000, RulerTabKind::Center, "dot"},
                                         {4000, RulerTabKind::Right, std::nullopt}}));
  EXPECT_FALSE(paragraph_ruler_marks(*state, 3, 9000));
}

}  // namespace
}  // namespace viewer::doc_state
