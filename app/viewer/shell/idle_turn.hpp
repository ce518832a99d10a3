#pragma once
// The idle turn: what runs each time the loop has handled every pending
// event and is about to sleep, and when it must wake up again. Every timer
// is a deadline compared with the `now` given, so tests drive it with their
// own instants.

#include <optional>

#include "viewer/shell/app_state.hpp"

namespace viewer::shell {

inline constexpr auto kInfoToastLife = std::chrono::milliseconds(2000);
inline constexpr auto kErrorToastLife = std::chrono::milliseconds(4000);
inline constexpr std::uint64_t kRecoveryAfterFirstMs = 120000;
inline constexpr std::uint64_t kRecoveryAfterLatestMs = 30000;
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

// Puts a command at the back of the queue; it runs after the next painted frame.
void queue_command(Chrome& chrome, keys::Command command);

// Marks every queued command as having had its frame painted.
void mark_commands_painted(Chrome& chrome);

}  // namespace viewer::shell
