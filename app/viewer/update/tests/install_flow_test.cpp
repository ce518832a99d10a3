/*
 * Drives the install half of the update logic through a fake host and checks the status, panel,
 * toasts, log and journal it leaves. The fixture stops where the user has accepted and the install
 * command is queued; the tests then call `install_update` and, where needed, hand in the outcome
 * as a message. Two served tests go further: one runs check, download and install in a row against
 * a local server, and the other checks that the real check thread reports through its sender.
 */
#include <future>

#include "fake_host.hpp"
#include "package_support.hpp"
#include "support.hpp"
#include "viewer/update/threads.hpp"
#include "viewer/update/update_state.hpp"

namespace update_test {
namespace {

using namespace viewer::update;
using Kind = UpdateStatusKind;

// These values are only carried into the recorded job, not fetched or hashed here, so any 64 hex
// digits and any size will do.
UpdateInfo release_018() {
  UpdateInfo info;
  info.version = Version{0, 1, 8};
  info.url = "https://127.0.0.1:1/download/v0.1.8/p.tar.gz";
  info.sha256 = std::string(64, 'b');
  info.size = 99;
  return info;
}

class InstallFlowTest : public UpdateTest {
 protected:
  // The user pressed "Install & restart" on the offer of a ready download.
  UpdateState confirmed() {
    UpdateState state;
    state.status = status::Ready{release_018(), "/s/updates/0.1.8/p.tar.gz"};
    state.update_panel = panel::Offer{"0.1.8", {}};
    // The queued About panel is what the failure tests later find open. `Preconditions` queues
    // none, and there the panel ends up empty.
    state.queued_panel = panel::About{};
    // The press only queues a command and sets the status to Installing; each test has to call
    // `install_update` itself to get further.
    update_panel_press(state, host_, PanelPress::Primary);
    EXPECT_EQ(status_kind(state.status), Kind::Installing);
    EXPECT_EQ(host_.install_commands, 1);
    return state;
  }

