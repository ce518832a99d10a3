#include "viewer/shell/chrome_frame.hpp"

#include <chrono>
#include <cmath>

#include "viewer/shell/dispatch.hpp"
#include "viewer/shell/home_press.hpp"
#include "viewer/shell/find_panel.hpp"
#include "viewer/shell/idle_turn.hpp"
#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/menu_tree.hpp"
#include "viewer/ui/painter/painter.hpp"
#include "viewer/ui/toolbar_slots.hpp"

namespace viewer::shell {

namespace {

Rect from_ui(const dozu_du::Rect& r) { return {r.x0, r.y0, r.x1, r.y1}; }

void close_menus(AppState& app, ChromeSession& session) {
  app.chrome.menu = {};
  session.context_menu = {};
}

}  // namespace

ChromeSession::ChromeSession() = default;
ChromeSession::~ChromeSession() = default;

ChromeSession& chrome_session(AppState& app) {
  if (!app.chrome_session) app.chrome_session = std::make_shared<ChromeSession>();
  return *app.chrome_session;
}

bool chrome_press(AppState& app, float x, float y, bool right_button) {
  ChromeSession& session = chrome_session(app);
  const std::optional<dozu_du::WidgetId> hit = dozu_du::frame_topmost_hit(session.frame, x, y);
  const bool was_open = app.chrome.menu.open.has_value() || session.context_menu.open;
  if (!right_button && !was_open && home_press(app, x, y, std::chrono::steady_clock::now())) return true;
  request_redraw(app);
  if (right_button) {
    close_menus(app, session);
    const Rect area = from_ui(session.frame.content_area);
    if (app.doc && area.contains(x, y)) {
      session.context_menu.open = true;
      session.context_menu.x = x;
      session.context_menu.y = y;
      return true;
    }
    return was_open;
  }
  if (!hit) {
    close_menus(app, session);
    return was_open;
  }
  switch (hit->kind()) {
    case dozu_du::WidgetKind::MenuTop:
    case dozu_du::WidgetKind::MenuItem:
      session.context_menu = {};
      return menu_bar_press(app, hit, std::chrono::steady_clock::now());
    case dozu_du::WidgetKind::Tool: {
      // A toolbar button runs what its menu row runs, through the same
      // dispatch, and only when that row would be enabled.
      close_menus(app, session);
      const keys::MenuAction action = ui::toolbar_slot_command(hit->tool_id());
      if (ui::command_enabled(action, availability(app))) {
        dispatch_command(app, action, std::chrono::steady_clock::now());
      }
      return true;
    }
    case dozu_du::WidgetKind::ContextMenuItem:
      close_menus(app, session);
      return true;
    default:
      close_menus(app, session);
      return was_open;
  }
}

bool chrome_pointer_moved(AppState& app) {
  ChromeSession& session = chrome_session(app);
  std::optional<dozu_du::WidgetId> hit;
  if (app.pointer_inside) hit = dozu_du::frame_topmost_hit(session.frame, app.pointer_x, app.pointer_y);
  if (hit == session.hovered) return false;
  session.hovered = hit;
  auto& open = app.chrome.menu.open;
  if (hit && open) {
    if (hit->kind() == dozu_du::WidgetKind::MenuTop) {
      open = ui::MenuPath{1, {static_cast<std::uint8_t>(hit->index()), 0, 0, 0}};
    } else if (hit->kind() == dozu_du::WidgetKind::MenuItem) {
      // Resting on a row opens its submenu, or closes the deeper ones.
      ui::MenuPath path = hit->menu_path();
      const ui::MenuRow* row = ui::menu_item_at_path(active_menu_bar(app), path);
      if (row == nullptr || row->kind != ui::MenuRowKind::Submenu) {
        path.depth = static_cast<std::uint8_t>(path.depth - 1);
        for (std::size_t i = path.depth; i < path.idx.size(); ++i) path.idx[i] = 0;
      }
      open = path;
    }
  }
  return true;
}

}  // namespace viewer::shell
