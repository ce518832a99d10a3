/*
 * Carries menu choices, key presses and typed text to the code that performs them. A menu action
 * enters through `dispatch_command`, which settles half-typed fields, closes the overlays and then
 * splits into commands (`run_command`) and panel actions (`execute_command`). Keys and text enter
 * through `run_key` and `run_text`, where an open menu, a modal dialog or an installing update can
 * hold them back. With a workbook open, commands that have a workbook counterpart go to its host;
 * others yield an `EditOutcome` that `run_deferred_action` carries out.
 */
#include "viewer/shell/dispatch.hpp"

#include <chrono>

#include <array>

#include <fmt/format.h>
#include <dozu_du/palette.hpp>
#include <velm_base/utf8.hpp>
#include <velm_doc/checkbox.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/numbering_ops.hpp>

#include "app_state/update_log.hpp"
#include "viewer/doc_state/cell_block.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/settings.hpp"
#include "viewer/shell/chrome_pointer.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/colour_picker.hpp"
#include "viewer/shell/combo_panel.hpp"
#include "viewer/shell/deferred.hpp"
#include "viewer/shell/pointer.hpp"
#include "viewer/shell/recovery_copy.hpp"
#include "viewer/shell/relayout.hpp"
#include "viewer/shell/sheet_host.hpp"
#include "viewer/shell/sheet_window.hpp"
#include "viewer/shell/table_actions.hpp"
#include "viewer/shell/table_theme.hpp"
#include "viewer/shell/update_offer.hpp"
#include "viewer/ui/focus.hpp"
#include "viewer/ui/list_actions.hpp"
#include "viewer/ui/number_field.hpp"

