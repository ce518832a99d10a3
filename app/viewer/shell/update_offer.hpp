#pragma once
// The update offer inside the window: the update logic's host over the
// application state (its clocks, toasts, redraws, overlays and the
// install command's queue), and the menu actions that check now, show
// what's new or open the about panel. The threads that check, download and
// install are started through hooks the windowed run fills; without them a
// check stays pending and nothing is fetched.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "viewer/shell/app_state.hpp"
#include "viewer/shell/window_event_types.hpp"
#include "viewer/ui/chrome/home/home_view.hpp"
#include "viewer/update/update_state.hpp"

namespace viewer::shell {

// Messages the update threads leave for the event loop.
struct UpdateMailbox {
  std::mutex lock;
  std::vector<update::UpdateMsg> messages;
};

class ShellUpdateHost final : public update::UpdateHost {
 public:
  explicit ShellUpdateHost(AppState& app) : app_(app) {}

  std::function<Instant()> monotonic = [] { return std::chrono::steady_clock::now(); };
  std::function<std::uint64_t()> unix_seconds;  // none: the system clock
  std::function<void(std::uint32_t)> start_check;
  std::function<void(const update::UpdateInfo&, std::uint32_t)> start_download;
  std::function<void(update::InstallJob, std::uint32_t)> start_install;
  // Writes the recovery copies before an install; none refuses the install.
  std::function<bool()> write_recovery;
  std::function<void(int)> end;
  // Where the threads `start_update_threads` starts post their messages.
  std::shared_ptr<UpdateMailbox> mailbox;

  Instant monotonic_now() override { return monotonic(); }
  std::uint64_t unix_now() override;
  i18n::Lang lang() override { return i18n::current_lang(); }
  bool has_event_sender() override { return static_cast<bool>(start_check); }
  void start_check_thread(std::uint32_t cycle) override;
  void start_download_thread(const update::UpdateInfo& info, std::uint32_t cycle) override;
  void start_install_thread(update::InstallJob job, std::uint32_t cycle) override;
  void show_info_toast(std::string text) override;
  void show_error_toast(std::string text) override;
  void request_redraw() override;
  void prepare_panel() override;
  void queue_install_command() override;
  bool write_recovery_copies() override { return write_recovery && write_recovery(); }
  void end_process(int code) override;

 private:
  AppState& app_;
};

// The application's host, made on first use.
update::UpdateHost& update_host(AppState& app);

// The menu's update actions: check now, what's new, about.
void check_updates_now(AppState& app);
void show_whats_new(AppState& app);
void show_about(WindowFrame& frame, Chrome& chrome);

// A key while an update panel shows: the panel takes it. Tab and Shift+Tab
// move the focus over its buttons, Enter and Space press the focused one,
// Escape is "Later", the arrows, Page Up and Down, Home and End scroll the
// what's-new notes; false when no panel shows.
bool update_panel_key_press(AppState& app, const KeyPressed& key);
// The what's-new panel's list moved by `step` notes (positive: towards the
// end), kept between the first note and the last one from which the rest
// still fit; false when that panel does not show.
bool scroll_whats_new(WindowFrame& frame, Chrome& chrome, std::int64_t step);
// A primary press while an update panel shows (it is modal: every press is
// its own); false when no panel shows.
bool update_panel_pointer_press(AppState& app, float x, float y);

// The face the chrome paints for the update state's open panel, if any.
std::optional<ui::UpdatePanelView> update_panel_view(const update::UpdateState& state);

// Fills the host's thread starters: each runs its work on a thread of its
// own, and the thread's message comes back through the idle turn
// (`collect_update_messages`), the loop woken by `WindowFrame::wake_loop`.
void start_update_threads(AppState& app);
// Applies the messages the update threads left; the idle turn calls it.
void collect_update_messages(Chrome& chrome);

// The update panel's mirror in the chrome and the installing flag follow
// the update state.
void sync_update_flags(Chrome& chrome);

}  // namespace viewer::shell
