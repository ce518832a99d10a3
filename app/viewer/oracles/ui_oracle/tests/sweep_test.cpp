// The interface sweep's parts: the sample cells and geometry words, the
// grid-scale helpers, the failure listing, and the state families' fixed
// sizes, orders and names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "dozu_du/grid_axis.hpp"
#include "viewer/oracles/ui_oracle/invariants.hpp"
#include "viewer/oracles/ui_oracle/matrix.hpp"
#include "viewer/oracles/ui_oracle/sweep.hpp"
#include "viewer/shell/ui_state.hpp"

namespace viewer::ui_oracle {
namespace {

using dozu_du::Rect;
using dozu_du::WindowPx;

// Distinct edges inside the window cut it into a grid, and each grid cell contributes its centre.
// The first cell spans 0..10 both ways, giving (5, 5); the last spans x 20..100 and y 40..50,
// giving (60, 45).
TEST(SweepCells, CellsOfEdgesInsideTheWindow) {
  const Rect window{0, 0, 100, 50};
  const std::vector<Rect> rects{{10, 10, 20, 20}, {10, 10, 20, 20}, {-30, 40, 500, 60}};
  const std::vector<WindowPx> points = sample_cells(window, rects);
  // xs 0 10 20 100 (-30 and 500 outside), ys 0 10 20 40 50 (60 outside); the
  // repeated rectangle adds nothing.
  ASSERT_EQ(points.size(), 3u * 4u);
  EXPECT_EQ(points.front(), (WindowPx{5, 5}));
  EXPECT_EQ(points.back(), (WindowPx{60, 45}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A window with a NaN or zero side has no cells, whatever rectangles come with it.
  EXPECT_TRUE(sample_cells({0, 0, nan, 50}, rects).empty());
  EXPECT_TRUE(sample_cells({0, 0, 0, 50}, rects).empty());
  // With no rectangles the window's own edges still form one cell, so an empty interface is
  // sampled once.
  EXPECT_EQ(sample_cells(window, {}).size(), 1u);
}

TEST(SweepCells, GeometryWordsAndTheHitTest) {
  EXPECT_FALSE(rect_overlaps({0, 0, 10, 10}, {10, 0, 20, 10})) << "touching siblings do not overlap";
  // An overlap of 0.1 pixel already counts, so the comparison has no tolerance.
  EXPECT_TRUE(rect_overlaps({0, 0, 10, 10}, {9.9f, 0, 20, 10}));
  EXPECT_FALSE(rect_overlaps({0, 0, 0, 10}, {0, 0, 10, 10})) << "an empty rectangle overlaps nothing";
  // A rectangle lies inside one equal to itself; going 0.1 past an edge is enough to fail.
  EXPECT_TRUE(rect_inside({0, 0, 10, 10}, {0, 0, 10, 10}));
  EXPECT_FALSE(rect_inside({0, 0, 10.1f, 10}, {0, 0, 10, 10}));
  const dozu_du::HitRegion a{{0, 0, 10, 10}, dozu_du::WidgetId::tool(dozu_du::ToolId::Bold)};
  const dozu_du::HitRegion b{{5, 5, 15, 15}, dozu_du::WidgetId::tool(dozu_du::ToolId::Italic)};
  const dozu_du::HitRegion empty{{20, 20, 20, 30}, dozu_du::WidgetId::tool(dozu_du::ToolId::Strike)};
  const std::vector<dozu_du::HitRegion> regions{a, b, empty};
  // The point (7, 7) lies in both a and b, so this pins the order rule: later regions win over
  // earlier ones.
  EXPECT_EQ(hit_at(regions, 7, 7), b.id) << "the last region holding the point";
  EXPECT_EQ(hit_at(regions, 10, 2), std::nullopt) << "right edges are outside";
  EXPECT_EQ(hit_at(regions, 20, 25), std::nullopt) << "an empty region holds nothing";
  EXPECT_EQ(optional_id_text(std::nullopt), "None");
  EXPECT_EQ(optional_id_text(a.id), "Some(Tool(Bold))");
}

TEST(SweepScale, AxisStartsAndTheWorkbookList) {
  // Twenty entries of 100 by default, two of which are then resized. A start is the sum of the
  // sizes before it, so entry 4 starts after 170, 100, 100 and 40, at 410.
  dozu_du::GridAxis axis{{}, 100.0f, 20};
  dozu_du::axis_set_size(axis, 0, 170.0f);
  dozu_du::axis_set_size(axis, 3, 40.0f);
  EXPECT_DOUBLE_EQ(sweep_axis_start(axis, 0), 0.0);
  EXPECT_DOUBLE_EQ(sweep_axis_start(axis, 1), 170.0);
  EXPECT_DOUBLE_EQ(sweep_axis_start(axis, 4), 170.0 + 100.0 + 100.0 + 40.0);
  // Index 25 is clamped to the count of 20, where the axis ends: 20 × 100 + 70 - 60 = 2010.
  EXPECT_DOUBLE_EQ(sweep_axis_start(axis, 25), sweep_axis_start(axis, 20))
      << "past the count stays at the end";

  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "sweep-xlsx";
  // Files left by an interrupted run would shift the expected list, so the folder starts empty.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (const char* name :
       {"e.xlsx", "a.XLSX", "~$lock.xlsx", "b.bak", ".xlsx", "d.xlsx", "c.xlsx", "f.xlsx"}) {
    // The content is no real workbook, so the list can depend on the file names alone.
    std::ofstream(folder / name) << "x";
  }
  std::vector<std::string> names;
  for (const auto& path : sheet_scale_files(folder)) names.push_back(path.filename().string());
  // Left out are the lock file, "b.bak", and ".xlsx", which std::filesystem treats as a stem
  // without an extension. Of the five that remain, "f.xlsx" sorts last and falls past the limit of
  // four.
  EXPECT_EQ(names, (std::vector<std::string>{"a.XLSX", "c.xlsx", "d.xlsx", "e.xlsx"}));
  // A folder that does not exist gives an empty list, not an exception.
  EXPECT_TRUE(sheet_scale_files(folder / "missing").empty());
  std::filesystem::remove_all(folder);
}

TEST(SweepListing, TwentyLinesThenTheRestAndTheMutantNote) {
  std::vector<std::string> lines;
  for (int i = 0; i < 23; ++i) lines.push_back("ca/" + std::to_string(i) + ": x");
  const std::string listing = failure_listing(lines, false);
  // Twenty failure lines and one line for the remaining 23 - 20 = 3 make 21 line ends. Numbering
  // starts at 0, so "ca/19" is the last one shown and "ca/20" the first one held back.
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 21);
  EXPECT_NE(listing.find("  FAIL ca/19: x\n  … và 3 dòng nữa\n"), std::string::npos);
  EXPECT_EQ(listing.find("ca/20"), std::string::npos);
  // The mutant note is printed even when nothing failed, which is the case that needs explaining
  // to the reader.
  EXPECT_EQ(failure_listing({}, true), "  (VELM_UI_ORACLE_MUTANT=1 — ĐỎ ở đây mới là đúng)\n");
  // Exactly twenty lines fit, so no line about a remainder may appear.
  lines.resize(20);
  EXPECT_EQ(failure_listing(lines, false).find("… và"), std::string::npos);
}

TEST(SweepFamilies, ViewportsAndSamples) {
  const auto all = sweep_viewports();
  ASSERT_EQ(all.size(), 14u);
  EXPECT_EQ(all[1].w, 2560.0f);
  EXPECT_EQ(all[1].s, 2.0f);
  EXPECT_EQ(all[13].w, 1.0f);
  const auto large = large_viewports();
  ASSERT_EQ(large.size(), 8u);
  EXPECT_EQ(large.back().w, 640.0f) << "640 × 480 is large, both bounds inclusive";
  const auto samples = doc_status_samples();
  ASSERT_EQ(samples.size(), 4u);
  EXPECT_EQ(samples[2].name, "dirty");
  const ui::UiState base = sweep_base_state();
  EXPECT_TRUE(base.document_open);
  EXPECT_EQ(base.facts.document, ui::DocumentState::Editable);
  EXPECT_EQ(base.zoom_percent, 175u);
  EXPECT_EQ(base.lang, i18n::Lang::Vi);
}

TEST(SweepFamilies, SizesOrdersAndNames) {
  const ui::UiState base = sweep_base_state();
  const std::vector<UiCase> menus = menu_states(base);
  // The number of submenu entries is worked out from the total instead of being fixed. The next
  // check then fails when the total is no multiple of 16: 200 / 16 - 9 gives 3, and (2 + 7 + 3) ×
  // 16 is 192, not 200.
  const std::size_t subs = menus.size() / 16 - 9;
  EXPECT_EQ(menus.size(), (2 + 7 + subs) * 16);
  EXPECT_EQ(menus.front().name, "menu-doc/Vi/closed/2560x1440");
  EXPECT_EQ(menus.back().name, "menu-nodoc/En/focus/320x240");

  const std::vector<UiCase> scroll = scrollbar_states();
  ASSERT_EQ(scroll.size(), 40u);
  EXPECT_EQ(scroll.front().name, "scrollbar/Overlay/top/1280x800@1");
  EXPECT_EQ(scroll.back().name, "scrollbar-sheet/Legacy/640x480@2");
  // Looked up by name, so the check does not depend on where the state sits in the list.
  const auto bottom = std::find_if(scroll.begin(), scroll.end(), [](const UiCase& c) {
    return c.name == "scrollbar/Legacy/bottom/640x480@2";
  });
  ASSERT_NE(bottom, scroll.end());
  ASSERT_TRUE(bottom->ui.scroll);
  // For the 640×480 window this is a vertical offset of 1920 and a horizontal one of 384.
  EXPECT_FLOAT_EQ(bottom->ui.scroll->offset_y, 4.0f * 480.0f) << "scrolled to the very end";
  EXPECT_FLOAT_EQ(bottom->ui.scroll->offset_x, 0.6f * 640.0f);

  const std::vector<UiCase> find = find_panel_states(base);
  ASSERT_EQ(find.size(), 48u);
  EXPECT_EQ(find.back().name, "find-panel-focus-button/640x480@2");
  EXPECT_EQ(find.back().ui.chrome.focus, dozu_du::WidgetId::find({dozu_du::FindKind::ScopeSelection, 0}));
}

TEST(SweepFamilies, PaintedProbesAndTheWholeMatrix) {
  const ui::painter::Painter probe(sweep_theme(dozu_du::Appearance::Light), 1.0f);
  const std::vector<UiCase> sidebars = sidebar_states(sweep_base_state(), probe);
  ASSERT_EQ(sidebars.size(), 132u);
  // rfind with position 0 matches only at the start of the name, so this is a prefix test.
  EXPECT_EQ(sidebars[126].name.rfind("sidebar-hover/", 0), 0u);
  EXPECT_EQ(sidebars.back().name, "sidebar-drag/Right");

  const std::vector<UiCase> all = ui_state_matrix(probe);
  // Stops the test before the fixed indices below, since operator[] does not check its range. The
  // first 224 entries are 4 document states × 4 language and appearance pairs × 14 viewports,
  // which is why index 14 is the first dark one.
  ASSERT_GT(all.size(), 224u);
  EXPECT_EQ(all[0].name, "no-doc/Vi/Light/2560x1440@1");
  EXPECT_EQ(all[14].name, "no-doc/Vi/Dark/2560x1440@1");
  EXPECT_EQ(all[223].name, "read-only/En/Dark/1x1@2");
  const auto tooltips =
      std::count_if(all.begin(), all.end(), [](const UiCase& c) { return c.name.rfind("tooltip-", 0) == 0; });
  EXPECT_EQ(tooltips, 59);
  EXPECT_EQ(std::count_if(all.begin(), all.end(),
                          [](const UiCase& c) { return c.name.rfind("tooltip-hep/", 0) == 0; }),
            1);
  // Every focusable widget gets one focus state, no more.
  std::vector<dozu_du::WidgetId> focused;
  // Gathers the focused widget of each "focus/" state and requires that it was not gathered
  // before, so two states for one widget fail under the second one's name.
  for (const UiCase& c : all) {
    if (c.name.rfind("focus/", 0) != 0) continue;
    ASSERT_TRUE(c.ui.chrome.focus);
    EXPECT_EQ(std::count(focused.begin(), focused.end(), *c.ui.chrome.focus), 0) << c.name;
    focused.push_back(*c.ui.chrome.focus);
  }
  // Without a lower bound the loop above would also pass if no name matched its prefix.
  EXPECT_GT(focused.size(), 50u);
}

TEST(SweepInvariants, AHealthyStatePassesAndEachSwitchBreaksItsMeasure) {
  const ui::painter::Painter painter(sweep_theme(dozu_du::Appearance::Light), 1.0f);
  ui::UiState ui = sweep_base_state();
  // A path of depth 1 ending at index 0 opens the first menu, which gives the panel counters below
  // something to count.
  ui.chrome.menu.open = dozu_du::MenuPath{1, {0, 0, 0, 0}};
  const UiCase c = make_ui_case(ui, "ca", dozu_du::Appearance::Light, 1280, 800, 1);
  UiCounters counters;
  const std::vector<std::string> healthy = ui_invariants(c, false, counters, painter);
  // The streamed message is evaluated only when the check fails, so front() is not called on the
  // empty list.
  EXPECT_TRUE(healthy.empty()) << healthy.front();
  EXPECT_GT(counters.sample_points, 0u);
  EXPECT_EQ(counters.panels, 1u) << "the open File menu";
  EXPECT_EQ(counters.floating_panels, 1u);
  EXPECT_GT(counters.tab_stops, 0u);
  EXPECT_EQ(counters.tab_walks, 1u);

  // Fresh counters keep the healthy run's totals intact for the comparison at the end.
  UiCounters mutant_counters;
  const std::vector<std::string> mutant = ui_invariants(c, true, mutant_counters, painter);
  ASSERT_FALSE(mutant.empty());
  // The mutant switch must break the ownership measure alone: each line has to report a sample
  // point that belongs to nothing.
  EXPECT_TRUE(std::all_of(mutant.begin(), mutant.end(), [](const std::string& line) {
    return line.starts_with("ca: điểm (") && line.ends_with(") không thuộc ai");
  })) << mutant.front();

  ::setenv("VELM_UI_ORACLE_FOCUS_MUTANT", "1", 1);
  // The focus switch is read from the environment, so it is set just around the one call and
  // removed before the checks, where a failed assertion could otherwise leave it set for later
  // tests.
  UiCounters focus_counters;
  const std::vector<std::string> focus = ui_invariants(c, false, focus_counters, painter);
  ::unsetenv("VELM_UI_ORACLE_FOCUS_MUTANT");
  ASSERT_EQ(focus.size(), 1u);
  EXPECT_TRUE(focus.front().ends_with("bấm được và có vai tiêu điểm nhưng Tab không tới được"))
      << focus.front();
  // The switch costs exactly one Tab stop compared with the healthy run, matching the single
  // failure.
  EXPECT_EQ(focus_counters.tab_stops + 1, counters.tab_stops);
}

}  // namespace
}  // namespace viewer::ui_oracle
