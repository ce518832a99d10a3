#pragma once
// The idle turn: what runs each time the loop has handled every pending
// event and is about to sleep, and when it must wake up again. Every timer
// is a deadline compared with the `now` given, so tests drive it with their
// own instants.

#include <optional>

#include "viewer/shell/app_state.hpp"
#include "viewer/shell/chrome_posts.hpp"
#include "viewer/shell/recovery_copy.hpp"

namespace viewer::shell {

inline constexpr auto kResizeSettleFirst = std::chrono::milliseconds(250);
inline constexpr auto kResizeSettleLatest = std::chrono::milliseconds(80);
inline constexpr auto kRecentRefresh = std::chrono::seconds(60);
inline constexpr auto kScrollActivity = std::chrono::seconds(1);

enum class TimerKind : std::uint8_t {
  InfoToast,
  ErrorToast,
  Recovery,
  ResizeSettle,
  RecentRefresh,
  ScrollActivity,
  FindSearch,
  Tooltip,
  CaretBlink,
  UpdateCheck,
  LayoutRest,
  NeighbourRaster
};

struct Deadline {
  TimerKind kind = TimerKind::InfoToast;
  Instant at;
};

// The earliest deadline of the timers present (the first in table order
// wins a tie); none means the loop may sleep until the next event.
std::optional<Deadline> next_deadline(const AppState& app, Instant now);

// How the loop sleeps after the idle turn.
struct WakeUp {
  std::optional<Instant> until;  // none: until the next event
};

// Runs the queued command whose frame was painted, notices edits, writes a
// timed recovery copy, refreshes the time-dependent state and says when to
// wake.
WakeUp on_about_to_wait(AppState& app, Instant now);

}  // namespace viewer::shell
