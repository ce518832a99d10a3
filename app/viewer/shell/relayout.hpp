#pragma once
// After an edit: the open document laid out again where a person looks.

#include "viewer/shell/app_state.hpp"

namespace viewer::shell {

// After an edit: relayout, caret into view, notices cleared.
void relayout_and_refresh(AppState& app);

}  // namespace viewer::shell
