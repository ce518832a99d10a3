/*
 * Holds two menu bars, one for text documents and one for spreadsheets, as trees of rows, and
 * answers questions about them. A tree is built on first use and only read afterwards; its rows
 * carry label functions and action values, so nothing in it depends on the language or on what is
 * open. A path of indexes names a row, and keyboard movement extends the open path by one index
 * while skipping separators and disabled items. Whether an action is enabled follows from the
 * action and a set of facts passed in, without access to the document itself.
 */
#include "viewer/ui/menu_tree.hpp"

#include <array>
#include <string>

#include "viewer/ui/colour_rows.hpp"

namespace viewer::ui {

namespace {

namespace l = i18n::label;
using dozu_du::IconId;
using keys::ColorTarget;
using keys::Command;
using keys::CommandKind;
using keys::MenuAction;
using keys::PanelAction;
using keys::PanelKind;
using keys::SheetCommandKind;
namespace cmd = keys::cmd;
namespace panel = keys::panel;
namespace tc = velm_doc::table_cmds;

// An item carries an action and no child rows. menu_move_highlight passes over an item whose
// action is missing.
MenuRow item(std::optional<IconId> icon, i18n::LabelFn label, MenuAction action) {
  return MenuRow{MenuRowKind::Item, icon, label, {}, std::move(action)};
}
// A submenu carries child rows and no action. Taking the rows by value lets a caller write them in
// place or give up a named vector with std::move.
MenuRow sub(std::optional<IconId> icon, i18n::LabelFn label, std::vector<MenuRow> rows) {
  return MenuRow{MenuRowKind::Submenu, icon, label, std::move(rows), std::nullopt};
}
// Relies on a default MenuRow being a separator; with another default kind the dividing lines
// would turn into rows without labels.
MenuRow separator() { return MenuRow{}; }

constexpr std::optional<IconId> kNoIcon;

MenuAction plain(CommandKind kind) { return cmd::plain(kind); }

// "none", a separator, then the ten standard swatches.
std::vector<MenuRow> colour_menu(ColorTarget target) {
  std::vector<MenuRow> rows;
  // "None" is passed as nullopt rather than as a colour text, which keeps it apart from the
  // swatches.
  rows.push_back(item(kNoIcon, l::color_none, cmd::set_color(target, std::nullopt)));
  rows.push_back(separator());
  // The hex text is copied into the action, because the finished tree outlives this function and
  // has to own its values.
  for (const Swatch& swatch : standard_swatches())
    rows.push_back(item(kNoIcon, swatch.name, cmd::set_color(target, std::string(swatch.hex))));
  return rows;
}

// The command is wrapped twice, first as a table action and then as a panel action, so
// panel_enabled judges it together with merging and splitting.
MenuAction table_cmd(velm_doc::TableCmd command) {
  return panel::table(keys::TableAction::command(std::move(command)));
}

// The order of rows is more than looks: a MenuPath names rows by position, with separators
// counted, so path {0, 1} is File, Save and {0, 4} is the separator before Quit. Inserting or
// moving a row changes what such a path points at. Rows that do not apply at the moment are still
// built; command_enabled reports them as disabled.
std::vector<MenuRow> build_menu_bar() {
  using keys::FontRole;
  using keys::LineSpacing;
  using keys::MarkKind;
  using velm_wml::Justify;
  std::vector<MenuRow> bar;
  bar.push_back(sub(kNoIcon, l::menu_file,
                    {item(IconId::FolderOpen, l::menu_file_open, plain(CommandKind::OpenFile)),
                     item(IconId::Save, l::menu_file_save, plain(CommandKind::Save)),
                     item(IconId::SaveAs, l::menu_file_save_as, plain(CommandKind::SaveAs)),
                     item(IconId::Quit, l::menu_file_close, plain(CommandKind::CloseDocument)), separator(),
                     item(IconId::Quit, l::menu_file_quit, plain(CommandKind::Quit))}));
  bar.push_back(sub(kNoIcon, l::menu_edit,
                    {item(IconId::Undo, l::menu_edit_undo, plain(CommandKind::Undo)),
                     item(IconId::Redo, l::menu_edit_redo, plain(CommandKind::Redo)), separator(),
                     item(IconId::Cut, l::menu_edit_cut, plain(CommandKind::Cut)),
                     item(IconId::Copy, l::menu_edit_copy, plain(CommandKind::Copy)),
                     item(IconId::Paste, l::menu_edit_paste, plain(CommandKind::Paste)),
                     item(IconId::SelectAll, l::menu_edit_select_all, plain(CommandKind::SelectAll)),
                     separator(), item(IconId::Search, l::menu_edit_find, plain(CommandKind::FindOpen))}));
  // The table row does not insert anything itself. It opens the table size picker, for which
  // panel_enabled also asks whether a table may be inserted at this place.
  bar.push_back(
      sub(kNoIcon, l::menu_insert,
          {sub(IconId::Break, l::menu_insert_break,
               {item(IconId::PageBreak, l::menu_insert_page_break, plain(CommandKind::InsertPageBreak)),
                item(IconId::LineBreak, l::menu_insert_line_break, plain(CommandKind::InsertLineBreak))}),
           item(IconId::TableChart, l::cmd_table_insert_table, panel::open_combo(keys::Combo::TableSize)),
           item(IconId::HorizontalRule, l::menu_insert_horizontal_rule,
                plain(CommandKind::InsertHorizontalRule))}));

  std::vector<MenuRow> character = {
      item(IconId::Bold, l::menu_format_bold, cmd::toggle_mark(MarkKind::Bold)),
      item(IconId::Italic, l::menu_format_italic, cmd::toggle_mark(MarkKind::Italic)),
      item(IconId::Underline, l::menu_format_underline, cmd::toggle_mark(MarkKind::Underline)),
      item(IconId::Strikethrough, l::menu_format_strike, cmd::toggle_mark(MarkKind::Strike)),
      separator(),
      item(IconId::Superscript, l::menu_format_superscript, cmd::toggle_mark(MarkKind::Superscript)),
      item(IconId::Subscript, l::menu_format_subscript, cmd::toggle_mark(MarkKind::Subscript)),
  };
  // Body text comes first, so in this submenu row 0 is the body style and row n is heading n.
  std::vector<MenuRow> styles = {item(kNoIcon, l::para_body, cmd::set_para_style(FontRole::body()))};
  constexpr std::array<i18n::LabelFn, 6> kHeadings = {l::menu_format_heading_1, l::menu_format_heading_2,
                                                      l::menu_format_heading_3, l::menu_format_heading_4,
                                                      l::menu_format_heading_5, l::menu_format_heading_6};
  // Levels count from 1 and the labels from 0, hence the subtraction: level 6 reads kHeadings[5].
  for (std::uint8_t level = 1; level <= 6; ++level)
    styles.push_back(
        item(kNoIcon, kHeadings[level - 1U], cmd::set_para_style(FontRole::heading_level(level))));
  // The first five rows each choose one spacing; the last two toggle the space on one side of the
  // paragraph.
  std::vector<MenuRow> spacing = {
      item(kNoIcon, l::menu_format_line_single, cmd::set_line_spacing(LineSpacing::Single)),
      item(kNoIcon, l::menu_format_line_115, cmd::set_line_spacing(LineSpacing::OnePointOneFive)),
      item(kNoIcon, l::menu_format_line_125, cmd::set_line_spacing(LineSpacing::OnePointTwoFive)),
      item(kNoIcon, l::menu_format_line_150, cmd::set_line_spacing(LineSpacing::OnePointFive)),
      item(kNoIcon, l::menu_format_line_double, cmd::set_line_spacing(LineSpacing::Double)),
      item(kNoIcon, l::menu_format_space_before, cmd::toggle_para_space(keys::ParaSpaceSide::Before)),
      item(kNoIcon, l::menu_format_space_after, cmd::toggle_para_space(keys::ParaSpaceSide::After)),
  };
  // The last row opens a dialog and is therefore a panel action, while the others are commands.
  // MenuAction holds either, so they can share a list.
  std::vector<MenuRow> paragraph = {
      item(IconId::AlignLeft, l::menu_format_align_left, cmd::align(Justify::Start)),
      item(IconId::AlignCenter, l::menu_format_align_center, cmd::align(Justify::Center)),
      item(IconId::AlignRight, l::menu_format_align_right, cmd::align(Justify::End)),
      item(IconId::AlignJustify, l::menu_format_justify, cmd::align(Justify::Both)),
      item(IconId::IndentIncrease, l::para_indent_increase, cmd::indent_step(true)),
      item(IconId::IndentDecrease, l::para_indent_decrease, cmd::indent_step(false)),
      separator(),
      item(IconId::Paragraph, l::menu_format_para_custom, panel::plain(PanelKind::OpenParaDialog)),
  };
  // Up and down refer to the level number here: level up passes 1 and shows the indent-increase
  // icon, level down passes -1.
  std::vector<MenuRow> lists = {
      item(IconId::ListNumbered, l::menu_format_list_numbering, panel::plain(PanelKind::ToggleNumbering)),
      item(IconId::ListBulleted, l::menu_format_list_bullets, panel::plain(PanelKind::ToggleBullets)),
      item(IconId::Checkbox, l::menu_format_list_checkbox, panel::plain(PanelKind::ToggleCheckbox)),
      item(IconId::ListMultilevel, l::menu_format_list_multilevel, panel::plain(PanelKind::MultilevelNotYet)),
      separator(),
      item(IconId::IndentIncrease, l::menu_format_list_level_up, panel::change_level(1)),
      item(IconId::IndentDecrease, l::menu_format_list_level_down, panel::change_level(-1)),
  };
  // The vectors prepared above are moved in and must not be used after this. The colour rows are
  // built twice because the target, text or highlight, is part of each row's action.
  bar.push_back(
      sub(kNoIcon, l::menu_format,
          {sub(IconId::TextFields, l::menu_format_character, std::move(character)),
           sub(IconId::ColorText, l::menu_format_text_color, colour_menu(ColorTarget::Text)),
           sub(IconId::ColorFill, l::menu_format_highlight, colour_menu(ColorTarget::Highlight)),
           sub(IconId::TextSize, l::menu_format_size,
               {item(IconId::TextIncrease, l::menu_format_larger, cmd::size_step(true)),
                item(IconId::TextDecrease, l::menu_format_smaller, cmd::size_step(false))}),
           sub(IconId::TextFields, l::para_style, std::move(styles)),
           sub(IconId::Break, l::para_line_spacing, std::move(spacing)),
           sub(IconId::Paragraph, l::menu_format_paragraph, std::move(paragraph)),
           sub(IconId::ListNumbered, l::menu_format_list, std::move(lists)), separator(),
           item(IconId::Settings, l::menu_format_apply_defaults, plain(CommandKind::ApplyDocDefaults))}));
  // The insert and delete rows wrap a TableCmd and share one condition, the caret being in a
  // table. Merging and splitting are table actions of their own, with conditions of their own.
  bar.push_back(
      sub(kNoIcon, l::menu_table,
          {item(kNoIcon, l::cmd_table_insert_row_above, table_cmd(tc::InsertRow{velm_doc::RowSide::Above})),
           item(kNoIcon, l::cmd_table_insert_row_below, table_cmd(tc::InsertRow{velm_doc::RowSide::Below})),
           item(kNoIcon, l::cmd_table_insert_col_left, table_cmd(tc::InsertCol{velm_doc::ColSide::Left})),
           item(kNoIcon, l::cmd_table_insert_col_right, table_cmd(tc::InsertCol{velm_doc::ColSide::Right})),
           separator(), item(kNoIcon, l::cmd_table_delete_row, table_cmd(tc::DeleteRow{})),
           item(kNoIcon, l::cmd_table_delete_col, table_cmd(tc::DeleteCol{})),
           item(kNoIcon, l::cmd_table_delete_table, table_cmd(tc::DeleteTable{})), separator(),
           item(kNoIcon, l::cmd_table_merge_cells, panel::table(keys::TableAction::merge_cells())),
           item(kNoIcon, l::cmd_table_split_cell, panel::table(keys::TableAction::split_cell()))}));
  using settings::RulerUnit;
  // The zoom rows are commands and need an open document. The pane, ruler, unit, paper, appearance
  // and language rows are panel actions without a case in panel_enabled, so they stay enabled with
  // nothing open.
  bar.push_back(sub(
      kNoIcon, l::menu_view,
      {sub(IconId::Zoom, l::menu_view_zoom,
           {item(IconId::ZoomIn, l::menu_view_zoom_in, cmd::zoom_by(1.15f)),
            item(IconId::ZoomOut, l::menu_view_zoom_out, cmd::zoom_by(keys::kZoomOutFactor)),
            item(IconId::Percent, l::menu_view_zoom_100, cmd::zoom_to(1.0f)),
            item(IconId::FitScreen, l::menu_view_fit_width, plain(CommandKind::ZoomAuto))}),
       separator(),
       item(IconId::SidebarLeft, l::menu_view_left_pane, panel::toggle_sidebar(dozu_du::Side::Left)),
       item(IconId::SidebarRight, l::menu_view_right_pane, panel::toggle_sidebar(dozu_du::Side::Right)),
       separator(), item(IconId::Ruler, l::menu_view_ruler, panel::plain(PanelKind::ToggleRuler)),
       sub(IconId::Ruler, l::menu_view_unit,
           {item(kNoIcon, l::menu_view_unit_cm, panel::set_unit(RulerUnit::Cm)),
            item(kNoIcon, l::menu_view_unit_inch, panel::set_unit(RulerUnit::Inch)),
            item(kNoIcon, l::menu_view_unit_pt, panel::set_unit(RulerUnit::Pt))}),
       separator(), item(IconId::Document, l::menu_view_dark_paper, panel::plain(PanelKind::ToggleDarkPaper)),
       sub(IconId::Appearance, l::menu_view_appearance,
           {item(kNoIcon, l::prefs_light, panel::set_appearance(keys::Appearance::Light)),
            item(kNoIcon, l::prefs_dark, panel::set_appearance(keys::Appearance::Dark)),
            item(kNoIcon, l::prefs_match_system, panel::set_appearance(keys::Appearance::System))}),
       sub(IconId::Language, l::menu_view_language,
           {item(kNoIcon, l::prefs_vietnamese, panel::set_lang(dozu_du::UiLang::Vi)),
            item(kNoIcon, l::prefs_english, panel::set_lang(dozu_du::UiLang::En))})}));
  // These three rows share one condition in panel_enabled: they are off while an update is being
  // installed.
  bar.push_back(sub(kNoIcon, l::menu_help,
                    {item(kNoIcon, l::update_menu_whats_new, panel::plain(PanelKind::ShowWhatsNew)),
                     item(kNoIcon, l::update_menu_check, panel::plain(PanelKind::CheckForUpdates)),
                     separator(), item(kNoIcon, l::menu_help_about, panel::plain(PanelKind::ShowAbout))}));
  return bar;
}

// Spreadsheet rows carry sheet actions even where they share a label with the document bar.
// panel_enabled has no case for those, so its default leaves them enabled.
MenuRow sheet_item(std::optional<IconId> icon, i18n::LabelFn label, SheetCommandKind kind) {
  return item(icon, label, panel::sheet(kind));
}

// Reuses the document bar's label functions where the wording is the same. menu_label_for_action
// does not search this tree, so an action found only here has no label there.
std::vector<MenuRow> build_sheet_menu_bar() {
  using K = SheetCommandKind;
  using keys::NumberFormatKind;
  // A number format needs a value besides its kind, which sheet_item cannot pass on; the alignment
  // helper below exists for the same reason.
  const auto number = [](i18n::LabelFn label, NumberFormatKind format) {
    return item(kNoIcon, label, panel::sheet(keys::SheetCommand::number(format)));
  };
  const auto aligned = [](std::optional<IconId> icon, i18n::LabelFn label, keys::HAlign align) {
    return item(icon, label, panel::sheet(keys::SheetCommand::aligned(align)));
  };
  std::vector<MenuRow> bar;
  bar.push_back(sub(kNoIcon, l::menu_file,
                    {sheet_item(IconId::FileNew, l::sheet_file_new, K::New),
                     sheet_item(IconId::FolderOpen, l::menu_file_open, K::Open),
                     sheet_item(IconId::Save, l::menu_file_save, K::Save),
                     sheet_item(IconId::SaveAs, l::menu_file_save_as, K::SaveAs), separator(),
                     sheet_item(IconId::Print, l::sheet_file_print, K::Print), separator(),
                     sheet_item(IconId::Quit, l::menu_file_close, K::Close)}));
  bar.push_back(sub(kNoIcon, l::sheet_menu_edit,
                    {sheet_item(IconId::Undo, l::menu_edit_undo, K::Undo),
                     sheet_item(IconId::Redo, l::menu_edit_redo, K::Redo), separator(),
                     sheet_item(IconId::Cut, l::menu_edit_cut, K::Cut),
                     sheet_item(IconId::Copy, l::menu_edit_copy, K::Copy),
                     sheet_item(IconId::Paste, l::menu_edit_paste, K::Paste), separator(),
                     sheet_item(IconId::Search, l::menu_edit_find, K::FindReplace)}));
  bar.push_back(sub(kNoIcon, l::menu_view,
                    {sheet_item(kNoIcon, l::sheet_view_freeze, K::ToggleFreeze),
                     sheet_item(kNoIcon, l::sheet_view_toolbar, K::ToggleToolbar),
                     sub(kNoIcon, l::menu_view_zoom,
                         {sheet_item(IconId::ZoomIn, l::menu_view_zoom_in, K::ZoomIn),
                          sheet_item(IconId::ZoomOut, l::menu_view_zoom_out, K::ZoomOut),
                          sheet_item(IconId::Zoom, l::menu_view_zoom_100, K::Zoom100)})}));
  bar.push_back(sub(kNoIcon, l::menu_insert,
                    {sheet_item(kNoIcon, l::sheet_insert_row_above, K::InsertRowAbove),
                     sheet_item(kNoIcon, l::sheet_insert_row_below, K::InsertRowBelow), separator(),
                     sheet_item(kNoIcon, l::sheet_insert_col_left, K::InsertColLeft),
                     sheet_item(kNoIcon, l::sheet_insert_col_right, K::InsertColRight), separator(),
                     sheet_item(kNoIcon, l::sheet_insert_sheet, K::InsertSheet),
                     sheet_item(kNoIcon, l::sheet_insert_chart, K::InsertChart),
                     sheet_item(kNoIcon, l::sheet_insert_link, K::InsertLink),
                     sheet_item(kNoIcon, l::sheet_insert_comment, K::InsertComment)}));
  bar.push_back(sub(kNoIcon, l::menu_format,
                    {sub(kNoIcon, l::sheet_format_number,
                         {number(l::sheet_num_auto, NumberFormatKind::Auto),
                          number(l::sheet_num_plain, NumberFormatKind::Plain),
                          number(l::sheet_num_number, NumberFormatKind::Number),
                          number(l::sheet_num_percent, NumberFormatKind::Percent),
                          number(l::sheet_num_scientific, NumberFormatKind::Scientific),
                          number(l::sheet_num_currency, NumberFormatKind::Currency),
                          number(l::sheet_num_currency_rounded, NumberFormatKind::CurrencyRounded),
                          number(l::sheet_num_date, NumberFormatKind::Date),
                          number(l::sheet_num_time, NumberFormatKind::Time),
                          number(l::sheet_num_datetime, NumberFormatKind::DateTime), separator(),
                          sheet_item(kNoIcon, l::sheet_num_more_currency, K::MoreCurrencies),
                          sheet_item(kNoIcon, l::sheet_num_custom, K::CustomFormat)}),
                     separator(), sheet_item(IconId::Bold, l::menu_format_bold, K::Bold),
                     sheet_item(IconId::Italic, l::menu_format_italic, K::Italic),
                     sheet_item(IconId::Strikethrough, l::menu_format_strike, K::Strike), separator(),
                     sub(kNoIcon, l::sheet_format_align,
                         {aligned(IconId::AlignLeft, l::menu_format_align_left, keys::HAlign::Left),
                          aligned(IconId::AlignCenter, l::menu_format_align_center, keys::HAlign::Center),
                          aligned(IconId::AlignRight, l::menu_format_align_right, keys::HAlign::Right)}),
                     sheet_item(IconId::LineBreak, l::sheet_format_wrap, K::Wrap),
                     sheet_item(IconId::MergeCells, l::sheet_format_merge, K::Merge), separator(),
                     sheet_item(kNoIcon, l::sheet_format_clear, K::ClearFormat)}));
  bar.push_back(sub(kNoIcon, l::sheet_menu_data,
                    {sheet_item(kNoIcon, l::sheet_data_sort_asc, K::SortAsc),
                     sheet_item(kNoIcon, l::sheet_data_sort_desc, K::SortDesc), separator(),
                     sheet_item(IconId::FilterAlt, l::sheet_data_filter, K::CreateFilter)}));
  bar.push_back(
      sub(kNoIcon, l::sheet_menu_tools, {sheet_item(IconId::Settings, l::sheet_tools_options, K::Options)}));
  bar.push_back(sub(kNoIcon, l::menu_help, {sheet_item(IconId::Info, l::menu_help_about, K::About)}));
  return bar;
}

// Narrower than document_open below: a document can be open without being editable, and then it
// allows copying and finding but no change.
bool editable(const Availability& facts) { return facts.document == DocumentState::Editable; }
bool document_open(const Availability& facts) { return facts.document != DocumentState::None; }

// Kinds without a case fall to the default and are enabled, even with no document. A new panel
// action that edits the document therefore needs a case here.
bool panel_enabled(const PanelAction& action, const Availability& facts) {
  switch (action.kind) {
    case PanelKind::OpenCombo:
      // Opening a combo needs an editable document; the table size picker also needs a place where
      // a table may go.
      return editable(facts) && (action.combo.combo != keys::Combo::TableSize || facts.table_insertable);
    case PanelKind::OpenParaDialog:
    case PanelKind::ToggleNumbering:
    case PanelKind::ToggleBullets:
    case PanelKind::ToggleCheckbox:
    case PanelKind::ApplyList:
    case PanelKind::ChangeLevel:
      return editable(facts);
    case PanelKind::ShowAbout:
    case PanelKind::ShowWhatsNew:
    case PanelKind::CheckForUpdates:
      return !facts.update_installing;
    case PanelKind::Table:
      // This switch has no default, so a compiler can warn when a new table action lacks a case.
      // The return after it answers for a value that matches none.
      switch (action.table.kind) {
        case keys::TableActionKind::InsertNew:
          return editable(facts) && facts.table_insertable;
        case keys::TableActionKind::Cmd:
          return editable(facts) && facts.caret_in_table;
        case keys::TableActionKind::MergeCells:
          return editable(facts) && facts.cells_mergeable;
        case keys::TableActionKind::SplitCell:
          return editable(facts) && facts.cell_splittable;
      }
      return false;
    default:
      return true;
  }
}

// When facts.field is set, undo, redo, cut, copy, paste and select all are judged by that text
// field and the document's state no longer matters for them. The remaining kinds ignore the field.
bool command_kind_enabled(CommandKind kind, const Availability& facts) {
  const auto& field = facts.field;
  switch (kind) {
    case CommandKind::Quit:
    case CommandKind::OpenFile:
    case CommandKind::InstallThemeFile:
    case CommandKind::InstallUpdate:
    case CommandKind::NewDocument:
      return true;
    case CommandKind::Save:
    case CommandKind::SaveAs:
      // A workbook is enough for saving, without an editable document beside it.
      return editable(facts) || facts.workbook.has_value();
    case CommandKind::CloseDocument:
    case CommandKind::FindOpen:
    case CommandKind::ZoomBy:
    case CommandKind::ZoomTo:
    case CommandKind::ZoomAuto:
      return document_open(facts);
    case CommandKind::Undo:
      // The answer ends with the field: if it has nothing to undo, the row is off even though the
      // document behind it is editable.
      if (field) return field->can_undo;
      // An editable document enables the row whether or not it has a step to undo, since the facts
      // carry that detail only for a field and a workbook.
      return editable(facts) || (facts.workbook && facts.workbook->can_undo);
    case CommandKind::Redo:
      if (field) return field->can_redo;
      return editable(facts) || (facts.workbook && facts.workbook->can_redo);
    case CommandKind::Copy:
      if (field) return field->has_selection;
      // Copying needs a selection but no right to edit, so it works in a document that is open but
      // not editable. Cutting below needs both.
      return document_open(facts) && facts.selection;
    case CommandKind::Cut:
      if (field) return field->has_selection;
      return editable(facts) && facts.selection;
    case CommandKind::Paste:
      // The clipboard is not looked at, so the row can be enabled while there is nothing to paste.
      return field.has_value() || editable(facts);
    case CommandKind::SelectAll:
      if (field) return field->has_text;
      return document_open(facts);
    case CommandKind::ToggleMark:
    case CommandKind::Align:
    case CommandKind::SetLineSpacing:
    case CommandKind::IndentStep:
    case CommandKind::Outdent:
    case CommandKind::ToggleParaSpace:
    case CommandKind::SizeStep:
    case CommandKind::ApplyDocDefaults:
    case CommandKind::SetColor:
    case CommandKind::InsertPageBreak:
    case CommandKind::InsertLineBreak:
      return editable(facts);
    case CommandKind::SetParaStyle:
      // Besides an editable document, the facts must report styles, because the row applies one of
      // them.
      return editable(facts) && facts.has_styles;
    case CommandKind::InsertHorizontalRule:
      // The one insert command here that the caret's place can turn off: a page or line break is
      // allowed inside a table, a horizontal rule is not.
      return editable(facts) && !facts.caret_in_table;
    case CommandKind::ScrollPages:
    case CommandKind::ClearSelection:
    case CommandKind::DeleteBack:
    case CommandKind::DeleteForward:
    case CommandKind::SplitPara:
    case CommandKind::InsertFixed:
    case CommandKind::Move:
    case CommandKind::MoveParagraph:
      // These kinds have no row in the bars built above, so the answer takes nothing away from the
      // menus.
      return false;
  }
  return false;
}

}  // namespace

// The static is initialised once, even if two threads make the first call together, and is not
// changed afterwards. The span, and row pointers taken from it, therefore stay valid while the
// program runs.
std::span<const MenuRow> menu_bar() {
  static const std::vector<MenuRow> bar = build_menu_bar();
  return bar;
}

// Kept in a static of its own, so the spreadsheet tree is built only when it is first asked for.
std::span<const MenuRow> sheet_menu_bar() {
  static const std::vector<MenuRow> bar = build_sheet_menu_bar();
  return bar;
}

// Follows one index per level from the top rows down. In the document bar, depth 3 with indexes 2,
// 0, 1 leads through Insert and Break to the line break row. The result is null for an empty path,
// a depth above 4, an index past its rows or a step into a row that is not a submenu. The row it
// ends on may be of any kind, a separator included.
const MenuRow* menu_item_at_path(std::span<const MenuRow> top, const MenuPath& path) {
  // Checked before any index is read; the depth limit keeps those reads within idx[0] to idx[3].
  if (path.depth == 0 || path.depth > 4) return nullptr;
  if (path.idx[0] >= top.size()) return nullptr;
  const MenuRow* row = &top[path.idx[0]];
  for (std::size_t level = 1; level < path.depth; ++level) {
    // Only rows on the way down must be submenus, so the test comes before a step and not after
    // the last one.
    if (row->kind != MenuRowKind::Submenu) return nullptr;
    const std::size_t index = path.idx[level];
    if (index >= row->rows.size()) return nullptr;
    row = &row->rows[index];
  }
  return row;
}

bool command_enabled(const MenuAction& action, const Availability& facts) {
  if (const auto* panel_action = std::get_if<PanelAction>(&action))
    return panel_enabled(*panel_action, facts);
  // An action that is not a PanelAction has to be a Command; std::get would throw for anything
  // else.
  return command_kind_enabled(std::get<Command>(action).kind, facts);
}

FieldFacts field_facts_of(const dedi_rareravu::LineEdit& field) {
  // The values are positional and must keep the order of FieldFacts: selection, text, undo, redo.
  // Undo needs two entries in its list, so a single one counts as nothing to undo, while one redo
  // entry is enough.
  return {field.has_selection(), !field.text.empty(), field.undo.size() >= 2, !field.redo.empty()};
}

// Works on the document bar; for the spreadsheet bar, pass its rows to the overload below.
MenuState menu_move_highlight(const MenuState& state, std::int32_t step, const Availability& facts) {
  return menu_move_highlight(menu_bar(), state, step, facts);
}

// Moves among the rows of the open submenu, or along the bar when nothing is open, and leaves the
// open path as it is. When there is no row to move to, the state comes back unchanged.
MenuState menu_move_highlight(std::span<const MenuRow> top, const MenuState& state, std::int32_t step,
                              const Availability& facts) {
  std::span<const MenuRow> level = top;
  std::size_t depth = 1;
  if (state.open) {
    const MenuRow* open = menu_item_at_path(top, *state.open);
    // An open path that leads nowhere, or to a row without children, gives no level to move on.
    if (open == nullptr || open->kind != MenuRowKind::Submenu || open->rows.empty()) return state;
    level = open->rows;
    // The highlight lies one level below the open submenu: with File open at depth 1, its rows are
    // highlighted at depth 2.
    depth = state.open->depth + 1U;
  }
  const auto n = static_cast<std::int64_t>(level.size());
  // A path holds at most four indexes, so the rows of a submenu open at depth 4 could not be
  // named.
  if (n == 0 || depth > 4) return state;
  // Starts just outside the level, so that a first step of 1 lands on row 0 and a first step of -1
  // on row n - 1.
  std::int64_t current = step > 0 ? -1 : n;
  // An old highlight is the starting point only if it lies on this very level: its depth must fit
  // and its leading indexes must equal the open path. One left over from another submenu is
  // ignored and the move starts from the edge.
  if (state.highlight && state.highlight->depth == depth) {
    bool on_level = true;
    if (state.open) {
      for (std::size_t k = 0; k < state.open->depth; ++k)
        on_level = on_level && state.highlight->idx[k] == state.open->idx[k];
    }
    if (on_level) current = state.highlight->idx[depth - 1];
  }
  // Tries at most n places and wraps at both ends. The remainder of a negative number is negative
  // in C++, hence the second addition: with n = 5, row 0 and step -1, -1 % 5 is -1, plus 5 is 4,
  // and the result is row 4. With steps of 1 or -1, the last try is the starting row itself.
  for (std::int64_t k = 1; k <= n; ++k) {
    const std::int64_t i = ((current + k * step) % n + n) % n;
    const MenuRow& row = level[static_cast<std::size_t>(i)];
    if (row.kind == MenuRowKind::Separator) continue;
    // Only items are tested for being enabled. A submenu is a stop even when all its rows are
    // disabled, so its contents can still be looked at.
    if (row.kind == MenuRowKind::Item && !(row.action && command_enabled(*row.action, facts))) continue;
    // A path keeps an index in 8 bits. Without this line row 256 would be stored as 0 and
    // highlight the wrong row.
    if (i > 255) continue;
    // Copying the open path fills in the upper indexes; only the last index and the new depth have
    // to be set.
    MenuPath highlight = state.open.value_or(MenuPath{});
    highlight.idx[depth - 1] = static_cast<std::uint8_t>(i);
    highlight.depth = static_cast<std::uint8_t>(depth);
    if (menu_item_at_path(top, highlight) == nullptr) continue;
    return MenuState{state.open, highlight};
  }
  // A level made only of separators and disabled items ends here, and the highlight stays where it
  // was.
  return state;
}

// Searches depth first, in display order. The whole action is compared, parameters included, so
// the row for heading 2 does not answer for heading 3. A submenu's own label is not returned, only
// that of a matching item inside it.
i18n::LabelFn row_label_for_action(const MenuRow& row, const MenuAction& action) {
  switch (row.kind) {
    case MenuRowKind::Separator:
      return nullptr;
    case MenuRowKind::Item:
      // A row with an empty action compares unequal to a real one, so no separate check is needed.
      return row.action == action ? row.label : nullptr;
    case MenuRowKind::Submenu:
      for (const MenuRow& child : row.rows) {
        if (const auto label = row_label_for_action(child, action)) return label;
      }
      return nullptr;
  }
  return nullptr;
}

// Searches the document bar only. If several rows share an action, the first in display order
// gives the label; an action without a row gives null, which callers must expect.
i18n::LabelFn menu_label_for_action(const MenuAction& action) {
  for (const MenuRow& row : menu_bar()) {
    if (const auto label = row_label_for_action(row, action)) return label;
  }
  return nullptr;
}

}  // namespace viewer::ui
