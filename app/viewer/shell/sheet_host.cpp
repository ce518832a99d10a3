/*
 * Carries out workbook commands for the menus, toolbar and keys. An editor command is first turned
 * into a workbook command by workbook_command_of, workbook_has tells whether it is carried out
 * here, and the host's run passes it to the spreadsheet session. Editing commands go to an open
 * cell editor before the grid, and facts reports undo and redo by the same preference. The host
 * holds no workbook of its own: it finds the open one through the AppState on each call, and
 * sync_workbook_host creates or drops it as workbooks open and close.
 */
#include "viewer/shell/sheet_host.hpp"

#include <chrono>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app_state/journal.hpp"
#include "viewer/files/portal.hpp"
#include "viewer/i18n/format.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/sheet/input.hpp"
#include "viewer/sheet/save.hpp"
#include "viewer/shell/files_save.hpp"
#include "viewer/shell/sheet_commands.hpp"
#include "viewer/shell/sheet_window.hpp"
#include "viewer/ui/focus.hpp"
#include "viewer/ui/menu_tree.hpp"

namespace viewer::shell {

namespace {

using keys::SheetCommand;
using keys::SheetCommandKind;

// Keeps a reference to the AppState, which must outlive it. No pointer to the sheet is stored, so
// nothing here goes stale when the workbook changes.
class WorkbookHost final : public SheetHost {
 public:
  explicit WorkbookHost(AppState& app) : app_(app) {}

  bool has(const SheetCommand& command) const override { return workbook_has(command); }

  void run(const SheetCommand& command) override {
    // The sheet window is dereferenced just below, so a closed workbook has to stop here. Commands
    // that workbook_has refuses stop here too, whatever the caller checked.
    if (!workbook_has(command) || !workbook_open(app_.session)) return;
    const Instant now = std::chrono::steady_clock::now();
    sheet::SheetApp& sheet = app_.session.sheet_window->sheet;
    // Made afresh for each command, so everything one command does through it shares a single
    // time.
    ShellSheetHost services(app_, now);
    switch (command.kind) {
      case SheetCommandKind::Save:
        sheet::save_sheet_file(sheet, services);
        return;
      case SheetCommandKind::SaveAs:
        sheet::save_workbook_as(sheet, services);
        return;
      case SheetCommandKind::Undo:
      case SheetCommandKind::Redo:
        // In the cell editor they step its text; on the grid, the cell edits.
        if (!editor_command(sheet, services, command.kind)) {
          // Reached only when no cell editor is open; the last argument is true for redo and false
          // for undo.
          sheet::sheet_undo_redo(sheet, services, command.kind == SheetCommandKind::Redo);
        }
        return;
      case SheetCommandKind::Copy:
      case SheetCommandKind::Cut:
      case SheetCommandKind::Paste:
        // Only the cell editor's text has them; on the grid they do nothing.
        editor_command(sheet, services, command.kind);
        return;
      case SheetCommandKind::Close:
        // The window kept its unsaved edits in a recovery copy first
        // (`run_workbook_command`).
        sheet::close_workbook_session(sheet, services);
        // The recovery timer and path belong to the workbook just closed; left set, they would
        // carry over to whatever the session opens next.
        app_.session.recovery_timer.reset();
        app_.session.recovery_path.reset();
        return;
      case SheetCommandKind::Open:
      case SheetCommandKind::About:
        // The window's own: `run_workbook_command` carries them out.
        return;
      case SheetCommandKind::Bold:
        sheet::sheet_toggle_bold(sheet, services);
        return;
      case SheetCommandKind::Italic:
        sheet::sheet_toggle_italic(sheet, services);
        return;
      case SheetCommandKind::NumberFormat:
        sheet::sheet_set_number_format(sheet, services, static_cast<std::uint8_t>(command.number_format));
        return;
      case SheetCommandKind::ZoomIn:
      case SheetCommandKind::ZoomOut:
        // The last argument is the direction, true for in; the size of the step is left to
        // step_sheet_zoom.
        sheet::step_sheet_zoom(sheet, services, command.kind == SheetCommandKind::ZoomIn);
        return;
      case SheetCommandKind::Zoom100:
        sheet::set_sheet_zoom(sheet, services, 100);
        return;
      case SheetCommandKind::Tool:
        // Only the percent and currency slots get this far, since workbook_has refuses every other
        // tool.
        run_tool(sheet, services, command.tool);
        return;
      default:
        return;
    }
  }

