/*
 * Works out the caret's visibility from the time since the last restart instead of toggling a
 * flag, so late or skipped idle turns cannot put the phase out of step.
 */
#include "viewer/shell/caret_blink.hpp"

namespace viewer::shell {

namespace {

bool visible_at(const CaretBlink& blink, Instant now) {
  // A paused blink hides the caret; one without a start shows it steadily.
  if (blink.paused || !blink.start) return !blink.paused;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - *blink.start);
  // Even phases show the caret: 600 ms gives 600 / 530 = 1, hidden, and 1200 ms gives 2, visible.
  return elapsed.count() < 0 || (elapsed / kCaretBlinkPhase) % 2 == 0;
}

}  // namespace

void restart_caret_blink(CaretBlink& blink, Instant now) {
  blink.start = now;
  blink.paused = false;
  blink.visible = true;
}

bool caret_blink_turn(CaretBlink& blink, const std::optional<FocusedFieldSeen>& field, Instant now) {
  bool changed = false;
  if (!field) {
    changed = blink.seen.has_value();
    blink.seen.reset();
  } else if (!blink.seen || *blink.seen != *field) {
    blink.seen = field;
    restart_caret_blink(blink, now);
    changed = true;
  }
  const bool visible = field && visible_at(blink, now);
  if (visible != blink.visible) changed = true;
  blink.visible = visible;
  return changed;
}

std::optional<Instant> caret_blink_deadline(const CaretBlink& blink, bool field_focused, Instant now) {
  if (!field_focused || blink.paused || !blink.start) return std::nullopt;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - *blink.start);
  if (elapsed.count() < 0) return *blink.start;
  // The end of the current phase: at 600 ms this is 530 * (1 + 1) = 1060 ms after the start.
  return *blink.start + kCaretBlinkPhase * (elapsed / kCaretBlinkPhase + 1);
}

}  // namespace viewer::shell
