#pragma once
// What the chrome keeps between redraws for painting and the pointer: the
// context menu, hover and tooltip, the drags of rulers, splitters and
// scroll bars, the painter and the frame of the last redraw, which answers
// the hit tests.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include <dozu_du/frame.hpp>

#include "viewer/shell/chrome.hpp"
#include "viewer/shell/prefs.hpp"
#include "viewer/shell/window_frame.hpp"
#include "viewer/ui/chrome/ui_state.hpp"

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

ChromeSession& chrome_session(Chrome& chrome, Prefs& prefs);

inline constexpr auto kTooltipRest = std::chrono::milliseconds(500);

// When the hovered element's tooltip is due and not yet shown, its time.
std::optional<Instant> tooltip_due_at(const Chrome& chrome, Instant now);

// The topmost region of the last painted frame holding the point; empty
// rectangles hold nothing.
const dozu_du::HitRegion* topmost_region(const Chrome& chrome, float x, float y);

}  // namespace viewer::shell
