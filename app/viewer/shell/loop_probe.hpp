#pragma once
// A verification probe riding on the window's event loop (the performance
// probe): it sees the loop start and end, the SDL events no handler takes,
// and the start and end of every redraw. Normal runs have none.

#include <chrono>

union SDL_Event;

namespace viewer::shell {

struct AppState;

class LoopProbe {
 public:
  using Instant = std::chrono::steady_clock::time_point;
  virtual ~LoopProbe() = default;
  // SDL is up; the window is not made yet.
  virtual void loop_starting(AppState& app) = 0;
  virtual void sdl_event(AppState& app, const SDL_Event& event, Instant now) = 0;
  virtual void frame_started(AppState& app, Instant now) = 0;
  virtual void frame_done(AppState& app, Instant now) = 0;
  // The loop has returned; nothing may be posted to it any more.
  virtual void loop_ended(AppState& app) = 0;
};

}  // namespace viewer::shell
