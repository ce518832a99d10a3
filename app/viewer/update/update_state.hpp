#pragma once
// The event-loop side of updates: the state of the current offer, when
// checks start, what the threads' messages change, the panels with their
// buttons and keys, "Later", what's new, and the start and end of an
// installation. Painting the panels belongs to the chrome.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "viewer/i18n/strings.hpp"
#include "viewer/update/install.hpp"
#include "viewer/update/update_error.hpp"

namespace viewer::update {

using Instant = std::chrono::steady_clock::time_point;

namespace status {
struct Idle {
  bool operator==(const Idle&) const = default;
};
struct Checking {
  bool operator==(const Checking&) const = default;
};
struct UpToDate {
  bool operator==(const UpToDate&) const = default;
};
struct Downloading {
  UpdateInfo info;
  bool operator==(const Downloading&) const = default;
};
struct Ready {
  UpdateInfo info;
  std::filesystem::path package;
  bool operator==(const Ready&) const = default;
};
struct Installing {
  Version version;
  bool operator==(const Installing&) const = default;
};
struct Failed {
  UpdateError error;
  bool operator==(const Failed&) const = default;
};
struct Snoozed {
  Version version;
  bool operator==(const Snoozed&) const = default;
};
}  // namespace status

using UpdateStatus = std::variant<status::Idle, status::Checking, status::UpToDate, status::Downloading,
                                  status::Ready, status::Installing, status::Failed, status::Snoozed>;

enum class UpdateStatusKind : std::uint8_t {
  Idle,
  Checking,
  UpToDate,
  Downloading,
  Ready,
  Installing,
  Failed,
  Snoozed
};
inline UpdateStatusKind status_kind(const UpdateStatus& status) {
  return static_cast<UpdateStatusKind>(status.index());
}

namespace panel {
// Title `ready_title`, the first five notes, "Install & restart" and "Later".
struct Offer {
  std::string version;
  std::vector<std::string> notes;
  bool operator==(const Offer&) const = default;
};
// Title `installing`, no button.
struct Installing {
  std::string version;
  bool operator==(const Installing&) const = default;
};
// Title `whats_new_title`, ten notes from the scroll offset, "Close".
struct WhatsNew {
  std::string version;
  std::vector<std::string> notes;
  std::uint16_t scroll = 0;
  bool operator==(const WhatsNew&) const = default;
};
// The about texts and "Check now".
struct About {
  bool operator==(const About&) const = default;
};
}  // namespace panel

using UpdatePanel = std::variant<panel::Offer, panel::Installing, panel::WhatsNew, panel::About>;

// The verified package the user chose to install, with what the manifest
// announced for it.
struct PendingInstall {
  std::filesystem::path package;
  UpdateInfo info;
  bool operator==(const PendingInstall&) const = default;
};

// The update fields of the application state.
struct UpdateState {
  UpdateStatus status = status::Idle{};
  std::optional<Instant> check_started_at;
  std::uint32_t check_cycle = 0;
  bool check_is_manual = false;
  bool ready_panel_shown = false;
  std::optional<Instant> first_frame_at;
  bool whats_new_done = false;
  std::optional<UpdatePanel> update_panel;
  std::optional<UpdatePanel> queued_panel;
  bool sheet_app = false;
  bool probe_running = false;
  std::optional<PendingInstall> pending_install;
  // How often the install command was queued again for the current install.
  std::uint32_t install_requeues = 0;
};

// What the update logic asks of the window shell and the document hosting.
class UpdateHost {
 public:
  virtual ~UpdateHost() = default;
  virtual Instant monotonic_now() = 0;
  virtual std::uint64_t unix_now() = 0;  // 0 before 1970
  virtual i18n::Lang lang() = 0;
  // Whether an event loop exists to receive the threads' messages.
  virtual bool has_event_sender() = 0;
  virtual void start_check_thread(std::uint32_t cycle) = 0;
  virtual void start_download_thread(const UpdateInfo& info, std::uint32_t cycle) = 0;
  virtual void start_install_thread(InstallJob job, std::uint32_t cycle) = 0;
  virtual void show_info_toast(std::string text) = 0;
  virtual void show_error_toast(std::string text) = 0;
  virtual void request_redraw() = 0;
  // Runs before a panel opens: refresh after edit and close every overlay.
  virtual void prepare_panel() = 0;
  // Queues the install command for the idle turn, even past a modal overlay.
  virtual void queue_install_command() = 0;
  // Writes a recovery copy of every document and workbook with unsaved
  // changes; false when any could not be written.
  virtual bool write_recovery_copies() = 0;
  // The job to run for an install: the package and what was announced.
  virtual InstallJob make_install_job(const PendingInstall& pending) {
    InstallJob job;
    job.package = pending.package;
    job.version = pending.info.version;
    job.size = pending.info.size;
    job.sha256 = pending.info.sha256;
    return job;
  }
  // Ends the process at once, without the shutdown work of a normal quit.
  virtual void end_process(int code) = 0;
};

// The update texts in the host's language.
inline const i18n::Update& texts(UpdateHost& host) { return i18n::strings_for(host.lang()).update; }

inline constexpr std::chrono::seconds kFirstCheckDelay{3};
inline constexpr std::chrono::seconds kCheckInterval{14400};
inline constexpr std::chrono::seconds kSilentCheckLimit{1200};
inline constexpr std::uint64_t kSnoozeSeconds = 86400;
// The install command is queued again at most this often before the
// installation is given up.
inline constexpr std::uint32_t kMaxInstallRequeues = 3;

// Checks.
bool start_update_check(UpdateState& state, UpdateHost& host, bool manual);
void check_for_updates_now(UpdateState& state, UpdateHost& host);
void run_automatic_update_check(UpdateState& state, UpdateHost& host);
std::optional<Instant> automatic_check_deadline(const UpdateState& state);
void handle_update_msg(UpdateState& state, UpdateHost& host, UpdateMsg message);

// Panels.
void show_update_panel(UpdateState& state, UpdateHost& host);
void snooze_update(UpdateState& state, UpdateHost& host);
enum class PanelPress : std::uint8_t { Primary, Secondary, Inside, Outside };
void update_panel_press(UpdateState& state, UpdateHost& host, PanelPress press);
// Consumes every key while a panel shows (Escape snoozes); false otherwise.
bool update_panel_key(UpdateState& state, UpdateHost& host, bool escape);
void whats_new_notes(UpdateState& state, UpdateHost& host);
void check_whats_new(UpdateState& state, UpdateHost& host);
// The built-in release notes of the running version.
std::span<const std::string_view> builtin_release_notes(i18n::Lang lang);

// Installation.
void confirm_install(UpdateState& state, UpdateHost& host);
// The idle turn's requeue rule; `command_queued` tells whether a command
// waits in the shell's queue.
void requeue_install_if_lost(UpdateState& state, UpdateHost& host, bool command_queued);
void install_update(UpdateState& state, UpdateHost& host);
// Applies the installation thread's outcome: ends the process for a finished
// installation; otherwise the status fails, a notice explains and the
// Installing panel goes.
void finish_install(UpdateState& state, UpdateHost& host, InstalledMsg message);

}  // namespace viewer::update
