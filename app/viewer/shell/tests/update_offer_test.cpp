// The update offer through the application's host, on fake clocks: a
// result of an older check cycle is only logged, "Later" holds the offer
// back for a day, and a later check after that downloads it.

#include "viewer/shell/update_offer.hpp"
#include "viewer/shell/chrome_session.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <velm_test_support/temp_home.hpp>

#include "fake_window.hpp"
#include "open_body.hpp"
#include "shell_fixture.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/settings.hpp"
#include "viewer/shell/chrome_frame.hpp"
#include "viewer/shell/chrome_paint.hpp"
#include "viewer/shell/dispatch.hpp"
#include "viewer/shell/idle_turn.hpp"
#include "viewer/shell/window_events.hpp"
#include "viewer/ui/chrome/home/home_paint.hpp"
#include "viewer/ui/chrome/home/home_view.hpp"
#include "viewer/ui/focus.hpp"
#include "viewer/ui/painter/painter.hpp"
#include "viewer/update/version.hpp"

namespace viewer::shell {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
using update::UpdateStatusKind;

const Instant kStart = Instant{} + std::chrono::hours(1000);

update::UpdateInfo offer() {
  update::UpdateInfo info;
  info.version = update::Version{99, 0, 0};
  info.url = "https://127.0.0.1:1/download/v99.0.0/p.tar.gz";
  info.sha256 = std::string(64, 'a');
  info.size = 10;
  info.notes_en = {"English note"};
  info.notes_vi = {"Ghi chú"};
  return info;
}

class UpdateOffer : public shell_tests::ShellTest {
 protected:
  UpdateOffer() : ShellTest(kStart) {}
  void SetUp() override {
    ShellTest::SetUp();
    auto shell_host = std::make_shared<ShellUpdateHost>(app);
    shell_host->monotonic = [this] { return now; };
    shell_host->unix_seconds = [this] { return unix; };
    shell_host->start_check = [this](std::uint32_t cycle) { checks.push_back(cycle); };
    shell_host->start_download = [this](const update::UpdateInfo& info, std::uint32_t cycle) {
      downloads.emplace_back(info.version, cycle);
    };
    app.chrome.update_host = shell_host;
  }
  void advance(std::uint64_t secs) {
    now += seconds(secs);
    unix += secs;
  }
  std::string update_log() const {
    std::ifstream in(state() / "update.log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // An automatic check that the server answers with the offer.
  void automatic_check_offered() {
    ASSERT_TRUE(update::start_update_check(app.chrome.update, update_host(app), false));
    update::handle_update_msg(app.chrome.update, update_host(app),
                              update::CheckedMsg{app.chrome.update.check_cycle, offer()});
  }

  Instant now = kStart;
  std::uint64_t unix = 1700000000;
  std::vector<std::uint32_t> checks;
  std::vector<std::pair<update::Version, std::uint32_t>> downloads;
};

TEST_F(UpdateOffer, AStaleCycleIsOnlyLogged) {
  ASSERT_TRUE(update::start_update_check(app.chrome.update, update_host(app), false));
  const std::uint32_t old_cycle = app.chrome.update.check_cycle;
  advance(1200);
  ASSERT_TRUE(update::start_update_check(app.chrome.update, update_host(app), false));
  EXPECT_EQ(checks, (std::vector<std::uint32_t>{old_cycle, old_cycle + 1}));
  update::handle_update_msg(app.chrome.update, update_host(app), update::CheckedMsg{old_cycle, offer()});
  EXPECT_EQ(update::status_kind(app.chrome.update.status), UpdateStatusKind::Checking);
  EXPECT_TRUE(downloads.empty());
  EXPECT_FALSE(app.chrome.info_toast);
  EXPECT_FALSE(app.chrome.error_toast);
  EXPECT_TRUE(app.chrome.notices.empty());
  EXPECT_NE(update_log().find("stale message cycle=" + std::to_string(old_cycle) + " dropped"),
            std::string::npos)
      << update_log();
}

TEST_F(UpdateOffer, LaterHoldsTheOfferForADayThenItDownloads) {
  automatic_check_offered();
  ASSERT_EQ(update::status_kind(app.chrome.update.status), UpdateStatusKind::Downloading);
  ASSERT_EQ(downloads.size(), 1u);
  const fs::path package = state() / "p.tar.gz";
  std::ofstream(package) << "package";
  update::handle_update_msg(app.chrome.update, update_host(app),
                            update::DownloadedMsg{app.chrome.update.check_cycle, package});
  ASSERT_EQ(update::status_kind(app.chrome.update.status), UpdateStatusKind::Ready);
  EXPECT_TRUE(app.chrome.ui.update_panel_open) << "the ready offer opens its panel";

  // Escape on the panel is "Later".
  ASSERT_TRUE(update::update_panel_key(app.chrome.update, update_host(app), true));
  sync_update_flags(app.chrome);
  EXPECT_EQ(update::status_kind(app.chrome.update.status), UpdateStatusKind::Snoozed);
  EXPECT_FALSE(app.chrome.ui.update_panel_open);
  const auto snooze = settings::load_ui_settings().update_snooze;
  ASSERT_TRUE(snooze);
  EXPECT_EQ(snooze->until_epoch, unix + 86400);

  // An hour later the same offer stays held back.
  advance(3600);
  automatic_check_offered();
  EXPECT_EQ(update::status_kind(app.chrome.update.status), UpdateStatusKind::Snoozed);
  EXPECT_EQ(downloads.size(), 1u);

  // Past the day it downloads again.
  advance(90000);
  automatic_check_offered();
  EXPECT_EQ(update::status_kind(app.chrome.update.status), UpdateStatusKind::Downloading);
  ASSERT_EQ(downloads.size(), 2u);
  EXPECT_EQ(downloads.back().second, app.chrome.update.check_cycle);
}

// The idle turn drives the automatic checks: none before the first
// presented frame, one 3 s after it, the next 4 hours after that start (20
// minutes while a check hangs), and its deadline wakes the loop.
TEST_F(UpdateOffer, TheIdleTurnStartsTheAutomaticChecks) {
  const auto turn = [&] { return on_about_to_wait(app, now); };
  turn();
  EXPECT_TRUE(checks.empty()) << "no frame presented yet";
  app.chrome.update.first_frame_at = now;
  advance(2);
  turn();
  EXPECT_TRUE(checks.empty());
  // With a document open no other timer runs: the loop wakes for the check.
  ASSERT_TRUE(testing::put_body(app, doc_state_test::para("x")));
  std::optional<Deadline> due = next_deadline(app, now);
  ASSERT_TRUE(due);
  EXPECT_EQ(due->kind, TimerKind::UpdateCheck);
  EXPECT_EQ(due->at, kStart + seconds(3));
  advance(1);
  turn();
  ASSERT_EQ(checks.size(), 1u);
  const Instant first_start = now;
  // The answer says there is nothing newer: the next check is 14400 s on.
  update::handle_update_msg(app.chrome.update, update_host(app),
                            update::CheckedMsg{app.chrome.update.check_cycle, update::NoPlatformEntry{}});
  EXPECT_FALSE(app.chrome.info_toast) << "an automatic check says nothing";
  turn();
  due = next_deadline(app, now);
  ASSERT_TRUE(due);
  EXPECT_EQ(due->kind, TimerKind::UpdateCheck);
  EXPECT_EQ(due->at, first_start + seconds(14400));
  advance(14399);
  turn();
  EXPECT_EQ(checks.size(), 1u);
  advance(1);
  turn();
  ASSERT_EQ(checks.size(), 2u);
  // That one never answers: another starts 1200 s after it.
  advance(1199);
  turn();
  EXPECT_EQ(checks.size(), 2u);
  advance(1);
  turn();
  EXPECT_EQ(checks.size(), 3u);
  // The spreadsheet edition never checks by itself.
  app.session.sheet_mode = true;
  advance(100000);
  turn();
  EXPECT_EQ(checks.size(), 3u);
  due = next_deadline(app, now);
  EXPECT_TRUE(!due || due->kind != TimerKind::UpdateCheck);
}

// An offer found by the idle turn's check against the stored snooze: one
// ending 3600 s from now holds it back, one ending 90000 s from now (past
// the longest snooze there is) is ignored and the download starts; once a
// holding snooze has passed, the next check downloads.
TEST_F(UpdateOffer, TheIdleTurnsCheckHonoursTheSnooze) {
  const auto snooze_until = [&](std::uint64_t from_now) {
    settings::Settings saved = settings::load_ui_settings();
    saved.update_snooze = settings::Snooze{update::version_text(offer().version), unix + from_now};
    settings::settings_json(saved);
  };
  const auto idle_check_offered = [&] {
    on_about_to_wait(app, now);
    ASSERT_FALSE(checks.empty());
    update::handle_update_msg(app.chrome.update, update_host(app),
                              update::CheckedMsg{checks.back(), offer()});
  };
  struct Case {
    std::uint64_t until;
    UpdateStatusKind status;
    std::size_t downloads;
  };
  for (const Case& c :
       {Case{3600, UpdateStatusKind::Snoozed, 0}, Case{90000, UpdateStatusKind::Downloading, 1}}) {
    SCOPED_TRACE(c.until);
    app.chrome.update = update::UpdateState{};
    checks.clear();
    downloads.clear();
    snooze_until(c.until);
    app.chrome.update.first_frame_at = now - seconds(3);
    idle_check_offered();
    EXPECT_EQ(checks.size(), 1u);
    EXPECT_EQ(update::status_kind(app.chrome.update.status), c.status);
    EXPECT_EQ(downloads.size(), c.downloads);
  }
  // The holding snooze: four hours later it still holds; a day later not.
  app.chrome.update = update::UpdateState{};
  checks.clear();
  downloads.clear();
  snooze_until(3600 * 5);
  app.chrome.update.first_frame_at = now - seconds(3);
  idle_check_offered();
  ASSERT_EQ(update::status_kind(app.chrome.update.status), UpdateStatusKind::Snoozed);
  advance(14400);
  idle_check_offered();
  EXPECT_EQ(checks.size(), 2u);
  EXPECT_EQ(update::status_kind(app.chrome.update.status), UpdateStatusKind::Snoozed);
  advance(90000);
  idle_check_offered();
  EXPECT_EQ(update::status_kind(app.chrome.update.status), UpdateStatusKind::Downloading);
  ASSERT_EQ(downloads.size(), 1u);
  EXPECT_EQ(downloads.back().second, checks.back());
}

TEST_F(UpdateOffer, MenuActionsReachTheUpdateState) {
  dispatch_command(app, keys::PanelAction{.kind = keys::PanelKind::ShowAbout}, now);
  EXPECT_TRUE(app.chrome.ui.update_panel_open);
  ASSERT_TRUE(app.chrome.update.update_panel);
  EXPECT_TRUE(std::holds_alternative<update::panel::About>(*app.chrome.update.update_panel));

  app.chrome.update.update_panel.reset();
  sync_update_flags(app.chrome);
  dispatch_command(app, keys::PanelAction{.kind = keys::PanelKind::CheckForUpdates}, now);
  EXPECT_EQ(update::status_kind(app.chrome.update.status), UpdateStatusKind::Checking);
  EXPECT_EQ(checks.size(), 1u);
  ASSERT_TRUE(app.chrome.info_toast) << "a check the user asked for says so";
  EXPECT_EQ(app.chrome.info_toast->text, i18n::strings_for(i18n::Lang::En).update.checking);

  // A second request while one runs does nothing.
  dispatch_command(app, keys::PanelAction{.kind = keys::PanelKind::CheckForUpdates}, now);
  EXPECT_EQ(checks.size(), 1u);
}

}  // namespace
}  // namespace viewer::shell

namespace viewer::shell {
namespace {

TEST_F(UpdateOffer, EachPanelFaceComesFromTheUpdateState) {
  using Kind = ui::UpdatePanelView::Kind;
  struct Case {
    const char* name;
    update::UpdatePanel panel;
    ui::UpdatePanelView view;
  };
  const std::vector<Case> cases = {
      {"ready", update::panel::Offer{"99.0.0", {"a", "b"}}, {Kind::Ready, "99.0.0", {"a", "b"}, 0}},
      {"installing", update::panel::Installing{"99.0.0"}, {Kind::Installing, "99.0.0", {}, 0}},
      {"what's new",
       update::panel::WhatsNew{"0.1.7", {"n1", "n2", "n3"}, 2},
       {Kind::WhatsNew, "0.1.7", {"n1", "n2", "n3"}, 2}},
      {"about", update::panel::About{}, {Kind::About, "", {}, 0}},
  };
  EXPECT_FALSE(update_panel_view(app.chrome.update)) << "no panel, no face";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.chrome.update.update_panel = c.panel;
    EXPECT_EQ(update_panel_view(app.chrome.update), c.view);
    // The chrome's snapshot carries the same face.
    sync_update_flags(app.chrome);
    layout_window_chrome(app, {0, 0, 800, 600}, now);
    bool primary = false;
    for (const dozu_du::HitRegion& region : chrome_session(app.chrome, app.prefs).frame.regions)
      primary = primary || region.id.kind() == dozu_du::WidgetKind::UpdatePrimary;
    EXPECT_EQ(primary, c.view.kind != Kind::Installing) << "Installing has no button";
  }
}

TEST_F(UpdateOffer, ThePanelsButtonsTakeTabEnterAndPresses) {
  const auto relayout = [&] { layout_window_chrome(app, {0, 0, 800, 600}, now); };
  const auto centre = [&](dozu_du::WidgetKind kind) -> std::optional<std::pair<float, float>> {
    for (const dozu_du::HitRegion& r : chrome_session(app.chrome, app.prefs).frame.regions)
      if (r.id.kind() == kind) return std::pair{(r.rect.x0 + r.rect.x1) / 2, (r.rect.y0 + r.rect.y1) / 2};
    return std::nullopt;
  };
  // What's new: Tab focuses "Close", Enter closes it.
  show_whats_new(app);
  relayout();
  ASSERT_TRUE(app.chrome.ui.update_panel_open);
  dispatch_ui_input(app, KeyPressed{Key::Tab}, now);
  ASSERT_EQ(ui::focused_element(app.chrome.ui), dozu_du::WidgetId::plain(dozu_du::WidgetKind::UpdatePrimary));
  dispatch_ui_input(app, KeyPressed{Key::Enter}, now);
  EXPECT_FALSE(app.chrome.update.update_panel);
  EXPECT_FALSE(app.chrome.ui.update_panel_open);

  // The offer: the stored focus still names the first button (a panel's
  // opening does not move it); Tab reaches "Later", Space snoozes.
  app.chrome.update.update_panel = update::panel::Offer{"99.0.0", {"note"}};
  sync_update_flags(app.chrome);
  relayout();
  ASSERT_EQ(ui::focused_element(app.chrome.ui), dozu_du::WidgetId::plain(dozu_du::WidgetKind::UpdatePrimary));
  dispatch_ui_input(app, KeyPressed{Key::Tab}, now);
  ASSERT_EQ(ui::focused_element(app.chrome.ui),
            dozu_du::WidgetId::plain(dozu_du::WidgetKind::UpdateSecondary));
  dispatch_ui_input(app, KeyPressed{Key::Space}, now);
  EXPECT_FALSE(app.chrome.update.update_panel) << "Later closed it";
  EXPECT_FALSE(app.chrome.ui.update_panel_open);

  // Pointer presses: inside the panel it stays, "Close" of About closes it
  // and checks now; a press outside is "Later".
  show_about(app.frame, app.chrome);
  relayout();
  const auto primary = centre(dozu_du::WidgetKind::UpdatePrimary);
  ASSERT_TRUE(primary);
  const dozu_du::Rect panel = chrome_session(app.chrome, app.prefs).frame.panels.back();
  EXPECT_TRUE(chrome_press(app, panel.x0 + 4, panel.y0 + 4, false, now));
  EXPECT_TRUE(app.chrome.update.update_panel) << "a press inside keeps the panel";
  EXPECT_TRUE(chrome_press(app, primary->first, primary->second, false, now));
  EXPECT_FALSE(app.chrome.update.update_panel);
  EXPECT_EQ(update::status_kind(app.chrome.update.status), UpdateStatusKind::Checking);
  EXPECT_FALSE(checks.empty()) << "the check thread was started";
  app.chrome.update.update_panel = update::panel::WhatsNew{"0.1.7", {"n"}, 0};
  sync_update_flags(app.chrome);
  relayout();
  EXPECT_TRUE(chrome_press(app, 2, 598, false, now));
  EXPECT_FALSE(app.chrome.update.update_panel) << "outside is Later";
}

// The built-in notes wrap past the what's-new panel's ten lines: End, the
// arrows and the wheel move its first note, never past the one from which
// the rest fit, and the last note comes into view.
TEST_F(UpdateOffer, WhatsNewScrollsToItsLastNote) {
  for (const i18n::Lang lang : {i18n::Lang::En, i18n::Lang::Vi}) {
    SCOPED_TRACE(static_cast<int>(lang));
    i18n::set_current_lang(lang);
    show_whats_new(app);
    layout_window_chrome(app, {0, 0, 800, 600}, now);
    const auto* shown = std::get_if<update::panel::WhatsNew>(&*app.chrome.update.update_panel);
    ASSERT_NE(shown, nullptr);
    const std::size_t last =
        ui::whats_new_last_first(shown->notes, chrome_session(app.chrome, app.prefs).frame.notice_area,
                                 *chrome_session(app.chrome, app.prefs).painter);
    ASSERT_GT(last, 0u) << "the notes overflow the panel";
    const auto painted = [&](const std::string& note) {
      layout_window_chrome(app, {0, 0, 800, 600}, now);
      const std::string start = ui::update_note_line(note).substr(0, 12);
      for (const dozu_du::DrawCmd& command : chrome_session(app.chrome, app.prefs).frame.commands)
        if (const auto* text = std::get_if<dozu_du::cmd::Text>(&command); text && text->s.starts_with(start))
          return true;
      return false;
    };
    EXPECT_FALSE(painted(shown->notes.back()));
    dispatch_ui_input(app, KeyPressed{Key::End}, now);
    EXPECT_EQ(shown->scroll, last);
    EXPECT_TRUE(painted(shown->notes.back()));
    EXPECT_FALSE(painted(shown->notes.front()));
    dispatch_ui_input(app, KeyPressed{Key::ArrowDown}, now);
    EXPECT_EQ(shown->scroll, last) << "held at the last first note";
    dispatch_ui_input(app, KeyPressed{Key::ArrowUp}, now);
    EXPECT_EQ(shown->scroll, last - 1);
    on_mouse_wheel(app, MouseWheel{0, 1, false}, now);  // up
    EXPECT_EQ(shown->scroll, last > 1 ? last - 2 : 0);
    dispatch_ui_input(app, KeyPressed{Key::Home}, now);
    EXPECT_EQ(shown->scroll, 0u);
    EXPECT_TRUE(painted(shown->notes.front()));
    dispatch_ui_input(app, KeyPressed{Key::Escape}, now);
    EXPECT_FALSE(app.chrome.update.update_panel);
  }
}

TEST_F(UpdateOffer, ThreadMessagesArriveThroughTheIdleTurn) {
  auto* host = dynamic_cast<ShellUpdateHost*>(&update_host(app));
  ASSERT_NE(host, nullptr);
  host->mailbox = std::make_shared<UpdateMailbox>();
  ASSERT_TRUE(update::start_update_check(app.chrome.update, *host, true));
  host->mailbox->messages.emplace_back(
      update::CheckedMsg{app.chrome.update.check_cycle, update::NoPlatformEntry{}});
  collect_update_messages(app.chrome);
  EXPECT_TRUE(host->mailbox->messages.empty());
  EXPECT_NE(update::status_kind(app.chrome.update.status), UpdateStatusKind::Checking);
  // The windowed run's starters post into the mailbox and wake the loop.
  int woken = 0;
  app.frame.wake_loop = [&woken] { ++woken; };
  start_update_threads(app);
  EXPECT_TRUE(host->start_check && host->start_download && host->start_install);
  EXPECT_TRUE(host->has_event_sender());
}

}  // namespace
}  // namespace viewer::shell
