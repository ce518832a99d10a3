// What OK does with the typed-value dialogs' fields, and the Tabs dialog's
// row buttons.

#include <gtest/gtest.h>

#include <dedi_rareravu/line_edit.hpp>

#include "viewer/ui/chrome/dialog_input.hpp"

namespace viewer::ui {
namespace {

TextGroup typed(TextGroup group, std::size_t field, std::string_view text) {
  group.fields[field] = dedi_rareravu::textline_new(text);
  return group;
}

TEST(CustomPage, MarginsMustLeaveASixthOfAnInch) {
  struct Case {
    const char* margin;
    bool accepted;
  };
  // Paper 10 cm wide: margins of 4.8 cm leave 0.4 cm, of 4.78 cm 0.44 cm.
  const Case cases[] = {{"4.8", false}, {"4.78", true}};
  for (const Case& c : cases) {
    TextGroup g = custom_page_group({2.0, 2.0, 2.0, 2.0, 21.0, 29.7}, '.');
    g = typed(g, 2, c.margin);
    g = typed(g, 3, c.margin);
    g = typed(g, 4, "10");
    const CommittedGroup committed = commit_text_group(g);
    ASSERT_TRUE(committed.accepted);
    const auto outcome = custom_page_of(committed.group, committed.accepted);
    if (c.accepted) {
      ASSERT_TRUE(std::holds_alternative<CustomPage>(outcome)) << c.margin;
      const CustomPage page = std::get<CustomPage>(outcome);
      EXPECT_EQ(page.paper[0], 5669u) << "10 cm";
      EXPECT_EQ(page.margins[3], 2710u) << "4.78 cm on the left";
      EXPECT_EQ(page.margins[0], 1134u) << "2 cm on top";
    } else {
      ASSERT_TRUE(std::holds_alternative<PageDialogRefusal>(outcome)) << c.margin;
      EXPECT_EQ(std::get<PageDialogRefusal>(outcome), PageDialogRefusal::MarginsExceedPaper);
    }
  }
  // A field that is not a number keeps the dialog open with the other reason.
  const CommittedGroup bad =
      commit_text_group(typed(custom_page_group({2, 2, 2, 2, 21, 29.7}, '.'), 0, "abc"));
  EXPECT_FALSE(bad.accepted);
  EXPECT_EQ(bad.group.fields[0].text, "abc") << "kept as typed";
  EXPECT_EQ(std::get<PageDialogRefusal>(custom_page_of(bad.group, bad.accepted)),
            PageDialogRefusal::InvalidValue);
  // A margin of 60 is clamped to 55.88 by the field before the check.
  const CommittedGroup wide =
      commit_text_group(typed(custom_page_group({2, 2, 2, 2, 21, 29.7}, '.'), 0, "60"));
  EXPECT_DOUBLE_EQ(wide.group.values[0], 55.88);
}

TEST(ParaDialog, LineSpacingKeepsTheParagraphsRule) {
  struct Case {
    std::optional<std::string> rule;
    velm_doc::LineSpacing::Rule want;
    std::int32_t twips;
    float multiple;
  };
  const Case cases[] = {
      {std::string("exact"), velm_doc::LineSpacing::Rule::Exact, 360, 0.0f},
      {std::string("atLeast"), velm_doc::LineSpacing::Rule::AtLeast, 360, 0.0f},
      {std::nullopt, velm_doc::LineSpacing::Rule::Auto, 0, 1.5f},
      {std::string("auto"), velm_doc::LineSpacing::Rule::Auto, 0, 1.5f},
  };
  for (const Case& c : cases) {
    TextGroup g = para_options_group({1.0, 0.0, 0.0, 0.0}, '.');
    g = typed(g, 0, "1.5");
    g = typed(g, 1, "0.26");
    g = typed(g, 3, "-1");
    const CommittedGroup committed = commit_text_group(g);
    ASSERT_TRUE(committed.accepted);
    const std::optional<velm_doc::ParaPropsEdit> edit = para_dialog_edit(committed.group, c.rule);
    ASSERT_TRUE(edit && edit->line_spacing);
    EXPECT_EQ(edit->line_spacing->rule, c.want);
    EXPECT_EQ(edit->line_spacing->twips, c.twips);
    EXPECT_FLOAT_EQ(edit->line_spacing->multiple, c.multiple);
    EXPECT_EQ(edit->before, 5) << "0.26 pt is 5.2 twips";
    EXPECT_EQ(edit->after, 0);
    EXPECT_FALSE(edit->first_line) << "never both: the document refuses such an edit";
    EXPECT_EQ(edit->hanging, 567) << "a negative first line hangs";
  }
}

TEST(TabsDialogButtons, KindLeaderAndRemove) {
  TabsDialogState d;
  d.rows = {{720.0f, TabKind::Left, 0}, {1440.0f, TabKind::Bar, 3}, {2160.0f, TabKind::Right, 1}};
  d.selected = 1;
  tabs_dialog_step_kind(d);
  tabs_dialog_step_leader(d);
  EXPECT_EQ(d.rows[1].kind, TabKind::Left) << "bar steps round to left";
  EXPECT_EQ(d.rows[1].leader, 0) << "underscore steps round to none";
  const auto specs = tab_specs_of(d);
  ASSERT_EQ(specs.size(), 3u);
  EXPECT_EQ(specs[2].leader, std::optional<std::string>("dot"));
  EXPECT_EQ(specs[2].position, 2160);
  // Removing the last row while it is selected selects the new last row.
  d.selected = 2;
  tabs_dialog_remove(d);
  EXPECT_EQ(d.selected, 1u);
  // Removing the only row leaves an empty list with index 0.
  d.rows.resize(1);
  d.selected = 0;
  tabs_dialog_remove(d);
  EXPECT_TRUE(d.rows.empty());
  EXPECT_EQ(d.selected, 0u);
  // Past the end: nothing changes.
  d.rows = {{720.0f, TabKind::Left, 0}};
  d.selected = 5;
  tabs_dialog_step_kind(d);
  tabs_dialog_remove(d);
  EXPECT_EQ(d.rows.size(), 1u);
  EXPECT_EQ(d.rows[0].kind, TabKind::Left);
}

}  // namespace
}  // namespace viewer::ui
