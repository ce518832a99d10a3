#pragma once
// The one record every handler of the window's event loop reads and changes,
// and the few services they all share: redraw requests and the two toasts.

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <dozu_du/registry.hpp>
#include <dozu_du/theme.hpp>
#include <dozu_du/widget_scroll.hpp>

#include "viewer/keys/command.hpp"
#include "viewer/keys/panel_action.hpp"
#include "viewer/present/diag.hpp"
#include "viewer/present/presenter.hpp"
#include "viewer/settings/settings.hpp"
#include "viewer/shell/caret_blink.hpp"
#include "viewer/shell/table_status.hpp"
#include "viewer/ui/state.hpp"
#include "viewer/ui/text_commands.hpp"
#include "viewer/update/update_state.hpp"

namespace viewer::doc_state {
class DocState;
}
namespace viewer::ui {
struct HomeScreenState;
}

namespace viewer::shell {

class LoopProbe;

using Instant = std::chrono::steady_clock::time_point;

using DocState = doc_state::DocState;
struct DocView;
struct RedrawCache;
class SheetHost;
using HomeScreenState = ui::HomeScreenState;
struct ChromeSession;
struct SheetWindow;
struct ColourPicker;
struct PendingSaveAs;
struct DocInput;
struct FindPanel;

// One monitor as the window shell knows it, in physical pixels.
struct MonitorArea {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const MonitorArea&) const = default;
};

// The colour scheme the desktop asks applications for, where it says one.
enum class SystemTheme : std::uint8_t { Light, Dark };

// What the handlers need of the window; the platform adapter implements it
// and tests use a recording stand-in.
class WindowPort {
 public:
  virtual ~WindowPort() = default;
  // Asks for one RedrawRequested event; requests before it are merged.
  virtual void request_redraw() = 0;
  // The inner size in physical pixels.
  virtual std::pair<std::uint32_t, std::uint32_t> inner_size() const = 0;
  virtual float scale_factor() const = 0;
  virtual void set_title(std::string_view title) = 0;
  // The pointer's shape: 0 default, 1 column resize, 2 row resize, 3 pointer.
  virtual void set_cursor(std::uint8_t /*shape*/) {}
  // The monitors, in the platform's order; none where it names none.
  virtual std::vector<MonitorArea> monitors() const { return {}; }
  // Moves the window's outer top-left corner (ignored where the platform
  // does not let windows place themselves).
  virtual void set_outer_position(std::int32_t /*x*/, std::int32_t /*y*/) {}
  // Asks for an inner size in physical pixels; true when the size was
  // applied at once and no resize event will report it.
  virtual bool request_inner_size(std::uint32_t /*width*/, std::uint32_t /*height*/) { return false; }
  // The desktop's colour scheme; none where the platform reports none.
  virtual std::optional<SystemTheme> system_theme() const { return std::nullopt; }
};

struct Rect {
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;
  float width() const noexcept { return x1 - x0; }
  float height() const noexcept { return y1 - y0; }
  bool contains(float x, float y) const noexcept { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  bool operator==(const Rect&) const = default;
};

// What the last painted frame left for pointer routing and the viewport.
struct LastFrame {
  Rect view_rect;  // the document view
  Rect area_rect;  // the whole window
};

struct Toast {
  std::string text;
  Instant shown;
};

// Milliseconds since `started_at` of the first and the latest unsaved edit.
struct RecoveryTimer {
  std::uint64_t first = 0;
  std::uint64_t latest = 0;
};

struct ResizeBurst {
  Instant first;
  Instant latest;
};

struct RelayoutTime {
  double ms = 0;
  bool pages_changed = false;
};

// Menu and toolbar commands wait here until a frame has shown the action
// that queued them. Several may wait: none replaces another.
struct QueuedCommand {
  keys::Command command;
  bool painted = false;
};

struct AppState {
  AppState();
  ~AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // Launch and mode.
  bool sheet_mode = false;
  bool cpu_present = false;
  dozu_du::ScrollerStyle scroller_style = dozu_du::ScrollerStyle::Overlay;
  bool scroller_fixed = false;
  bool theme_from_cli = false;
  dozu_du::Theme theme_light;
  dozu_du::Theme theme_dark;
  bool dark_paper = false;

  // Notices and toasts.
  std::vector<std::string> notices;
  std::optional<Toast> info_toast;
  std::optional<Toast> error_toast;

  // The open document, and what the shell keeps beside it for painting.
  std::unique_ptr<DocState> doc;
  std::unique_ptr<DocView> doc_view;
  // The open workbook's commands; none while no workbook is open.
  std::unique_ptr<SheetHost> sheet;
  std::unique_ptr<SheetWindow> sheet_window;  // the open workbook on screen
  std::uint64_t document_counter = 0;
  std::uint64_t last_revision_seen = 0;
  std::uint64_t last_generation_seen = 0;  // the open workbook's, as the recovery timer last saw it
  std::optional<RecoveryTimer> recovery_timer;
  std::optional<std::filesystem::path> recovery_path;
  bool recovery_failure_shown = false;          // one notice until a copy is written again
  std::shared_ptr<const HomeScreenState> home;  // the start screen's rows, replaced whole
  std::deque<QueuedCommand> queued_commands;
  std::optional<RelayoutTime> relayout_ms;