  // Without an open workbook the facts stay at their defaults. Otherwise the grid's undo state is
  // filled in first and an open editor's replaces it. If the grid can undo but the editor's field
  // can't, can_undo ends up false, which agrees with run: it wouldn't reach the grid's edits
  // either.
  ui::WorkbookFacts facts() const override {
    ui::WorkbookFacts facts;
    if (!workbook_open(app_.session)) return facts;
    const sheet::SheetSession& session = *app_.session.sheet_window->sheet.session;
    if (session.grid) {
      facts.can_undo = session.grid->can_undo;
      facts.can_redo = session.grid->can_redo;
    }
    // An open cell editor undoes and redoes its own typing.
    if (session.editor) {
      const ui::FieldFacts field = ui::field_facts_of(session.editor->field.edit);
      facts.can_undo = field.can_undo;
      facts.can_redo = field.can_redo;
    }
    return facts;
  }

 private:
  // The toolbar's number-format buttons set their presets.
  static void run_tool(sheet::SheetApp& sheet, sheet::SheetHost& services, keys::ToolbarSlot slot) {
    if (slot == keys::ToolbarSlot::SheetPercent) {
      sheet::sheet_set_number_format(sheet, services,
                                     static_cast<std::uint8_t>(keys::NumberFormatKind::Percent));
    } else if (slot == keys::ToolbarSlot::SheetCurrency) {
      sheet::sheet_set_number_format(sheet, services,
                                     static_cast<std::uint8_t>(keys::NumberFormatKind::Currency));
    }
  }

  // The cell editor's own handling of an editing command; false when no
  // editor is open or it did not take the command.
  bool editor_command(sheet::SheetApp& sheet, sheet::SheetHost& services, SheetCommandKind kind) {
    // The only way to get false. Once an editor is open the command counts as taken, even when it
    // ends in a notice, so an undo meant for the editor's text never falls through to the grid's
    // edits.
    if (!sheet.session || !sheet.session->editor) return false;
    keys::CommandKind as;
    switch (kind) {
      case SheetCommandKind::Undo:
        as = keys::CommandKind::Undo;
        break;
      case SheetCommandKind::Redo:
        as = keys::CommandKind::Redo;
        break;
      case SheetCommandKind::Copy:
        as = keys::CommandKind::Copy;
        break;
      case SheetCommandKind::Cut:
        as = keys::CommandKind::Cut;
        break;
      // Paste lands here: run passes only Undo, Redo, Copy, Cut and Paste.
      default:
        as = keys::CommandKind::Paste;
        break;
    }
    // The call below dereferences the clipboard, so without one the command ends in a notice
    // instead.
    if (!app_.frame.clipboard) {
      clipboard_missing(kind == SheetCommandKind::Paste);
      return true;
    }
    sheet::sheet_run_command(sheet, services, keys::cmd::plain(as), *app_.frame.clipboard);
    return true;
  }

  // `reading` picks the paste wording over the copy wording. The redraw request follows so that
  // the notice gets painted.
  void clipboard_missing(bool reading) {
    const std::string& text = reading ? i18n::current_strings().edit.clipboard_read_failed
                                      : i18n::current_strings().edit.copy_failed;
    show_notice(app_.chrome, i18n::fill_template(text, {{"detail", "clipboard: no window system"}}));
    request_redraw(app_.frame);
  }

