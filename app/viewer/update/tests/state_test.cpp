/*
 * Drives the update state machine through its public calls, with FakeHost standing in for the
 * clock, notices, checks, downloads and installs. A typical test starts a check, feeds back a
 * CheckedMsg or DownloadedMsg carrying the state's current cycle, and then compares the status,
 * the panels and what the host recorded. Settings, the journal and the log are real files under
 * the test's state folder. They outlive a single pass of a table loop, so loops replace the host
 * and reset the saved values they depend on.
 */
#include "viewer/update/update_state.hpp"

#include "fake_host.hpp"
#include "support.hpp"
#include "viewer/settings/settings.hpp"

namespace update_test {
namespace {

using namespace viewer::update;
using std::chrono::seconds;
using Kind = UpdateStatusKind;

// The two note lists differ so that a test can tell which language a panel picked. The digest has
// the 64 characters of a SHA-256 in hex, but it belongs to no real package, and these tests supply
// download results by message.
UpdateInfo release(Version version) {
  UpdateInfo info;
  info.version = version;
  info.url = "https://127.0.0.1:1/download/v" + version_text(version) + "/p.tar.gz";
  info.sha256 = std::string(64, 'a');
  info.size = 10;
  info.notes_en = {"English note"};
  info.notes_vi = {"Ghi chú"};
  return info;
}

// Loads the saved settings first and changes one field, so the other values are written back
// unchanged. Passing nullopt clears a snooze left by an earlier case, which matters because the
// cases of one test share a state folder.
void store_snooze(std::optional<viewer::settings::Snooze> snooze) {
  auto saved = viewer::settings::load_ui_settings();
  saved.update_snooze = std::move(snooze);
  viewer::settings::settings_json(saved);
}

// A state that has just started a check of the given kind.
UpdateState checking(FakeHost& host, bool manual) {
  UpdateState state;
  EXPECT_TRUE(start_update_check(state, host, manual));
  return state;
}

// GoogleTest builds a new fixture for each test, so host_ starts fresh there. Within a test, the
// table loops assign a new FakeHost themselves, or recorded notices and checks would add up across
// cases.
class UpdateStateTest : public UpdateTest {
 protected:
  FakeHost host_;
};

// Runs one check per row and compares the resulting status with the number of notices, errors and
// downloads. Manual checks report their outcome to the user, while automatic ones change the
// status without a notice.
TEST_F(UpdateStateTest, CheckResults) {
  // The snooze ends in the table are computed once from this value, while the loop replaces host_
  // for each row. The table therefore relies on every new FakeHost starting at the same unix time.
  const std::uint64_t now = host_.unix;
  struct Case {
    const char* what;
    bool manual;
    CheckResult result;
    std::optional<viewer::settings::Snooze> snooze;
    Kind expected;
    int infos;
    int errors;
    bool downloads;
  };
  const Version v018{0, 1, 8};
  // The running version is 0.1.7. A snooze holds back an automatic offer when its version parses,
  // is not older than the offered one, and its end lies after now but at most 86400 s ahead. So an
  // end at now + 86400 holds, while now + 86401 and now itself do not, and a snooze of 0.1.9 also
  // holds 0.1.8.
  const Case cases[] = {
      {"manual error", true, UpdateError::http(500), {}, Kind::Failed, 0, 1, false},
      {"automatic error", false, UpdateError::http(500), {}, Kind::Failed, 0, 0, false},
      {"manual, no platform", true, NoPlatformEntry{}, {}, Kind::UpToDate, 1, 0, false},
      {"automatic, running version", false, release({0, 1, 7}), {}, Kind::UpToDate, 0, 0, false},
      {"manual, older version", true, release({0, 0, 9}), {}, Kind::UpToDate, 1, 0, false},
      {"automatic, newer", false, release(v018), {}, Kind::Downloading, 0, 0, true},
      {"snoozed same version", false, release(v018), viewer::settings::Snooze{"0.1.8", now + 3600},
       Kind::Snoozed, 0, 0, false},
      {"snoozed newer version holds an older one", false, release(v018),
       viewer::settings::Snooze{"0.1.9", now + 3600}, Kind::Snoozed, 0, 0, false},
      {"snooze of an older version", false, release({0, 1, 9}), viewer::settings::Snooze{"0.1.8", now + 3600},
       Kind::Downloading, 0, 0, true},
      {"snooze ends exactly a day ahead", false, release(v018),
       viewer::settings::Snooze{"0.1.8", now + 86400}, Kind::Snoozed, 0, 0, false},
      {"snooze more than a day ahead", false, release(v018), viewer::settings::Snooze{"0.1.8", now + 86401},
       Kind::Downloading, 0, 0, true},
      {"snooze ended", false, release(v018), viewer::settings::Snooze{"0.1.8", now}, Kind::Downloading, 0, 0,
       true},
      {"snooze of a bad version", false, release(v018), viewer::settings::Snooze{"v0.1.8", now + 3600},
       Kind::Downloading, 0, 0, true},
      {"manual check ignores the snooze", true, release(v018), viewer::settings::Snooze{"0.1.8", now + 3600},
       Kind::Downloading, 0, 0, true},
  };
  for (const auto& c : cases) {
    host_ = FakeHost{};
    store_snooze(c.snooze);
    UpdateState state = checking(host_, c.manual);
    // The message must carry the cycle of the check just started. With any other number it would
    // be dropped as stale and the status would stay Checking.
    handle_update_msg(state, host_, CheckedMsg{state.check_cycle, c.result});
    EXPECT_EQ(status_kind(state.status), c.expected) << c.what;
    EXPECT_EQ(host_.infos.size(), static_cast<std::size_t>(c.infos)) << c.what;
    EXPECT_EQ(host_.errors.size(), static_cast<std::size_t>(c.errors)) << c.what;
    EXPECT_EQ(host_.downloads.size(), c.downloads ? 1u : 0u) << c.what;
    if (c.downloads) {
      // The download runs under the same cycle as the check that found it, which lets its result
      // be matched to the state later.
      EXPECT_EQ(host_.downloads[0].second, state.check_cycle);
    }
  }
}

// Three checks in a row write to one journal, because only the state is replaced and not the state
// folder. The five lines are one for the up-to-date result, two for the network error and two for
// the available version, in that order.
TEST_F(UpdateStateTest, CheckNoticesAndJournal) {
  UpdateState state = checking(host_, true);
  handle_update_msg(state, host_, CheckedMsg{state.check_cycle, release({0, 1, 7})});
  // Comparing the whole list also shows that start_update_check posts no notice of its own, even
  // for a manual check. The "Checking for updates…" notice comes from check_for_updates_now.
  EXPECT_EQ(host_.infos, std::vector<std::string>{"You are on the latest version (0.1.7)."});

  state = checking(host_, true);
  handle_update_msg(state, host_, CheckedMsg{state.check_cycle, UpdateError::network("refused")});
  EXPECT_EQ(host_.errors, std::vector<std::string>{
                              "Could not reach the update server. The current version keeps working."});

  state = checking(host_, false);
  handle_update_msg(state, host_, CheckedMsg{state.check_cycle, release({0, 1, 8})});
  EXPECT_EQ(std::get<status::Downloading>(state.status).info, release({0, 1, 8}));

  const auto journal = journal_lines(state_dir());
  ASSERT_EQ(journal.size(), 5u);
  EXPECT_NE(journal[0].find("\"ev\":\"update_checked\""), std::string::npos);
  EXPECT_NE(journal[0].find("\"result\":\"up_to_date\""), std::string::npos);
  EXPECT_NE(journal[1].find("\"ev\":\"update_check_failed\""), std::string::npos);
  // The quotes inside the reason are escaped in the JSON, so the literal needs both a backslash
  // for C++ and one that is really in the file.
  EXPECT_NE(journal[1].find("\"reason\":\"Network(\\\"refused\\\")\""), std::string::npos);
  EXPECT_NE(journal[2].find("\"result\":\"error\""), std::string::npos);
  EXPECT_NE(journal[3].find("\"result\":\"available\""), std::string::npos);
  EXPECT_NE(journal[3].find("\"version\":\"0.1.8\""), std::string::npos);
  EXPECT_NE(journal[4].find("\"ev\":\"update_available\""), std::string::npos);
}

TEST_F(UpdateStateTest, StaleAndUnexpectedMessagesChangeNothing) {
  UpdateState state = checking(host_, false);
  const auto old_cycle = state.check_cycle;
  // An unanswered check blocks a new one for 1200 s. Moving the clock by exactly that much lets
  // the second check start and raises the cycle, which makes the first result stale.
  host_.now += seconds(1200);
  ASSERT_TRUE(start_update_check(state, host_, false));
  handle_update_msg(state, host_, CheckedMsg{old_cycle, release({0, 1, 8})});
  EXPECT_EQ(status_kind(state.status), Kind::Checking);
  // The first check of a state has cycle 1. A stale message is noted in update.log only, so the
  // journal file must not exist yet.
  EXPECT_EQ(update_log_messages(state_dir()).back(), "stale message cycle=1 dropped");
  EXPECT_FALSE(fs::exists(state_dir() / "events.jsonl"));

  // A result that arrives once the state has moved on is journalled and dropped.
  state.status = status::Installing{Version{0, 1, 8}};
  // The cycle is the current one here, so it is the Installing status alone that keeps the newer
  // version from starting a download.
  handle_update_msg(state, host_, CheckedMsg{state.check_cycle, release({0, 1, 9})});
  EXPECT_EQ(status_kind(state.status), Kind::Installing);
  EXPECT_TRUE(host_.downloads.empty());
}

// Takes each state through a successful check into Downloading before giving it the download
// result, since a result is acted on only in that status.
TEST_F(UpdateStateTest, DownloadResults) {
  struct Case {
    const char* what;
    bool ready_panel_shown;
    DownloadResult result;
    Kind expected;
    bool panel;
  };
  const Case cases[] = {
      {"failure", false, UpdateError::of(UpdateErrorKind::ShaMismatch), Kind::Failed, false},
      {"first ready", false, fs::path("/s/updates/0.1.8/p.tar.gz"), Kind::Ready, true},
      {"ready again", true, fs::path("/s/updates/0.1.8/p.tar.gz"), Kind::Ready, false},
  };
  for (const auto& c : cases) {
    host_ = FakeHost{};
    UpdateState state = checking(host_, false);
    handle_update_msg(state, host_, CheckedMsg{state.check_cycle, release({0, 1, 8})});
    // Set after the check and before the result, this imitates a state whose offer was already
    // shown once. The download must then end in Ready without opening the panel again.
    state.ready_panel_shown = c.ready_panel_shown;
    handle_update_msg(state, host_, DownloadedMsg{state.check_cycle, c.result});
    EXPECT_EQ(status_kind(state.status), c.expected) << c.what;
    EXPECT_EQ(state.update_panel.has_value(), c.panel) << c.what;
    EXPECT_EQ(state.ready_panel_shown, c.expected == Kind::Ready) << c.what;
    if (c.panel) {
      EXPECT_EQ(std::get<panel::Offer>(*state.update_panel), (panel::Offer{"0.1.8", {"English note"}}));
      // The host is asked to prepare once, when the offer really appears. An offer that is only
      // queued does not trigger it, as OfferPanelQueueAndNotes checks.
      EXPECT_EQ(host_.prepares, 1);
    }
  }
  // The journal holds the lines of all three cases, so the checks below search it instead of
  // relying on positions.
  const auto journal = journal_lines(state_dir());
  EXPECT_NE(std::find_if(journal.begin(), journal.end(),
                         [](const std::string& line) {
                           return line.find("\"ev\":\"update_download_failed\"") != std::string::npos &&
                                  line.find("\"reason\":\"ShaMismatch\"") != std::string::npos;
                         }),
            journal.end());
  // Two cases end in Ready but only one line is expected: the row whose panel had already been
  // shown must not write update_ready a second time.
  EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                          [](const std::string& line) {
                            return line.find("\"ev\":\"update_ready\"") != std::string::npos;
                          }),
            1);

