#pragma once
// The window's chrome: the chrome frame painted around and over the pages,
// and the pointer presses and moves that open and close its menus. The
// frame of the last redraw answers the hit tests.

#include <cstdint>
#include <memory>
#include <optional>

#include <dozu_du/frame.hpp>

#include "viewer/shell/app_state.hpp"
#include "viewer/ui/chrome/ui_state.hpp"

struct _cairo;

namespace viewer::ui::painter {
class Painter;
}

namespace viewer::shell {

struct ChromeSession {
  ChromeSession();
  ~ChromeSession();
  // Menus, combos and dialogs live in `AppState::chrome`, which keys and
  // the dispatcher share; this holds what only painting and the pointer need.
  ui::ContextMenuState context_menu;
  std::optional<dozu_du::WidgetId> hovered;
  std::unique_ptr<ui::painter::Painter> painter;
  const dozu_du::Theme* painter_theme = nullptr;
  float painter_scale = 0.0f;
  dozu_du::Frame frame;  // the last painted frame
};

ChromeSession& chrome_session(AppState& app);

// Paints the chrome's frame for this redraw (no pixels yet) and returns the
// document area, where the pages go.
Rect layout_window_chrome(AppState& app, const Rect& window);

enum class ChromeLayer : std::uint8_t { Under, Over };
// Draws the frame's commands below the pages (bars, panels) or over them
// (menus, pop-ups, dialogs, toasts).
void paint_window_chrome(AppState& app, _cairo* cr, ChromeLayer layer);

// A pointer press: true when the chrome took it.
bool chrome_press(AppState& app, float x, float y, bool right_button);
// The pointer moved: true when what it is over changed what the chrome shows.
bool chrome_pointer_moved(AppState& app);

}  // namespace viewer::shell
