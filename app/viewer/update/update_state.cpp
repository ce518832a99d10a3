/*
 * Drives the update cycle on the event loop as a state machine over the status. A timed or a
 * manual request starts a check, whose result leads to a download, and a finished download leads
 * to the offer panel. The worker threads never touch the state: their results come back as
 * messages tagged with the check cycle, and a message from another cycle is dropped. The start
 * time of the last check sets both the next automatic check and the moment a silent one is
 * replaced.
 */
#include "viewer/update/update_state.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app_state/journal.hpp"
#include "app_state/update_log.hpp"
#include "viewer/i18n/format.hpp"
#include "viewer/settings/settings.hpp"

namespace viewer::update {

namespace {

using std::chrono::duration_cast;
using std::chrono::seconds;

// The two states that wait for a thread. The start time is not renewed when the download begins,
// so one limit of 1200 seconds covers both.
bool checking_or_downloading(const UpdateState& state) {
  return std::holds_alternative<status::Checking>(state.status) ||
         std::holds_alternative<status::Downloading>(state.status);
}

bool installing(const UpdateState& state) { return std::holds_alternative<status::Installing>(state.status); }

// Whole seconds since `since`.
seconds elapsed(UpdateHost& host, Instant since) {
  // The cast drops fractions: 2.9 seconds count as 2, so a delay of 3 needs three full seconds.
  return duration_cast<seconds>(host.monotonic_now() - since);
}

// Whether a stored snooze holds an automatic offer of `offered`.
bool snooze_holds(const settings::Settings& saved, const Version& offered, std::uint64_t now) {
  if (!saved.update_snooze) return false;
  const auto& snooze = *saved.update_snooze;
  // The end must lie within one day from now. An end further ahead, as after the clock was set
  // back, does not count, so a snooze cannot hold for longer than intended.
  if (!(now < snooze.until_epoch && snooze.until_epoch <= now + kSnoozeSeconds)) return false;
  const auto snoozed = parse_version(snooze.version);
  // A snooze of 1.4.0 also holds 1.3.9 but not 1.4.1; an unreadable stored version holds nothing.
  return snoozed && offered <= *snoozed;
}

// Logs the result before looking at the status, so it is recorded even when it no longer changes
// anything. The error is moved into the status only after its text was logged.
void receive_checked(UpdateState& state, UpdateHost& host, CheckResult result) {
  const Version running = running_version();
  if (const auto* error = std::get_if<UpdateError>(&result)) {
    app_state::log_event("update_check_failed", nlohmann::json{{"reason", display(*error)}});
    app_state::log_event("update_checked", nlohmann::json{{"result", "error"}});
  } else if (const auto* info = std::get_if<UpdateInfo>(&result);
             info != nullptr && info->version > running) {
    app_state::log_event("update_checked",
                         nlohmann::json{{"result", "available"}, {"version", version_text(info->version)}});
  } else {
    app_state::log_event("update_checked", nlohmann::json{{"result", "up_to_date"}});
  }

  const settings::Settings saved = settings::load_ui_settings();
  const std::uint64_t now = host.unix_now();
  if (!std::holds_alternative<status::Checking>(state.status)) return;

  if (auto* error = std::get_if<UpdateError>(&result)) {
    state.status = status::Failed{std::move(*error)};
    if (state.check_is_manual) host.show_error_toast(texts(host).check_failed);
    return;
  }
  auto* info = std::get_if<UpdateInfo>(&result);
  // A null info means there is no entry for this platform, since errors have returned above; it is
  // treated like a version that is not newer.
  if (info == nullptr || !(info->version > running)) {
    state.status = status::UpToDate{};
    if (state.check_is_manual) {
      host.show_info_toast(
          i18n::fill_template(texts(host).up_to_date, {{"version", running_version_text()}}));
    }
    return;
  }
  // A manual check ignores the snooze.
  if (!state.check_is_manual && snooze_holds(saved, info->version, now)) {
    state.status = status::Snoozed{info->version};
    return;
  }
  app_state::log_event("update_available", nlohmann::json{{"version", version_text(info->version)}});
  state.status = status::Downloading{*info};
  // The download keeps the check's cycle, so its message is accepted as long as no newer check has
  // started.
  if (host.has_event_sender()) host.start_download_thread(*info, state.check_cycle);
}

void receive_downloaded(UpdateState& state, UpdateHost& host, DownloadResult result) {
  if (const auto* error = std::get_if<UpdateError>(&result))
    app_state::log_event("update_download_failed", nlohmann::json{{"reason", display(*error)}});
  auto* downloading = std::get_if<status::Downloading>(&state.status);
  if (downloading == nullptr) return;
  if (auto* error = std::get_if<UpdateError>(&result)) {
    state.status = status::Failed{std::move(*error)};
    return;
  }
  // The new status is built completely from the old one's info before the assignment destroys that
  // old status.
  state.status =
      status::Ready{std::move(downloading->info), std::get<std::filesystem::path>(std::move(result))};
  // The panel opens by itself once; only a manual check clears the flag.
  if (!state.ready_panel_shown) {
    state.ready_panel_shown = true;
    app_state::log_event("update_ready", nlohmann::json::object());
    show_update_panel(state, host);
  }
}

}  // namespace

bool start_update_check(UpdateState& state, UpdateHost& host, bool manual) {
  if (installing(state)) return false;
  // A running check or download blocks a new one until it is 1200 seconds old, or for good if its
  // start time is unknown.
  if (checking_or_downloading(state) &&
      (!state.check_started_at || elapsed(host, *state.check_started_at) < kSilentCheckLimit))
    return false;
  state.status = status::Checking{};
  state.check_started_at = host.monotonic_now();
  state.check_is_manual = manual;
  // A new number makes any late message of the previous cycle stale. Cycles are compared only for
  // equality, so wrapping to 0 does no harm.
  state.check_cycle += 1;  // unsigned: wraps
  if (manual) state.ready_panel_shown = false;
  if (!host.has_event_sender()) return true;
  host.start_check_thread(state.check_cycle);
  return true;
}

void check_for_updates_now(UpdateState& state, UpdateHost& host) {
  if (state.sheet_app) return;
  if (checking_or_downloading(state) || installing(state)) return;
  // Must come before a new check, which would replace the Ready status and with it the path of the
  // downloaded package.
  if (std::holds_alternative<status::Ready>(state.status)) {
    show_update_panel(state, host);
  } else if (start_update_check(state, host, /*manual=*/true)) {
    host.show_info_toast(texts(host).checking);
  }
  host.request_redraw();
}

void run_automatic_update_check(UpdateState& state, UpdateHost& host) {
  if (state.sheet_app || state.probe_running || installing(state)) return;
  // An overdue check is replaced by an automatic one, so a manual check that hung loses its
  // toasts.
  if (checking_or_downloading(state)) {
    if (state.check_started_at && elapsed(host, *state.check_started_at) >= kSilentCheckLimit)
      (void)start_update_check(state, host, /*manual=*/false);
    return;
  }
  if (!state.check_started_at) {
    if (state.first_frame_at && elapsed(host, *state.first_frame_at) >= kFirstCheckDelay)
      (void)start_update_check(state, host, /*manual=*/false);
  } else if (elapsed(host, *state.check_started_at) >= kCheckInterval) {
    (void)start_update_check(state, host, /*manual=*/false);
  }
}

// Mirrors the conditions of run_automatic_update_check, so change both together. For a check
// started at T it gives T + 1200 s while work is running and T + 14400 s afterwards.
std::optional<Instant> automatic_check_deadline(const UpdateState& state) {
  if (state.sheet_app || state.probe_running || installing(state)) return std::nullopt;
  if (!state.check_started_at) {
    if (!state.first_frame_at) return std::nullopt;
    return *state.first_frame_at + kFirstCheckDelay;
  }
  if (checking_or_downloading(state)) return *state.check_started_at + kSilentCheckLimit;
  return *state.check_started_at + kCheckInterval;
}

void handle_update_msg(UpdateState& state, UpdateHost& host, UpdateMsg message) {
  const std::uint32_t cycle = std::visit([](const auto& m) { return m.cycle; }, message);
  // If check 4 hangs and check 5 replaces it, a late result of 4 ends here without a redraw.
  if (cycle != state.check_cycle) {
    app_state::update_log(fmt::format("stale message cycle={} dropped", cycle));
    return;
  }
  if (auto* checked = std::get_if<CheckedMsg>(&message)) {
    receive_checked(state, host, std::move(checked->result));
  } else if (auto* downloaded = std::get_if<DownloadedMsg>(&message)) {
    receive_downloaded(state, host, std::move(downloaded->result));
  } else {
    finish_install(state, host, std::get<InstalledMsg>(std::move(message)));
  }
  host.request_redraw();
}

}  // namespace viewer::update
