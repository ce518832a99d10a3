/*
 * Checks the number boxes of the dialogs, from formatting and parsing one value up to a size box
 * that previews changes in a document. Typed text is parsed, limited to a range and written back
 * in the chosen decimal separator; groups of such fields add stepping and focus. The size box
 * applies each step to a target at once and uses the target's revision to decide whether its last
 * preview may be replaced. A small fake document records sizes so the undo steps can be counted.
 */
#include "viewer/ui/number_field.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace viewer::ui;
namespace dr = dedi_rareravu;

// Values are rounded to two decimals, then trailing zeros and a bare separator are dropped:
// 2.999999 becomes 3.00 and then "3". A negative value that rounds to zero loses its sign, so
// -0.004 gives "0". Values too large for a signed 64-bit integer stop at its maximum.
TEST(FormatTrimmedDecimal, Table) {
  struct Case {
    double value;
    char separator;
    const char* text;
  };
  const Case cases[] = {
      {1.0, '.', "1"},         {1.5, '.', "1.5"},
      {1.5, ',', "1,5"},       {1.0 / 3.0, '.', "0.33"},
      {-0.25, '.', "-0.25"},   {2.999999, '.', "3"},
      {0.1 + 0.2, '.', "0.3"}, {-0.004, '.', "0"},
      {1.15, ',', "1,15"},     {-55.88, '.', "-55.88"},
      {1638, '.', "1638"},     {0.005, '.', "0.01"},
      {10.25, '.', "10.25"},   {1e30, '.', "9223372036854775807"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_trimmed_decimal(c.value, c.separator), c.text) << c.value;
}

dr::LineEdit field_with(const char* text) { return dr::textline_new(text); }

// A period is accepted even when the separator is a comma, and the text is rewritten to match:
// "3.5" becomes "3,5". Numbers out of range are moved to the nearest limit, 2000 to 1638, and
// still count as accepted. Refused input, which includes "inf" and "NaN", keeps both the current
// value and the typed text.
TEST(ParseNumberField, CommitsAcceptsAndRefuses) {
  struct Case {
    const char* text;
    char separator;
    double current;
    double min;
    double max;
    bool accepted;
    double value;       // the value kept
    const char* shown;  // the field's text afterwards
  };
  const Case cases[] = {
      {"3,5", ',', 12, 1, 1638, true, 3.5, "3,5"},    {"  3,5  ", ',', 12, 1, 1638, true, 3.5, "3,5"},
      {"3.5", ',', 12, 1, 1638, true, 3.5, "3,5"},    {"1,2.5", '.', 12, 1, 1638, false, 12, "1,2.5"},
      {"1..5", '.', 12, 1, 1638, false, 12, "1..5"},  {"1,,5", '.', 12, 1, 1638, false, 12, "1,,5"},
      {"", '.', 12, 1, 1638, false, 12, ""},          {"   ", '.', 12, 1, 1638, false, 12, "   "},
      {"abc", '.', 12, 1, 1638, false, 12, "abc"},    {"inf", '.', 12, 1, 1638, false, 12, "inf"},
      {"NaN", '.', 12, 1, 1638, false, 12, "NaN"},    {"1e2", '.', 12, 1, 1638, true, 100, "100"},
      {"2000", '.', 12, 1, 1638, true, 1638, "1638"}, {"0.5", '.', 12, 1, 1638, true, 1, "1"},
      {"-3", '.', 0, 0, 1584, true, 0, "0"},          {"-3", '.', 0, -55.88, 55.88, true, -3, "-3"},
  };
  for (const Case& c : cases) {
    const NumberCommit commit = parse_number_field(field_with(c.text), c.separator, c.current, c.min, c.max);
    EXPECT_EQ(commit.accepted, c.accepted) << c.text;
    EXPECT_DOUBLE_EQ(commit.value, c.value) << c.text;
    EXPECT_EQ(commit.field.text, c.shown) << c.text;
    // accepted_value is compared only for accepted input; refused rows make no claim about it.
    if (c.accepted) {
      EXPECT_DOUBLE_EQ(commit.accepted_value, c.value) << c.text;
    }
  }
}

TEST(ParseNumberField, UnchangedTextKeepsCaretAndSelection) {
  dr::LineEdit field = field_with("12");
  // Selects the "1" of "12". Writing the same text again could move the caret or raise the
  // revision, so text already in its final form must come back untouched.
  field.anchor = 0;
  field.caret = 1;
  const NumberCommit commit = parse_number_field(field, '.', 12, 1, 1638);
  EXPECT_TRUE(commit.accepted);
  EXPECT_EQ(commit.field.anchor, 0u);
  EXPECT_EQ(commit.field.caret, 1u);
  EXPECT_EQ(commit.field.revision, field.revision);
}

TEST(ParseNumberField, AcceptedRewriteIsOneUndoStep) {
  const NumberCommit commit = parse_number_field(field_with("2000"), '.', 12, 1, 1638);
  dr::LineEdit undone = commit.field;
  // Replacing "2000" by "1638" has to be undone in one go, back to what was typed and not to
  // something in between.
  dr::textline_undo(undone);
  EXPECT_EQ(undone.text, "2000");
}

TEST(TextGroup, StepsClampAndRewrite) {
  TextGroup group = para_options_group({1.0, 0, 0, 0}, '.');
  group = step_text_group(std::move(group), 1);
  EXPECT_EQ(group.fields[0].text, "1.05");
  EXPECT_DOUBLE_EQ(group.values[0], 1.05);
  // One step adds 0.05 to this field, so this many would go far past the upper limit; the value
  // stops at 132.
  group = step_text_group(std::move(group), 100000);
  EXPECT_EQ(group.fields[0].text, "132");
  const auto revision = group.fields[0].revision;
  group = step_text_group(std::move(group), 1);  // at the maximum: text still rewritten
  EXPECT_EQ(group.fields[0].text, "132");
  EXPECT_GT(group.fields[0].revision, revision);
}

TEST(TextGroup, OpenersLimitValuesAndUseTheLanguageSeparator) {
  // Starting values are limited on opening too: 2000 becomes 1584, -1 becomes 0 and 99 becomes
  // 55.88.
  const TextGroup para = para_options_group({1.15, 2000, -1, 99}, ',');
  EXPECT_EQ(para.fields[0].text, "1,15");
  EXPECT_EQ(para.fields[1].text, "1584");
  EXPECT_EQ(para.fields[2].text, "0");
  EXPECT_EQ(para.fields[3].text, "55,88");
  EXPECT_EQ(para.focused, 0u);
  const TextGroup size = font_size_group(std::nullopt, '.');
  EXPECT_EQ(size.fields[0].text, "12");
  // The size is passed in half-points, so 21 is shown as 10.5. Without a size the box opens with
  // 12.
  EXPECT_EQ(font_size_group(21, '.').fields[0].text, "10.5");
  const TextGroup page = custom_page_group({2, 2, 3, 2, 0.1, 100}, '.');
  EXPECT_EQ(page.fields[4].text, "0.25");
  // The stored value keeps its full precision while the text shows two decimals: 0.254 against
  // "0.25".
  EXPECT_DOUBLE_EQ(page.values[4], 0.254);
  EXPECT_EQ(page.fields[5].text, "55.88");
}

TEST(TextGroup, MovingTheCaretSettlesTheFieldLeft) {
  TextGroup group = page_dialog_focus_field(custom_page_group({2, 2, 3, 2, 21, 29.7}, '.'), 0);
  dr::textline_select_all(group.fields[0]);
  // Six fields, so index 9 wraps round to 3. The field left behind loses its selection, and the
  // Backspace below then acts on field 3, whose text "2" becomes empty.
  group = page_dialog_focus_field(std::move(group), 9);  // reduced to field 3
  EXPECT_EQ(group.focused, 3u);
  EXPECT_FALSE(group.fields[0].has_selection());
  group = text_group_key(std::move(group), FieldKey::Backspace, false);
  EXPECT_EQ(group.fields[3].text, "");
}

// Doubled, rounded and limited to 2 to 3276: 10.25 gives 20.5 and then 21, 0.1 is raised to 2, and
// 5000 is cut to 3276.
TEST(SizeBox, HalfPoints) {
  EXPECT_EQ(half_points_of(10.25), 21u);
  EXPECT_EQ(half_points_of(0.1), 2u);
  EXPECT_EQ(half_points_of(5000), 3276u);
}

// A document whose size changes are undo steps, as the editing core keeps them.
class FakeDocument : public SizeTarget {
 public:
  bool editable() const override { return true; }
  std::uint64_t revision() const override { return revision_; }
  // Takes back the newest step. undo_ must not be empty, since back() and pop_back() on an empty
  // vector are undefined.
  void undo_discard() override {
    size_ = undo_.back();
    undo_.pop_back();
    ++revision_;
  }
  bool apply_size(std::uint32_t half_points) override {
    // An unchanged size adds no undo step and leaves the revision alone, so the step counts in the
    // tests cover real changes only.
    if (half_points == size_) return false;
    undo_.push_back(size_);
    size_ = half_points;
    ++revision_;
    return true;
  }
  void undo() {
    size_ = undo_.back();
    undo_.pop_back();
    ++revision_;
  }
  std::uint32_t size_ = 24;
  // Holds the size before each change, newest last.
  std::vector<std::uint32_t> undo_;
  std::uint64_t revision_ = 7;
};

TEST(SizeBox, StepsAndEnterLeaveOneUndoStep) {
  FakeDocument doc;
  SizeBox box{font_size_group(doc.size_, '.'), {}};
  // Each press adds half a point, taking 24 to 25, 26 and 27. The earlier preview is discarded
  // before the next is applied, so undo_ holds just the original 24.
  for (int press = 0; press < 3; ++press) step_size_field(box, &doc, 1);
  EXPECT_EQ(doc.size_, 27u);
  EXPECT_EQ(box.group->fields[0].text, "13.5");
  box.group->fields[0] = dr::textline_new("14");
  // Enter replaces the preview in the same way: 27 goes back to 24, then 28 is applied. One undo
  // therefore returns to the size before the box was used.
  EXPECT_TRUE(commit_size_field(box, &doc));
  EXPECT_FALSE(box.group.has_value());
  EXPECT_EQ(doc.size_, 28u);
  ASSERT_EQ(doc.undo_.size(), 1u);
  doc.undo();
  EXPECT_EQ(doc.size_, 24u);
}

TEST(SizeBox, AnotherEditBetweenKeepsBothSteps) {
  FakeDocument doc;
  SizeBox box{font_size_group(doc.size_, '.'), {}};
  step_size_field(box, &doc, 1);
  doc.undo_.push_back(doc.size_);  // someone else edits the document
  // The changed revision tells the box that its preview is no longer the newest step. Discarding
  // now would remove the other edit, so the second press adds a step: one for each press and one
  // for the edit between them.
  ++doc.revision_;
  step_size_field(box, &doc, 1);
  EXPECT_EQ(doc.undo_.size(), 3u);
}

TEST(SizeBox, ClosingCommitsAsAStepOfItsOwnAndRefusedTextStaysOpen) {
  FakeDocument doc;
  SizeBox box{font_size_group(doc.size_, '.'), {}};
  step_size_field(box, &doc, 2);
  box.group->fields[0] = dr::textline_new("abc");
  EXPECT_FALSE(commit_size_field(box, &doc));
  ASSERT_TRUE(box.group.has_value());
  EXPECT_EQ(box.group->fields[0].text, "abc");
  box.group->fields[0] = dr::textline_new("20");
  // Unlike Enter, closing keeps the preview as a step: 24 to 26 stays on the list and 26 to 40 is
  // added as the second.
  close_size_field(box, &doc);
  EXPECT_FALSE(box.group.has_value());
  EXPECT_EQ(doc.size_, 40u);
  EXPECT_EQ(doc.undo_.size(), 2u);
}

TEST(SizeBox, WithoutADocumentNothingApplies) {
  SizeBox box{font_size_group(24, '.'), {}};
  // Without a target the text still steps from 12 to 12.5, but no preview is marked active, so
  // there is nothing to discard later.
  step_size_field(box, nullptr, 1);
  EXPECT_EQ(box.group->fields[0].text, "12.5");
  EXPECT_FALSE(box.preview.active);
}

}  // namespace
