#pragma once
// The caret of the focused text field blinks: visible for 530 ms, hidden
// for 530 ms, from an instant that restarts whenever the field's text,
// caret or identity changes, so typing and moving keep it shown.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "viewer/shell/instant.hpp"

namespace viewer::shell {

inline constexpr auto kCaretBlinkPhase = std::chrono::milliseconds(530);

// What the blink compares between idle turns.
struct FocusedFieldSeen {
  std::string text;
  std::uint8_t kind = 0;  // which field holds the keyboard
  std::uint32_t caret = 0;
  std::uint32_t anchor = 0;
  bool operator==(const FocusedFieldSeen&) const = default;
};

struct CaretBlink {
  std::optional<FocusedFieldSeen> seen;
  std::optional<Instant> start;
  bool paused = false;
  bool visible = true;
};

void restart_caret_blink(CaretBlink& blink, Instant now);

// The idle turn's part: a changed field restarts the blink; the phase is
// brought up to date. True when what is painted changed.
bool caret_blink_turn(CaretBlink& blink, const std::optional<FocusedFieldSeen>& field, Instant now);

// When the phase next flips; none while no field has the keyboard.
std::optional<Instant> caret_blink_deadline(const CaretBlink& blink, bool field_focused, Instant now);

}  // namespace viewer::shell
