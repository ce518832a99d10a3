// Where the caret stands in a table (and the kept answer), table commands
// with their refusals, presses on toolbar buttons, and the caret facts of
// the snapshot: line spacing label, list and check box, word counts,
// table position and theme stories.

#include "viewer/shell/table_actions.hpp"
#include "shell_fixture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <velm_doc/new_table.hpp>
#include <velm_doc/numbering_ops.hpp>
#include <velm_test_support/temp_home.hpp>

#include "open_body.hpp"
#include "shell_test_constants.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/dispatch.hpp"
#include "viewer/shell/toolbar_press.hpp"
#include "viewer/shell/ui_state.hpp"

namespace viewer::shell {
namespace {

using doc_state_test::para;
using doc_state_test::table;
using velm_doc::TextPos;
namespace tc = velm_doc::table_cmds;

using ::viewer::shell::shell_tests::kNow;

// Each test replaces the open document's body with open(), puts the caret at a paragraph index and
// an offset, and then reads the status, the toast or the snapshot. Paragraphs inside cells are
// numbered in one sequence with those outside the table, so an index alone picks out a cell.
class TableActions : public shell_tests::ShellTest {
 protected:
  // ASSERT_TRUE needs a void function and ends just this helper: the calling test records the
  // failure and goes on to its next line.
  void open(const std::string& body) { ASSERT_TRUE(testing::put_body(app, body)); }
  // Looks at the error toast alone and gives an empty string when none is up, so an empty result
  // means that no refusal was shown.
  std::string toast() const { return app.chrome.error_toast ? app.chrome.error_toast->text : std::string(); }
};

// Two rows of three cells (paragraphs 1..6) between two paragraphs.
std::string two_by_three() {
  // Cells count row by row, so with row and column from 1 a cell is paragraph (row - 1) * 3 +
  // column: "b2" is 3 + 2 = 5. "before" is 0 and "after" is 7.
  return para("before") + table({{"a1", "b1", "c1"}, {"a2", "b2", "c2"}}) + para("after");
}

TEST_F(TableActions, StatusOfTheCaretInAndOutOfTables) {
  open(two_by_three());
  struct Case {
    std::size_t para;
    TableStatusKind kind;
    std::uint64_t row, col;
    bool in_table;
  };
  // The corners are where counting can slip: paragraph 4 starts the second row, so the column goes
  // back to 1, and paragraphs 0 and 7 touch the table from outside.
  const Case cases[] = {
      {0, TableStatusKind::NotInTable, 0, 0, false}, {1, TableStatusKind::Counted, 1, 1, true},
      {6, TableStatusKind::Counted, 2, 3, true},     {4, TableStatusKind::Counted, 2, 1, true},
      {7, TableStatusKind::NotInTable, 0, 0, false},
  };
  for (const Case& c : cases) {
    app.session.doc->caret = TextPos{c.para, 0};
    const TableStatus status = table_status_at_caret(app.session);
    EXPECT_EQ(status.kind, c.kind) << c.para;
    EXPECT_EQ(status.row, c.row) << c.para;
    EXPECT_EQ(status.col, c.col) << c.para;
    EXPECT_EQ(status.caret_in_table, c.in_table) << c.para;
    // Inserting a table is offered exactly where the caret is outside one.
    EXPECT_EQ(status.can_insert_table, !c.in_table) << c.para;
    EXPECT_FALSE(status.can_split_cell) << c.para;
    if (c.kind == TableStatusKind::Counted) {
      EXPECT_EQ(status.rows, 2u);
      EXPECT_EQ(status.cols, 3u);
    } else {
      // Outside a table the counts are unset, which differs from a count of zero.
      EXPECT_FALSE(status.rows);
    }
  }
}

TEST_F(TableActions, NestedAndMergedCells) {
  const std::string merged = doc_state_test::merged_cells_table();
  // A table inside the first cell of another.
  const std::string inner = table({{"i1", "i2"}});
  // WordprocessingML wants a cell to end with a paragraph, so an empty one follows the inner
  // table.
  const std::string outer =
      R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid><w:gridCol w:w="4000"/></w:tblGrid>)"
      "<w:tr>" +
      doc_state_test::sized_cell("", inner + para("")) + "</w:tr></w:tbl>";
  // In paragraph order this is "x" 0, the merged table 1 to 3, "y" 4, "i1" 5, "i2" 6, the empty
  // paragraph that closes the outer cell 7, and "z" 8.
  open(para("x") + merged + para("y") + outer + para("z"));
  app.session.doc->caret = TextPos{1, 0};  // "wide"
  TableStatus status = table_status_at_caret(app.session);
  EXPECT_TRUE(status.can_split_cell) << "a cell spanning two columns splits";
  EXPECT_EQ(status.row, 1u);
  app.session.doc->caret = TextPos{2, 0};  // "c"
  EXPECT_FALSE(table_status_at_caret(app.session).can_split_cell);

