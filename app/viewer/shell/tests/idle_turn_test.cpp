/*
 * Checks the timing of idle turns with instants passed in by hand, so no test sleeps or depends on
 * the real clock. A table first pins which pending timer next_deadline picks and when it falls
 * due. The other tests then call on_about_to_wait at chosen instants and look at what the turn
 * changed in AppState, how many redraws the fake window counted, and when the turn wants to wake.
 * State carries over between turns within a test, so the order of the calls matters.
 */
#include "viewer/shell/idle_turn.hpp"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "fake_window.hpp"
#include "viewer/shell/open_document.hpp"

namespace viewer::shell {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const Instant kIdleTurnStart = Instant{} + seconds(1000);

struct DeadlineCase {
  const char* name;
  void (*arrange)(AppState&);
  // Empty when no timer may be pending; after_start is then not compared.
  std::optional<TimerKind> kind;
  milliseconds after_start;  // of the expected deadline
};

TEST(NextDeadline, EarliestTimerInTableOrder) {
  const std::vector<DeadlineCase> cases = {
      {"nothing pending (document open)",
       [](AppState& app) { app.session.doc = std::make_unique<DocState>(); }, std::nullopt, milliseconds(0)},
      {"no document: the recent-files refresh", [](AppState&) {}, TimerKind::RecentRefresh,
       milliseconds(60000)},
      {"info toast 2 s after it was shown",
       [](AppState& app) {
         // Shown at 500 ms, so due at 2500 ms. No document is open here, so the recent-files
         // refresh at 60000 ms is pending too and must lose.
         app.chrome.info_toast = Toast{"saved", kIdleTurnStart + milliseconds(500)};
       },
       TimerKind::InfoToast, milliseconds(2500)},
      {"error toast 4 s",
       [](AppState& app) {
         app.session.doc = std::make_unique<DocState>();
         app.chrome.error_toast = Toast{"failed", kIdleTurnStart};
       },
       TimerKind::ErrorToast, milliseconds(4000)},
      {"recovery: latest + 30 s before first + 120 s",
       [](AppState& app) {
         app.session.doc = std::make_unique<DocState>();
         // Both numbers are milliseconds since started_at: first edit, then latest. 5000 + 30000 =
         // 35000 comes before 1000 + 120000 = 121000.
         app.session.recovery_timer = RecoveryTimer{1000, 5000};
       },
       TimerKind::Recovery, milliseconds(35000)},
      {"recovery: first + 120 s when edits go on",
       [](AppState& app) {
         app.session.doc = std::make_unique<DocState>();
         // The latest edit would give 130000 ms, so the limit counted from the first edit, 121000
         // ms, wins and steady typing cannot postpone recovery for ever.
         app.session.recovery_timer = RecoveryTimer{1000, 100000};
       },
       TimerKind::Recovery, milliseconds(121000)},
      {"resize settles 80 ms after the latest resize",
       [](AppState& app) {
         app.session.doc = std::make_unique<DocState>();
         // 100 + 80 = 180 ms, still under the 250 ms limit counted from the first resize.
         app.timers.resize_burst = ResizeBurst{kIdleTurnStart, kIdleTurnStart + milliseconds(100)};
       },
       TimerKind::ResizeSettle, milliseconds(180)},
      {"resize settles 250 ms after the first under continuous resizing",
       [](AppState& app) {
         app.session.doc = std::make_unique<DocState>();
         // 200 + 80 = 280 ms would pass the limit, so 250 ms holds.
         app.timers.resize_burst = ResizeBurst{kIdleTurnStart, kIdleTurnStart + milliseconds(200)};
       },
       TimerKind::ResizeSettle, milliseconds(250)},
      {"a tie goes to the earlier row of the table",
       [](AppState& app) {
         app.session.doc = std::make_unique<DocState>();
         // 2000 + 2000 and 0 + 4000 both give 4000 ms, so only the order of the table decides.
         app.chrome.info_toast = Toast{"a", kIdleTurnStart + milliseconds(2000)};
         app.chrome.error_toast = Toast{"b", kIdleTurnStart};
       },
       TimerKind::InfoToast, milliseconds(4000)},
      {"scroll activity one second after the last scroll",
       [](AppState& app) {
         app.session.doc = std::make_unique<DocState>();
         app.timers.scroll_activity_at = kIdleTurnStart - milliseconds(300);
       },
       TimerKind::ScrollActivity, milliseconds(700)},
  };
  for (const DeadlineCase& c : cases) {
    AppState app;
    app.timers.started_at = kIdleTurnStart;
    // Starts the refresh interval at the common origin, which is what makes the case without a
    // document fall due at exactly 60000 ms.
    app.timers.recent_refreshed_at = kIdleTurnStart;
    c.arrange(app);
    const std::optional<Deadline> deadline = next_deadline(app, kIdleTurnStart);
    // Must be fatal: past this point a deadline implies that c.kind holds a value to dereference.
    ASSERT_EQ(deadline.has_value(), c.kind.has_value()) << c.name;
    if (!deadline) continue;
    EXPECT_EQ(deadline->kind, *c.kind) << c.name;
    EXPECT_EQ(deadline->at, kIdleTurnStart + c.after_start) << c.name;
  }
}

TEST(IdleTurn, QueuedCommandRunsOnlyAfterAPaintedFrame) {
  AppState app;
  app.timers.started_at = kIdleTurnStart;
  app.timers.recent_refreshed_at = kIdleTurnStart;
  queue_command(app.chrome, keys::cmd::zoom_by(1.15f));
  queue_command(app.chrome, keys::cmd::plain(keys::CommandKind::Quit));
  on_about_to_wait(app, kIdleTurnStart);
  EXPECT_FALSE(app.frame.manual_zoom) << "the turn right after queueing must not run it";
  EXPECT_EQ(app.chrome.queued_commands.size(), 2u) << "a second command never replaces the first";
  // Stands in for a painted frame and marks just the commands queued so far, which releases them
  // to the next idle turn.
  mark_commands_painted(app.chrome);
  queue_command(app.chrome,
                keys::cmd::zoom_by(keys::kZoomOutFactor));  // queued after the frame: waits for the next one
  on_about_to_wait(app, kIdleTurnStart + milliseconds(5));
  EXPECT_TRUE(app.frame.manual_zoom) << "zoom in ran";
  EXPECT_TRUE(app.frame.exit_requested) << "quit ran after it, in order";
  ASSERT_EQ(app.chrome.queued_commands.size(), 1u);
  EXPECT_EQ(app.chrome.queued_commands.front().command, keys::cmd::zoom_by(keys::kZoomOutFactor));
  EXPECT_FALSE(app.chrome.queued_commands.front().painted);
}

TEST(IdleTurn, WakesAtTheEarliestDeadlineAndSettlesResizes) {
  AppState app;
  app.timers.started_at = kIdleTurnStart;
  app.timers.recent_refreshed_at = kIdleTurnStart;
  auto window = std::make_shared<FakeWindow>(800, 600, 1.0f);
  app.frame.window = window;
  app.session.doc = std::make_unique<DocState>();
  // Due at 50 + 80 = 130 ms: the turn at 60 ms may only report that instant, and the one at
  // exactly 130 ms must already settle the burst.
  app.timers.resize_burst = ResizeBurst{kIdleTurnStart, kIdleTurnStart + milliseconds(50)};
  WakeUp wake = on_about_to_wait(app, kIdleTurnStart + milliseconds(60));
  ASSERT_TRUE(wake.until.has_value());
  EXPECT_EQ(*wake.until, kIdleTurnStart + milliseconds(130));
  EXPECT_FALSE(app.timers.resize_settled);
  const int redraws = window->redraws;
  wake = on_about_to_wait(app, kIdleTurnStart + milliseconds(130));
  EXPECT_TRUE(app.timers.resize_settled);
  EXPECT_FALSE(app.timers.resize_burst.has_value());
  EXPECT_GT(window->redraws, redraws);
  EXPECT_FALSE(wake.until.has_value()) << "nothing left: sleep until the next event";
}

TEST(IdleTurn, ScrollActivityComesAndGoesWithARedraw) {
  AppState app;
  app.timers.started_at = kIdleTurnStart;
  // An open document keeps the recent-files refresh out of play, so recent_refreshed_at can stay
  // unset and the exact redraw counts come from scrolling alone.
  app.session.doc = std::make_unique<DocState>();
  auto window = std::make_shared<FakeWindow>(800, 600, 1.0f);
  app.frame.window = window;
  app.timers.scroll_activity_at = kIdleTurnStart;
  on_about_to_wait(app, kIdleTurnStart + milliseconds(10));
  EXPECT_TRUE(app.timers.scroll_recent);
  EXPECT_EQ(window->redraws, 1);
  // Exactly one second after the scroll the activity has already ended, and hiding it costs one
  // more redraw.
  on_about_to_wait(app, kIdleTurnStart + milliseconds(1000));
  EXPECT_FALSE(app.timers.scroll_recent);
  EXPECT_EQ(window->redraws, 2);
}

}  // namespace
}  // namespace viewer::shell
