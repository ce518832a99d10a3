#pragma once
// Fills the one snapshot the painters and the input routing read
// (`ui::UiState`) from `AppState`, fresh for one frame or one event and
// dropped after it. Plain values are copied, texts and lists cloned, and the
// large shared lists handed over as reference-counted handles the snapshot
// never changes.

#include <cstdint>
#include <span>

#include "viewer/shell/app_state.hpp"
#include "viewer/ui/app_profile.hpp"
#include "viewer/ui/chrome/ui_state.hpp"

namespace viewer::shell {

using LabelAccessor = ui::LabelAccessor;
using TemplateEntry = ui::TemplateEntry;
using AppProfile = ui::AppProfile;

const AppProfile& document_profile();
const AppProfile& sheet_profile();

// Every field at its default, with new empty shared values and the word
// processor's profile.
ui::UiState ui_state_default();

// The default plus what the combo panels need to count and apply their
// rows: the language, the combo's typed text, the font list and the
// new-document defaults.
ui::UiState base_ui_state(const Chrome& chrome, const Prefs& prefs);

// The snapshot of the application state for one frame or event, for a
// document view `view_height` pixels high (0 while it is not known yet).
// `now` decides whether the hovered element's tooltip is due; the default
// shows none.
ui::UiState build_ui_state(const AppState& app, float view_height, Instant now = Instant{});

// The zoom presets the status bar's buttons step through, in percent.
std::uint32_t zoom_step_down(std::uint32_t percent);  // unchanged at 50 or below
std::uint32_t zoom_step_up(std::uint32_t percent);    // unchanged at 300 or above

}  // namespace viewer::shell