  FakeHost host_;
};

TEST_F(InstallFlowTest, RecoveryCopiesComeFirst) {
  UpdateState state = confirmed();
  install_update(state, host_);
  EXPECT_EQ(host_.recovery_calls, 1);
  EXPECT_EQ(host_.installs_at_recovery, 0u);
  ASSERT_EQ(host_.installs.size(), 1u);
  const InstallJob& job = host_.installs[0];
  EXPECT_EQ(job.package, "/s/updates/0.1.8/p.tar.gz");
  EXPECT_EQ(job.version, (Version{0, 1, 8}));
  EXPECT_EQ(job.size, 99u);
  EXPECT_EQ(job.sha256, std::string(64, 'b'));
  // Starting the job uses up the pending package, so it cannot be started twice from the same
  // press.
  EXPECT_FALSE(state.pending_install);
  EXPECT_EQ(update_log_messages(state_dir()),
            std::vector<std::string>{"install start version=0.1.8 artifact=/s/updates/0.1.8/p.tar.gz"});
  // The Installing panel stays while the installation runs elsewhere.
  EXPECT_EQ(state.update_panel, (std::optional<UpdatePanel>(panel::Installing{"0.1.8"})));
}

// A refused recovery copy must stop the update before any job starts, because a successful install
// ends the process and unsaved work would go with it. The step name `recovery` has to show up in
// the toast, the log and the journal alike.
TEST_F(InstallFlowTest, UnsavedWorkThatCannotBeKeptStopsTheInstall) {
  host_.recovery_ok = false;
  UpdateState state = confirmed();
  install_update(state, host_);
  EXPECT_TRUE(host_.installs.empty());
  EXPECT_EQ(status_kind(state.status), Kind::Failed);
  EXPECT_EQ(host_.errors,
            std::vector<std::string>{"Could not install the update (recovery). The current version keeps "
                                     "working — see update.log."});
  EXPECT_EQ(state.update_panel, (std::optional<UpdatePanel>(panel::About{})));
  EXPECT_EQ(update_log_messages(state_dir()).back(),
            "install failed at recovery: unsaved changes could not be kept as recovery copies");
  const auto journal = journal_lines(state_dir());
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_NE(journal[0].find("\"ev\":\"update_install_failed\""), std::string::npos);
  EXPECT_NE(journal[0].find("\"step\":\"recovery\""), std::string::npos);
}

// An install needs both the Installing status and a pending package. The first half has the status
// without the package, which is an internal failure; the second has the package without the
// status, which is dropped quietly.
TEST_F(InstallFlowTest, Preconditions) {
  UpdateState state;
  state.status = status::Installing{Version{0, 1, 8}};
  state.update_panel = panel::Installing{"0.1.8"};
  install_update(state, host_);
  EXPECT_EQ(state.status, UpdateStatus(status::Failed{UpdateError::io("no install path pending")}));
  EXPECT_FALSE(state.update_panel);
  EXPECT_EQ(host_.errors.size(), 1u);
  EXPECT_NE(host_.errors[0].find("(internal)"), std::string::npos);
  // This failure reaches the user as a toast but leaves no log file, and recovery copies are not
  // asked for because the missing package is noticed first.
  EXPECT_FALSE(fs::exists(state_dir() / "update.log"));
  EXPECT_EQ(host_.recovery_calls, 0);

  // A package left over while the status moved on is discarded.
  UpdateState moved;
  moved.status = status::UpToDate{};
  moved.pending_install = PendingInstall{"/p", release_018()};
  install_update(moved, host_);
  EXPECT_FALSE(moved.pending_install);
  EXPECT_EQ(status_kind(moved.status), Kind::UpToDate);
  EXPECT_TRUE(host_.installs.empty());
}

TEST_F(InstallFlowTest, LostInstallCommandIsRequeuedOnlyAFewTimes) {
  UpdateState state = confirmed();
  // While the command is still queued, nothing is added and no attempt is used up.
  requeue_install_if_lost(state, host_, /*command_queued=*/true);
  EXPECT_EQ(host_.install_commands, 1);
  // Each call that finds the command gone queues it again and logs one line. The button press
  // already queued one, so the total is 1 + `kMaxInstallRequeues`.
  for (std::uint32_t i = 0; i < kMaxInstallRequeues; ++i) requeue_install_if_lost(state, host_, false);
  EXPECT_EQ(host_.install_commands, 1 + static_cast<int>(kMaxInstallRequeues));
  EXPECT_EQ(update_log_messages(state_dir()),
            std::vector<std::string>(kMaxInstallRequeues, "requeued install action"));
  // With the attempts used up, the next lost command ends the update as failed and drops the
  // package instead of queueing again.
  requeue_install_if_lost(state, host_, false);
  EXPECT_EQ(host_.install_commands, 1 + static_cast<int>(kMaxInstallRequeues));
  EXPECT_EQ(state.status, UpdateStatus(status::Failed{UpdateError::io("install command never ran")}));
  EXPECT_FALSE(state.pending_install);
  EXPECT_EQ(state.update_panel, (std::optional<UpdatePanel>(panel::About{})));
  // The status is Failed by now, so a further call changes nothing.
  requeue_install_if_lost(state, host_, false);
  EXPECT_EQ(host_.install_commands, 1 + static_cast<int>(kMaxInstallRequeues));
}

TEST_F(InstallFlowTest, Outcomes) {
  struct Case {
    const char* what;
    InstallOutcome outcome;
    // Empty means success: the process is to end with code 0 and no error toast.
    std::optional<std::string> notice;
    std::optional<std::string> detail;  // of the failed status
    // Empty for the fallback, which counts as a failed status but writes no journal entry.
    std::optional<std::string> journal_step;
  };
  const Case cases[] = {
      {"installed", InstallInstalled{}, std::nullopt, std::nullopt, std::nullopt},
      {"fallback", InstallFallback{"/s/updates/0.1.8/unpacked/velm"},
       "The install folder needs root — the new build folder was opened (/s/updates/0.1.8/unpacked/velm), "
       "run: sudo "
       "./install.sh --system",
       "fallback", std::nullopt},
      {"relaunch", InstallFailure{"relaunch", "No such file or directory (os error 2)"},
       "Velm Zovuze 0.1.8 is installed — please reopen Velm Zovuze manually.",
       "No such file or directory (os error 2)", "relaunch"},
      {"script", InstallFailure{"install_sh", "exit exit status: 3"},
       "Could not install the update (install_sh). The current version keeps working — see update.log.",
       "exit exit status: 3", "install_sh"},
  };
  for (const auto& c : cases) {
    // `confirmed` expects exactly one install command and the checks below expect one journal
    // entry, so both start afresh for each case. The log is kept, which is why only its last line
    // is compared.
    host_ = FakeHost{};
    fs::remove(state_dir() / "events.jsonl");
    UpdateState state = confirmed();
    install_update(state, host_);
    // The fake host only recorded the job, so its outcome is delivered by hand.
    handle_update_msg(state, host_, InstalledMsg{state.check_cycle, Version{0, 1, 8}, c.outcome});
    if (!c.notice) {
      EXPECT_EQ(host_.exit_code, 0) << c.what;
      EXPECT_TRUE(host_.errors.empty());
      continue;
    }
    EXPECT_FALSE(host_.exit_code) << c.what;
    EXPECT_EQ(host_.errors, std::vector<std::string>{*c.notice}) << c.what;
    EXPECT_EQ(state.status, UpdateStatus(status::Failed{UpdateError::io(*c.detail)})) << c.what;
    EXPECT_EQ(state.update_panel, (std::optional<UpdatePanel>(panel::About{}))) << c.what;
    const auto journal = journal_lines(state_dir());
    if (c.journal_step) {
      ASSERT_EQ(journal.size(), 1u) << c.what;
      EXPECT_NE(journal[0].find("\"step\":\"" + *c.journal_step + "\""), std::string::npos);
      EXPECT_EQ(update_log_messages(state_dir()).back(),
                "install failed at " + *c.journal_step + ": " + *c.detail);
    } else {
      EXPECT_TRUE(journal.empty()) << c.what;
    }
  }
}

// From the first frame to the relaunch, against the test's own server.
TEST_F(ServedUpdateTest, OfferAcceptedAndInstalledEndToEnd) {
  const TempDir work;
  const fs::path prefix = work.path() / "prefix";
  fs::create_directories(prefix / "bin");
  // The old build answers 0.1.7 whatever its arguments, so the last check can tell whether the
  // file was replaced.
  write_file(prefix / "bin" / "velm-office", "#!/bin/sh\necho 0.1.7\n", 0755);
  const fs::path package = work.path() / "package.tar.gz";
  // The script gets `--prefix` and the folder as its arguments, hence `$2`, and it runs inside the
  // build folder, hence the bare `velm-office`.
  ASSERT_TRUE(write_package(
      package, {{.name = "velm-0.1.8/install.sh",
                 .content = "set -e\nmkdir -p \"$2/bin\"\ncp velm-office \"$2/bin/velm-office\"\n",
                 .mode = 0755},
                {.name = "velm-0.1.8/velm-office",
                 .content = "#!/bin/sh\n[ \"$1\" = --version ] && echo 0.1.8\nexit 0\n",
                 .mode = 0755}}));
  const std::string bytes = read_file(package);
  server_->serve("/download/v0.1.8/velm-office-0.1.8.tar.gz", {200, bytes});
  // The manifest has to carry the digest and size of exactly the bytes served, so it can only be
  // published once the package exists.
  publish(manifest_json("0.1.8", server_->url("/download/v0.1.8/velm-office-0.1.8.tar.gz"), sha256_hex(bytes),
                        bytes.size()));

  FakeHost host;
  host.run_threads = true;
  host.http = http();
  host.executable = prefix / "bin" / "velm-office";
  UpdateState state;
  check_whats_new(state, host);
  host.now += std::chrono::seconds(3);
  run_automatic_update_check(state, host);
  // One call is enough for two stages: handling the check result starts the download, whose
  // messages land in the same inbox while the loop is still running.
  host.pump(state);
  ASSERT_EQ(status_kind(state.status), Kind::Ready)
      << (std::holds_alternative<status::Failed>(state.status)
              ? display(std::get<status::Failed>(state.status).error)
              : "");
  ASSERT_EQ(state.update_panel, (std::optional<UpdatePanel>(panel::Offer{"0.1.8", {"Faster saves"}})));

  update_panel_press(state, host, PanelPress::Primary);
  ASSERT_EQ(host.install_commands, 1);
  // The install runs inside this call, but its outcome only waits in the inbox; the second `pump`
  // delivers it and ends the process with code 0.
  install_update(state, host);
  host.pump(state);
  EXPECT_EQ(host.exit_code, 0);
  EXPECT_EQ(run_command({(prefix / "bin" / "velm-office").string(), "--version"}).output, "0.1.8\n");
}

TEST_F(ServedUpdateTest, CheckThreadReportsThroughTheSender) {
  publish(manifest_json("0.1.8", server_->url("/download/v0.1.8/p"), std::string(64, 'd'), 9));
  // A promise cannot be copied; sharing it keeps the lambda copyable and ties the promise's life
  // to the callbacks that hold it.
  auto promise = std::make_shared<std::promise<UpdateMsg>>();
  auto future = promise->get_future();
  ASSERT_TRUE(start_check_thread(
      [promise](UpdateMsg message) {
        // A second message would throw here, since a promise takes one value; the check is
        // expected to report exactly once.
        promise->set_value(std::move(message));
        return true;
      },
      12, http()));
  // Waits for the thread's report; a thread that ends without one drops the
  // promise and the wait ends in a broken-promise error.
  const auto message = future.get();
  ASSERT_TRUE(std::holds_alternative<CheckedMsg>(message));
  EXPECT_EQ(std::get<CheckedMsg>(message).cycle, 12u);
  EXPECT_TRUE(std::holds_alternative<UpdateInfo>(std::get<CheckedMsg>(message).result));
}

}  // namespace
}  // namespace update_test
