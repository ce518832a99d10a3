#pragma once
// The probe's side of the window: it starts the pacing thread once the event
// loop can take events, applies the synthetic input, times every measured
// frame, and at the end of the measuring window judges the frames.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "viewer/oracles/perf_probe/pump.hpp"
#include "viewer/oracles/perf_probe/stats.hpp"
#include "viewer/shell/app_state.hpp"
#include "viewer/shell/loop_probe.hpp"

namespace viewer::oracles {

// The calibration's frame: a fixed sleep.
inline constexpr std::chrono::milliseconds kCalibFrame{50};
// How often "diag.log" gets the probe's memory line.
inline constexpr std::chrono::seconds kMemoryLinePeriod{5};
// Without a first paint by start + max(seconds, this) the probe ends with no frame.
inline constexpr std::chrono::seconds kPerfLimitFloor{30};

// Where `PointAt` moves the pointer: the first or the last start-screen item
// (navigation, template, recent file) in reading order when the last frame
// has two or more, else 0.3 or 0.6 across and 0.3 down the document view,
// or the window's inner area before any frame.
struct PointerTarget {
  float x = 0;
  float y = 0;
};
PointerTarget point_at_target(shell::AppState& app, bool last);

// The monitor of the largest area; a later one wins a tie.
std::optional<shell::MonitorArea> largest_monitor(std::span<const shell::MonitorArea> monitors);

// `ResizeTo`: with VELM_PERF_MOVE_TO_LARGEST_MONITOR=1 the window first moves
// to the largest monitor's corner; then the inner size is asked for, and a
// size applied at once is recorded as a resize would be.
void resize_to(shell::AppState& app, std::uint32_t width, std::uint32_t height, shell::Instant now);

struct PerfProbeSetup {
  PerfScenario scenario = PerfScenario::Scroll;
  std::chrono::steady_clock::time_point start;
  double seconds = 0.0;
  // The window's size (--w, --h): the resize scenario's base, and for the
  // others the size the window takes after its first paint.
  std::optional<WindowSize> size;
  bool needs_document = true;
  std::string file;  // for the refusal message
  // Every frame also painted whole and compared with the frame shown and
  // with what the presenter holds; the report's DAMAGE-CHECK line counts
  // the differing pixels, and any fails the probe.
  bool check = false;
};

class PerfHost final : public shell::LoopProbe {
 public:
  explicit PerfHost(PerfProbeSetup setup);
  void loop_starting(shell::AppState& app) override;
  void sdl_event(shell::AppState& app, const SDL_Event& event, Instant now) override;
  void frame_started(shell::AppState& app, Instant now) override;
  void frame_done(shell::AppState& app, Instant now) override;
  void loop_ended(shell::AppState& app) override;

  // The report's verdict once the measuring window closed; none while it
  // has not (or the loop ended early).
  std::optional<bool> verdict() const noexcept { return verdict_; }
  bool refused() const noexcept { return refused_; }
  const std::vector<double>& samples() const noexcept { return samples_; }

 private:
  void apply(shell::AppState& app, const SyntheticInput& input, Instant now);
  void check_end(shell::AppState& app, Instant now);
  void memory_line(shell::AppState& app, Instant now);
  bool report_check(shell::AppState& app) const;

  PerfProbeSetup setup_;
  Instant end_;
  Instant limit_;
  std::shared_ptr<PumpProxy> proxy_;
  std::shared_ptr<std::atomic<std::uint64_t>> pumped_;
  std::vector<double> samples_;
  Instant frame_start_{};
  std::uint64_t painted_ = 0;
  std::optional<Instant> next_memory_line_;
  bool measuring_ = false;
  bool skip_next_sample_ = false;  // until a frame shows the window at its asked size
  bool refused_ = false;
  std::optional<bool> verdict_;
};

}  // namespace viewer::oracles
