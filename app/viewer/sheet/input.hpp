#pragma once
// Keys, pointer presses, wheel steps and commands on the open workbook: the
// active cell, sheet switching, the in-cell editor, cell edits, undo and redo.
// Every entry answers whether it took the input; none does anything without
// an open workbook.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <zuzi_dez/edit.hpp>
#include <zuzi_dez/format_edit.hpp>

#include "viewer/keys/command.hpp"
#include "viewer/sheet/host.hpp"
#include "viewer/ui/text_commands.hpp"

namespace viewer::sheet {

enum class SheetKey : std::uint8_t {
  Character,
  Enter,
  Tab,
  Space,
  ArrowDown,
  ArrowUp,
  ArrowLeft,
  ArrowRight,
  End,
  Home,
  Backspace,
  Delete,
  Escape,
  PageUp,
  PageDown,
  F2,
  Other,
};

enum class MoveDir : std::uint8_t { Stay = 0, Down = 1, Up = 2, Right = 3, Left = 4 };

inline constexpr std::uint32_t kPageRows = 20;

bool sheet_key_press(SheetApp& app, SheetHost& host, SheetKey key, std::string_view text);
bool sheet_pointer_event(SheetApp& app, SheetHost& host, float x, float y);
// Wheel lines (positive: up), or pixels when `pixels`.
bool sheet_wheel_scroll(SheetApp& app, SheetHost& host, float dx, float dy, bool pixels);
bool sheet_text_input(SheetApp& app, SheetHost& host, const ui::ImeEvent& event);
bool sheet_run_command(SheetApp& app, SheetHost& host, const keys::Command& command,
                       ui::Clipboard& clipboard);
bool sheet_undo_redo(SheetApp& app, SheetHost& host, bool redo);

// False when the editor held a commit the workbook refused (the editor then
// stays open with its text); true otherwise, also without an editor.
// A refused commit shows its notice; with `keep_refused` the editor stays
// open with its text, otherwise the text is gone.
bool commit_cell_edit(SheetApp& app, SheetHost& host, MoveDir move, bool keep_refused = false);
void set_active_cell(SheetApp& app, std::uint32_t col, std::uint32_t row);
// Moves the far corner of the selected range (the active cell stays).
void extend_selection(SheetApp& app, std::uint32_t col, std::uint32_t row);

// Cell formats on the selected range (the active cell without a range), one
// undo step each: bold and italic follow the active cell's font (on when it
// is off), a number-format preset of the menu (0 automatic ... 9 date and
// time) sets its format. An open editor commits first. A refused change
// shows its notice and changes nothing.
bool sheet_toggle_bold(SheetApp& app, SheetHost& host);
bool sheet_toggle_italic(SheetApp& app, SheetHost& host);
bool sheet_set_number_format(SheetApp& app, SheetHost& host, std::uint8_t preset);
// The format change a preset stands for.
zuzi_dez::CellFormatChange number_format_change(std::uint8_t preset);
// The preset the cell's number format is, 0 (automatic) when none is.
std::uint8_t number_preset_of(const zuzi_dez::Workbook& workbook, std::size_t sheet, CellAddr cell);
// The same for a cell style by its index.
std::uint8_t number_preset_of_style(const zuzi_dez::WorkbookStyles& styles, std::uint32_t style);

// The sheet's zoom, clamped to [kMinSheetZoom, kMaxSheetZoom]: the axes are
// rebuilt at the new scale and the scroll keeps its place.
void set_sheet_zoom(SheetApp& app, SheetHost& host, std::uint32_t percent);
// One step in or out (10 % steps), as the zoom control's buttons take it.
void step_sheet_zoom(SheetApp& app, SheetHost& host, bool in);
void switch_sheet(SheetApp& app, SheetHost& host, std::size_t index);
bool start_cell_edit(SheetApp& app, SheetHost& host, bool caret_mode, std::string_view text);
void editor_insert_text(SheetApp& app, SheetHost& host, std::string_view text);
void cancel_cell_edit(SheetApp& app, SheetHost& host);
bool clear_active_cell(SheetApp& app, SheetHost& host);
bool editor_pick_cell(SheetApp& app, SheetHost& host, std::uint32_t col, std::uint32_t row);
void apply_editor_line(SheetApp& app, dedi_rareravu::LineEdit line);
void close_sheet_list(SheetApp& app, SheetHost& host);
void scroll_sheet_tabs(SheetApp& app, SheetHost& host, bool forward);
void close_workbook_session(SheetApp& app, SheetHost& host);

// Before a redraw: new axes when the window's scale moved by 0.001 or more
// (the scroll follows in proportion).
void sync_sheet_scale(SheetSession& session, float scale);
// After a redraw: the tab strip's shown count, and the strip scrolled to the
// active sheet's tab while `tab_follow` asks for it (another redraw then).
void tab_strip_after_frame(SheetApp& app, SheetHost& host);

// The text of the `err` section for a refused cell edit.
std::string cell_edit_error_text(const zuzi_dez::WorkbookError& error);

// The formula parser's message for a formula edit it cannot read; none for
// a readable formula or another edit.
std::optional<std::string> formula_parse_failure(const zuzi_dez::CellEdit& edit);

}  // namespace viewer::sheet
