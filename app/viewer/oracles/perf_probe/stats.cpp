/*
 * Reduces raw frame times to counts and percentiles and decides whether a run can be believed. The
 * report rejects an empty sample first, then a pumped run with too few frames for the events sent,
 * and only then prints the PERF line. The calibration check follows that line, so a failed
 * calibration still shows its numbers. Results go to one stream and the reasons for a failure to
 * the other.
 */
#include "viewer/oracles/perf_probe/stats.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <velm_base/number.hpp>

#include "viewer/present/diag.hpp"

namespace viewer::oracles {

std::string_view perf_scenario_name(PerfScenario scenario) noexcept {
  // The enum value is the index, so the name table must keep the enum's order.
  return kPerfScenarioNames[static_cast<std::size_t>(scenario)];
}

std::optional<PerfScenario> perf_scenario_of(std::string_view text) noexcept {
  for (std::size_t i = 0; i < kPerfScenarioNames.size(); ++i) {
    if (kPerfScenarioNames[i] == text) return static_cast<PerfScenario>(i);
  }
  return std::nullopt;
}

double nearest_rank(std::span<const double> sorted, double q) noexcept {
  // Must come first: size() - 1 would wrap around on an empty span.
  if (sorted.empty()) return 0.0;
  // For 20 samples and q = 0.95 this is round(18.05) = 18, the 19th smallest value.
  const double position = std::round(q * static_cast<double>(sorted.size() - 1));
  const std::size_t index = std::min(static_cast<std::size_t>(position), sorted.size() - 1);
  return sorted[index];
}

FrameStats frame_stats(std::span<const double> samples, std::uint64_t pumped) {
  FrameStats stats;
  stats.frames = samples.size();
  stats.pumped = pumped;
  if (samples.empty()) return stats;
  // The caller's samples are read-only and may be in any order, while nearest_rank and back() need
  // them ascending.
  std::vector<double> sorted(samples.begin(), samples.end());
  std::ranges::sort(sorted);
  stats.over16 = static_cast<std::uint64_t>(std::ranges::count_if(sorted, [](double v) { return v > 16.0; }));
  stats.over33 = static_cast<std::uint64_t>(std::ranges::count_if(sorted, [](double v) { return v > 33.0; }));
  stats.p50 = nearest_rank(sorted, 0.5);
  stats.p95 = nearest_rank(sorted, 0.95);
  stats.p99 = nearest_rank(sorted, 0.99);
  stats.max = sorted.back();
  return stats;
}

bool perf_stats_report(std::span<const double> samples, PerfScenario scenario,
                       std::optional<std::uint64_t> pumped, std::FILE* out, std::FILE* err) {
  const std::string_view name = perf_scenario_name(scenario);
  // A run without a pump prints 0, but the frame checks below look at the optional itself and are
  // skipped for it.
  const std::uint64_t count = pumped.value_or(0);
  if (samples.empty()) {
    fmt::print(err, "PERF {} frames=0 pumped={} — thước hỏng, không đo được khung nào\n", name, count);
    return false;
  }
  const FrameStats stats = frame_stats(samples, count);
  if (pumped) {
    // With few events the ratio says little, so only a lone frame fails: 10 events with 1 frame
    // are rejected, with 2 accepted. A pump that sent nothing passes this check.
    if (count < kThinPumpLimit) {
      if (stats.frames == 1 && count != 0) {
        fmt::print(
            err,
            "PERF-FAIL {}: pumped={} nhưng frames={} — kịch bản CÓ bơm mà dưới 2 khung là quá mỏng để tin "
            "(NEW-L1, ngưỡng tuyệt đối dưới pumped<{})\n",
            name, count, stats.frames, kThinPumpLimit);
        return false;
      }
    } else if (stats.frames * 10 < count) {
      // Reached when there is less than one frame per ten events: 9 frames for 100 events fail (90
      // < 100), 10 frames pass.
      fmt::print(err,
                 "PERF-FAIL {}: pumped={} nhưng frames={} (<10%) — bị BỎ ĐÓI (AppKit gộp cờ request_redraw) "
                 "HOẶC pump "
                 "ngừng TRƯỚC khi cửa sổ đo đóng (kiểm --seconds so thời gian mở tài liệu) — xem review Opus "
                 "C1/NEW-M1\n",
                 name, count, stats.frames);
      return false;
    }
  }
  fmt::print(out,
             "PERF {} frames={} p50={:.2f} p95={:.2f} p99={:.2f} max={:.2f} over16={} over33={} pumped={}\n",
             name, stats.frames, stats.p50, stats.p95, stats.p99, stats.max, stats.over16, stats.over33,
             stats.pumped);
  // Pushes the buffered line out before a calibration message may follow on the other stream.
  std::fflush(out);
  // The negated range also rejects a NaN p95.
  if (scenario == PerfScenario::CalibSleep50 && !(stats.p95 >= kCalibLow && stats.p95 <= kCalibHigh)) {
    fmt::print(err, "calib-sleep50: p95={:.2f}ms ngoài [48,70] — CÁI THƯỚC ĐANG SAI, không phải hệ thống\n",
               stats.p95);
    return false;
  }
  return true;
}

std::optional<std::uint64_t> resident_memory_pages() { return present::resident_set_bytes(); }

}  // namespace viewer::oracles