  // Window and frame.
  std::shared_ptr<WindowPort> window;
  std::optional<present::Presenter> presenter;
  std::string presenter_line;
  std::optional<LastFrame> last_frame;
  float ui_scale = 1.0f;
  bool first_frame_presented = false;
  std::unique_ptr<RedrawCache> redraw_cache;      // page images and the frame, kept between redraws
  std::shared_ptr<ChromeSession> chrome_session;  // the context menu, hover, painter, last chrome frame

  // Zoom and scroll of the document view.
  float zoom = 1.0f;
  bool manual_zoom = false;
  float scroll_x = 0;
  float scroll_y = 0;

  // The chrome: menus, combos, dialogs and focus.
  ui::ChromeState chrome;
  // The desktop's clipboard.
  std::shared_ptr<ui::Clipboard> clipboard;

  // Preferences the panel actions switch (also kept in "ui.json").
  keys::Appearance appearance = keys::Appearance::System;
  bool ruler_visible = true;
  settings::RulerUnit ruler_unit = settings::RulerUnit::Cm;
  bool canvas_texture = true;
  settings::RendererPref renderer = settings::RendererPref::Cpu;

  // Input.
  std::uint16_t modifiers = 0;
  float pointer_x = 0;
  float pointer_y = 0;
  bool pointer_inside = false;

  // Timers.
  Instant started_at;
  Instant recent_refreshed_at;
  std::optional<ResizeBurst> resize_burst;
  bool resize_settled = false;
  std::optional<Instant> scroll_activity_at;
  bool scroll_recent = false;

  // An update is being installed: commands wait for it.
  bool update_installing = false;

  // The loop ends after the current turn.
  bool exit_requested = false;

  // Combo panels, the colour picker, themes and the update offer.
  bool combo_has_current = false;
  std::shared_ptr<const std::vector<std::string>> font_names;  // filled when a font list first opens
  std::shared_ptr<const settings::DocDefaultsPrefs> doc_defaults;
  std::shared_ptr<ColourPicker> colour_picker;  // none while the picker is closed
  std::vector<std::string> recent_colours;      // most recent first
  dozu_du::ThemeRegistry themes;
  std::size_t theme_index = 0;
  update::UpdateState update;
  std::shared_ptr<update::UpdateHost> update_host;  // made on first use; the windowed run gives it threads

  // Files: the Save As dialog in flight (its thread wakes the loop through
  // `wake_loop`).
  std::shared_ptr<PendingSaveAs> save_as_dialog;
  // The path the pending delete confirmation (`chrome.confirmation`) names.
  std::string confirm_path;
  // Pointer on the document, input-method composition and the find panel.
  std::shared_ptr<DocInput> input;
  std::shared_ptr<FindPanel> find;
  // Wakes the event loop from another thread (a background search or the
  // Save As dialog that finished); set by the windowed run.
  std::function<void()> wake_loop;
  // Presentation diagnostics ("diag.log"); absent until the window exists.
  std::optional<present::PresentDiag> present_diag;
  // The performance probe watching the loop; none in normal runs.
  std::shared_ptr<LoopProbe> loop_probe;
  // Sidebar widths read from the settings at start (logical pixels): the
  // chrome's sidebars start at them.
  float sidebar_left_start = 280.0f;
  float sidebar_right_start = 280.0f;

  // The focused text field's caret blink.
  CaretBlink caret_blink;

  // The caret's table position, kept with the document, revision and caret
  // it was computed for; refreshed by whoever asks (snapshots included).
  mutable std::optional<TableStatusCache> table_status_cache;

  // Pages an opened document is laid out to before it is shown; the rest
  // follows in the idle turns. Every page unless the windowed run says less.
  std::uint64_t first_layout_pages = std::numeric_limits<std::uint64_t>::max();
};

// A fresh state: the theme family of the settings, every other field at its
// initial value, `started_at` = now.
std::unique_ptr<AppState> app_state_new(bool sheet_mode, bool cpu_present, Instant now);

// Asks the window (when there is one) for a redraw.
void request_redraw(AppState& app);

// A toast replaces the other kind and the notices, and restarts its lifetime.
void show_error_toast(AppState& app, std::string text, Instant now);
void show_info_toast(AppState& app, std::string text, Instant now);

// The theme the document view paints with.
// Whether the appearance preference picks the dark theme on a desktop that
// reports `system` (none: X11 alone reports nothing).
bool dark_theme_chosen(keys::Appearance appearance, std::optional<SystemTheme> system);
const dozu_du::Theme& active_theme(const AppState& app);

}  // namespace viewer::shell
