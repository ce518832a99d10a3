#pragma once
// The application state the window's event loop hands its handlers, in
// parts: the open document or workbook, the window and its frames, the
// chrome, the preferences and the timers. A handler that needs one part
// takes that part; the few services that join parts (the two toasts, which
// clear the notices and ask for a redraw, and the active theme) are here.

#include <memory>
#include <optional>
#include <string>

#include <dozu_du/theme.hpp>

#include "viewer/keys/panel_action.hpp"
#include "viewer/shell/chrome.hpp"
#include "viewer/shell/doc_session.hpp"
#include "viewer/shell/instant.hpp"
#include "viewer/shell/prefs.hpp"
#include "viewer/shell/timers.hpp"
#include "viewer/shell/window_frame.hpp"

namespace viewer::shell {

struct AppState {
  DocSession session;
  WindowFrame frame;
  Chrome chrome;
  Prefs prefs;
  Timers timers;
};

// A fresh state: the preferences of the settings and the theme family they
// name, every other field at its initial value, the timers started at `now`.
std::unique_ptr<AppState> app_state_new(bool sheet_mode, bool cpu_present, Instant now);

// A toast replaces the other kind and the notices, and restarts its lifetime.
void show_error_toast(WindowFrame& frame, Chrome& chrome, std::string text, Instant now);
void show_info_toast(WindowFrame& frame, Chrome& chrome, std::string text, Instant now);

// Whether the appearance preference picks the dark theme on a desktop that
// reports `system` (none: X11 alone reports nothing).
bool dark_theme_chosen(keys::Appearance appearance, std::optional<SystemTheme> system);
// The theme the document view paints with.
const dozu_du::Theme& active_theme(const WindowFrame& frame, const Prefs& prefs);

}  // namespace viewer::shell
