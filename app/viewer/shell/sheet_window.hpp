#pragma once
// The open workbook in the window: opening an .xlsx into it, the keys and
// text the spreadsheet takes, and its screen painted over the frame.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/render/scroll_reuse.hpp"
#include "viewer/sheet/host.hpp"
#include "viewer/sheet/session.hpp"
#include "viewer/shell/app_state.hpp"
#include "viewer/shell/sheet_screen.hpp"
#include "viewer/shell/window_event_types.hpp"

struct _cairo;

namespace viewer::ui::painter {
class Painter;
}

namespace viewer::shell {

// The window's side of what the open workbook asks for: notices, redraws,
// the save dialog and the recent list.
class ShellSheetHost final : public sheet::SheetHost {
 public:
  ShellSheetHost(AppState& app, Instant now) : app_(app), now_(now) {}
  void request_redraw() override;
  void show_error_toast(std::string text) override;
  void show_info_toast(std::string text) override;
  void replace_notices(std::string text) override;
  void restart_caret_blink() override;
  void report_not_in_build(std::string_view feature) override;
  bool modal_open() const override;
  std::optional<std::filesystem::path> ask_save_path(const std::string& suggested_name) override;
  void refresh_recent_files() override;
  void close_overlays_and_notices() override;
  void workbook_saved() override;

 private:
  AppState& app_;
  Instant now_;
};

bool workbook_open(const DocSession& session);

// Opens the path as a workbook; a failure is reported and leaves whatever
// was open as it was.
void open_workbook_file(AppState& app, std::string_view path, Instant now);

// The same in two steps, so that the file can be read and its workbook and
// first screen model built away from the window's thread (the window starts meanwhile): the
// read touches no application state; the install reports a failure or puts
// the workbook in the window, exactly as `open_workbook_file` does.
struct WorkbookRead {
  // The notice's line is chosen in the window's language at the install.
  struct Failure {
    bool too_large = false;                       // a file too large to read
    std::optional<zuzi_dez::WorkbookError> book;  // none: the file was not read
    std::string detail;                           // the journal's and the terminal's
  };
  std::string path;
  std::uint64_t size = 0;
  std::expected<sheet::SheetSession, Failure> session = std::unexpected(Failure{});
};
WorkbookRead read_workbook_file(std::string path);
void install_workbook_read(AppState& app, WorkbookRead read, Instant now);

// Puts an opened workbook in the window in place of what was open, whose
// unsaved edits go to a recovery copy first.
void put_workbook_in_window(AppState& app, sheet::SheetSession session, Instant now);

// Drops the open workbook (a document is about to take the window).
void close_workbook(DocSession& session);

// True when the open workbook took the key or the text.
bool sheet_window_key(AppState& app, const KeyPressed& key, Instant now);
bool sheet_window_text(AppState& app, std::string_view text, Instant now);
bool sheet_window_wheel(AppState& app, const MouseWheel& wheel, Instant now);
// A press on the grid, the sheet tabs or the formula bar; presses on the
// menu bar and the toolbar, and any press while a menu is open, are the
// chrome's (false).
bool sheet_window_press(AppState& app, const MousePressed& press, Instant now);

// The frame's bookkeeping of the tab strip, once the spreadsheet is painted.
void after_sheet_frame(AppState& app);

// Paints the spreadsheet screen over the whole window.
void paint_sheet_window(AppState& app, _cairo* cr, std::uint32_t width, std::uint32_t height, Instant now);

// The window title while a workbook is open.
std::optional<std::string> sheet_window_title(const DocSession& session);

}  // namespace viewer::shell
