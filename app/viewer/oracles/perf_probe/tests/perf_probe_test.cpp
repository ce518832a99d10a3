// The frame statistics and their verdict, the pump's pace and deadline, and
// the resident memory reading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "viewer/oracles/perf_probe/pump.hpp"
#include "viewer/oracles/perf_probe/stats.hpp"

namespace viewer::oracles {
namespace {

// One report's verdict together with the text of each stream, so a test can tell which stream a
// line went to.
struct Captured {
  bool pass = false;
  std::string out;
  std::string err;
};

// Closes the file after reading, so each handle can be read back only once. The flush and rewind
// come first because the report has left the position at the end of its output.
std::string read_back(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buffer[512];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
  std::fclose(file);
  return text;
}

// Temporary files stand in for the standard streams and are read back only after the verdict is
// in.
Captured report(const std::vector<double>& samples, PerfScenario scenario,
                std::optional<std::uint64_t> pumped) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Captured captured;
  captured.pass = perf_stats_report(samples, scenario, pumped, out, err);
  captured.out = read_back(out);
  captured.err = read_back(err);
  return captured;
}

TEST(FrameStats, NearestRankPercentilesAndCounts) {
  const std::vector<double> two{5.0, 9.0};
  EXPECT_EQ(nearest_rank(two, 0.5), 9.0);  // 0.5 rounds up to index 1
  std::vector<double> twenty;
  // Descending values would give a p50 of 10 and a maximum of 1 if frame_stats skipped its sort.
  for (int i = 20; i >= 1; --i) twenty.push_back(i);  // unsorted input
  const FrameStats stats = frame_stats(twenty, 7);
  EXPECT_EQ(stats.frames, 20u);
  EXPECT_EQ(stats.p50, 11.0);  // round(9.5) = 10
  EXPECT_EQ(stats.p95, 19.0);  // index 18
  EXPECT_EQ(stats.p99, 20.0);  // index 19
  EXPECT_EQ(stats.max, 20.0);
  // The four are 17 to 20.
  EXPECT_EQ(stats.over16, 4u);  // strictly above 16
  EXPECT_EQ(stats.over33, 0u);
  EXPECT_EQ(stats.pumped, 7u);
}

// The cases follow the order of the report's checks: no frames, too few events to judge by ratio,
// starved, just enough, then the calibration window.
TEST(PerfStatsReport, VerdictsAndLines) {
  const Captured none = report({}, PerfScenario::Scroll, 12);
  EXPECT_FALSE(none.pass);
  EXPECT_EQ(none.err, "PERF scroll frames=0 pumped=12 — thước hỏng, không đo được khung nào\n");

  const Captured thin = report({3.0}, PerfScenario::Type, 10);
  EXPECT_FALSE(thin.pass);
  EXPECT_TRUE(thin.err.starts_with("PERF-FAIL type: pumped=10 nhưng frames=1 — kịch bản CÓ bơm")) << thin.err;
  // A rejected run leaves no PERF line on the result stream, so a reader of that stream cannot
  // take it for a measurement.
  EXPECT_EQ(thin.out, "");

  const Captured starved = report(std::vector<double>(9, 4.0), PerfScenario::Scroll, 100);
  EXPECT_FALSE(starved.pass);
  EXPECT_TRUE(starved.err.starts_with("PERF-FAIL scroll: pumped=100 nhưng frames=9 (<10%)")) << starved.err;

  // Exactly one frame per ten events is the boundary and passes, since 10 × 10 is not below 100.
  const Captured fed = report(std::vector<double>(10, 4.0), PerfScenario::Scroll, 100);
  EXPECT_TRUE(fed.pass);
  EXPECT_EQ(fed.out,
            "PERF scroll frames=10 p50=4.00 p95=4.00 p99=4.00 max=4.00 over16=0 over33=0 pumped=100\n");

  // Without a pump three frames are enough. The p95 is index round(0.95 × 2) = 2, so 50.3 is what
  // gets held against the window.
  const Captured calib = report({50.1, 50.2, 50.3}, PerfScenario::CalibSleep50, std::nullopt);
  EXPECT_TRUE(calib.pass);
  EXPECT_TRUE(calib.out.ends_with("pumped=0\n"));
  const Captured off = report({80.0, 80.0}, PerfScenario::CalibSleep50, std::nullopt);
  EXPECT_FALSE(off.pass);
  EXPECT_EQ(off.err, "calib-sleep50: p95=80.00ms ngoài [48,70] — CÁI THƯỚC ĐANG SAI, không phải hệ thống\n");
}

// Covers the first and last names, where a table out of step with the enum would show, and the one
// with a hyphen.
TEST(PerfScenario, NamesAreExactAndOrdered) {
  EXPECT_EQ(perf_scenario_of("scroll"), PerfScenario::Scroll);
  EXPECT_EQ(perf_scenario_of("resize"), PerfScenario::Resize);
  EXPECT_EQ(perf_scenario_of("calib-sleep50"), PerfScenario::CalibSleep50);
  EXPECT_FALSE(perf_scenario_of("Scroll"));
  EXPECT_FALSE(perf_scenario_of(""));
}

TEST(Pump, EventsByScenarioAndResizeSizes) {
  // The step number has no effect on scrolling: each event is the same step of -1.
  EXPECT_EQ(pump_event(PerfScenario::Scroll, 5, {}), SyntheticInput(input::Scroll{-1.0f}));
  EXPECT_EQ(pump_event(PerfScenario::Type, 10, {}), SyntheticInput(input::TypeChar{U' '}));
  EXPECT_EQ(pump_event(PerfScenario::Type, 11, {}), SyntheticInput(input::TypeChar{U'a'}));
  EXPECT_EQ(pump_event(PerfScenario::Zoom, 1, {}), SyntheticInput(input::ZoomOut{}));
  EXPECT_EQ(pump_event(PerfScenario::Home, 0, {}), SyntheticInput(input::HomeHover{true}));
  EXPECT_FALSE(pump_event(PerfScenario::CalibSleep50, 0, {}));
  EXPECT_FALSE(pump_event(PerfScenario::Startup, 0, {}));
  EXPECT_EQ(pump_interval(PerfScenario::Scroll), std::chrono::nanoseconds(16'666'667));
  EXPECT_EQ(pump_interval(PerfScenario::Type), std::chrono::milliseconds(125));

  // Without a requested size the table comes back unscaled.
  EXPECT_EQ(resize_sizes({})[3], (WindowSize{1000, 650}));
  const auto scaled = resize_sizes(WindowSize{640, 400});
  EXPECT_EQ(scaled[0], (WindowSize{640, 400}));
  EXPECT_EQ(scaled[1], (WindowSize{450, 350}));
  EXPECT_EQ(scaled[3], (WindowSize{500, 325}));
  EXPECT_EQ(resize_sizes(WindowSize{0, 0})[0], (WindowSize{1, 1}));             // raised to at least 1
  // The width factor times 1400 is about 4.7 billion, beyond 32 bits, so it stops at the largest
  // value.
  EXPECT_EQ(resize_sizes(WindowSize{4294967295u, 800})[2].first, 4294967295u);  // saturated
}

TEST(SaturatingDeadline, HugeSecondsSaturateInsteadOfOverflowing) {
  using Clock = std::chrono::steady_clock;
  // Starting an hour into the clock checks that the room left is measured from `now` and not from
  // the epoch.
  const Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
  EXPECT_EQ(saturating_deadline(now, 1e300), Clock::time_point::max());
  EXPECT_EQ(saturating_deadline(now, 9.3e9), Clock::time_point::max());  // past the clock's ~292 years
  EXPECT_EQ(saturating_deadline(now, -5.0), now);
  EXPECT_EQ(saturating_deadline(now, std::nan("")), now);
  // Fractions of a second survive, as the conversion goes through nanoseconds: 2.5 s is
  // 2,500,000,000 ns.
  EXPECT_EQ(saturating_deadline(now, 2.5), now + std::chrono::milliseconds(2500));
  // No room is left here, so even one second must stay at the end instead of wrapping into the
  // past.
  EXPECT_EQ(saturating_deadline(Clock::time_point::max(), 1.0), Clock::time_point::max());
}

// The first field is ignored: 250 pages of 4096 bytes make 1,024,000 bytes.
TEST(ResidentMemory, SecondFieldTimesThePageSize) {
  EXPECT_EQ(resident_bytes_of("1000 250 30 1 0 80 0\n", 4096), 250u * 4096u);
  // A leading plus sign is accepted and the line feed is optional.
  EXPECT_EQ(resident_bytes_of("1000 +3", 4096), 3u * 4096u);
  // A missing field, a field that is not a number and a page size of zero each give no value,
  // never a reading of 0 bytes.
  EXPECT_FALSE(resident_bytes_of("1000", 4096));
  EXPECT_FALSE(resident_bytes_of("1000 x", 4096));
  EXPECT_FALSE(resident_bytes_of("1000 250", 0));
  EXPECT_FALSE(resident_bytes_of("1 18446744073709551615", 4096));  // the product overflows
  // Reads the running test process, whose size varies, so only the presence of a value is checked.
  EXPECT_TRUE(resident_memory_pages());
}

}  // namespace
}  // namespace viewer::oracles
