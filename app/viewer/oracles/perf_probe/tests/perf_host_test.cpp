// The probe's pointer target and window resize against a window stand-in:
// start-screen items in reading order, the view and window fallbacks, the
// largest monitor and the move to it only when asked.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include <dozu_du/frame.hpp>

#include "../../../shell/tests/fake_window.hpp"
#include "viewer/oracles/perf_probe/perf_host.hpp"
#include "viewer/shell/chrome_frame.hpp"

namespace viewer::oracles {
namespace {

using dozu_du::WidgetId;
using dozu_du::WidgetKind;

// Writes straight into the chrome session's frame, so a test sets its own layout without drawing
// one. Regions stay in call order, and the coordinates are two corners, not a corner and a size.
void add_region(shell::AppState& app, WidgetId id, float x0, float y0, float x1, float y1) {
  shell::chrome_session(app.chrome, app.prefs).frame.regions.push_back({{x0, y0, x1, y1}, id});
}

// Five regions count here: by top edge, then left, they run Open, Template 0, Template 1, Recent
// 0, Recent 1. The targets are centres, so the first is ((0 + 100) / 2, (200 + 240) / 2) = (50,
// 220).
TEST(PointAt, StartScreenItemsInReadingOrder) {
  shell::AppState app;
  app.frame.window = std::make_shared<shell::FakeWindow>(1000, 800, 1.0f);
  app.frame.last_frame = shell::LastFrame{{0, 100, 1000, 800}, {0, 0, 1000, 800}};
  // Frame order is not reading order; other regions do not count.
  add_region(app, WidgetId::indexed(WidgetKind::MenuTop, 0), 0, 0, 50, 20);
  // The lowest counted item is added before the others, so a search that trusts insertion order
  // picks the wrong ends.
  add_region(app, WidgetId::indexed(WidgetKind::Recent, 1), 300, 500, 700, 540);
  add_region(app, WidgetId::indexed(WidgetKind::Template, 1), 400, 200, 500, 300);
  add_region(app, WidgetId::nav(dozu_du::NavId::Open), 0, 200, 100, 240);
  add_region(app, WidgetId::indexed(WidgetKind::Template, 0), 200, 200, 300, 300);
  add_region(app, WidgetId::indexed(WidgetKind::Recent, 0), 300, 450, 700, 490);
  // Lies below every start-screen item and is added last, so counting it would shift the last
  // target away from the recent file.
  add_region(app, WidgetId::indexed(WidgetKind::MenuTop, 1), 900, 700, 950, 790);
  const PointerTarget first = point_at_target(app, false);
  EXPECT_FLOAT_EQ(first.x, 50);  // the navigation item: top 200, left 0
  EXPECT_FLOAT_EQ(first.y, 220);
  const PointerTarget last = point_at_target(app, true);
  EXPECT_FLOAT_EQ(last.x, 500);  // the lowest recent file
  EXPECT_FLOAT_EQ(last.y, 520);
}

TEST(PointAt, FewerThanTwoItemsUseTheViewThenTheWindow) {
  shell::AppState app;
  app.frame.window = std::make_shared<shell::FakeWindow>(1000, 800, 1.0f);
  // No frame yet: the window's inner area.
  EXPECT_FLOAT_EQ(point_at_target(app, false).x, 300);
  // The targets sit at 0.3 and 0.6 of the width and 0.3 of the height: 0.6 × 1000 = 600 and 0.3 ×
  // 800 = 240.
  EXPECT_FLOAT_EQ(point_at_target(app, true).x, 600);
  EXPECT_FLOAT_EQ(point_at_target(app, true).y, 240);
  // The view is 500 wide and 400 high from (100, 100), so the first target is 100 + 0.3 × 500 =
  // 250 across and 100 + 0.3 × 400 = 220 down.
  app.frame.last_frame = shell::LastFrame{{100, 100, 600, 500}, {0, 0, 1000, 800}};
  // One item is still too few. Its centre is (250, 250), so only the y of 220 shows that the view
  // was used instead.
  add_region(app, WidgetId::indexed(WidgetKind::Template, 0), 200, 200, 300, 300);
  const PointerTarget first = point_at_target(app, false);
  EXPECT_FLOAT_EQ(first.x, 250);
  EXPECT_FLOAT_EQ(first.y, 220);
  EXPECT_FLOAT_EQ(point_at_target(app, true).x, 400);
  // With neither window nor frame the fraction itself comes back, as if the area were one unit
  // wide.
  app.frame.window.reset();
  app.frame.last_frame.reset();
  EXPECT_FLOAT_EQ(point_at_target(app, true).x, 0.6f);
}

TEST(LargestMonitor, LargestAreaWithTheLaterWinningATie) {
  const std::vector<shell::MonitorArea> monitors = {
      {0, 0, 1920, 1080}, {1920, 0, 1280, 1024}, {3200, 0, 1080, 1920}, {4280, 0, 800, 600}};
  // The first and third monitors both cover 2,073,600 pixels, one wide and one tall, so the area
  // decides and the later one wins.
  EXPECT_EQ(largest_monitor(monitors), (shell::MonitorArea{3200, 0, 1080, 1920}));
  EXPECT_EQ(largest_monitor({}), std::nullopt);
}

TEST(ResizeTo, MovesToTheLargestMonitorOnlyWhenAsked) {
  shell::AppState app;
  auto window = std::make_shared<shell::FakeWindow>(1000, 800, 1.0f);
  // Two monitors of equal size, so the expected move to x = 1600 also checks the tie rule.
  window->monitor_list = {{0, 0, 1600, 1000}, {1600, 0, 1600, 1000}};
  app.frame.window = window;
  ::unsetenv("VELM_PERF_MOVE_TO_LARGEST_MONITOR");
  resize_to(app, 900, 700, shell::Instant{});
  EXPECT_TRUE(window->moves.empty());
  ASSERT_EQ(window->size_requests.size(), 1u);
  EXPECT_EQ(window->size_requests[0], (std::pair<std::uint32_t, std::uint32_t>{900, 700}));
  EXPECT_FALSE(app.timers.resize_burst) << "a size that arrives later is recorded by its resize event";

  ::setenv("VELM_PERF_MOVE_TO_LARGEST_MONITOR", "1", 1);
  window->applies_size_at_once = true;
  // Three seconds past the default instant, so a burst left at its default times cannot match by
  // accident.
  const shell::Instant now = shell::Instant{} + std::chrono::seconds(3);
  resize_to(app, 640, 400, now);
  ::unsetenv("VELM_PERF_MOVE_TO_LARGEST_MONITOR");
  ASSERT_EQ(window->moves.size(), 1u);
  EXPECT_EQ(window->moves[0], (std::pair<std::int32_t, std::int32_t>{1600, 0}))
      << "equal sizes: the later one";
  ASSERT_TRUE(app.timers.resize_burst);
  EXPECT_EQ(app.timers.resize_burst->first, now);
  EXPECT_EQ(app.timers.resize_burst->latest, now);
  EXPECT_GE(window->redraws, 1);

  ::setenv("VELM_PERF_MOVE_TO_LARGEST_MONITOR", "yes", 1);
  resize_to(app, 700, 500, now);
  ::unsetenv("VELM_PERF_MOVE_TO_LARGEST_MONITOR");
  // Still the single move from the call before, as the list is not cleared in between.
  EXPECT_EQ(window->moves.size(), 1u) << "only the exact value 1 moves the window";
}

}  // namespace
}  // namespace viewer::oracles
