#pragma once
// The only code that paints the window: the document pages at the current
// zoom and scroll, the caret, the notices, the title, and the presentation.

#include "viewer/shell/app_state.hpp"

namespace viewer::shell {

void redraw_window(AppState& app, Instant now);

}  // namespace viewer::shell
