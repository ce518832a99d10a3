#pragma once
// What presses and the wheel do on the start screen: the sidebar, the
// template cards, the recent and draft rows, a recent row's menu, the
// delete confirmation and the preferences page; and what the redraw's
// snapshot shows of it all.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "viewer/shell/app_state.hpp"
#include "viewer/shell/window_event_types.hpp"
#include "viewer/ui/chrome/ui_state.hpp"

namespace viewer::shell {

// A primary press on the start screen, its recent-row menu or its
// confirmation (x, y in the last frame's pixels): true when taken.
bool home_press(AppState& app, float x, float y, Instant now);

// A key on the home screen: Tab and Shift+Tab move the keyboard focus over
// the focusable elements of the topmost layer (the confirmation's buttons
// while it shows, else the preferences rows), Enter and Space press the
// focused element, Escape cancels the confirmation, closes the row menu or
// leaves the focus. True when taken; the confirmation, being modal, takes
// every key.
bool home_key_press(AppState& app, const KeyPressed& key, Instant now);
// What a press on a focusable element of the home screen does (its buttons
// and preference rows); false for any other element.
bool activate_home_element(AppState& app, const dozu_du::WidgetId& element, Instant now);

// The recent-row menu: opens, moves and closes it and runs its items; true
// when the press was taken.
bool recent_menu_press(AppState& app, float x, float y, Instant now);
// Flips the pin of the recent entry shown at `row` (pinned when the row is
// beyond the list), stored on the first entry with exactly this path.
void toggle_recent_pin(AppState& app, std::size_t row, std::string_view path, Instant now);
// The short name a confirmation shows: the last component, or the whole path.
std::string path_display_name(const std::filesystem::path& path);

// Elements of the start screen.
bool home_screen_click(AppState& app, float x, float y, Instant now);
void press_home_nav(AppState& app, dozu_du::NavId nav, Instant now);
void press_template(AppState& app, std::size_t index, Instant now);
void open_recent_entry(AppState& app, std::size_t index, Instant now);
void open_draft(AppState& app, std::size_t index, Instant now);
void press_pref_row(AppState& app, const dozu_du::PrefId& pref, Instant now);
void set_home_page(AppState& app, std::uint8_t page);

// The wheel over one of the two lists: true when taken.
bool scroll_home_list(AppState& app, float lines);

// The home screen's part of the redraw's snapshot.
void fill_home_view(const AppState& app, ui::UiState& state);

}  // namespace viewer::shell
