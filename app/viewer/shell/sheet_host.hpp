#pragma once
// The open workbook's commands as the menus, the toolbar and the keys give
// them: which ones this build's workbook carries out, running them on the
// spreadsheet session, and the facts the menus are enabled by.

#include <memory>
#include <optional>

#include "viewer/keys/command.hpp"
#include "viewer/keys/panel_action.hpp"
#include "viewer/shell/app_state.hpp"

namespace viewer::shell {

class SheetHost;

// Whether the workbook host carries out the command. Everything else the
// spreadsheet's menus and toolbar name is missing from this build.
bool workbook_has(const keys::SheetCommand& command);

// The host over the window's open workbook (`DocSession::sheet_window`).
std::unique_ptr<SheetHost> make_workbook_host(AppState& app);

// `DocSession::sheet` follows the window: a host while a workbook is open,
// none otherwise. Called wherever a workbook may have opened or closed.
void sync_workbook_host(AppState& app);

// The workbook command an editor command stands for while a workbook is
// open (Ctrl+S saves it, Ctrl+B makes its cell bold...); none for commands
// that mean nothing to a workbook.
std::optional<keys::SheetCommand> workbook_command_of(const keys::Command& command);

}  // namespace viewer::shell
