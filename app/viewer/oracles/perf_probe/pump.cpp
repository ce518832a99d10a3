/*
 * Turns a scenario into a timed stream of synthetic inputs and carries them through SDL's event
 * queue. The pump loop asks for the n-th event, posts it through the proxy, counts it and sleeps
 * for the scenario's interval. Posting packs the variant's index and payload into an SDL user
 * event, and the decoder reverses that for the receiver, so the two must change together. Closing
 * the proxy makes the next post fail, which ends the loop ahead of its deadline.
 */
#include "viewer/oracles/perf_probe/pump.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace viewer::oracles {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array<WindowSize, 4> kResizeSizes{{{1280, 800}, {900, 700}, {1400, 900}, {1000, 650}}};
constexpr std::array<char32_t, 11> kTyped{U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U' '};

std::uint32_t scaled(double factor, std::uint32_t value) noexcept {
  const double rounded = std::round(factor * static_cast<double>(value));
  // The negated test also sends NaN to 1, so a zero or tiny factor never yields an empty
  // dimension.
  if (!(rounded >= 1.0)) return 1;
  // Converting a double outside the target's range is undefined, so the clamp has to come before
  // the cast.
  if (rounded >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(rounded);
}

// The event's data pointers carry plain numbers, never addresses, so the receiver has nothing to
// dereference or free.
void* as_pointer(std::uintptr_t value) { return reinterpret_cast<void*>(value); }
std::uintptr_t as_value(void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

}  // namespace

bool PumpProxy::post(const SyntheticInput& input) {
  SDL_Event event{};
  event.type = event_type_;
  // The variant index is the wire code: reordering the alternatives of SyntheticInput means
  // renumbering the cases in synthetic_input_of.
  event.user.code = static_cast<Sint32>(input.index());
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, input::Scroll>) {
          // The float travels as its bit pattern, since a numeric conversion to an integer would
          // lose its sign or fraction.
          std::uint32_t bits = 0;
          std::memcpy(&bits, &e.amount, sizeof bits);
          event.user.data1 = as_pointer(bits);
        } else if constexpr (std::is_same_v<E, input::TypeChar>) {
          event.user.data1 = as_pointer(static_cast<std::uintptr_t>(e.ch));
        } else if constexpr (std::is_same_v<E, input::HomeHover>) {
          event.user.data1 = as_pointer(e.last ? 1 : 0);
        } else if constexpr (std::is_same_v<E, input::Resize>) {
          event.user.data1 = as_pointer(e.width);
          event.user.data2 = as_pointer(e.height);
        }
      },
      input);
  // The lock covers both the check and the push, so once close() has returned no post can still
  // slip an event into the queue.
  const std::lock_guard lock(mutex_);
  if (!open_) return false;
  // SDL returns 0 for an event dropped by a filter and a negative value on error; both count as a
  // failed post.
  return SDL_PushEvent(&event) == 1;
}

void PumpProxy::close() {
  const std::lock_guard lock(mutex_);
  open_ = false;
}

std::optional<SyntheticInput> synthetic_input_of(const SDL_Event& event, std::uint32_t event_type) {
  if (event.type != event_type) return std::nullopt;
  switch (event.user.code) {
    case 0: {
      const auto bits = static_cast<std::uint32_t>(as_value(event.user.data1));
      float amount = 0.0f;
      std::memcpy(&amount, &bits, sizeof amount);
      return input::Scroll{amount};
    }
    case 1:
      return input::TypeChar{static_cast<char32_t>(as_value(event.user.data1))};
    case 2:
      return input::ZoomIn{};
    case 3:
      return input::ZoomOut{};
    case 4:
      return input::MenuClick{};
    case 5:
      return input::HomeHover{as_value(event.user.data1) != 0};
    case 6:
      return input::Resize{static_cast<std::uint32_t>(as_value(event.user.data1)),
                           static_cast<std::uint32_t>(as_value(event.user.data2))};
    default:
      return std::nullopt;
  }
}