  // A download result outside Downloading is journalled and dropped.
  UpdateState idle;
  // Cycle 0 matches a state that has never started a check, so the message is not stale and the
  // Idle status is what gets it dropped.
  handle_update_msg(idle, host_, DownloadedMsg{0, UpdateError::of(UpdateErrorKind::SizeMismatch)});
  EXPECT_EQ(status_kind(idle.status), Kind::Idle);
}

// Walks the clock through the automatic schedule. The first frame at 10 s sets the deadline to 13
// s, and the check that starts there sets the next one to 1213 s while no answer has come. At 1212
// s nothing happens, and at 1213 s the second check starts.
TEST_F(UpdateStateTest, AutomaticSchedule) {
  UpdateState state;
  const Instant start = host_.now;
  struct Step {
    // Offset from the start of the test, not from the previous step.
    seconds at;
    bool frame;  // the first frame is presented at this step
    std::optional<seconds> deadline;
    std::uint32_t checks;
  };
  const Step steps[] = {
      {seconds(0), false, std::nullopt, 0},
      {seconds(10), true, seconds(13), 0},
      {seconds(12), false, seconds(13), 0},
      {seconds(13), false, seconds(13 + 1200), 1},
      {seconds(13 + 1199), false, seconds(13 + 1200), 1},
      {seconds(13 + 1200), false, seconds(13 + 2400), 2},
  };
  for (const auto& step : steps) {
    host_.now = start + step.at;
    // Presenting the first frame is what arms the schedule: check_whats_new stores first_frame_at,
    // and until then there is no deadline and no check.
    if (step.frame) check_whats_new(state, host_);
    run_automatic_update_check(state, host_);
    EXPECT_EQ(host_.checks.size(), step.checks) << step.at.count();
    const auto deadline = automatic_check_deadline(state);
    EXPECT_EQ(deadline.has_value(), step.deadline.has_value()) << step.at.count();
    if (deadline && step.deadline) {
      EXPECT_EQ(*deadline, start + *step.deadline) << step.at.count();
    }
  }
  // Once a result arrived, the next check comes 14400 s after the last start.
  handle_update_msg(state, host_, CheckedMsg{state.check_cycle, NoPlatformEntry{}});
  // The interval counts from the start of the last check, not from the arrival of its result. One
  // second before 14400 s nothing may start.
  const Instant last_start = *state.check_started_at;
  EXPECT_EQ(automatic_check_deadline(state), last_start + seconds(14400));
  host_.now = last_start + seconds(14399);
  run_automatic_update_check(state, host_);
  EXPECT_EQ(host_.checks.size(), 2u);
  host_.now = last_start + seconds(14400);
  run_automatic_update_check(state, host_);
  EXPECT_EQ(host_.checks.size(), 3u);
  EXPECT_EQ(host_.checks.back(), 3u);

  state.status = status::Installing{Version{0, 1, 8}};
  // Far beyond any interval, so only the Installing status can be what holds the check back. The
  // deadline must vanish too, not just pass unused.
  host_.now += seconds(100000);
  run_automatic_update_check(state, host_);
  EXPECT_EQ(host_.checks.size(), 3u);
  EXPECT_FALSE(automatic_check_deadline(state));
}

