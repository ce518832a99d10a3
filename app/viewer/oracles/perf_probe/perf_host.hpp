#pragma once
// The probe's side of the window: it starts the pacing thread once the event
// loop can take events, applies the synthetic input, times every measured
// frame, and at the end of the measuring window judges the frames.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "viewer/oracles/perf_probe/pump.hpp"
#include "viewer/oracles/perf_probe/stats.hpp"
#include "viewer/shell/loop_probe.hpp"

namespace viewer::oracles {

// The calibration's frame: a fixed sleep.
inline constexpr std::chrono::milliseconds kCalibFrame{50};
// The resize scenario lets the window take its new size this long before it
// shows the probe's one grey pixel.
inline constexpr std::chrono::milliseconds kResizeSettle{50};
// The grey (80, 80, 80) of that pixel.
inline constexpr std::uint32_t kResizeProbeGrey = 0x00505050;
// How often "diag.log" gets the probe's memory line.
inline constexpr std::chrono::seconds kMemoryLinePeriod{5};
// Without a first paint by start + max(seconds, this) the probe ends with no frame.
inline constexpr std::chrono::seconds kPerfLimitFloor{30};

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
  void resize_window(shell::AppState& app, const input::Resize& size);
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
  // SDL's tick count when the last resize had been shown: resize events
  // posted before it waited in the queue meanwhile and are stale.
  std::uint32_t resize_shown_ticks_ = 0;
  std::optional<Instant> next_memory_line_;
  bool measuring_ = false;
  bool skip_next_sample_ = false;  // until a frame shows the window at its asked size
  bool refused_ = false;
  std::optional<bool> verdict_;
};

}  // namespace viewer::oracles