namespace viewer::shell {

namespace {

using keys::PanelKind;

// The selection range of the panel actions: empty at the caret without a
// text selection.
std::pair<velm_doc::TextPos, velm_doc::TextPos> panel_range(const DocState& doc) {
  if (const auto range = doc_state::text_range(doc)) return *range;
  return {doc.caret, doc.caret};
}

// Loads "ui.json", changes one key, saves the whole record.
template <class Change>
void save_preference(Change change) {
  settings::Settings saved = settings::load_ui_settings();
  change(saved);
  settings::settings_json(saved);
}

std::string_view appearance_text(keys::Appearance appearance) {
  // Without a default case, a compiler can warn when an enumerator is added and not handled; the
  // return after the switch covers a value outside the enum.
  switch (appearance) {
    case keys::Appearance::Light:
      return "light";
    case keys::Appearance::Dark:
      return "dark";
    case keys::Appearance::System:
      return "system";
  }
  return "system";
}

std::string_view unit_text(settings::RulerUnit unit) {
  switch (unit) {
    case settings::RulerUnit::Cm:
      return "cm";
    case settings::RulerUnit::Inch:
      return "inch";
    case settings::RulerUnit::Pt:
      return "pt";
  }
  return "cm";
}

// After a panel edit of the document: laid out again when it changed, and
// painted in every case.
void after_document_action(AppState& app, bool changed) {
  if (changed) relayout_and_refresh(app);
  request_redraw(app.frame);
}

void list_action(AppState& app, const keys::PanelAction& action) {
  if (!app.session.doc || !app.session.doc->doc) return;
  DocState& doc = *app.session.doc;
  // Without a selection both ends are the caret, so the list functions receive an empty range
  // there.
  const auto [from, to] = panel_range(doc);
  bool changed = false;
  switch (action.kind) {
    case PanelKind::ToggleNumbering:
      // The last argument selects the kind of list: false for numbering, true for bullets.
      changed = ui::toggle_list_kind(*doc.doc, from, to, doc.caret.para, false);
      break;
    case PanelKind::ToggleBullets:
      changed = ui::toggle_list_kind(*doc.doc, from, to, doc.caret.para, true);
      break;
    case PanelKind::ApplyList:
      changed = ui::apply_list_style(*doc.doc, from, to, doc.caret.para, action.list);
      break;
    case PanelKind::ToggleCheckbox:
      changed = velm_doc::toggle_checkboxes_in_range(*doc.doc, from, to);
      break;
    case PanelKind::ChangeLevel:
      changed = velm_doc::change_list_level(*doc.doc, from, to, action.level_step);
      break;
    default:
      break;
  }
  after_document_action(app, changed);
}

// The paragraph dialog's four fields from the selected paragraphs.
void open_para_dialog(AppState& app) {
  if (!app.session.doc || !app.session.doc->doc) return;
  const std::optional<doc_state::ParaDialogValues> values = doc_state::para_dialog_values(*app.session.doc);
  // Without values the dialog stays closed and nothing is redrawn.
  if (!values) return;
  constexpr double kTwipsPerCm = 566.9291338582677;
  // Stored units become the ones shown: a line value of 360 shows as 1.5, 120 before a paragraph
  // as 6 points, and an indent of 1134 twips as about 2 cm.
  const std::array<double, 4> fields = {values->line / 240.0, values->before / 20.0, values->after / 20.0,
                                        values->indent / kTwipsPerCm};
  // The decimal separator is chosen from the interface language at the moment of opening.
  app.chrome.ui.para_dialog =
      ui::para_options_group(fields, ui::decimal_separator(i18n::current_lang() == i18n::Lang::En));
  // The line rule is not one of the four text fields, so it is kept beside the group.
  app.chrome.ui.para_line_rule = values->line_rule;
  request_redraw(app.frame);
}

// A command the workbook host has: those that leave the workbook or reach
// past it are the window's (the recovery copy before Close, the open
// dialog, the About panel), the rest the host's.
void run_workbook_command(AppState& app, const keys::SheetCommand& command) {
  // A host can be present without `workbook_open` being true; then Close, Open and About go
  // straight to the host like any other command.
  if (workbook_open(app.session)) {
    const Instant now = std::chrono::steady_clock::now();
    switch (command.kind) {
      case keys::SheetCommandKind::Close:
        // Its unsaved edits stay in a recovery copy, offered on the start screen.
        keep_unsaved_before_leaving(app, now);
        // Breaks rather than returns: the recovery copy is only the preparation, and the host
        // still has to carry out the Close below.
        break;
      case keys::SheetCommandKind::Open:
        open_with_dialog(app, now);
        return;
      case keys::SheetCommandKind::About:
        // Going through `execute_command` keeps its rule that the About panel is ignored while an
        // update installs.
        execute_command(app, keys::panel::plain(keys::PanelKind::ShowAbout), now);
        return;
      default:
        break;
    }
  }
  app.session.sheet->run(command);
}

void sheet_action(AppState& app, const keys::SheetCommand& command) {
  // Every command the workbook host carries out runs; only those it lacks
  // are reported as missing from this build.
  if (app.session.sheet && app.session.sheet->has(command)) {
    run_workbook_command(app, command);
    // Close and Open may have taken the workbook away or brought another.
    if (command.kind == keys::SheetCommandKind::Close || command.kind == keys::SheetCommandKind::Open) {
      sync_workbook_host(app);
    }
    request_redraw(app.frame);
    return;
  }
  not_in_this_build(app.frame, app.chrome, fmt::format("sheet:{}", keys::sheet_command_text(command)));
}

void activate_row(AppState& app, std::span<const ui::MenuRow> top, const ui::MenuPath& path, Instant now) {
  // Looked up before the menu state changes. Enter passes a reference to `menu.highlight` itself
  // as `path`, so `path` must not be read once the menu has been cleared.
  const ui::MenuRow* row = ui::menu_item_at_path(top, path);
  if (row == nullptr) return;
  switch (row->kind) {
    case ui::MenuRowKind::Separator:
      return;
    case ui::MenuRowKind::Submenu:
      // Open and highlight get the same path: the submenu shows, while the highlight rests on the
      // row that opened it and not on a row inside.
      app.chrome.ui.menu.open = path;
      app.chrome.ui.menu.highlight = path;
      return;
    case ui::MenuRowKind::Item:
      // A disabled item leaves the menu open, whereas an enabled item without an action just
      // closes it.
      if (row->action && !ui::command_enabled(*row->action, availability(app.session, app.chrome))) return;
      // Cleared before the dispatch, so the action starts with the menu closed and whatever it
      // opens is not wiped afterwards.
      app.chrome.ui.menu = {};
      if (row->action) dispatch_command(app, *row->action, now);
      return;
  }
}

// An installing update, or a dialog holding the keyboard, holds commands
// back; each one dropped is logged.
bool command_blocked(const Chrome& chrome, const keys::Command& command) {
  // Installing the update passes this test, but the dialog test below still applies to it.
  if (chrome.update_installing && command.kind != keys::CommandKind::InstallUpdate) {
    app_state::update_log(fmt::format("dropped {} while install pending", keys::command_text(command)));
    return true;
  }
  if (chrome.ui.para_dialog || chrome.ui.page_dialog) {
    app_state::update_log(fmt::format("dropped {} while a modal blocks input", keys::command_text(command)));
    return true;
  }
  return false;
}

// While a workbook is open, the editing and file commands are the
// workbook's: they run on its host, or say they are missing from this build.
bool run_on_workbook(AppState& app, const keys::Command& command) {
  if (!app.session.sheet) return false;
  const std::optional<keys::SheetCommand> on_sheet = workbook_command_of(command);
  // False sends a command without a workbook counterpart down the ordinary path.
  if (!on_sheet) return false;
  sheet_action(app, *on_sheet);
  // True even when the host lacks the command: it has been reported by then, and running it on the
  // document as well would be wrong.
  return true;
}

// The same conditions as in `command_blocked`, for input that is not yet a command and is not
// logged.
bool input_held(const Chrome& chrome) {
  return chrome.update_installing || chrome.ui.para_dialog || chrome.ui.page_dialog;
}

}  // namespace

doc_state::KeyOptions key_options() {
  doc_state::KeyOptions options;
  // The setting is read when the function is called, not when the options are built; an unset
  // value counts as on.
  options.autoformat_lists = [] { return settings::load_ui_settings().autoformat_lists.value_or(true); };
  return options;
}

ui::Availability availability(const DocSession& session, const Chrome& chrome) {
  // Facts whose owner is absent keep their initial values. The table and style facts also need the
  // inner `doc`, which can be null while the session has a document.
  ui::Availability facts;
  if (session.doc) {
    const DocState& doc = *session.doc;
    facts.document = doc.editable() ? ui::DocumentState::Editable : ui::DocumentState::ReadOnly;
    facts.selection = doc_state::text_range(doc).has_value();
    if (doc.doc) {
      facts.has_styles = doc.doc->styles.has_value();
      const TableStatus table = table_status_at_caret(session);
      facts.caret_in_table = table.caret_in_table;
      facts.table_insertable = table.can_insert_table;
      facts.cells_mergeable = std::holds_alternative<doc_state::CellBlock>(doc.selection);
      facts.cell_splittable = table.can_split_cell;
    }
  }
  if (session.sheet) facts.workbook = session.sheet->facts();
  facts.update_installing = chrome.update_installing;
  return facts;
}

std::span<const ui::MenuRow> active_menu_bar(const DocSession& session) {
  // A menu path is a list of indexes into one of these bars, so press and key handling both fetch
  // the bar from here; the same path can name a different row in the other bar.
  return session.sheet ? ui::sheet_menu_bar() : ui::menu_bar();
}

void run_command(AppState& app, const keys::Command& command, Instant now) {
  // The block comes first so that a held-back command reaches neither the workbook nor the
  // document.
  if (command_blocked(app.chrome, command)) return;
  if (run_on_workbook(app, command)) return;
  // Without a document this passes a null pointer, since commands such as opening a file have to
  // work with nothing open.
  const doc_state::EditOutcome outcome =
      doc_state::run_key_command(app.session.doc.get(), command, key_options());
  run_deferred_action(app, outcome, now);
}

void dispatch_command(AppState& app, const keys::MenuAction& action, Instant now) {
  // What was typed into the size box or the picker's hex field is applied
  // before the action runs.
  if (app.chrome.ui.size_box.group) {
    DocSizeTarget target(app);
    // The size has nowhere to go without a document, so the field is closed with a null target.
    // The target lives only for this call.
    ui::close_size_field(app.chrome.ui.size_box, app.session.doc ? &target : nullptr);
  } else if (app.chrome.colour_picker &&
             app.chrome.ui.focus == dozu_du::WidgetId::plain(dozu_du::WidgetKind::PickerHex) &&
             ui::open_overlays(app.chrome.ui).modal == dozu_du::ModalKind::None) {
    // Applied only if the hex field has the focus and no modal is up; text that is not a colour is
    // dropped without a message.
    if (const std::optional<std::string> typed = settled_hex_text(app.chrome.colour_picker->hex)) {
      apply_picker_color(app, *typed);
    }
  }
  // Has to follow the two steps above, which still read the size box and the focus from the
  // overlay state.
  ui::close_all_overlays(app.chrome.ui);
  // Text the input method is still composing belongs to the document before
  // a command acts on it.
  commit_composition(app);
  if (const auto* command = std::get_if<keys::Command>(&action)) {
    run_command(app, *command, now);
  } else {
    execute_command(app, std::get<keys::PanelAction>(action), now);
  }
}

std::optional<std::string> settled_hex_text(dedi_rareravu::LineEdit field) {
  // The field was passed by value, so ending its composition here leaves the live field composing.
  dedi_rareravu::textline_end_preedit(field);
  const std::optional<dozu_du::Rgba> colour = dozu_du::parse_hex_color(field.text);
  if (!colour) return std::nullopt;
  // Returns the colour written out again rather than the typed text, so different spellings of one
  // colour come out alike.
  return dozu_du::hex_color_text(*colour);
}

void execute_command(AppState& app, const keys::PanelAction& action, Instant now) {
  const bool update_view = action.kind == PanelKind::ShowAbout || action.kind == PanelKind::ShowWhatsNew ||
                           action.kind == PanelKind::CheckForUpdates;
  // Only these three update views are ignored during an install; other panel actions go on to the
  // switch.
  if (update_view && app.chrome.update_installing) {
    app_state::update_log(fmt::format("ignored {} while installing", keys::panel_kind_name(action.kind)));
    return;
  }
  switch (action.kind) {
    case PanelKind::SetAppearance:
      app.prefs.appearance = action.appearance;
      save_preference(
          [&](settings::Settings& s) { s.theme = std::string(appearance_text(action.appearance)); });
      return;
    case PanelKind::SetLang: {
      // Anything other than `En` is treated as `Vi`.
      const bool english = action.lang == dozu_du::UiLang::En;
      i18n::set_current_lang(english ? i18n::Lang::En : i18n::Lang::Vi);
      save_preference([&](settings::Settings& s) { s.lang = english ? "en" : "vi"; });
      // The sheet's statistics were written in the old language's marks.
      if (workbook_open(app.session)) sheet::rebuild_sheet_grid(*app.session.sheet_window->sheet.session);
      return;
    }
    case PanelKind::ToggleRuler:
      // Flipped before the lambda runs, because the lambda reads the preference through a
      // reference; in the other order it would see the old value.
      app.prefs.ruler_visible = !app.prefs.ruler_visible;
      save_preference([&](settings::Settings& s) { s.ruler_visible = app.prefs.ruler_visible; });
      return;
    case PanelKind::SetUnit:
      app.prefs.ruler_unit = action.unit;
      save_preference([&](settings::Settings& s) { s.ruler_unit = std::string(unit_text(action.unit)); });
      return;
    case PanelKind::ToggleCanvasTexture:
      app.prefs.canvas_texture = !app.prefs.canvas_texture;
      save_preference([&](settings::Settings& s) { s.canvas_texture = app.prefs.canvas_texture; });
      return;
    case PanelKind::ToggleDarkPaper:
      app.prefs.dark_paper = !app.prefs.dark_paper;
      save_preference([&](settings::Settings& s) { s.dark_paper = app.prefs.dark_paper; });
      return;
    case PanelKind::SetRenderer:
      app.prefs.renderer = action.renderer;
      save_preference([&](settings::Settings& s) { s.renderer = action.renderer; });
      return;
    case PanelKind::OpenCombo:
      open_combo_panel(app, action.combo);
      return;
    case PanelKind::InstallTheme:
      // Taken back through `run_command` so that the checks for a blocked command apply before the
      // file dialog opens.
      run_command(app, keys::cmd::plain(keys::CommandKind::InstallThemeFile), now);
      return;
    case PanelKind::ShowAbout:
      show_about(app.frame, app.chrome);
      return;
    case PanelKind::ToggleNumbering:
    case PanelKind::ToggleBullets:
    case PanelKind::ApplyList:
    case PanelKind::ToggleCheckbox:
    case PanelKind::ChangeLevel:
      list_action(app, action);
      return;
    case PanelKind::MultilevelNotYet:
      not_in_this_build(app.frame, app.chrome, "list-multilevel");
      return;
    case PanelKind::Table:
      run_table_action(app, action.table, now);
      return;
    case PanelKind::Sheet:
      sheet_action(app, action.sheet);
      return;
    case PanelKind::ToggleSidebar:
      toggle_sidebar(app, action.side);
      return;
    case PanelKind::OpenParaDialog:
      open_para_dialog(app);
      return;
    case PanelKind::ApplyDerivePreset:
      apply_derive_preset(app, action.preset);
      return;
    case PanelKind::DeleteTheme:
      delete_theme(app);
      return;
    case PanelKind::ShowWhatsNew:
      show_whats_new(app);
      return;
    case PanelKind::CheckForUpdates:
      check_updates_now(app);
      return;
  }
}

bool menu_bar_press(AppState& app, const std::optional<dozu_du::WidgetId>& element, Instant now) {
  ui::MenuState& menu = app.chrome.ui.menu;
  const std::span<const ui::MenuRow> top = active_menu_bar(app.session);
  if (!element) {
    // A press on no widget is used up only if it closes a menu; otherwise false leaves it to the
    // caller.
    if (!menu.open) return false;
    menu = {};
    return true;
  }
  switch (element->kind()) {
    case dozu_du::WidgetKind::MenuTop: {
      const auto index = static_cast<std::uint8_t>(element->index());
      // Worked out before the menu is cleared. Pressing the title of the open menu therefore just
      // closes it, even from inside one of its submenus, while pressing another title switches to
      // that menu.
      const bool same = menu.open && menu.open->depth >= 1 && menu.open->idx[0] == index;
      menu = {};
      if (!same) {
        ui::MenuPath path;
        path.depth = 1;
        path.idx[0] = index;
        // A title index with no row in the current bar leaves every menu closed.
        if (ui::menu_item_at_path(top, path) != nullptr) menu.open = path;
      }
      return true;
    }
    case dozu_du::WidgetKind::MenuItem:
      activate_row(app, top, element->menu_path(), now);
      return true;
    default:
      // With a menu open, a press on another widget closes the menu and goes no further, so that
      // widget does not react to it.
      if (!menu.open) return false;
      menu = {};
      return true;
  }
}

namespace {

// The top-level menu `index` (modulo the bar's length) opens with its first
// enabled row highlighted.
ui::MenuState open_top_menu(std::span<const ui::MenuRow> top, std::int32_t index,
                            const ui::Availability& facts) {
  const auto count = static_cast<std::int32_t>(top.size());
  ui::MenuPath path;
  path.depth = 1;
  // Adding `count` before the second modulo handles the negative remainder: with 8 titles, index
  // -1 gives -1, then 7, the last menu, and index 8 gives 0. `count` must not be zero, which
  // `menu_key` rules out beforehand.
  path.idx[0] = static_cast<std::uint8_t>((index % count + count) % count);
  // Starting with no highlight and stepping by 1 lets the move itself choose the first row.
  return ui::menu_move_highlight(top, ui::MenuState{path, std::nullopt}, 1, facts);
}

}  // namespace

bool menu_key(AppState& app, keys::NamedKey key, Instant now) {
  ui::MenuState& menu = app.chrome.ui.menu;
  if (!menu.open) return false;
  const std::span<const ui::MenuRow> top = active_menu_bar(app.session);
  // The key is still taken, and the empty bar never reaches the modulo in `open_top_menu`.
  if (top.empty()) return true;
  // A copy, because `menu` is overwritten below while the old path is still needed.
  const ui::MenuPath open = *menu.open;
  switch (key) {
    case keys::NamedKey::Escape:
    case keys::NamedKey::ArrowLeft:
      if (open.depth > 1) {
        // The deepest submenu closes; its row stays highlighted.
        ui::MenuPath parent = open;
        // The path of a submenu is also the path of its row. With {0, 3} open at depth 2, the
        // parent becomes {0} at depth 1 and {0, 3} turns into the highlight; the freed slot is
        // zeroed so no old index stays behind.
        parent.idx[parent.depth - 1U] = 0;
        parent.depth = static_cast<std::uint8_t>(parent.depth - 1U);
        menu = ui::MenuState{parent, open};
      } else if (key == keys::NamedKey::Escape) {
        menu = {};
        // The title under a resting pointer would keep its hover fill and
        // look as if the menu were still open; it comes back when the
        // pointer moves.
        if (app.chrome.session && app.chrome.session->hovered &&
            app.chrome.session->hovered->kind() == dozu_du::WidgetKind::MenuTop) {
          app.chrome.session->hovered.reset();
        }
      } else {
        // Left at the top level moves to the previous menu, wrapping from the first to the last.
        menu = open_top_menu(top, static_cast<std::int32_t>(open.idx[0]) - 1,
                             availability(app.session, app.chrome));
      }
      return true;
    case keys::NamedKey::ArrowUp:
    case keys::NamedKey::ArrowDown:
      menu = ui::menu_move_highlight(top, menu, key == keys::NamedKey::ArrowDown ? 1 : -1,
                                     availability(app.session, app.chrome));
      return true;
    case keys::NamedKey::ArrowRight: {
      if (menu.highlight) {
        const ui::MenuRow* row = ui::menu_item_at_path(top, *menu.highlight);
        // Right enters a highlighted submenu that has rows; on any other row, or with no
        // highlight, it moves to the next top-level menu.
        if (row != nullptr && row->kind == ui::MenuRowKind::Submenu && !row->rows.empty()) {
          // The highlighted path becomes the open one, and the step of 1 from no highlight selects
          // a row inside it.
          menu = ui::menu_move_highlight(top, ui::MenuState{*menu.highlight, std::nullopt}, 1,
                                         availability(app.session, app.chrome));
          return true;
        }
      }
      menu = open_top_menu(top, static_cast<std::int32_t>(open.idx[0]) + 1,
                           availability(app.session, app.chrome));
      return true;
    }
    case keys::NamedKey::Enter:
      // Without a highlight Enter does nothing, but the key is still used up.
      if (menu.highlight) activate_row(app, top, *menu.highlight, now);
      return true;
    default:
      return true;  // an open menu keeps the keyboard
  }
}

void run_key(AppState& app, const KeyPressed& key, Instant now) {
  const std::optional<keys::LogicalKey> logical = logical_key_of(key);
  if (!logical) return;
  // The menu is asked before everything else, so its arrows, Enter and Escape do not also move the
  // caret or close a dialog.
  if (app.chrome.ui.menu.open && menu_key(app, logical->named, now)) {
    request_redraw(app.frame);
    return;
  }
  // A space's text arrives as typed text; it runs there, once.
  if (logical->named == keys::NamedKey::Space) return;
  const keys::Mods mods = mods_of(app.frame.modifiers);
  // Has to stand before the `input_held` test, which would otherwise swallow Escape while one of
  // these dialogs is open.
  if (logical->named == keys::NamedKey::Escape && (app.chrome.ui.para_dialog || app.chrome.ui.page_dialog)) {
    ui::close_all_overlays(app.chrome.ui);
    request_redraw(app.frame);
    return;
  }
  if (input_held(app.chrome)) {
    // The command the key names is dropped (and logged); text waits for
    // nothing either.
    if (const auto command = keys::resolve_key_chord(true, *logical, mods))
      command_blocked(app.chrome, *command);
    return;
  }
  if (app.session.sheet) {
    if (const auto command = keys::resolve_key_chord(true, *logical, mods)) {
      // A chord the workbook has no counterpart for falls through to the document handler, which
      // may receive a null document.
      if (run_on_workbook(app, *command)) return;
    }
  }
  // No text is passed with the key, since typed characters arrive through `run_text`.
  const doc_state::EditOutcome outcome =
      doc_state::handle_doc_key(app.session.doc.get(), *logical, std::nullopt, mods, key_options());
  run_deferred_action(app, outcome, now);
}

void run_text(AppState& app, std::string_view text, Instant now) {
  // Text typed with Ctrl or Super held is a shortcut, handled as a key.
  if ((app.frame.modifiers & (kModCtrl | kModSuper)) != 0 || text.empty() || input_held(app.chrome)) return;
  if (app.chrome.ui.menu.open) return;  // an open menu keeps the keyboard
  doc_state::EditOutcome outcome;
  // Exactly one space takes the key route, with its text and the modifiers; anything else, two
  // spaces included, is typed into the document directly.
  if (text == " ") {
    outcome = doc_state::handle_doc_key(app.session.doc.get(), keys::LogicalKey::key(keys::NamedKey::Space),
                                        text, mods_of(app.frame.modifiers), key_options());
  } else {
    outcome = doc_state::type_into_document(app.session.doc.get(), text);
  }
  run_deferred_action(app, outcome, now);
}

}  // namespace viewer::shell