TEST_F(UpdateStateTest, NoAutomaticChecksInTheSheetAppOrDuringAProbe) {
  // Each pass sets exactly one of the two flags, so each is shown to stop automatic checks without
  // the other.
  for (const bool sheet : {true, false}) {
    host_ = FakeHost{};
    UpdateState state;
    state.sheet_app = sheet;
    state.probe_running = !sheet;
    state.first_frame_at = host_.now;
    // Together with the first frame time set above, this puts the clock well past the moment when
    // an ordinary state would check.
    host_.now += seconds(100000);
    run_automatic_update_check(state, host_);
    EXPECT_TRUE(host_.checks.empty());
    EXPECT_FALSE(automatic_check_deadline(state));
    // In the sheet app even a check asked for by the user does nothing. The probe pass makes no
    // claim about manual checks.
    if (sheet) {
      check_for_updates_now(state, host_);
      EXPECT_TRUE(host_.checks.empty());
    }
  }
}

// Without a sender the host receives no check, but the state still enters Checking and counts the
// cycle. No result can arrive, so the 1200 s retry is what moves it on, to cycle 2.
TEST_F(UpdateStateTest, WithoutAnEventLoopChecksStayChecking) {
  host_.sender = false;
  UpdateState state;
  EXPECT_TRUE(start_update_check(state, host_, false));
  EXPECT_TRUE(host_.checks.empty());
  EXPECT_EQ(status_kind(state.status), Kind::Checking);
  host_.now += seconds(1200);
  run_automatic_update_check(state, host_);
  EXPECT_EQ(state.check_cycle, 2u);
}

