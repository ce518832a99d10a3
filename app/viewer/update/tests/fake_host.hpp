/*
 * Lets tests drive the update logic without a window: fields such as `now`, `sender` and
 * `recovery_ok` set what the logic sees, and its requests are counted or stored for assertions.
 * With `run_threads` off, a start request leaves only a record and the test supplies the result
 * itself. With it on, the worker runs inside the start call, and its messages wait in `inbox`
 * until `pump` feeds them to `handle_update_msg`.
 */
#pragma once
// A window shell stand-in that records what the update logic asks of it.
// Thread requests are either recorded or, with `run_threads`, run at once
// with their messages kept for `pump`.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "viewer/update/check.hpp"
#include "viewer/update/download.hpp"
#include "viewer/update/update_state.hpp"

namespace update_test {

class FakeHost : public viewer::update::UpdateHost {
 public:
  // Moves only when a test changes it, so delays pass without sleeping.
  viewer::update::Instant now = viewer::update::Instant(std::chrono::hours(1000));
  std::uint64_t unix = 1700000000;
  viewer::i18n::Lang language = viewer::i18n::Lang::En;
  bool sender = true;
  bool recovery_ok = true;
  bool run_threads = false;
  viewer::update::HttpSettings http;
  // Applied to every install job when set.
  std::optional<std::filesystem::path> executable;

  std::vector<std::uint32_t> checks;
  std::vector<std::pair<viewer::update::UpdateInfo, std::uint32_t>> downloads;
  std::vector<viewer::update::InstallJob> installs;
  std::vector<std::string> infos;
  std::vector<std::string> errors;
  int redraws = 0;
  int prepares = 0;
  int install_commands = 0;
  int recovery_calls = 0;
  // Zero here shows that recovery copies were asked for before the first install.
  std::size_t installs_at_recovery = 0;
  // Stays empty until `end_process`, so "not ended" differs from exit code 0.
  std::optional<int> exit_code;
  std::deque<viewer::update::UpdateMsg> inbox;

  viewer::update::Instant monotonic_now() override { return now; }
  std::uint64_t unix_now() override { return unix; }
  viewer::i18n::Lang lang() override { return language; }
  bool has_event_sender() override { return sender; }
  void start_check_thread(std::uint32_t cycle) override {
    checks.push_back(cycle);
    if (run_threads) viewer::update::update_check_worker(keep(), cycle, http);
  }
  void start_download_thread(const viewer::update::UpdateInfo& info, std::uint32_t cycle) override {
    downloads.emplace_back(info, cycle);
    if (run_threads) viewer::update::update_download_worker(keep(), info, cycle, http);
  }
  void start_install_thread(viewer::update::InstallJob job, std::uint32_t cycle) override {
    // Applied before the job is stored, so `installs` shows the job as run. The `true` command
    // succeeds without opening a folder.
    if (executable) {
      job.executable = executable;
      job.folder_opener = "true";
    }
    installs.push_back(job);
    if (run_threads)
      inbox.push_back(viewer::update::InstalledMsg{cycle, job.version, viewer::update::run_install_job(job)});
  }
  void show_info_toast(std::string text) override { infos.push_back(std::move(text)); }
  void show_error_toast(std::string text) override { errors.push_back(std::move(text)); }
  void request_redraw() override { ++redraws; }
  void prepare_panel() override { ++prepares; }
  void queue_install_command() override { ++install_commands; }
  bool write_recovery_copies() override {
    ++recovery_calls;
    installs_at_recovery = installs.size();
    return recovery_ok;
  }
  void end_process(int code) override { exit_code = code; }

  // Hands every kept message to the update logic.
  void pump(viewer::update::UpdateState& state) {
    while (!inbox.empty()) {
      auto message = std::move(inbox.front());
      // Popped before handling, because the handler may start another worker that pushes into the
      // same queue; the loop then picks those messages up too.
      inbox.pop_front();
      viewer::update::handle_update_msg(state, *this, std::move(message));
    }
  }

 private:
  viewer::update::UpdateSender keep() {
    // The callback points at this host and must not outlive it.
    return [this](viewer::update::UpdateMsg message) {
      inbox.push_back(std::move(message));
      return true;
    };
  }
};

}  // namespace update_test
