/*
 * Drives the formula field as a state machine: events go through formula_field_update, which
 * returns the next state and an outcome, while typing is imitated by editing s.edit directly.
 * Further tests cover finding references in formula text, laying out the formula bar and painting
 * it into a Frame. Cells are zero-based {column, row} pairs, so {1, 7} is B8. Pixel values rest on
 * FixedMeasure, whose characters come out 8 px wide here.
 */
#include "dozu_du/formula_field.hpp"

#include <gtest/gtest.h>

#include "draw_text.hpp"

namespace dozu_du {
namespace {

using namespace formula_event;
using namespace formula_outcome;

// A state editing `text` with the caret at its end, as after typing it.
FormulaFieldState editing(std::string_view text) {
  // Editing begins on an empty field, so the text arrives as an insertion made during the edit.
  FormulaFieldState s = formula_field_update(formula_field_new(""), BeginEdit{}).first;
  dedi_rareravu::textline_insert_text(s.edit, text);
  return s;
}

// Feeds the events in order, each to the state left by the one before. Only the outcome of the
// final event survives in last, and an empty list leaves last untouched.
FormulaFieldState apply(FormulaFieldState s, std::initializer_list<FormulaFieldEvent> events,
                        FormulaFieldOutcome* last = nullptr) {
  for (const FormulaFieldEvent& e : events) {
    auto [next, outcome] = formula_field_update(std::move(s), e);
    s = std::move(next);
    if (last != nullptr) *last = outcome;
  }
  return s;
}

// A second PickCell replaces the reference just written, whereas ExtendPick keeps the anchor and
// turns it into a range. ExtendPick without an anchor changes nothing.
TEST(FormulaField, PickingWritesReplacesAndExtendsReferences) {
  struct Case {
    std::string typed;
    std::vector<FormulaFieldEvent> events;
    std::string expected;
    bool picking;
  };
  const Case cases[] = {
      {"=C8*", {BeginPick{}, PickCell{{1, 7}}}, "=C8*B8", true},
      {"=C8*", {BeginPick{}, PickCell{{1, 7}}, ExtendPick{{1, 9}}}, "=C8*B8:B10", true},
      {"=C8*", {BeginPick{}, PickCell{{1, 7}}, PickCell{{3, 0}}}, "=C8*D1", true},
      // Extending above and left of the anchor keeps the range ordered.
      {"=", {BeginPick{}, PickCell{{3, 3}}, ExtendPick{{1, 1}}}, "=B2:D4", true},
      {"=C8*", {BeginPick{}, ExtendPick{{1, 9}}}, "=C8*", true},  // nothing picked yet
      {"=C8*", {StopPick{}, PickCell{{1, 7}}}, "=C8*", false},    // editing: the click commits
      {"=A1", {Commit{}, PickCell{{1, 7}}}, "=A1", false},        // idle: nothing
  };
  for (const Case& c : cases) {
    FormulaFieldState s = editing(c.typed);
    // Written out because apply takes an initializer_list, which a vector does not convert to.
    for (const FormulaFieldEvent& e : c.events) s = formula_field_update(std::move(s), e).first;
    EXPECT_EQ(s.edit.text, c.expected) << c.typed;
    EXPECT_EQ(std::holds_alternative<formula_mode::Picking>(s.mode), c.picking) << c.typed;
  }
}

TEST(FormulaField, ArmingAfterAPickAppendsInsteadOfReplacing) {
  FormulaFieldState s = apply(editing("="), {BeginPick{}, PickCell{{0, 0}}});
  // The insertion bypasses formula_field_update, so the mode is still Picking with A1 as the
  // current pick. ArmPick then makes the next pick start at the caret.
  dedi_rareravu::textline_insert_text(s.edit, "+");
  s = apply(std::move(s), {ArmPick{}, PickCell{{1, 1}}});
  EXPECT_EQ(s.edit.text, "=A1+B2");
  // The reference starts at position 4, after "=A1+", and is 2 long, which puts the caret at 6.
  EXPECT_EQ(s.mode, FormulaMode(formula_mode::Picking{4, formula_mode::Picked{{1, 1}, 2}}));
  EXPECT_EQ(s.edit.caret, 6u);
  // Typing a letter stops picking; the next click commits.
  dedi_rareravu::textline_insert_text(s.edit, "x");
  FormulaFieldOutcome outcome;
  s = apply(std::move(s), {StopPick{}, PickCell{{5, 5}}}, &outcome);
  EXPECT_EQ(outcome, FormulaFieldOutcome(Committed{"=A1+B2x"}));
  EXPECT_TRUE(std::holds_alternative<formula_mode::Idle>(s.mode));
}

// Replacing A1 with C3 takes a single undo back to A1, not through a state where the old reference
// is already gone.
TEST(FormulaField, EachPickIsOneUndoStep) {
  FormulaFieldState s = apply(editing("=1+"), {BeginPick{}, PickCell{{0, 0}}, PickCell{{2, 2}}});
  EXPECT_EQ(s.edit.text, "=1+C3");
  dedi_rareravu::textline_undo(s.edit);
  EXPECT_EQ(s.edit.text, "=1+A1");
  dedi_rareravu::textline_undo(s.edit);
  EXPECT_EQ(s.edit.text, "=1+");
}

TEST(FormulaField, CommitAndCancel) {
  FormulaFieldState s = formula_field_new("=A1");
  EXPECT_EQ(s.edit.caret, 3u);
  FormulaFieldOutcome outcome;
  s = apply(std::move(s), {BeginEdit{}}, &outcome);
  EXPECT_EQ(outcome, FormulaFieldOutcome(Unchanged{}));
  dedi_rareravu::textline_insert_text(s.edit, "+2");
  // The composed character is held apart from the text until it is committed, so it tests both
  // ways of ending the edit.
  dedi_rareravu::textline_set_preedit(s.edit, "ấ", 1);
  s.edit.max_chars = 50;
  // Cancel restores the start text with a fresh history, keeping the limit.
  FormulaFieldState cancelled = apply(s, {Cancel{}}, &outcome);
  EXPECT_EQ(outcome, FormulaFieldOutcome(Cancelled{}));
  EXPECT_EQ(cancelled.edit.text, "=A1");
  EXPECT_EQ(cancelled.edit.undo.size(), 1u);
  EXPECT_EQ(cancelled.edit.max_chars, 50u);
  // Commit keeps the composed text and the history.
  FormulaFieldState committed = apply(s, {Commit{}}, &outcome);
  EXPECT_EQ(outcome, FormulaFieldOutcome(Committed{"=A1+2ấ"}));
  EXPECT_FALSE(committed.edit.preedit);
  // The committed text also becomes the start text.
  EXPECT_EQ(committed.start_text, "=A1+2ấ");
  EXPECT_GT(committed.edit.undo.size(), 1u);
  // Events that do not apply leave everything as it was.
  apply(std::move(committed), {Commit{}}, &outcome);
  EXPECT_EQ(outcome, FormulaFieldOutcome(Unchanged{}));
  // The toggle works without an edit in progress, and the Cancel after it neither undoes it nor
  // reports a cancellation.
  FormulaFieldState toggled = apply(formula_field_new("x"), {ToggleExpanded{}, Cancel{}}, &outcome);
  EXPECT_TRUE(toggled.expanded);
  EXPECT_EQ(outcome, FormulaFieldOutcome(Unchanged{}));
}

TEST(FormulaField, FormatPick) {
  EXPECT_EQ(format_pick({1, 7}, {1, 7}), "B8");
  EXPECT_EQ(format_pick({1, 7}, {1, 9}), "B8:B10");
  // The last column and row of the sheet, 16384 and 1048576 when counted from one.
  EXPECT_EQ(format_pick({16383, 1048575}, {16383, 1048575}), "XFD1048576");
}

// Each expected reference lists its cells as first column, first row, last column, last row, then
// the start and exclusive end in the text, then the colour slot.
struct RefCase {
  std::string text;
  std::vector<FormulaRef> refs;
};

// A sheet prefix belongs to the span: 'Q3 Sales'!D8 runs from 16 to 29. Quoted strings, function
// names such as LOG10 and text without a leading "=" give nothing. Reversed corners are put in
// order, and a dangling colon stays outside the span. Repeating a cell takes a new slot, while a
// reference beyond the sheet takes none, which is why XFD1048576 still gets slot 0.
TEST(FormulaRefs, FindsReferencesWithTheirSlots) {
  const RefCase cases[] = {
      {"=SUM(A1:B2, C8)*'Q3 Sales'!D8&\"E1\"",
       {{{0, 0, 1, 1}, 5, 10, 0}, {{2, 7, 2, 7}, 12, 14, 1}, {{3, 7, 3, 7}, 16, 29, 2}}},
      {"A1+B2", {}},
      {"=A1+A1", {{{0, 0, 0, 0}, 1, 3, 0}, {{0, 0, 0, 0}, 4, 6, 1}}},
      {"=LOG10(2)", {}},
      {"=$B$2", {{{1, 1, 1, 1}, 1, 5, 0}}},
      {"=ABCD1+A12345678", {}},
      {"=A00000001", {{{0, 0, 0, 0}, 1, 10, 0}}},  // as the formula engine reads it
      {"=1A1", {}},
      {"=B3:A1", {{{0, 0, 1, 2}, 1, 6, 0}}},
      {"=Sheet1!C3", {{{2, 2, 2, 2}, 1, 10, 0}}},
      {"='it''s'!A1", {{{0, 0, 0, 0}, 1, 11, 0}}},
      {"='open", {}},
      {"=XFE1+XFD1048577+XFD1048576", {{{16383, 1048575, 16383, 1048575}, 17, 27, 0}}},
      {"=A1:", {{{0, 0, 0, 0}, 1, 3, 0}}},
      {"=a1", {{{0, 0, 0, 0}, 1, 3, 0}}},
  };
  for (const RefCase& c : cases) EXPECT_EQ(formula_refs(c.text), c.refs) << c.text;
  std::string seven = "=";
  for (int i = 1; i <= 7; ++i) seven += (i > 1 ? "+A" : "A") + std::to_string(i);
  const auto refs = formula_refs(seven);
  ASSERT_EQ(refs.size(), 7u);
  // Slots repeat after six, so the seventh reference starts again at 0.
  EXPECT_EQ(refs[6].slot, 0u);
  EXPECT_EQ(refs[5].slot, 5u);
}

// Parts stand 8 px apart inside an 8 px margin: a name box of 88 px, "fx" of 16 px, then the field
// up to the toggle at the right.
TEST(FormulaBarLayout, PartsAppearWhileTheyFit) {
  const FixedMeasure m;  // BodyMedium 18.67 px: a field line is 26.67 high
  const auto name_box = dedi_rareravu::textline_new("D8");
  const FormulaFieldState state = formula_field_new("=A1");
  const FormulaBarView view{std::nullopt, name_box, state};
  const FormulaBarLayout wide = formula_field_layout(view, {0.0f, 0.0f, 600.0f, 36.0f}, m);
  ASSERT_TRUE(wide.name_box && wide.fx && wide.toggle && wide.field_box);
  EXPECT_EQ(wide.name_box->x0, 8.0f);
  EXPECT_EQ(wide.name_box->x1, 96.0f);
  EXPECT_EQ(wide.fx->x0, 104.0f);
  EXPECT_EQ(wide.fx->x1, 120.0f);
  EXPECT_FLOAT_EQ(wide.toggle->x0, 592.0f - 80.0f / 3.0f);
  EXPECT_EQ(wide.field_box->x0, 128.0f);
  EXPECT_FLOAT_EQ(wide.field_box->x1, wide.toggle->x0 - 8.0f);
  EXPECT_EQ(wide.field_box->y0, 4.0f);
  EXPECT_EQ(wide.lines, 1u);
  // Lower than one field line: nothing.
  const FormulaBarLayout low = formula_field_layout(view, {0.0f, 0.0f, 600.0f, 26.0f}, m);
  EXPECT_FALSE(low.name_box || low.fx || low.toggle || low.field_box);
  // Narrower than the name box: "fx" and a small field remain.
  const FormulaBarLayout narrow = formula_field_layout(view, {0.0f, 0.0f, 100.0f, 36.0f}, m);
  EXPECT_FALSE(narrow.name_box);
  ASSERT_TRUE(narrow.fx && narrow.field_box);
  // "fx" moves to the left margin, into the place the name box gave up.
  EXPECT_EQ(narrow.fx->x0, 8.0f);
}

// The field's text starts at 136, 8 px inside its box at 128, and each run begins where the last
// one ended: "=" at 136, "A1" at 144, "+" at 160. Slots 0 and 1 map to DocumentRef1 and
// DocumentRef2.
TEST(FormulaBarPaint, ReferencesAreColouredRunsAndRegionsRegistered) {
  const FixedMeasure m;
  const auto name_box = dedi_rareravu::textline_new("C1");
  FormulaFieldState state = formula_field_update(formula_field_new("=A1+B22"), BeginEdit{}).first;
  const FormulaBarView view{std::nullopt, name_box, state, nullptr, nullptr, true, FormulaFocus::Field};
  Frame frame = frame_start(std::nullopt);
  const FormulaBarPaint painted = formula_field_paint(view, frame, {0.0f, 0.0f, 600.0f, 36.0f}, m);
  std::vector<std::string> runs;
  // Only text commands are gathered, so boxes and borders can change without affecting this test.
  for (const DrawCmd& c : frame.commands) {
    if (const auto* text = std::get_if<cmd::Text>(&c)) {
      runs.push_back(fmt::format("{} '{}' {}", text->at.x, text->s, token_name(text->col)));
    }
  }
  const std::vector<std::string> expected = {
      "16 'C1' ControlForeground",  // the name box's own text field
      "104 'fx' TextMuted",        "136 '=' Text", "144 'A1' DocumentRef1", "160 '+' Text",
      "168 'B22' DocumentRef2",
  };
  EXPECT_EQ(runs, expected);
  ASSERT_TRUE(painted.caret);
  // Seven characters of 8 px come before the caret, which stands at the end of the text.
  EXPECT_EQ(painted.caret->x0, 136.0f + 7.0f * 8.0f);
  std::vector<WidgetId> ids;
  // The comparison includes the order in which the regions were registered.
  for (const HitRegion& region : frame.regions) ids.push_back(region.id);
  EXPECT_EQ(ids,
            (std::vector<WidgetId>{WidgetId::formula(FormulaId::NameBox), WidgetId::formula(FormulaId::Field),
                                   WidgetId::formula(FormulaId::Expand)}));
  ASSERT_EQ(frame.tooltips.size(), 0u);  // no accessors given
}

TEST(FormulaBarPaint, ExpandedFieldWrapsAndShowsTheCaretLineLast) {
  const FixedMeasure m;
  const auto name_box = dedi_rareravu::textline_new("A1");
  // The field text is 600 − 16 − 88 − 8 − 16 − 8 − 26.67 − 8 − 16 wide: 413 px,
  // 51 characters a line. 200 characters make four lines.
  FormulaFieldState state = formula_field_update(formula_field_new(std::string(200, 'x')), BeginEdit{}).first;
  state.expanded = true;
  const FormulaBarView view{std::nullopt, name_box, state, nullptr, nullptr, true, FormulaFocus::Field};
  Frame frame = frame_start(std::nullopt);
  const FormulaBarPaint painted = formula_field_paint(view, frame, {0.0f, 0.0f, 600.0f, 100.0f}, m);
  EXPECT_EQ(painted.layout.lines, 3u);
  std::vector<float> baselines;
  for (const DrawCmd& c : frame.commands) {
    // Matching on a leading x leaves out the name box text and the "fx" label.
    if (const auto* text = std::get_if<cmd::Text>(&c); text && text->s.starts_with("x"))
      baselines.push_back(text->at.y);
  }
  ASSERT_EQ(baselines.size(), 3u);  // lines 1 to 3 of 0 to 3: the caret's line is the last shown
  ASSERT_TRUE(painted.caret);
  // A caret top below the second baseline places it on the third line shown.
  EXPECT_GT(painted.caret->y0, baselines[1]);
}

}  // namespace
}  // namespace dozu_du