// A manual request starts a check from Idle, UpToDate, Failed and Snoozed. While Checking,
// Downloading or Installing it changes nothing, and in Ready it opens the offer panel instead.
TEST_F(UpdateStateTest, CheckForUpdatesNow) {
  const std::pair<UpdateStatus, Kind> cases[] = {
      {status::Idle{}, Kind::Checking},
      {status::UpToDate{}, Kind::Checking},
      {status::Failed{UpdateError::http(500)}, Kind::Checking},
      {status::Snoozed{Version{0, 1, 8}}, Kind::Checking},
      {status::Checking{}, Kind::Checking},
      {status::Downloading{release({0, 1, 8})}, Kind::Downloading},
      {status::Installing{Version{0, 1, 8}}, Kind::Installing},
      {status::Ready{release({0, 1, 8}), "/p"}, Kind::Ready},
  };
  for (const auto& [initial, expected] : cases) {
    host_ = FakeHost{};
    UpdateState state;
    state.status = initial;
    // A start time of now makes the Checking row a check that is still fresh, not one old enough
    // to be started again.
    state.check_started_at = host_.now;
    const bool starts =
        std::holds_alternative<status::Idle>(initial) || std::holds_alternative<status::UpToDate>(initial) ||
        std::holds_alternative<status::Failed>(initial) || std::holds_alternative<status::Snoozed>(initial);
    check_for_updates_now(state, host_);
    EXPECT_EQ(status_kind(state.status), expected);
    EXPECT_EQ(host_.checks.size(), starts ? 1u : 0u);
    EXPECT_EQ(host_.infos,
              starts ? std::vector<std::string>{"Checking for updates…"} : std::vector<std::string>{});
    EXPECT_EQ(state.update_panel.has_value(), std::holds_alternative<status::Ready>(initial));
    if (starts) {
      EXPECT_TRUE(state.check_is_manual);
    }
  }
}