Clock::time_point saturating_deadline(Clock::time_point now, double seconds) noexcept {
  // Written as a negation so that NaN, which fails every comparison, takes this exit too.
  if (!(seconds > 0.0)) return now;
  const auto room = Clock::time_point::max() - now;  // nanoseconds left on the clock
  const double wanted_ns = seconds * 1e9;
  // Compared as doubles before the cast to int64, which would be undefined for a huge value.
  if (wanted_ns >= static_cast<double>(room.count())) return Clock::time_point::max();
  return now + std::chrono::duration_cast<Clock::duration>(
                   std::chrono::nanoseconds(static_cast<std::int64_t>(wanted_ns)));
}

std::array<WindowSize, 4> resize_sizes(std::optional<WindowSize> size) noexcept {
  if (!size) return kResizeSizes;
  // The factors are relative to the first table entry, so the first scaled size is the requested
  // one: 640x400 gives 0.5 and 0.5, and 900x700 becomes 450x350.
  const double fx = static_cast<double>(size->first) / 1280.0;
  const double fy = static_cast<double>(size->second) / 800.0;
  std::array<WindowSize, 4> out{};
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = {scaled(fx, kResizeSizes[i].first), scaled(fy, kResizeSizes[i].second)};
  return out;
}

std::optional<SyntheticInput> pump_event(PerfScenario scenario, std::uint64_t n,
                                         std::optional<WindowSize> size) {
  switch (scenario) {
    case PerfScenario::Scroll:
      return input::Scroll{-1.0f};
    case PerfScenario::Type:
      // The text repeats every 11 events: n = 10 types the space and n = 11 starts again at 'a'.
      return input::TypeChar{kTyped[n % kTyped.size()]};
    case PerfScenario::Zoom:
      // Alternating by parity keeps the zoom steps from piling up in one direction.
      if (n % 2 == 0) return input::ZoomIn{};
      return input::ZoomOut{};
    case PerfScenario::Menu:
      return input::MenuClick{};
    case PerfScenario::Home:
      return input::HomeHover{n % 2 == 0};
    case PerfScenario::Resize: {
      const auto [w, h] = resize_sizes(size)[n % 4];
      return input::Resize{w, h};
    }
    case PerfScenario::CalibSleep50:
    case PerfScenario::Startup:
      break;
  }
  return std::nullopt;
}

std::chrono::nanoseconds pump_interval(PerfScenario scenario) noexcept {
  using namespace std::chrono_literals;
  switch (scenario) {
    case PerfScenario::Scroll:
    case PerfScenario::Home:
      // About 60 events a second.
      return 16'666'667ns;
    case PerfScenario::Type:
      return 125ms;
    case PerfScenario::Zoom:
      return 2s;
    case PerfScenario::Menu:
      return 1s;
    case PerfScenario::Resize:
      return 16ms;
    case PerfScenario::CalibSleep50:
    case PerfScenario::Startup:
      break;
  }
  return 0ns;
}

void perf_input_pump(PumpConfig config) {
  // The inner call adds the measuring time and the outer one the grace, so 3 seconds end 33
  // seconds from now. If the first sum is already at the clock's end, the second finds no room and
  // stays there.
  const auto deadline = saturating_deadline(saturating_deadline(Clock::now(), std::max(config.seconds, 0.0)),
                                            double(kPumpGrace.count()));
  const auto interval = pump_interval(config.scenario);
  for (std::uint64_t n = 0; Clock::now() < deadline; ++n) {
    const auto event = pump_event(config.scenario, n, config.size);
    // A scenario without events leaves here on the first pass, before its zero interval could turn
    // the loop into a busy one.
    if (!event || !config.proxy->post(*event)) break;
    // Only events the queue accepted are counted, because the report weighs the frame count
    // against this number.
    config.pumped->fetch_add(1, std::memory_order_relaxed);
    // sleep_for resumes after a signal with the time that is left.
    std::this_thread::sleep_for(interval);
  }
  config.proxy.reset();
  config.pumped.reset();
}

}  // namespace viewer::oracles