  const std::size_t inner_para = 6;  // "i2"
  // The index depends on how many paragraphs the merged table holds. If that changes, the test
  // stops here instead of asking about the wrong cell.
  ASSERT_EQ(velm_doc::para_text(*app.session.doc->doc, inner_para), "i2");
  app.session.doc->caret = TextPos{inner_para, 0};
  status = table_status_at_caret(app.session);
  EXPECT_EQ(status.kind, TableStatusKind::CountsUnknown) << "a nested table's counts are not given";
  EXPECT_EQ(status.row, 1u);
  // Row and column belong to the innermost table: the outer one has a single column, so a 2 can
  // come just from "i2".
  EXPECT_EQ(status.col, 2u);
  EXPECT_FALSE(status.rows);
  EXPECT_TRUE(status.caret_in_table);
}

TEST_F(TableActions, TheAnswerIsKeptUntilTheDocumentOrCaretChanges) {
  open(two_by_three());
  app.session.doc->caret = TextPos{2, 0};
  const TableStatus first = table_status_at_caret(app.session);
  // The first call must have filled the cache, because the test writes into it below.
  ASSERT_TRUE(app.session.table_status_cache);
  // A planted answer under the same key is what comes back: nothing is
  // computed again while document, revision and caret stay.
  TableStatus planted = first;
  // A table of two rows cannot give row 99, so reading it back proves that the kept answer was
  // used.
  planted.row = 99;
  app.session.table_status_cache->status = planted;
  EXPECT_EQ(table_status_at_caret(app.session).row, 99u);
  app.session.doc->caret = TextPos{2, 1};
  // The caret is still in the same cell, so a fresh computation equals the first answer. Getting
  // that and not 99 shows that the offset is part of the key, not just the paragraph.
  EXPECT_EQ(table_status_at_caret(app.session), first) << "another caret offset";
  // The call above stored a new answer for the new caret, so the plant has to be repeated before
  // the revision is tested.
  app.session.table_status_cache->status = planted;
  ASSERT_TRUE(run_table_command(app, tc::InsertRow{velm_doc::RowSide::Above}, false, kNow));
  // The planted answer still says two rows. Three can come just from counting again after the
  // insertion.
  EXPECT_EQ(table_status_at_caret(app.session).rows, 3u) << "a new revision";
  // No editable document: not in a table, nothing kept.
  app.session.doc.reset();
  EXPECT_EQ(table_status_at_caret(app.session), TableStatus{});
}

TEST_F(TableActions, CommandsMoveTheCaretOrShowTheirRefusal) {
  open(two_by_three());
  app.session.doc->caret = TextPos{5, 1};  // "b2"
  // Set beforehand so that the check below can see the command clear it; an unset value would
  // prove nothing.
  app.session.doc->remembered_x = {true, 40.0f};
  ASSERT_TRUE(run_table_command(app, tc::InsertRow{velm_doc::RowSide::Below}, true, kNow));
  // The caret was at offset 1, so 0 shows that it was placed anew at the start of a cell and did
  // not keep its old offset.
  EXPECT_EQ(app.session.doc->caret.offset, 0u);
  EXPECT_EQ(table_status_at_caret(app.session).row, 3u) << "the caret is in the new row";
  EXPECT_FALSE(app.session.doc->remembered_x.set);
  EXPECT_TRUE(toast().empty());

  // Without moving the caret, the caret stays where it was.
  app.session.doc->caret = TextPos{2, 1};
  // The new column goes to the right of "b1", so its first cell comes after paragraph 2 and the
  // same index still names "b1". The table grows from three columns to four.
  ASSERT_TRUE(run_table_command(app, tc::InsertCol{velm_doc::ColSide::Right}, false, kNow));
  EXPECT_EQ(app.session.doc->caret, (TextPos{2, 1}));
  EXPECT_EQ(table_status_at_caret(app.session).cols, 4u);

  // Taken before the refused command, so that equal revisions afterwards show that the document
  // was not touched.
  const std::uint64_t revision = app.session.doc->revision();
  app.session.doc->caret = TextPos{0, 0};
  EXPECT_FALSE(run_table_command(app, tc::DeleteRow{}, true, kNow));
  EXPECT_EQ(toast(), "Place the cursor inside a table cell first");
  EXPECT_EQ(app.session.doc->revision(), revision);
}

TEST_F(TableActions, TheColumnLimitIsNamedInItsRefusal) {
  // One row exactly at the limit, so the next column is the first to be refused. The 63 in the
  // message also fixes the value of the constant.
  std::vector<std::string> row(velm_doc::kMaxTableColumns, "c");
  open(table({row}) + para("after"));
  // No paragraph stands ahead of this table, so index 0 is already its first cell.
  app.session.doc->caret = TextPos{0, 0};
  EXPECT_FALSE(run_table_command(app, tc::InsertCol{velm_doc::ColSide::Right}, true, kNow));
  EXPECT_EQ(toast(), "The table already has the maximum of 63 columns");
}

TEST_F(TableActions, ActionsOnlyOnAnEditableDocument) {
  open(two_by_three());
  app.session.doc->caret = TextPos{1, 0};
  // The caret's own paragraph goes away with the table, so the command also has to put the caret
  // outside before the status is read.
  run_table_action(app, keys::TableAction::command(tc::DeleteTable{}), kNow);
  EXPECT_FALSE(table_status_at_caret(app.session).caret_in_table);
  EXPECT_EQ(velm_doc::para_text(*app.session.doc->doc, 0), "before");
  // A document shown for reading: nothing happens and nothing is said.
  app.session.doc->doc.reset();
  // The session still has its document state here; just the editable document inside it is gone.
  // That is a different case from having no document state at all, which the cache test covers.
  EXPECT_FALSE(run_table_command(app, tc::DeleteRow{}, true, kNow));
  run_table_action(app, keys::TableAction::insert_new(2, 2), kNow);
  EXPECT_TRUE(toast().empty());
}

TEST_F(TableActions, ToolbarButtonPresses) {
  open(para("Hello world"));
  EXPECT_FALSE(click_toolbar_toggle(app, 5, 5, kNow)) << "no frame yet";
  using dozu_du::ToolId;
  using dozu_du::WidgetId;
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  // Hit regions are planted by hand, since no frame is painted. Where two overlap the later entry
  // wins, so their order matters: x = 27 lies in both the italic button and the ruler, and the
  // ruler comes later.
  session.frame.regions = {{{0, 0, 10, 10}, WidgetId::tool(ToolId::Bold)},
                           {{10, 0, 20, 10}, WidgetId::tool(ToolId::Undo)},
                           {{20, 0, 30, 10}, WidgetId::tool(ToolId::Italic)},
                           // A ruler lies over the italic button here.
                           {{25, 0, 30, 10}, WidgetId::plain(dozu_du::WidgetKind::RulerH)},
                           {{40, 0, 40, 10}, WidgetId::tool(ToolId::Bold)}};
  // The anchor at 0 and the caret at 5 select "Hello", which gives the toggles text to format and
  // the format state something to report.
  app.session.doc->selection = doc_state::TextSelection{TextPos{0, 0}};
  app.session.doc->caret = TextPos{0, 5};
  ASSERT_TRUE(click_toolbar_toggle(app, 5, 5, kNow));
  EXPECT_EQ(doc_state::selection_format_state(*app.session.doc)->bold, velm_doc::MarkState::All);
  EXPECT_FALSE(click_toolbar_toggle(app, 27, 5, kNow)) << "the ruler is on top";
  EXPECT_EQ(doc_state::selection_format_state(*app.session.doc)->italic, velm_doc::MarkState::None);
  EXPECT_FALSE(click_toolbar_toggle(app, 40, 5, kNow)) << "an empty rectangle holds nothing";
  // x = 35 falls in the gap between the regions ending at 30 and the one at 40.
  EXPECT_FALSE(click_toolbar_toggle(app, 35, 5, kNow));
  // Undo on a document shown for reading is disabled: the press is taken,
  // nothing runs.
  app.session.doc->doc.reset();
  const std::uint64_t revision = app.session.doc->revision();
  // True means that the button took the press, not that a command ran; the equal revision below
  // shows that none did.
  EXPECT_TRUE(click_toolbar_toggle(app, 15, 5, kNow));
  EXPECT_EQ(app.session.doc->revision(), revision);
}

// Paragraph properties with a line value and, when given, a rule.
std::string spaced(std::string_view text, std::string_view line, std::string_view rule = {}) {
  // Without a rule, or with "auto", the line value counts 240ths of a line; with "exact" it counts
  // twentieths of a point. So 276 is 276 / 240 = 1.15 lines, and an exact 360 is 360 / 20 = 18 pt.
  const std::string rule_attr = rule.empty() ? std::string() : fmt::format(R"( w:lineRule="{}")", rule);
  return para(text, fmt::format(R"(<w:pPr><w:spacing w:line="{}"{}/></w:pPr>)", line, rule_attr));
}

TEST_F(TableActions, LineSpacingLabelOfTheSelectedParagraphs) {
  struct Case {
    std::string body;
    i18n::Lang lang;
    std::optional<std::string> label;
    std::uint8_t preset;
  };
  // Preset 5 stands for no matching preset. 480 / 240 = 2 matches preset 4, while 250 / 240 =
  // 1.0417 is shown as 1.04 and matches none. Paragraphs that differ, a zero and a negative value
  // give no label at all.
  const Case cases[] = {
      {spaced("a", "276") + spaced("b", "276") + spaced("c", "276"), i18n::Lang::En, "1.15", 1},
      {spaced("a", "276") + spaced("b", "276") + spaced("c", "276"), i18n::Lang::Vi, "1,15", 1},
      {spaced("a", "276") + spaced("b", "276") + spaced("c", "300"), i18n::Lang::En, std::nullopt, 5},
      {spaced("a", "360", "exact") + spaced("b", "360", "exact") + spaced("c", "360", "exact"),
       i18n::Lang::En, "18 pt", 5},
      {spaced("a", "250", "auto") + spaced("b", "250", "auto") + spaced("c", "250", "auto"), i18n::Lang::En,
       "1.04", 5},
      {spaced("a", "480") + spaced("b", "480") + spaced("c", "480"), i18n::Lang::En, "2", 4},
      {spaced("a", "0") + spaced("b", "0") + spaced("c", "0"), i18n::Lang::En, std::nullopt, 5},
      {spaced("a", "-240") + spaced("b", "-240") + spaced("c", "-240"), i18n::Lang::En, std::nullopt, 5},
  };
  for (const Case& c : cases) {
    // The language has to be set before the snapshot is built, because the label is made then and
    // Vietnamese writes a decimal comma.
    i18n::set_current_lang(c.lang);
    open(c.body);
    app.session.doc->selection = doc_state::TextSelection{TextPos{0, 0}};
    // The selection runs into the third paragraph, so its different value of 300 counts in the
    // mixed case.
    app.session.doc->caret = TextPos{2, 1};
    const ui::UiState s = build_ui_state(app, 0);
    ASSERT_TRUE(s.toolbar) << c.body;
    EXPECT_EQ(s.toolbar->line_spacing, c.label) << c.body;
    EXPECT_EQ(s.line_preset, c.preset) << c.body;
  }
}

TEST_F(TableActions, ListCheckBoxWordAndTablePositionFacts) {
  open(para("One two three") + para("four five") + table({{"x", "y"}}));
  ui::UiState s = build_ui_state(app, 0);
  ASSERT_TRUE(s.words);
  // 3 + 2 words in the paragraphs and one in each of the two cells make 7; the cells also count as
  // paragraphs, 2 + 2 = 4.
  EXPECT_EQ(s.words->words, 7u);
  EXPECT_EQ(s.words->paragraphs, 4u);
  EXPECT_FALSE(s.words->selected);
  EXPECT_FALSE(s.table_pos);
  EXPECT_FALSE(s.list_num_id);
  // 0xFF means that the caret is in no list, since 0 already stands for a numbered one.
  EXPECT_EQ(s.toolbar->list_kind, 0xFF);
  EXPECT_FALSE(s.toolbar->checkbox);

  // Two words selected, backwards.
  app.session.doc->selection = doc_state::TextSelection{TextPos{1, 9}};
  app.session.doc->caret = TextPos{1, 0};
  s = build_ui_state(app, 0);
  EXPECT_EQ(s.words->selected, 2u);

  // Dropping the selection leaves the list command with just the caret's paragraph.
  app.session.doc->selection = doc_state::TextSelection{};
  app.session.doc->caret = TextPos{0, 0};
  execute_command(app, keys::panel::apply_list({velm_doc::ListFamily::Bullets, 1}), kNow);
  s = build_ui_state(app, 0);
  ASSERT_TRUE(s.list_num_id);
  EXPECT_EQ(s.list_level, 0u);
  EXPECT_EQ(s.toolbar->list_kind, 1) << "bulleted";
  ASSERT_TRUE(s.list_lib);
  EXPECT_EQ(s.list_lib->family, velm_doc::ListFamily::Bullets);

  app.session.doc->caret = TextPos{1, 0};
  execute_command(app, keys::panel::apply_list({velm_doc::ListFamily::Numbered, 1}), kNow);
  execute_command(app, keys::PanelAction{.kind = keys::PanelKind::ToggleCheckbox}, kNow);
  s = build_ui_state(app, 0);
  // The check box does not replace the list kind: the paragraph stays numbered and has a box as
  // well.
  EXPECT_EQ(s.toolbar->list_kind, 0) << "numbered";
  EXPECT_TRUE(s.toolbar->checkbox);
  EXPECT_EQ(s.words->words, 8u) << "a check box counts as a word";

  // The cells are paragraphs 2 and 3, so this is "y", row 1 and column 2.
  app.session.doc->caret = TextPos{3, 0};
  s = build_ui_state(app, 0);
  ASSERT_TRUE(s.table_pos);
  EXPECT_EQ(s.table_pos->row, 1u);
  EXPECT_EQ(s.table_pos->col, 2u);
  EXPECT_EQ(s.table_pos->cols, 2u);
  EXPECT_TRUE(s.facts.caret_in_table);

  // Shown for reading: zero counts and no toolbar facts.
  app.session.doc->doc.reset();
  s = build_ui_state(app, 0);
  EXPECT_EQ(s.words->words, 0u);
  EXPECT_FALSE(s.toolbar);
}

TEST_F(TableActions, ThemeStoriesFollowTheFamiliesAndTheLanguage) {
  dozu_du::ThemeFamily told;
  told.display_name = "Told";
  told.story = dozu_du::ThemeStoryTexts{"Một câu chuyện", "A story"};
  dozu_du::ThemeFamily silent;
  silent.display_name = "Silent";
  app.prefs.themes.families = {told, silent};
  ui::UiState s = build_ui_state(app, 0);
  // There is one entry for each family, in the same order, so a theme's index also finds its
  // story. A family without a story has an unset entry, which keeps the later ones in place.
  ASSERT_EQ(s.theme_stories->size(), 2u);
  EXPECT_EQ((*s.theme_stories)[0], "A story");
  EXPECT_FALSE((*s.theme_stories)[1]);
  i18n::set_current_lang(i18n::Lang::Vi);
  // The story is chosen when the snapshot is built, so a change of language needs a new one.
  s = build_ui_state(app, 0);
  EXPECT_EQ((*s.theme_stories)[0], "Một câu chuyện");
}

}  // namespace
}  // namespace viewer::shell