// Panel input: shown panel, queued panel and status before; what one key or
// press leaves.
TEST_F(UpdateStateTest, PanelTransitions) {
  // These four values are shared by the table rows and compared whole afterwards, so a changed
  // version, note or package path in a panel shows up as a failure.
  const UpdateStatus ready = status::Ready{release({0, 1, 8}), "/s/updates/0.1.8/p.tar.gz"};
  const UpdatePanel offer = panel::Offer{"0.1.8", {"English note"}};
  const UpdatePanel whats_new = panel::WhatsNew{"0.1.7", {"a"}, 0};
  const UpdatePanel installing = panel::Installing{"0.1.8"};
  enum class Input { Escape, OtherKey, Primary, Secondary, Inside, Outside };
  struct Case {
    const char* what;
    std::optional<UpdatePanel> shown;
    std::optional<UpdatePanel> queued;
    UpdateStatus status;
    Input input;
    std::optional<UpdatePanel> shown_after;
    std::optional<UpdatePanel> queued_after;
    Kind status_after;
    bool snooze_saved;
  };
  // Dismissing an offer by Escape, Later or a press outside snoozes it, but only while the status
  // is still Ready. Otherwise the panel closes and neither the status nor the settings change. The
  // Installing panel ignores all input and keeps its queue waiting, whereas closing the what's-new
  // panel moves the queued offer up.
  const Case cases[] = {
      {"Escape on the offer", offer, {}, ready, Input::Escape, {}, {}, Kind::Snoozed, true},
      {"Later", offer, {}, ready, Input::Secondary, {}, {}, Kind::Snoozed, true},
      {"press outside the offer", offer, {}, ready, Input::Outside, {}, {}, Kind::Snoozed, true},
      {"press inside the offer", offer, {}, ready, Input::Inside, offer, {}, Kind::Ready, false},
      {"another key", offer, {}, ready, Input::OtherKey, offer, {}, Kind::Ready, false},
      {"install", offer, {}, ready, Input::Primary, installing, {}, Kind::Installing, false},
      {"offer when no longer ready",
       offer,
       {},
       status::UpToDate{},
       Input::Primary,
       {},
       {},
       Kind::UpToDate,
       false},
      {"later when no longer ready",
       offer,
       {},
       status::UpToDate{},
       Input::Escape,
       {},
       {},
       Kind::UpToDate,
       false},
      {"closing what's new brings the offer",
       whats_new,
       offer,
       ready,
       Input::Escape,
       offer,
       {},
       Kind::Ready,
       false},
      {"what's new close button", whats_new, {}, ready, Input::Primary, {}, {}, Kind::Ready, false},
      {"Escape while installing", installing, offer, status::Installing{Version{0, 1, 8}}, Input::Escape,
       installing, offer, Kind::Installing, false},
      {"primary while installing",
       installing,
       {},
       status::Installing{Version{0, 1, 8}},
       Input::Primary,
       installing,
       {},
       Kind::Installing,
       false},
      {"press outside while installing",
       installing,
       {},
       status::Installing{Version{0, 1, 8}},
       Input::Outside,
       installing,
       {},
       Kind::Installing,
       false},
  };
  for (const auto& c : cases) {
    host_ = FakeHost{};
    // A snooze saved by an earlier row would otherwise still be on disk and make snooze_saved look
    // true for this one.
    store_snooze(std::nullopt);
    UpdateState state;
    state.status = c.status;
    state.update_panel = c.shown;
    state.queued_panel = c.queued;
    switch (c.input) {
      case Input::Escape:
        // The last argument tells whether the key was Escape. The return value says that the panel
        // took the key, which is true even for a key without effect, so it does not reach whatever
        // lies beneath.
        EXPECT_TRUE(update_panel_key(state, host_, true));
        break;
      case Input::OtherKey:
        EXPECT_TRUE(update_panel_key(state, host_, false));
        break;
      case Input::Primary:
        update_panel_press(state, host_, PanelPress::Primary);
        break;
      case Input::Secondary:
        update_panel_press(state, host_, PanelPress::Secondary);
        break;
      case Input::Inside:
        update_panel_press(state, host_, PanelPress::Inside);
        break;
      case Input::Outside:
        update_panel_press(state, host_, PanelPress::Outside);
        break;
    }
    EXPECT_EQ(state.update_panel, c.shown_after) << c.what;
    EXPECT_EQ(state.queued_panel, c.queued_after) << c.what;
    EXPECT_EQ(status_kind(state.status), c.status_after) << c.what;
    const auto snooze = viewer::settings::load_ui_settings().update_snooze;
    EXPECT_EQ(snooze.has_value(), c.snooze_saved) << c.what;
    if (c.snooze_saved) {
      // One day is also the longest snooze that CheckResults sees honoured, so the saved end lies
      // exactly on that limit.
      EXPECT_EQ(*snooze, (viewer::settings::Snooze{"0.1.8", host_.unix + 86400})) << c.what;
    }
    // Comparing the shown panel leaves just the "install" row. "primary while installing" has the
    // same input and final status but must not start an install.
    if (c.status_after == Kind::Installing && c.input == Input::Primary && c.shown == offer) {
      EXPECT_EQ(host_.install_commands, 1);
      // ASSERT ends the test here, since the next line dereferences the optional.
      ASSERT_TRUE(state.pending_install);
      EXPECT_EQ(state.pending_install->package, "/s/updates/0.1.8/p.tar.gz");
    }
  }
  // With no panel open, even Escape is not consumed and stays available to the rest of the
  // application.
  UpdateState none;
  EXPECT_FALSE(update_panel_key(none, host_, true));
}

