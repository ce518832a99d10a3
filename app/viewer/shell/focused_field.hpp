#pragma once
// The text field that holds the keyboard, as the caret's blink compares it
// between idle turns.

#include <optional>

#include "viewer/shell/app_state.hpp"
#include "viewer/shell/caret_blink.hpp"

namespace viewer::shell {

// The focused text field as the blink sees it; none when no field has the
// keyboard.
std::optional<FocusedFieldSeen> focused_field_seen(const DocSession& session, const Chrome& chrome);

}  // namespace viewer::shell
