#pragma once
// What a key or command asks of the application rather than of the
// document: refresh after an edit, the caret into view, saving, the
// clipboard, zoom and scrolling, quitting, notices. Carried out after the
// document operation has returned.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/doc_state/key_commands.hpp"
#include "viewer/shell/app_state.hpp"
#include "viewer/shell/chrome_posts.hpp"

namespace viewer::shell {

// The desktop's open dialog; the chosen file opens in the window.
void open_with_dialog(AppState& app, Instant now);

void run_deferred_action(AppState& app, const doc_state::EditOutcome& outcome, Instant now);

}  // namespace viewer::shell