// The primary button on the About panel does two things in one press: it closes the panel, which
// brings the queued one forward, and it starts a check.
TEST_F(UpdateStateTest, AboutPanelChecksNow) {
  UpdateState state;
  state.update_panel = panel::About{};
  state.queued_panel = panel::WhatsNew{"0.1.7", {}, 0};
  update_panel_press(state, host_, PanelPress::Primary);
  EXPECT_EQ(state.update_panel, (std::optional<UpdatePanel>(panel::WhatsNew{"0.1.7", {}, 0})));
  EXPECT_EQ(status_kind(state.status), Kind::Checking);
  EXPECT_EQ(host_.checks.size(), 1u);
}

TEST_F(UpdateStateTest, OfferPanelQueueAndNotes) {
  UpdateState state;
  state.status = status::Ready{release({0, 1, 8}), "/p"};
  state.update_panel = panel::WhatsNew{"0.1.7", {}, 0};
  // Called twice while another panel is open, to show that the offer waits in the queue, that
  // asking again leaves it as it was, and that the host is not asked to prepare yet.
  show_update_panel(state, host_);
  show_update_panel(state, host_);
  EXPECT_EQ(state.queued_panel, (std::optional<UpdatePanel>(panel::Offer{"0.1.8", {"English note"}})));
  EXPECT_EQ(host_.prepares, 0);

  // Vietnamese notes in Vietnamese, and when the English list is empty.
  for (const auto lang : {viewer::i18n::Lang::Vi, viewer::i18n::Lang::En}) {
    host_.language = lang;
    UpdateInfo info = release({0, 1, 8});
    // In the English pass the English list is emptied, so both passes must end with the Vietnamese
    // note: once by language and once as the fallback.
    if (lang == viewer::i18n::Lang::En) info.notes_en.clear();
    UpdateState fresh;
    fresh.status = status::Ready{info, "/p"};
    show_update_panel(fresh, host_);
    EXPECT_EQ(fresh.update_panel, (std::optional<UpdatePanel>(panel::Offer{"0.1.8", {"Ghi chú"}})));
  }
  // A state that is not Ready has no release to offer, so the call must leave the panel closed.
  UpdateState not_ready;
  show_update_panel(not_ready, host_);
  EXPECT_FALSE(not_ready.update_panel);
}