  AppState& app_;
};

}  // namespace

// The gate for both has and run: a command given a case in run's switch must be listed here as
// well, or run returns before reaching it. Open and About are listed although run does nothing for
// them, because the window carries them out itself.
bool workbook_has(const SheetCommand& command) {
  switch (command.kind) {
    case SheetCommandKind::Open:
    case SheetCommandKind::Save:
    case SheetCommandKind::SaveAs:
    case SheetCommandKind::Close:
    case SheetCommandKind::Undo:
    case SheetCommandKind::Redo:
    case SheetCommandKind::Cut:
    case SheetCommandKind::Copy:
    case SheetCommandKind::Paste:
    case SheetCommandKind::About:
    case SheetCommandKind::Bold:
    case SheetCommandKind::Italic:
    case SheetCommandKind::NumberFormat:
    case SheetCommandKind::ZoomIn:
    case SheetCommandKind::ZoomOut:
    case SheetCommandKind::Zoom100:
      return true;
    case SheetCommandKind::Tool:
      // Of the slots left as bare tools, the number-format buttons have
      // their counterparts in the session.
      return command.tool == keys::ToolbarSlot::SheetPercent ||
             command.tool == keys::ToolbarSlot::SheetCurrency;
    default:
      return false;
  }
}

std::unique_ptr<SheetHost> make_workbook_host(AppState& app) { return std::make_unique<WorkbookHost>(app); }

// Repeated calls are harmless: an existing host is kept while a workbook is open, and it also
// serves a workbook that replaced another, since it looks the sheet up on each call.
void sync_workbook_host(AppState& app) {
  if (!workbook_open(app.session)) {
    app.session.sheet.reset();
  } else if (!app.session.sheet) {
    app.session.sheet = make_workbook_host(app);
  }
}

// Translates only. The result may be a command that workbook_has refuses, such as New,
// FindReplace, Strike or an alignment, so getting one back doesn't mean it can be run.
std::optional<SheetCommand> workbook_command_of(const keys::Command& command) {
  using keys::CommandKind;
  const auto plain = [](SheetCommandKind kind) { return SheetCommand::plain(kind); };
  switch (command.kind) {
    case CommandKind::Save:
      return plain(SheetCommandKind::Save);
    case CommandKind::SaveAs:
      return plain(SheetCommandKind::SaveAs);
    case CommandKind::NewDocument:
      return plain(SheetCommandKind::New);
    case CommandKind::CloseDocument:
      return plain(SheetCommandKind::Close);
    case CommandKind::FindOpen:
      return plain(SheetCommandKind::FindReplace);
    case CommandKind::Undo:
      return plain(SheetCommandKind::Undo);
    case CommandKind::Redo:
      return plain(SheetCommandKind::Redo);
    case CommandKind::Copy:
      return plain(SheetCommandKind::Copy);
    case CommandKind::Cut:
      return plain(SheetCommandKind::Cut);
    case CommandKind::Paste:
      return plain(SheetCommandKind::Paste);
    case CommandKind::ZoomBy:
      // The factor gives only the direction: 1.25 becomes ZoomIn, 0.8 becomes ZoomOut, and exactly
      // 1.0 counts as in.
      return plain(command.amount >= 1.0f ? SheetCommandKind::ZoomIn : SheetCommandKind::ZoomOut);
    case CommandKind::ZoomTo:
      // Only exactly 1.0 has a counterpart; a request for 1.5 gives none.
      if (command.amount == 1.0f) return plain(SheetCommandKind::Zoom100);
      return std::nullopt;
    case CommandKind::ToggleMark:
      switch (command.mark) {
        case keys::MarkKind::Bold:
          return plain(SheetCommandKind::Bold);
        case keys::MarkKind::Italic:
          return plain(SheetCommandKind::Italic);
        case keys::MarkKind::Strike:
          return plain(SheetCommandKind::Strike);
        default:
          return std::nullopt;
      }
    case CommandKind::Align:
      switch (command.align) {
        case velm_wml::Justify::Start:
          return SheetCommand::aligned(keys::HAlign::Left);
        case velm_wml::Justify::Center:
          return SheetCommand::aligned(keys::HAlign::Center);
        case velm_wml::Justify::End:
          return SheetCommand::aligned(keys::HAlign::Right);
        case velm_wml::Justify::Both:
          return std::nullopt;
      }
      // The inner switch has no default, so a value outside its cases ends here.
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace viewer::shell
