#pragma once
// The home screen's painters: the sidebar and the start page or the
// preferences page in the window's content rectangle, the two pop-ups of
// the home screen, and the update and about panel. Each only appends draw
// commands and hit regions to the frame.

#include <cstddef>
#include <span>
#include <string>

#include <dozu_du/frame.hpp>
#include <dozu_du/widget.hpp>

#include "viewer/ui/chrome/ui_state.hpp"

namespace viewer::ui {

// Takes the whole rectangle: on return it is empty at its near corner.
void paint_home_screen(dozu_du::Frame& frame, dozu_du::Rect& area, const UiState& state,
                       const dozu_du::TextMeasure& painter);
void paint_preferences_page(dozu_du::Frame& frame, const dozu_du::Rect& main, const UiState& state,
                            const dozu_du::TextMeasure& painter);
// The recent row's menu and the delete confirmation, only while the home
// screen shows.
void paint_home_popups(dozu_du::Frame& frame, const UiState& state, const dozu_du::TextMeasure& painter);
void paint_recent_item_menu(dozu_du::Frame& frame, const UiState& state, const dozu_du::TextMeasure& painter);
void paint_confirm_dialog(dozu_du::Frame& frame, const UiState& state, const dozu_du::TextMeasure& painter);
void paint_update_panel(dozu_du::Frame& frame, const UiState& state, const dozu_du::TextMeasure& painter);

// The what's-new panel lists notes from its first one on, wrapped, in at most
// ten lines. The largest first note: from it on, the remaining notes fit
// (the last note alone when even that one does not), so the end of the list
// can always be brought into view. `window` is the frame's notice area.
std::size_t whats_new_last_first(std::span<const std::string> notes, const dozu_du::Rect& window,
                                 const dozu_du::TextMeasure& painter);

}  // namespace viewer::ui