// The panel appears when a stored version exists and differs from 0.1.7, whether it is older,
// newer or not a version at all. With nothing stored, the running version is recorded without a
// panel.
TEST_F(UpdateStateTest, WhatsNewOncePerVersion) {
  struct Case {
    std::optional<std::string> last_seen;
    bool shown;
  };
  const Case cases[] = {
      {std::nullopt, false}, {"0.1.6", true}, {"0.1.7", false}, {"not a version", true}, {"9.9.9", true}};
  for (const auto& c : cases) {
    host_ = FakeHost{};
    // Removes the journal of the previous case, so that one line, or no file at all, can be
    // expected below.
    fs::remove(state_dir() / "events.jsonl");
    auto saved = viewer::settings::load_ui_settings();
    saved.last_seen_version = c.last_seen;
    viewer::settings::settings_json(saved);
    UpdateState state;
    check_whats_new(state, host_);
    EXPECT_EQ(viewer::settings::load_ui_settings().last_seen_version, "0.1.7");
    EXPECT_EQ(state.first_frame_at, host_.now);
    EXPECT_EQ(state.update_panel.has_value(), c.shown) << c.last_seen.value_or("none");
    if (c.shown) {
      const auto& panel = std::get<panel::WhatsNew>(*state.update_panel);
      EXPECT_EQ(panel.version, "0.1.7");
      // The count and the last note are tied to the built-in notes of 0.1.7 and have to be updated
      // along with them.
      EXPECT_EQ(panel.notes.size(), 7u);
      EXPECT_EQ(panel.notes.back(),
                "The right-hand panel in Velm Sheet uses the docked-panel background colour.");
      const auto journal = journal_lines(state_dir());
      ASSERT_EQ(journal.size(), 1u);
      EXPECT_NE(journal[0].find("\"ev\":\"update_whats_new_shown\""), std::string::npos);
      // last_seen can be dereferenced because every row with a shown panel has a value.
      EXPECT_NE(journal[0].find("\"from\":\"" + *c.last_seen + "\""), std::string::npos) << journal[0];
      EXPECT_NE(journal[0].find("\"to\":\"0.1.7\""), std::string::npos);
    } else {
      EXPECT_FALSE(fs::exists(state_dir() / "events.jsonl"));
    }
    // Once per process.
    state.update_panel.reset();
    // Storing 0.1.6 would open the panel on a new state. The same state must stay quiet, because
    // it remembers that it has already looked.
    auto again = viewer::settings::load_ui_settings();
    again.last_seen_version = "0.1.6";
    viewer::settings::settings_json(again);
    check_whats_new(state, host_);
    EXPECT_FALSE(state.update_panel);
  }

  host_.language = viewer::i18n::Lang::Vi;
  UpdateState state;
  // Called directly, this opens the panel whatever version was last seen, here on a state that
  // never had a first frame.
  whats_new_notes(state, host_);
  EXPECT_EQ(std::get<panel::WhatsNew>(*state.update_panel).notes.back(),
            "Khung bên phải của Velm Sheet dùng đúng màu nền của khung neo.");

  // During a probe the call returns without recording the first frame, so the automatic schedule
  // is not armed either.
  UpdateState probing;
  probing.probe_running = true;
  check_whats_new(probing, host_);
  EXPECT_FALSE(probing.first_frame_at || probing.whats_new_done);
}

