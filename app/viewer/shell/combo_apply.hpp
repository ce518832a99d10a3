#pragma once
// What a combo panel's pick does: a row or a typed colour applied to the
// selection, a command run, the preferences stored, the colour picker
// opened from the panel.

#include <cstddef>
#include <string>

#include "viewer/shell/app_state.hpp"

namespace viewer::shell {

// A left press while a panel may be open; true when the press was the panel's.
bool combo_panel_click(AppState& app, float x, float y);

// Picks row `row` of the open panel.
void apply_combo_item(AppState& app, std::size_t row);

// Enter in a colour list with a typed colour: six hex digits set the text
// colour (or the highlight) of the selection; the list closes either way.
void apply_typed_color(AppState& app, bool highlight, std::string hex);

}  // namespace viewer::shell
