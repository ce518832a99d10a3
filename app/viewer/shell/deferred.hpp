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

namespace viewer::shell {

// The journal event and the notice of a feature this build does not have.
void not_in_this_build(AppState& app, std::string_view what);

// The desktop's open dialog; the chosen file opens in the window.
void open_with_dialog(AppState& app, Instant now);

// The notice line that replaces the notices.
void show_notice(Chrome& chrome, std::string text);

void run_deferred_action(AppState& app, const doc_state::EditOutcome& outcome, Instant now);

}  // namespace viewer::shell
