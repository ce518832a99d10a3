#pragma once
// The one way an action runs, whoever gives it: a key through the key table,
// a menu row, a toolbar button, a combo or library row, a preference row or
// the idle turn's queue. A `Command` goes to the open document and then to
// the deferred action; a `PanelAction` changes preferences, panels, lists and
// tables, or goes to the open workbook.

#include <optional>
#include <span>
#include <string>

#include <dedi_rareravu/line_edit.hpp>
#include <dozu_du/frame_ids.hpp>

#include "viewer/doc_state/key_commands.hpp"
#include "viewer/keys/key_table.hpp"
#include "viewer/keys/panel_action.hpp"
#include "viewer/shell/app_state.hpp"
#include "viewer/shell/sheet_commands.hpp"
#include "viewer/shell/window_event_types.hpp"
#include "viewer/ui/menu_tree.hpp"

namespace viewer::shell {

// The options of the document's key commands; the list setting is read
// from "ui.json" each time it is asked.
doc_state::KeyOptions key_options();

// What decides, this moment, whether an action may run.
ui::Availability availability(const DocSession& session, const Chrome& chrome);

// The menus in use: the spreadsheet's eight while a workbook is open, else
// the word processor's seven.
std::span<const ui::MenuRow> active_menu_bar(const DocSession& session);

// Runs a command on the open document, then what it asks of the application.
// Refused while an update is being installed.
void run_command(AppState& app, const keys::Command& command, Instant now);

// Menus, the context menu, the toolbar and the combo panels: the focused
// drop-down field is settled, every overlay closed, then the action runs.
void dispatch_command(AppState& app, const keys::MenuAction& action, Instant now);

// The colour picker's hex field settled as an action runs: its text (its
// composition ended) as "#" and six upper-case digits, or none when it is no
// colour ("1a2" gives "#11AA22").
std::optional<std::string> settled_hex_text(dedi_rareravu::LineEdit field);

// One panel action on the application state.
void execute_command(AppState& app, const keys::PanelAction& action, Instant now);

// A press over the menu bar or an open menu, given the element under the
// pointer (none: an area without one). True when the menus took the press.
bool menu_bar_press(AppState& app, const std::optional<dozu_du::WidgetId>& element, Instant now);

// Keys while a menu is open: Up and Down move the highlight, Left and Right
// go to the neighbouring menu (wrapping), Enter runs or opens the
// highlighted row, Escape closes. True when the key was the menus'.
bool menu_key(AppState& app, keys::NamedKey key, Instant now);

// A key press: the menus when one is open, else the key table and the
// document.
void run_key(AppState& app, const KeyPressed& key, Instant now);
// Typed or committed text for the document.
void run_text(AppState& app, std::string_view text, Instant now);

}  // namespace viewer::shell
