#pragma once
// The probe's scenarios, the frame statistics and their verdict, and the
// process's resident memory.

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>

#include "viewer/present/diag.hpp"

namespace viewer::oracles {

enum class PerfScenario : std::uint8_t { Scroll, Type, Zoom, Menu, CalibSleep50, Startup, Home, Resize };

inline constexpr std::array<std::string_view, 8> kPerfScenarioNames{
    "scroll", "type", "zoom", "menu", "calib-sleep50", "startup", "home", "resize"};

std::string_view perf_scenario_name(PerfScenario scenario) noexcept;
// Exactly one of the eight names (case matters).
std::optional<PerfScenario> perf_scenario_of(std::string_view text) noexcept;

// Fewer pumped events than this and a single frame is too thin to trust.
inline constexpr std::uint64_t kThinPumpLimit = 50;
// The calibration's p95 must fall in this window (ms, both ends included).
inline constexpr double kCalibLow = 48.0;
inline constexpr double kCalibHigh = 70.0;

struct FrameStats {
  std::uint64_t frames = 0;
  double p50 = 0.0;
  double p95 = 0.0;
  double p99 = 0.0;
  double max = 0.0;
  std::uint64_t over16 = 0;
  std::uint64_t over33 = 0;
  std::uint64_t pumped = 0;
};

// Nearest rank on sorted samples: index round(q × (n − 1)), halves away from zero.
double nearest_rank(std::span<const double> sorted, double q) noexcept;

FrameStats frame_stats(std::span<const double> samples, std::uint64_t pumped);

// Prints the PERF line (or why there is none) and returns the verdict.
bool perf_stats_report(std::span<const double> samples, PerfScenario scenario,
                       std::optional<std::uint64_t> pumped, std::FILE* out = stdout, std::FILE* err = stderr);

using present::resident_bytes_of;
std::optional<std::uint64_t> resident_memory_pages();

}  // namespace viewer::oracles
