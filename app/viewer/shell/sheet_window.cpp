/*
 * Routes window events to the open workbook and carries the workbook's requests back to the shell.
 * The key, text, wheel and press handlers find the sheet through open_sheet, wrap the event's
 * instant in a short-lived ShellSheetHost and pass both to the sheet functions; false leaves the
 * event to the caller. Opening has two steps: a read that needs only a path, and an install that
 * either reports the failure or swaps the workbook in. Modifiers are copied from the frame into
 * the sheet before keys, text and presses are acted on, because the branches here read them from
 * the sheet.
 */
#include "viewer/shell/sheet_window.hpp"

#include "viewer/shell/caret_blink.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>
#include <dozu_du/widget_scroll.hpp>
#include <nlohmann/json.hpp>

#include "app_state/journal.hpp"
#include "app_state/state_dir.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/files/portal.hpp"
#include "viewer/i18n/format.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/recent.hpp"
#include "viewer/sheet/input.hpp"
#include "viewer/sheet/menus.hpp"
#include "viewer/sheet/save.hpp"
#include "viewer/shell/chrome_posts.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/files_save.hpp"
#include "viewer/shell/open_route.hpp"
#include "viewer/shell/start_screen.hpp"
#include "viewer/ui/focus.hpp"

namespace viewer::shell {

namespace {

// Null both when no SheetWindow was made and when close_workbook left an empty SheetApp in it, so
// callers test one pointer for both. The pointer leads into the window the session owns; it is not
// for keeping past the event.
sheet::SheetApp* open_sheet(DocSession& session) {
  return session.sheet_window && session.sheet_window->sheet.session ? &session.sheet_window->sheet : nullptr;
}

// Menus, combos and dialogs take keys and presses before the grid does.
bool chrome_overlay_open(const Chrome& chrome) {
  // A modal is held apart from the popup list, so either one alone counts as open.
  const dozu_du::OverlayStack open = ui::open_overlays(chrome.ui);
  return !open.popups.empty() || open.modal != dozu_du::ModalKind::None;
}

// Needs an existing sheet_window; the callers have had a non-null open_sheet first. All four flags
// are overwritten, so a modifier released since the last event does not linger.
void sync_mods(DocSession& session, WindowFrame& frame) {
  sheet::Mods& mods = session.sheet_window->sheet.mods;
  mods.shift = (frame.modifiers & kModShift) != 0;
  mods.ctrl = (frame.modifiers & kModCtrl) != 0;
  mods.alt = (frame.modifiers & kModAlt) != 0;
  mods.super = (frame.modifiers & kModSuper) != 0;
}

std::optional<sheet::SheetKey> sheet_key_of(const KeyPressed& key) {
  using sheet::SheetKey;
  switch (key.key) {
    case Key::Enter:
      return SheetKey::Enter;
    case Key::Tab:
      return SheetKey::Tab;
    case Key::F2:
      return SheetKey::F2;
    case Key::ArrowLeft:
      return SheetKey::ArrowLeft;
    case Key::ArrowRight:
      return SheetKey::ArrowRight;
    case Key::ArrowUp:
      return SheetKey::ArrowUp;
    case Key::ArrowDown:
      return SheetKey::ArrowDown;
    case Key::PageUp:
      return SheetKey::PageUp;
    case Key::PageDown:
      return SheetKey::PageDown;
    case Key::Home:
      return SheetKey::Home;
    case Key::End:
      return SheetKey::End;
    case Key::Backspace:
      return SheetKey::Backspace;
    case Key::Delete:
      return SheetKey::Delete;
    case Key::Escape:
      return SheetKey::Escape;
    // These give no named key: typed text reaches the grid through sheet_window_text, and naming
    // it here as well would enter it twice.
    case Key::Character:
    case Key::Space:  // arrives as text too
    case Key::Other:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// The shell:: qualifier is needed: inside the class the plain name finds this method and hides the
// free function.
void ShellSheetHost::request_redraw() { shell::request_redraw(app_.frame); }
// Toasts carry the instant the host was built with, not the time of this call, so a host must not
// be kept from one event to the next.
void ShellSheetHost::show_error_toast(std::string text) {
  shell::show_error_toast(app_.frame, app_.chrome, std::move(text), now_);
}
void ShellSheetHost::show_info_toast(std::string text) {
  shell::show_info_toast(app_.frame, app_.chrome, std::move(text), now_);
}
void ShellSheetHost::replace_notices(std::string text) { show_notice(app_.chrome, std::move(text)); }
// Restarts the blink from the host's instant, then asks for a frame so the new phase can reach the
// screen.
void ShellSheetHost::restart_caret_blink() {
  shell::restart_caret_blink(app_.timers.caret_blink, now_);
  shell::request_redraw(app_.frame);
}
void ShellSheetHost::report_not_in_build(std::string_view feature) {
  not_in_this_build(app_.frame, app_.chrome, feature);
}
// Only a modal counts here. An open popup alone gives false, unlike in chrome_overlay_open.
bool ShellSheetHost::modal_open() const {
  return ui::open_overlays(app_.chrome.ui).modal != dozu_du::ModalKind::None;
}

// The desktop's save dialog; a person's cancel ends Save As silently, any
// other failure says why.
std::optional<std::filesystem::path> ShellSheetHost::ask_save_path(const std::string& suggested_name) {
  const files::FileFilter filters[] = {{"Excel (*.xlsx)", "xlsx"}};
  const files::DialogAnswer answer =
      files::portal_save_dialog(i18n::current_strings().file.save_as_prompt, suggested_name, filters);
  if (answer.kind == files::DialogAnswer::Kind::Chosen) return answer.path;
  // A cancel yields no notice and so no toast. Both cases end in nullopt, so the caller cannot
  // tell a cancel from a failure.
  if (std::optional<std::string> notice = dialog_failure_notice(answer)) {
    shell::show_error_toast(app_.frame, app_.chrome, std::move(*notice), now_);
  }
  return std::nullopt;
}

void ShellSheetHost::refresh_recent_files() { shell::refresh_recent_files(app_, now_); }

void ShellSheetHost::workbook_saved() { forget_recovery_copy(app_.session); }

void ShellSheetHost::close_overlays_and_notices() {
  ui::close_all_overlays(app_.chrome.ui);
  app_.chrome.notices.clear();
}

// A SheetWindow outlives its workbook, so its presence alone does not mean one is open.
bool workbook_open(const DocSession& session) {
  return session.sheet_window && session.sheet_window->sheet.session.has_value();
}

// There are three outcomes: a failure without `book` when the bytes could not be read, a failure
// with `book` when they could not be opened as a workbook, or a session. The path is set in each
// of them, so the install can name the file.
WorkbookRead read_workbook_file(std::string path) {
  WorkbookRead read;
  read.path = std::move(path);
  {
    // The size serves only the journal and the failure report. The error_code overload does not
    // throw on a failed lookup; the size then stays 0 and the read goes on.
    std::error_code error;
    const auto found = std::filesystem::file_size(std::filesystem::path(read.path), error);
    if (!error) read.size = static_cast<std::uint64_t>(found);
  }
  auto bytes = doc_state::read_package_file(std::filesystem::path(read.path));
  if (!bytes) {
    read.session =
        std::unexpected(WorkbookRead::Failure{bytes.error().too_large, std::nullopt,
                                              fmt::format("cannot read the file: {}", bytes.error().detail)});
    return read;
  }
  auto load = sheet::open_workbook_session(std::move(*bytes), sheet::today_serial());
  if (!load) {
    // The sentence is built before the error is moved into the failure; the other way round it
    // would describe a moved-from error.
    std::string detail = fmt::format("sml: {}", zuzi_dez::display(load.error()));
    read.session = std::unexpected(WorkbookRead::Failure{false, std::move(load.error()), std::move(detail)});
    return read;
  }
  read.session = sheet::sheet_session_new(std::move(*load), std::filesystem::path(read.path));
  return read;
}

void install_workbook_read(AppState& app, WorkbookRead read, Instant now) {
  if (!read.session) {
    // A workbook error is tested first because it has a sentence of its own. Without one the file
    // was never read, and too_large picks between the two general lines.
    const WorkbookRead::Failure& failure = read.session.error();
    const std::string reason = failure.book        ? sheet::cell_edit_error_text(*failure.book)
                               : failure.too_large ? i18n::current_strings().err.sheet_too_complex
                                                   : i18n::current_strings().err.cannot_read_file;
    report_open_failure(app, read.path, read.size, reason, failure.detail);
    return;
  }
  sheet::WorkbookLoad& load = read.session->load;
  // Written while `load` still holds its figures, since the call below moves it away. An absent
  // engine error is logged as an empty string.
  app_state::log_event("open", {{"file", read.path},
                                {"bytes", read.size},
                                {"ok", true},
                                {"parse_ms", load.load_ms},
                                {"calc_ms", load.calc_ms},
                                {"computed", load.computed},
                                {"formulas", load.formulas},
                                {"engine_error", load.engine_error.value_or("")},
                                {"sheets", load.workbook->sheets.size()}});
  // The workbook loaded: only now does what was open give way.
  put_workbook_in_window(app, sheet::sheet_session_new(std::move(load), std::filesystem::path(read.path)),
                         now);
  // Reached only after a successful install, so a file that failed to open is not added. The path
  // is still whole here, as only the load was moved out of `read`.
  settings::add_recent_file(std::filesystem::path(read.path), app_state::unix_now_secs());
}

void put_workbook_in_window(AppState& app, sheet::SheetSession session, Instant now) {
  // Has to run first: the lines below drop the document and the old sheet, and with them the edits
  // this call is meant to keep.
  keep_unsaved_before_leaving(app, now);
  app.session.doc.reset();
  // An existing SheetWindow is reused, so its painter and last frame's pixels carry over from one
  // workbook to the next.
  if (!app.session.sheet_window) app.session.sheet_window = std::make_unique<SheetWindow>();
  // A fresh SheetApp drops the state tied to the previous workbook before the new session goes in.
  app.session.sheet_window->sheet = sheet::SheetApp{};
  app.session.sheet_window->sheet.session = std::move(session);
  app.chrome.notices.clear();
  // The copy of what was open stays; this workbook's copies go to a file of their own.
  app.session.recovery_timer.reset();
  app.session.recovery_path.reset();
  request_redraw(app.frame);
}

void open_workbook_file(AppState& app, std::string_view path, Instant now) {
  // What the reading took is past by the time the workbook shows.
  const auto began = std::chrono::steady_clock::now();
  WorkbookRead read = read_workbook_file(std::string(path));
  // A read of 2 seconds makes the install run at now + 2 s; with the plain `now`, the instants it
  // passes on would already lie 2 seconds back.
  install_workbook_read(app, std::move(read), now + (std::chrono::steady_clock::now() - began));
}

// Empties the sheet but leaves the SheetWindow in place for the next workbook. No copy of unsaved
// edits is made here, so a caller that needs one makes it beforehand.
void close_workbook(DocSession& session) {
  if (session.sheet_window) session.sheet_window->sheet = sheet::SheetApp{};
}

// Tries the Ctrl shortcuts first, then an open sheet menu, then the named grid keys. With a chrome
// overlay open it gives false before touching any state.
bool sheet_window_key(AppState& app, const KeyPressed& key, Instant now) {
  sheet::SheetApp* sheet = open_sheet(app.session);
  if (sheet == nullptr || chrome_overlay_open(app.chrome)) return false;
  sync_mods(app.session, app.frame);
  ShellSheetHost host(app, now);
  // Ctrl with a character does not get as far as the grid: three letters are handled here and the
  // others go back to the caller. An open sheet menu stays open in this branch.
  if (sheet->mods.ctrl && key.key == Key::Character) {
    switch (key.character) {
      case U's':
        return sheet->mods.shift ? sheet::save_workbook_as(*sheet, host)
                                 : sheet::save_sheet_file(*sheet, host);
      case U'z':
        // Shift is the redo flag, so Ctrl+Shift+Z makes the same call as Ctrl+Y.
        return sheet::sheet_undo_redo(*sheet, host, sheet->mods.shift);
      case U'y':
        return sheet::sheet_undo_redo(*sheet, host, true);
      default:
        return false;
    }
  }
  // Escape closes an open menu of the sheet; any other key closes it and
  // goes on to the grid.
  if (sheet::sheet_menu_open(*sheet)) {
    sheet::close_sheet_menus(*sheet, host);
    // Escape ends here so that one press does not close the menu and act on the grid too.
    if (key.key == Key::Escape) return true;
  }
  const std::optional<sheet::SheetKey> named = sheet_key_of(key);
  // A plain character counts as taken although nothing is done with it yet; sheet_window_text
  // enters it. Space and other unnamed keys give false.
  if (!named) return key.key == Key::Character && !sheet->mods.ctrl;  // characters arrive as text
  return sheet::sheet_key_press(*sheet, host, *named, {});
}

bool sheet_window_text(AppState& app, std::string_view text, Instant now) {
  sheet::SheetApp* sheet = open_sheet(app.session);
  if (sheet == nullptr || chrome_overlay_open(app.chrome)) return false;
  sync_mods(app.session, app.frame);
  // Text that comes with Ctrl or Super held is swallowed, so a shortcut's letter does not land in
  // a cell. Alt is not tested, so text typed with it is entered.
  if (sheet->mods.ctrl || sheet->mods.super) return true;
  ShellSheetHost host(app, now);
  sheet::sheet_key_press(*sheet, host, sheet::SheetKey::Character, text);
  return true;
}

// Takes the wheel whatever overlay is open and leaves the modifiers as they were, so a caller that
// wants a popup to scroll must offer it the wheel first.
bool sheet_window_wheel(AppState& app, const MouseWheel& wheel, Instant now) {
  sheet::SheetApp* sheet = open_sheet(app.session);
  if (sheet == nullptr) return false;
  ShellSheetHost host(app, now);
  sheet::sheet_wheel_scroll(*sheet, host, wheel.x, wheel.y, wheel.pixels);
  app.timers.scroll_activity_at = now;
  return true;
}

namespace {

// The zoom control of the bottom bar zooms the sheet.
bool sheet_zoom_press(Chrome& chrome, Prefs& prefs, sheet::SheetApp& sheet, sheet::SheetHost& host,
                      const dozu_du::WidgetId& hit, float x) {
  switch (hit.status_id()) {
    case dozu_du::StatusId::ZoomIn:
      sheet::step_sheet_zoom(sheet, host, true);
      return true;
    case dozu_du::StatusId::ZoomOut:
      sheet::step_sheet_zoom(sheet, host, false);
      return true;
    case dozu_du::StatusId::Zoom:
      sheet::set_sheet_zoom(sheet, host, 100);
      return true;
    case dozu_du::StatusId::ZoomSlider: {
      // The hit id carries no rectangle, so the slider's region is looked up again in the frame to
      // place x along it.
      for (const dozu_du::HitRegion& region : chrome_session(chrome, prefs).frame.regions) {
        if (region.id != hit) continue;
        const dozu_du::SliderSpec slider{static_cast<double>(sheet::kMinSheetZoom),
                                         static_cast<double>(sheet::kMaxSheetZoom),
                                         static_cast<double>(sheet.session->view.zoom_percent), 5.0, true};
        const double value = std::round(dozu_du::slider_value_at(slider, region.rect, x));
        // The clamp comes before the cast because converting a negative double to an unsigned type
        // is undefined. A value of 87.6 becomes 88, and -3.2 becomes -3 and then 1.
        sheet::set_sheet_zoom(sheet, host, static_cast<std::uint32_t>(std::clamp(value, 1.0, 1000.0)));
        break;
      }
      // The press is taken even if no region matched; the zoom then stays as it was.
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

// Works from the outside in: the sheet list closes, an open menu takes the press or closes, the
// two menu buttons toggle, and only then does the kind of widget decide. Right presses and presses
// under a chrome overlay go back before anything is closed.
bool sheet_window_press(AppState& app, const MousePressed& press, Instant now) {
  sheet::SheetApp* sheet = open_sheet(app.session);
  if (sheet == nullptr || press.right || chrome_overlay_open(app.chrome)) return false;
  // The grid, the tab strip and the formula bar are the sheet's; the menu
  // bar and the toolbar go through the chrome's dispatch.
  const std::optional<dozu_du::WidgetId> hit =
      dozu_du::frame_topmost_hit(chrome_session(app.chrome, app.prefs).frame, press.x, press.y);
  sync_mods(app.session, app.frame);
  ShellSheetHost host(app, now);
  // The list of all sheets closes on a press anywhere but the tab strip.
  if (sheet->session->view.sheet_list_open && (!hit || hit->kind() != dozu_du::WidgetKind::SheetTab))
    sheet::close_sheet_list(*sheet, host);
  // An open menu of the sheet takes a press on its rows; any other press
  // closes it, and a press on its own button only closes it.
  const bool number_button =
      hit && hit->kind() == dozu_du::WidgetKind::Tool && hit->tool_id() == dozu_du::ToolId::SheetNumberFormat;
  const bool stats_button =
      hit && hit->kind() == dozu_du::WidgetKind::Status && hit->status_id() == dozu_du::StatusId::StatsPick;
  if (sheet::sheet_menu_open(*sheet)) {
    // A row that press_sheet_menu_row does not take falls through, and the menu closes as for any
    // other press.
    if (hit && hit->kind() == dozu_du::WidgetKind::ComboItem &&
        sheet::press_sheet_menu_row(*sheet, host, static_cast<std::uint32_t>(hit->index())))
      return true;
    // Read before the menus close, while the flags still tell which one was open. Without this
    // test the toggle below would open the menu again at once.
    const bool own_button = (number_button && sheet->session->view.number_menu_open) ||
                            (stats_button && sheet->session->view.stats_menu_open);
    sheet::close_sheet_menus(*sheet, host);
    if (own_button) return true;
  }
  if (number_button) {
    sheet::toggle_number_menu(*sheet, host);
    return true;
  }
  if (stats_button) {
    sheet::toggle_stats_menu(*sheet, host);
    return true;
  }
  // A press on nothing is given back only here, after the open list and menu have had their chance
  // to close on it.
  if (!hit) return false;
  switch (hit->kind()) {
    case dozu_du::WidgetKind::Grid:
    case dozu_du::WidgetKind::SheetTab:
    case dozu_du::WidgetKind::Formula:
      break;
    // The statistics button was dealt with above, so what can be taken here is the zoom control;
    // other status widgets give false.
    case dozu_du::WidgetKind::Status:
      return sheet_zoom_press(app.chrome, app.prefs, *sheet, host, *hit, press.x);
    default:
      return false;
  }
  // The widget kind has only settled whose press it is; the sheet gets the window coordinates.
  return sheet::sheet_pointer_event(*sheet, host, press.x, press.y);
}

void after_sheet_frame(AppState& app) {
  sheet::SheetApp* sheet = open_sheet(app.session);
  if (sheet == nullptr) return;
  // No event instant is passed in, so the host takes the clock's time.
  ShellSheetHost host(app, std::chrono::steady_clock::now());
  sheet::tab_strip_after_frame(*sheet, host);
}

std::optional<std::string> sheet_window_title(const DocSession& doc_session) {
  if (!workbook_open(doc_session)) return std::nullopt;
  const sheet::SheetSession& session = *doc_session.sheet_window->sheet.session;
  const auto& sheets = session.load.workbook->sheets;
  // A view index past the end of the list gives an empty name instead of reading out of range.
  const std::string sheet_name = session.view.sheet < sheets.size() ? sheets[session.view.sheet].name : "";
  // Any difference counts as unsaved: saved at generation 4 and now at 5 shows the mark, and equal
  // numbers show none.
  const bool unsaved = session.load.workbook->generation != session.saved_generation;
  return i18n::fill_template(i18n::current_strings().app.sheet_title,
                             {{"mark", unsaved ? i18n::current_strings().app.unsaved_mark : ""},
                              {"name", session.name},
                              {"sheet", sheet_name}});
}

}  // namespace viewer::shell