// The tidy runs as part of check_whats_new. Folders for the running version or older go, as does
// one whose name is no version, while a newer version's folder and a plain file stay.
TEST_F(UpdateStateTest, StartUpTidyOfTheUpdatesFolder) {
  const fs::path updates = state_dir() / "updates";
  for (const char* name : {"0.1.6", "0.1.7", "0.2.0", "tmp"}) {
    fs::create_directories(updates / name);
    write_file(updates / name / "f", "x");
  }
  write_file(updates / "x", "plain");
  // Taken from the filesystem clock because last_write_time expects that clock. The 25-hour-old
  // .part file must go, while the one written just now stays, as it could belong to a current
  // download.
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(25);
  write_file(updates / "0.2.0" / "old.part", "x");
  // Has to follow write_file, since writing sets the modification time to now.
  fs::last_write_time(updates / "0.2.0" / "old.part", old_time);
  write_file(updates / "0.2.0" / "new.part", "x");
  UpdateState state;
  check_whats_new(state, host_);
  EXPECT_FALSE(fs::exists(updates / "0.1.6"));
  EXPECT_FALSE(fs::exists(updates / "0.1.7"));
  EXPECT_FALSE(fs::exists(updates / "tmp"));
  EXPECT_TRUE(fs::exists(updates / "x"));
  EXPECT_TRUE(fs::exists(updates / "0.2.0" / "f"));
  EXPECT_TRUE(fs::exists(updates / "0.2.0" / "new.part"));
  EXPECT_FALSE(fs::exists(updates / "0.2.0" / "old.part"));
}

}  // namespace
}  // namespace update_test
