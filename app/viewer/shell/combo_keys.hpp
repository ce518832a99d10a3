#pragma once
// The keyboard on an open drop-down list: arrows and pages move the
// highlight, typing jumps to a row (or filters a font list, or types a
// colour code), Enter picks, Escape closes; the table grid walks its cells
// and the size list edits its size box.

#include <string_view>

#include "viewer/shell/app_state.hpp"
#include "viewer/shell/window_event_types.hpp"

namespace viewer::shell {

// True when an open list took the key.
bool combo_key(AppState& app, const KeyPressed& key, Instant now);
// Typed text while a list is open; true when the list took it.
bool combo_text(AppState& app, std::string_view text, Instant now);

}  // namespace viewer::shell
