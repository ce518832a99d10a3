#pragma once
// The window's chrome: the chrome frame painted around and over the pages,
// and the pointer presses and moves that open and close its menus. The
// frame of the last redraw answers the hit tests.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include <dozu_du/frame.hpp>
#include <velm_doc/marks.hpp>

#include "viewer/keys/key_table.hpp"
#include "viewer/shell/app_state.hpp"
#include "viewer/ui/chrome/ui_state.hpp"

struct _cairo;

namespace viewer::ui::painter {
class Painter;
}

namespace viewer::shell {

// A toolkit rectangle in the shell's coordinates (the same pixels).
inline Rect from_ui(const dozu_du::Rect& r) { return {r.x0, r.y0, r.x1, r.y1}; }

struct ChromeSession {
  ChromeSession();
  ~ChromeSession();
  // Menus, combos and dialogs live in `Chrome::ui`, which keys and
  // the dispatcher share; this holds what only painting and the pointer need.
  ui::ContextMenuState context_menu;
  std::optional<dozu_du::WidgetId> hovered;
  // The tooltip shows once the pointer has rested on one element; a press
  // hides it until the pointer moves onto another element.
  Instant hovered_since;
  bool tooltip_suppressed = false;
  bool tooltip_painted = false;  // the last frame showed the hovered element's tooltip
  std::unique_ptr<ui::painter::Painter> painter;
  const dozu_du::Theme* painter_theme = nullptr;
  float painter_scale = 0.0f;
  dozu_du::Frame frame;  // the last painted frame

  // Rulers: the handle being dragged, the kind of tab stop a click makes,
  // the click counter of the horizontal ruler and the Tabs dialog.
  struct RulerDrag {
    dozu_du::RulerHandleId handle;
    float start = 0.0f;
    float current = 0.0f;
    bool alt = false;
    float press_y = 0.0f;
    float pointer_y = 0.0f;
  };
  std::optional<RulerDrag> ruler_drag;
  ui::TabKind tab_kind = ui::TabKind::Left;
  bool tab_kind_loaded = false;
  struct Clicks {
    Instant at;
    std::uint32_t at_ms = 0;
    float x = 0.0f;
    float y = 0.0f;
    std::uint32_t count = 0;
  };
  std::optional<Clicks> ruler_clicks;
  std::optional<ui::TabsDialogState> tabs_dialog;

  // Sidebars, scrollbars and the pointer's shape.
  ui::SidebarRecord left{280.0f, false};
  ui::SidebarRecord right{280.0f, false};
  std::uint8_t left_tab = 2;
  std::optional<dozu_du::Side> splitter_drag;
  struct ScrollbarDrag {
    float grab = 0.0f;
    dozu_du::ScrollId kind = dozu_du::ScrollId::Document;
    dozu_du::ScrollAxis axis = dozu_du::ScrollAxis::Vertical;
  };
  std::optional<ScrollbarDrag> scrollbar_drag;
  std::optional<Instant> scrollbar_action_at;
  std::optional<std::uint8_t> cursor_class;
};

ChromeSession& chrome_session(AppState& app);

inline constexpr auto kTooltipRest = std::chrono::milliseconds(500);

// The chrome session's part of the snapshot: hover and tooltip, context
// menu, rulers, Tabs dialog and sidebars.
void fill_chrome_session_facts(const AppState& app, Instant now, ui::UiState& s);

// The paragraph style the style box names for the selection.
void fill_paragraph_style(const DocState& doc, const velm_doc::MarksSummary& marks,
                          ui::ToolbarState& toolbar);

// When the hovered element's tooltip is due and not yet shown, its time.
std::optional<Instant> tooltip_due_at(const Chrome& chrome, Instant now);

// Paints the chrome's frame for this redraw (no pixels yet) and returns the
// document area, where the pages go.
Rect layout_window_chrome(AppState& app, const Rect& window, Instant now);

enum class ChromeLayer : std::uint8_t { Under, Over };
// Draws the frame's commands below the pages (bars, panels) or over them
// (menus, pop-ups, dialogs, toasts).
void paint_window_chrome(AppState& app, _cairo* cr, ChromeLayer layer);
// The painter those commands are painted with.
const ui::painter::Painter& chrome_painter(AppState& app);

// A pointer press: true when the chrome took it.
// `time_ms` is the platform's time of the press (0 unknown): a double
// click is told by it even when the first click's edit took a while.
// `now` is the instant the press happened.
bool chrome_press(AppState& app, float x, float y, bool right_button, Instant now, std::uint32_t time_ms = 0);
// Keys while the document's context menu is open: Up and Down move the
// highlight over the rows that can run (wrapping), Enter runs the highlighted
// row, Escape closes; every other key is kept. False when no context menu is
// open.
bool context_menu_key(AppState& app, keys::NamedKey key, Instant now);
// The pointer moved: true when what it is over changed what the chrome shows.
bool chrome_pointer_moved(AppState& app, Instant now);

}  // namespace viewer::shell
