/*
 * Drives an installation from the user's consent to its end. Confirming stores the package as
 * pending, switches status and panel to Installing and queues a command; that command takes the
 * pending package, keeps unsaved work and starts the worker thread, whose result comes back as a
 * message to finish_install. Status, panel and pending package live in the shared UpdateState and
 * have to move together, so every failure goes through a helper that sets the status, shows a
 * toast and closes the panel.
 */
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app_state/journal.hpp"
#include "app_state/update_log.hpp"
#include "viewer/i18n/format.hpp"
#include "viewer/update/update_state.hpp"

namespace viewer::update {

namespace {

// Only the Installing panel goes; any other panel stays.
void close_installing_panel(UpdateState& state, UpdateHost& host) {
  if (!state.update_panel || !std::holds_alternative<panel::Installing>(*state.update_panel)) return;
  state.update_panel = std::move(state.queued_panel);
  // A moved-from optional still holds a value, so without the reset the same panel would stay
  // queued.
  state.queued_panel.reset();
  host.request_redraw();
}

// Touches the status only while it is still Installing, so a status set by something else in the
// meantime is not overwritten.
void fail_status(UpdateState& state, std::string detail) {
  if (std::holds_alternative<status::Installing>(state.status))
    state.status = status::Failed{UpdateError::io(std::move(detail))};
}

// A precondition failure: no log line and no journal event.
void fail_internal(UpdateState& state, UpdateHost& host, std::string detail) {
  fail_status(state, std::move(detail));
  host.show_error_toast(i18n::fill_template(texts(host).install_failed, {{"step", "internal"}}));
  close_installing_panel(state, host);
}

// The journal gets the step alone, while the detail, which may hold paths or system text, goes to
// the update log. The detail is moved away last, after both have been written.
void fail_step(UpdateState& state, UpdateHost& host, const Version& version, InstallFailure failure) {
  app_state::update_log(fmt::format("install failed at {}: {}", failure.step, failure.detail));
  app_state::log_event("update_install_failed", nlohmann::json{{"step", failure.step}});
  // A failed relaunch comes after the files were put in place, so the user is told that the
  // version is installed.
  if (failure.step == "relaunch") {
    host.show_error_toast(
        i18n::fill_template(texts(host).installed_relaunch_failed, {{"version", version_text(version)}}));
  } else {
    host.show_error_toast(i18n::fill_template(texts(host).install_failed, {{"step", failure.step}}));
  }
  fail_status(state, std::move(failure.detail));
  close_installing_panel(state, host);
}

}  // namespace

void confirm_install(UpdateState& state, UpdateHost& host) {
  const auto* ready = std::get_if<status::Ready>(&state.status);
  if (ready == nullptr) return;
  // Copied, because `ready` points into the status that is replaced below; the pending package is
  // built before that for the same reason.
  const Version version = ready->info.version;
  state.pending_install = PendingInstall{ready->package, ready->info};
  state.install_requeues = 0;
  state.status = status::Installing{version};
  state.update_panel = panel::Installing{version_text(version)};
  host.request_redraw();
  host.queue_install_command();
}

// A package still pending means install_update has not run, since it takes the package out. With
// no command queued either, the command was lost. Counting from 0, the command goes out at most
// once plus kMaxInstallRequeues times.
void requeue_install_if_lost(UpdateState& state, UpdateHost& host, bool command_queued) {
  if (command_queued || !state.pending_install || !state.update_panel ||
      !std::holds_alternative<panel::Installing>(*state.update_panel))
    return;
  // A command that keeps getting lost must not keep the panel up for ever.
  if (state.install_requeues >= kMaxInstallRequeues) {
    state.pending_install.reset();
    fail_internal(state, host, "install command never ran");
    return;
  }
  ++state.install_requeues;
  app_state::update_log("requeued install action");
  host.queue_install_command();
}

void install_update(UpdateState& state, UpdateHost& host) {
  // Taken out at once, so a second command cannot start the same package again.
  std::optional<PendingInstall> pending = std::exchange(state.pending_install, std::nullopt);
  const auto* target = std::get_if<status::Installing>(&state.status);
  if (!pending || target == nullptr) {
    fail_internal(state, host, "no install path pending");
    return;
  }
  const Version version = target->version;
  app_state::update_log(
      fmt::format("install start version={} artifact={}", version_text(version), pending->package.string()));
  // Nothing unsaved may be lost to the restart: without recovery copies of
  // every changed document and workbook the install does not go on.
  if (!host.write_recovery_copies()) {
    fail_step(state, host, version,
              InstallFailure{"recovery", "unsaved changes could not be kept as recovery copies"});
    return;
  }
  host.start_install_thread(host.make_install_job(*pending), state.check_cycle);
}

void finish_install(UpdateState& state, UpdateHost& host, InstalledMsg message) {
  if (std::holds_alternative<InstallInstalled>(message.outcome)) {
    // The job has already started the new build, so this process ends without touching the status
    // or the panel.
    host.end_process(0);
    return;
  }
  if (const auto* fallback = std::get_if<InstallFallback>(&message.outcome)) {
    host.show_error_toast(
        i18n::fill_template(texts(host).install_fallback_linux, {{"path", fallback->build_folder.string()}}));
    // A fallback ends as a Failed status too, but without the failure event in the journal, and
    // its toast names the folder to install from.
    fail_status(state, "fallback");
    close_installing_panel(state, host);
    return;
  }
  // Only the failure alternative is left here; std::get would throw for any other.
  fail_step(state, host, message.version, std::get<InstallFailure>(std::move(message.outcome)));
}

}  // namespace viewer::update
