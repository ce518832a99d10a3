#pragma once
// The instants the event loop keeps between turns: when the run started,
// when the start screen's lists were last read, a resize or a scroll in
// progress, and the blink of the focused text field's caret.

#include <optional>

#include "viewer/shell/caret_blink.hpp"

namespace viewer::shell {

struct ResizeBurst {
  Instant first;
  Instant latest;
};

struct Timers {
  Instant started_at;
  Instant recent_refreshed_at;
  std::optional<ResizeBurst> resize_burst;
  bool resize_settled = false;
  std::optional<Instant> scroll_activity_at;
  bool scroll_recent = false;
  // The focused text field's caret blink.
  CaretBlink caret_blink;
};

}  // namespace viewer::shell
