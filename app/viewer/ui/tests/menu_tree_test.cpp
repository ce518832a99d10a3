/*
 * Checks the two menu trees, one for documents and one for spreadsheets, and the functions that
 * work on them. A path of indexes finds a row, the row's action is tested against a set of
 * availability facts, and highlight movement uses both to skip rows that cannot be chosen.
 * Separate tables cover the labels and shortcut texts derived from a command. Paths and counts are
 * written out as numbers, so adding, removing or moving a menu row means updating the expectations
 * here.
 */
#include "viewer/ui/menu_tree.hpp"

#include <gtest/gtest.h>

#include "viewer/i18n/strings.hpp"
#include "viewer/ui/toolbar_slots.hpp"

namespace {

using namespace viewer::ui;
namespace keys = viewer::keys;
namespace i18n = viewer::i18n;
using keys::CommandKind;
using keys::PanelKind;

// Builds a path whose depth is the number of indexes given. Nothing checks the count, so the list
// has to fit into idx; the calls here pass three at most.
MenuPath path(std::initializer_list<std::uint8_t> indexes) {
  MenuPath p;
  for (const std::uint8_t index : indexes) p.idx[p.depth++] = index;
  return p;
}

// Turns a lookup into text so that one table can cover labels, separators and misses. The null
// check has to come before the row is read, and separators are answered before a label is asked
// for.
std::string label_at(std::span<const MenuRow> top, const MenuPath& p) {
  const MenuRow* row = menu_item_at_path(top, p);
  if (row == nullptr) return "<none>";
  if (row->kind == MenuRowKind::Separator) return "<separator>";
  return std::string(row->label(i18n::strings_en()));
}

// The first index picks a menu, later ones a row within it, and separators take up an index: {0,
// 4} is the separator just before Quit at {0, 5}. Misses are tried one past the end, as with {3,
// 1, 12} after the last colour at 11, and below a row without children, as with {2, 1, 0}. An
// empty path finds nothing.
TEST(MenuTree, PathsOverBothTrees) {
  const auto en = [](auto field) { return std::string(field); };
  const auto& s = i18n::strings_en();
  struct Case {
    bool sheet;
    MenuPath path;
    std::string label;
  };
  const Case cases[] = {
      {false, path({0}), en(s.menu.file)},
      {false, path({0, 5}), en(s.menu.file_quit)},
      {false, path({0, 4}), "<separator>"},
      {false, path({2, 1}), en(s.cmd.table.insert_table)},
      {false, path({2, 1, 0}), "<none>"},
      {false, path({2, 0, 1}), en(s.menu.insert_line_break)},
      {false, path({3, 1, 11}), en(s.color.white)},
      {false, path({3, 1, 12}), "<none>"},
      {false, path({3, 4, 6}), en(s.menu.format_heading_6)},
      {false, path({3, 9}), en(s.menu.format_apply_defaults)},
      {false, path({4, 10}), en(s.cmd.table.split_cell)},
      {false, path({5, 10, 1}), en(s.prefs.english)},
      {false, path({6, 3}), en(s.menu.help_about)},
      {false, path({7}), "<none>"},
      {false, MenuPath{}, "<none>"},
      {true, path({0, 0}), en(s.sheet.file_new)},
      {true, path({2, 2, 2}), en(s.menu.view_zoom_100)},
      {true, path({4, 0, 12}), en(s.sheet.num_custom)},
      {true, path({4, 0, 10}), "<separator>"},
      {true, path({5}), en(s.sheet.menu_data)},
      {true, path({7, 0}), en(s.menu.help_about)},
      {true, path({8}), "<none>"},
  };
  for (const Case& c : cases) {
    const auto top = c.sheet ? sheet_menu_bar() : menu_bar();
    MenuPath p = c.path;
    EXPECT_EQ(label_at(top, p), c.label) << c.sheet << " depth " << int(p.depth);
  }
  // The depth now claims five indexes although three were filled in. The lookup must answer null,
  // not the last row it reached on the way.
  MenuPath deep = path({3, 1, 2});
  deep.depth = 5;
  EXPECT_EQ(menu_item_at_path(menu_bar(), deep), nullptr);
}

TEST(MenuTree, TopLevelsAndRowCounts) {
  // Rows per menu, separators included: the first document menu has 6, its last being Quit at
  // index 5.
  const std::vector<std::size_t> document = {6, 9, 3, 10, 11, 11, 4};
  const std::vector<std::size_t> sheet = {8, 8, 3, 10, 11, 4, 1, 1};
  // Both sizes must match before the loops below, which index the menus by the length of the
  // expected lists.
  ASSERT_EQ(menu_bar().size(), document.size());
  ASSERT_EQ(sheet_menu_bar().size(), sheet.size());
  for (std::size_t k = 0; k < document.size(); ++k) EXPECT_EQ(menu_bar()[k].rows.size(), document[k]) << k;
  for (std::size_t k = 0; k < sheet.size(); ++k) EXPECT_EQ(sheet_menu_bar()[k].rows.size(), sheet[k]) << k;
  for (const MenuRow& row : sheet_menu_bar()) {
    for (const MenuRow& item : row.rows) {
      // Separators and submenu headings are left out, and the rows inside submenus are not
      // visited; only items directly in a menu are checked.
      if (item.kind != MenuRowKind::Item) continue;
      ASSERT_TRUE(item.action.has_value());
      // std::get throws if the action holds another alternative, so a plain command in the
      // spreadsheet menus fails the test as well.
      EXPECT_EQ(std::get<keys::PanelAction>(*item.action).kind, PanelKind::Sheet);
    }
  }
}

// An editable document with the other facts at their defaults, so a test adds only the fact it is
// about.
Availability editable() {
  Availability facts;
  facts.document = DocumentState::Editable;
  return facts;
}

// Each row pairs an action with one set of facts. The rows are arranged so that a single fact
// decides: Cut is tried with a selection but read-only, then editable with and without a
// selection.
TEST(CommandEnabled, Matrix) {
  using keys::MenuAction;
  namespace cmd = keys::cmd;
  namespace panel = keys::panel;
  Availability none;
  // The selection is set so that Copy can succeed here, which leaves the read-only state as the
  // reason why Cut fails.
  Availability read_only;
  read_only.document = DocumentState::ReadOnly;
  read_only.selection = true;
  Availability edit = editable();
  Availability edit_selection = editable();
  edit_selection.selection = true;
  // Copied after the selection was set, so document and field disagree. The field wins: Copy is
  // off because the field has no selection, while Undo and Paste work although the document is
  // read-only.
  Availability field_read_only = read_only;
  field_read_only.field = FieldFacts{.has_selection = false, .has_text = true, .can_undo = true};
  // No document is set, so Save As and Undo being enabled for this set comes from the workbook
  // alone.
  Availability workbook;
  workbook.workbook = WorkbookFacts{.can_undo = true, .can_redo = false};
  Availability in_table = editable();
  in_table.caret_in_table = true;
  // Also serves the paragraph style row, which needs styles as well as an editable document.
  // Nothing says that cells can be merged, so merging stays disabled even inside the table.
  in_table.has_styles = true;
  Availability installing;
  installing.update_installing = true;

  struct Case {
    const char* what;
    MenuAction action;
    const Availability* facts;
    bool enabled;
  };
  // Some commands are disabled even in an editable document because they belong to the keyboard
  // and not to a menu, such as deleting backwards and moving the caret.
  const Case cases[] = {
      {"quit always", cmd::plain(CommandKind::Quit), &none, true},
      {"save without document", cmd::plain(CommandKind::Save), &none, false},
      {"save read-only", cmd::plain(CommandKind::Save), &read_only, false},
      {"save workbook", cmd::plain(CommandKind::SaveAs), &workbook, true},
      {"close read-only", cmd::plain(CommandKind::CloseDocument), &read_only, true},
      {"zoom without document", cmd::zoom_by(1.15f), &none, false},
      {"undo nothing open", cmd::plain(CommandKind::Undo), &none, false},
      {"undo workbook", cmd::plain(CommandKind::Undo), &workbook, true},
      {"redo workbook", cmd::plain(CommandKind::Redo), &workbook, false},
      {"undo field", cmd::plain(CommandKind::Undo), &field_read_only, true},
      {"redo field", cmd::plain(CommandKind::Redo), &field_read_only, false},
      {"copy read-only selection", cmd::plain(CommandKind::Copy), &read_only, true},
      {"copy follows the field", cmd::plain(CommandKind::Copy), &field_read_only, false},
      {"cut read-only", cmd::plain(CommandKind::Cut), &read_only, false},
      {"cut editable selection", cmd::plain(CommandKind::Cut), &edit_selection, true},
      {"cut editable no selection", cmd::plain(CommandKind::Cut), &edit, false},
      {"paste field in read-only", cmd::plain(CommandKind::Paste), &field_read_only, true},
      {"paste read-only", cmd::plain(CommandKind::Paste), &read_only, false},
      {"select all field text", cmd::plain(CommandKind::SelectAll), &field_read_only, true},
      {"select all nothing", cmd::plain(CommandKind::SelectAll), &none, false},
      {"bold read-only", cmd::toggle_mark(keys::MarkKind::Bold), &read_only, false},
      {"bold editable", cmd::toggle_mark(keys::MarkKind::Bold), &edit, true},
      {"style without styles", cmd::set_para_style(keys::FontRole::body()), &edit, false},
      {"style with styles", cmd::set_para_style(keys::FontRole::body()), &in_table, true},
      {"rule outside table", cmd::plain(CommandKind::InsertHorizontalRule), &edit, true},
      {"rule in table", cmd::plain(CommandKind::InsertHorizontalRule), &in_table, false},
      {"key command", cmd::plain(CommandKind::DeleteBack), &edit, false},
      {"move never", cmd::move({keys::MotionKind::Char, keys::Dir::Next}, false), &edit, false},
      {"table combo not insertable", panel::open_combo(keys::Combo::TableSize), &edit, false},
      {"font combo", panel::open_combo(keys::Combo::Font), &edit, true},
      {"font combo read-only", panel::open_combo(keys::Combo::Font), &read_only, false},
      {"table cmd in table", panel::table(keys::TableAction::command(velm_doc::table_cmds::DeleteRow{})),
       &in_table, true},
      {"table cmd outside", panel::table(keys::TableAction::command(velm_doc::table_cmds::DeleteRow{})),
       &edit, false},
      {"merge not mergeable", panel::table(keys::TableAction::merge_cells()), &in_table, false},
      {"about while installing", panel::plain(PanelKind::ShowAbout), &installing, false},
      {"about", panel::plain(PanelKind::ShowAbout), &none, true},
      {"sheet always", panel::sheet(keys::SheetCommandKind::Print), &none, true},
      {"numbering read-only", panel::plain(PanelKind::ToggleNumbering), &read_only, false},
      {"ruler always", panel::plain(PanelKind::ToggleRuler), &none, true},
  };
  for (const Case& c : cases) EXPECT_EQ(command_enabled(c.action, *c.facts), c.enabled) << c.what;
}

TEST(MenuHighlight, MovesOverEnabledRowsAndWraps) {
  const Availability edit = editable();
  // With no menu open the highlight moves along the bar itself. Without a highlight, a step
  // forward starts at the first menu and a step back at the last, index 6 of seven.
  MenuState bar = menu_move_highlight({}, 1, edit);
  EXPECT_EQ(bar.highlight, path({0}));
  EXPECT_EQ(menu_move_highlight({}, -1, edit).highlight, path({6}));
  EXPECT_EQ(menu_move_highlight({std::nullopt, path({6})}, 1, edit).highlight, path({0}));

  // Redo disabled (a field that cannot redo), Cut enabled by the field's selection.
  Availability field = edit;
  field.field = FieldFacts{.has_selection = true, .has_text = true, .can_undo = true, .can_redo = false};
  const MenuState in_edit{path({1}), path({1, 0})};
  // The step starts at row 0, passes over rows 1 and 2 and stops at row 3, the first one after it
  // that can be chosen.
  EXPECT_EQ(menu_move_highlight(in_edit, 1, field).highlight, path({1, 3}));

  // Without any facts, no row of this menu is enabled. The search has to end after one round and
  // hand back the state unchanged, highlight still unset.
  const MenuState nothing{path({1}), std::nullopt};
  EXPECT_EQ(menu_move_highlight(nothing, 1, Availability{}), nothing);

  // Read-only: in Format only the submenus qualify.
  Availability read_only;
  read_only.document = DocumentState::ReadOnly;
  // The menu has ten rows. Forward from 7 the search passes 8 and 9 and wraps to 0; backward from
  // 0 it passes 9 and 8 and returns to 7.
  MenuState format{path({3}), path({3, 7})};
  format = menu_move_highlight(format, 1, read_only);
  EXPECT_EQ(format.highlight, path({3, 0}));
  format = menu_move_highlight(format, -1, read_only);
  EXPECT_EQ(format.highlight, path({3, 7}));

  // A highlight on another level does not count.
  const MenuState stale{path({5}), path({1, 0})};
  EXPECT_EQ(menu_move_highlight(stale, 1, edit).highlight, path({5, 0}));
  // Only one enabled row: the highlight stays.
  Availability nothing_open;
  // From row 0 the step passes rows 1 to 4, which cannot be chosen without a document, and lands
  // on Quit at row 5.
  const MenuState file{path({0}), path({0, 0})};
  EXPECT_EQ(menu_move_highlight(file, 1, nothing_open).highlight, path({0, 5}));
}

// The lookup returns a function that picks the text from a language's string table, or null when
// the action has no menu label. The command's data counts as well as its kind: clearing a
// highlight colour has a label, while setting one particular text colour has none.
TEST(MenuLabels, ForActions) {
  const auto& s = i18n::strings_en();
  EXPECT_EQ(menu_label_for_action(keys::cmd::plain(CommandKind::Save))(s), s.menu.file_save);
  EXPECT_EQ(menu_label_for_action(keys::cmd::plain(CommandKind::DeleteBack)), nullptr);
  EXPECT_EQ(menu_label_for_action(keys::cmd::set_color(keys::ColorTarget::Highlight, std::nullopt))(s),
            s.color.none);
  EXPECT_EQ(menu_label_for_action(keys::cmd::set_color(keys::ColorTarget::Text, std::string("d93025"))),
            nullptr);
  // Zooming in and out are the same kind of command, so the label has to be found from the factor.
  EXPECT_EQ(menu_label_for_action(keys::cmd::zoom_by(keys::kZoomOutFactor))(s), s.menu.view_zoom_out);
  EXPECT_EQ(menu_label_for_action(keys::panel::change_level(-1))(s), s.menu.format_list_level_down);
}

// With use_words the label is spelled out and joined by plus signs; without it, key symbols follow
// each other directly, Shift before Command. A command without a shortcut to show gives no value
// instead of an empty text. Heading level and zoom factor are part of the match, so level 3 gives
// Ctrl+Alt+3.
TEST(ShortcutLabel, Table) {
  namespace cmd = keys::cmd;
  struct Case {
    keys::Command command;
    bool use_words;
    std::optional<std::string> label;
  };
  const Case cases[] = {
      {cmd::plain(CommandKind::Save), true, "Ctrl+S"},
      {cmd::plain(CommandKind::Save), false, "\u2318S"},
      {cmd::plain(CommandKind::Redo), true, "Ctrl+Shift+Z"},
      {cmd::plain(CommandKind::Redo), false, "\u21E7\u2318Z"},
      {cmd::toggle_mark(keys::MarkKind::Strike), true, "Ctrl+Shift+X"},
      {cmd::set_para_style(keys::FontRole::heading_level(3)), true, "Ctrl+Alt+3"},
      {cmd::zoom_by(1.15f), true, "Ctrl+="},
      {cmd::size_step(true), true, "Ctrl+]"},
      {cmd::plain(CommandKind::SplitPara), true, "Enter"},
      {cmd::plain(CommandKind::SplitPara), false, "\u21A9"},
      {cmd::plain(CommandKind::InsertLineBreak), true, "Shift+Enter"},
      {cmd::plain(CommandKind::InsertPageBreak), true, "Ctrl+Enter"},
      {cmd::plain(CommandKind::ClearSelection), true, "Esc"},
      // Ctrl chords come before keys without modifiers.
      {cmd::move({keys::MotionKind::Word, keys::Dir::Prev}, false), true, "Ctrl+Left"},
      // Bound only to Alt+Shift: sets 6 and 7 repeat the Ctrl sets with words.
      {cmd::move_paragraph(keys::ParaMoveDir::Up), true, std::nullopt},
      {cmd::plain(CommandKind::ApplyDocDefaults), true, std::nullopt},
      {cmd::plain(CommandKind::InsertHorizontalRule), true, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shortcut_label(c.command, c.use_words), c.label) << keys::command_kind_name(c.command.kind);
}

}  // namespace

namespace {

TEST(MenuHighlight, SpreadsheetTreeAndFieldFacts) {
  // Sheet Help holds one row; the highlight walks the eight menus.
  MenuState state = menu_move_highlight(sheet_menu_bar(), {}, -1, Availability{});
  // This overload takes the tree as an argument. Stepping back from no highlight gives index 7
  // here, against 6 in the document tree.
  EXPECT_EQ(state.highlight, path({7}));
  state.open = path({7});
  // Clears the highlight left on the bar, so the next step enters the opened menu at its first
  // row. That row can be chosen even with no facts set.
  state.highlight.reset();
  EXPECT_EQ(menu_move_highlight(sheet_menu_bar(), state, 1, Availability{}).highlight, path({7, 0}));

  dedi_rareravu::LineEdit field = dedi_rareravu::textline_new("ab");
  // The four facts are selection, text, undo and redo, in that order. A new field with text starts
  // without any history.
  EXPECT_EQ(field_facts_of(field), (FieldFacts{false, true, false, false}));
  dedi_rareravu::textline_select_all(field);
  // Typing over the selected text uses up the selection and leaves one change to undo; undoing it
  // then makes redo available.
  dedi_rareravu::textline_insert_text(field, "c");
  EXPECT_EQ(field_facts_of(field), (FieldFacts{false, true, true, false}));
  dedi_rareravu::textline_undo(field);
  EXPECT_TRUE(field_facts_of(field).can_redo);
}

}  // namespace
