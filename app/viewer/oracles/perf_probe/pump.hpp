#pragma once
// The pacing thread of the performance probe: synthetic input posted into
// the running event loop at a fixed pace until its deadline, or until the
// loop has ended.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "viewer/oracles/perf_probe/stats.hpp"

union SDL_Event;

namespace viewer::oracles {

namespace input {
struct Scroll {
  float amount = 0.0f;
  bool operator==(const Scroll&) const = default;
};
struct TypeChar {
  char32_t ch = U'a';
  bool operator==(const TypeChar&) const = default;
};
struct ZoomIn {
  bool operator==(const ZoomIn&) const = default;
};
struct ZoomOut {
  bool operator==(const ZoomOut&) const = default;
};
struct MenuClick {
  bool operator==(const MenuClick&) const = default;
};
struct HomeHover {
  bool last = false;
  bool operator==(const HomeHover&) const = default;
};
struct Resize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Resize&) const = default;
};
}  // namespace input

using SyntheticInput = std::variant<input::Scroll, input::TypeChar, input::ZoomIn, input::ZoomOut,
                                    input::MenuClick, input::HomeHover, input::Resize>;

// The pump's posts go through this; once the loop has ended it is closed and
// every later post fails, so nothing reaches a loop that is gone.
class PumpProxy {
 public:
  explicit PumpProxy(std::uint32_t event_type) : event_type_(event_type) {}
  bool post(const SyntheticInput& input);
  void close();
  std::uint32_t event_type() const noexcept { return event_type_; }

 private:
  std::mutex mutex_;
  bool open_ = true;
  std::uint32_t event_type_ = 0;
};

// The input an SDL event of the proxy's type carries.
std::optional<SyntheticInput> synthetic_input_of(const SDL_Event& event, std::uint32_t event_type);

using WindowSize = std::pair<std::uint32_t, std::uint32_t>;

struct PumpConfig {
  std::shared_ptr<PumpProxy> proxy;
  std::shared_ptr<std::atomic<std::uint64_t>> pumped;
  double seconds = 0.0;
  std::optional<WindowSize> size;
  PerfScenario scenario = PerfScenario::Scroll;
};

// The pump outlives the measuring window by this much, which covers opening
// the document before measuring starts.
inline constexpr std::chrono::seconds kPumpGrace{30};

// `now` + max(seconds, 0), saturated at the clock's end instead of
// overflowing (NaN counts as 0).
std::chrono::steady_clock::time_point saturating_deadline(std::chrono::steady_clock::time_point now,
                                                          double seconds) noexcept;

// The four window sizes of the resize scenario, scaled by W/1280 and H/800.
std::array<WindowSize, 4> resize_sizes(std::optional<WindowSize> size) noexcept;

// The scenario's n-th event (none for the scenarios without a pump) and the
// pause after each.
std::optional<SyntheticInput> pump_event(PerfScenario scenario, std::uint64_t n,
                                         std::optional<WindowSize> size);
std::chrono::nanoseconds pump_interval(PerfScenario scenario) noexcept;

void perf_input_pump(PumpConfig config);

}  // namespace viewer::oracles
