/*
 * Routes pointer presses, pointer moves and context menu keys to the part of the chrome they
 * concern. A left press is offered to a chain of handlers in a fixed order, and the first to take
 * it ends the chain; what remains is decided by the widget under the pointer. Widgets are looked
 * up in the chrome frame kept in the session, so the answers match the last layout. The menu bar's
 * open path and the context menu are stored apart, and the press code keeps one from staying open
 * beside the other.
 */
#include "viewer/shell/chrome_frame.hpp"

#include <chrono>
#include <cmath>
#include <span>
#include <vector>

#include <velm_doc/defaults.hpp>

#include "viewer/doc_state/editing.hpp"
#include "viewer/shell/chrome_pointer.hpp"
#include "viewer/shell/chrome_ruler.hpp"
#include "viewer/shell/dispatch.hpp"
#include "viewer/shell/doc_session.hpp"
#include "viewer/shell/find_panel.hpp"
#include "viewer/shell/home_press.hpp"
#include "viewer/shell/toolbar_press.hpp"
#include "viewer/shell/update_offer.hpp"
#include "viewer/shell/viewport.hpp"
#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/menu_tree.hpp"
#include "viewer/ui/painter/painter.hpp"

namespace viewer::shell {

namespace {

void close_menus(Chrome& chrome, ChromeSession& session) {
  chrome.ui.menu = {};
  session.context_menu = {};
}

// The context menu's rows, enabled as the actions stand now.
std::vector<ui::ContextMenuRow> context_rows(const DocSession& doc_session, const Chrome& chrome,
                                             const ChromeSession& session) {
  ui::UiState state;
  state.facts = availability(doc_session, chrome);
  state.context_menu = session.context_menu;
  return ui::context_menu_items(state);
}

bool row_runs(const ui::ContextMenuRow& row) {
  return row.kind == ui::ContextRowKind::Item && row.enabled && row.action.has_value();
}

// The menu closes, then its row runs when it is an enabled action.
void run_context_row(AppState& app, ChromeSession& session, std::size_t index, Instant now) {
  // The rows are built before the menu is cleared, because context_rows reads the menu's state.
  const std::vector<ui::ContextMenuRow> rows = context_rows(app.session, app.chrome, session);
  session.context_menu = {};
  if (index < rows.size() && row_runs(rows[index])) dispatch_command(app, *rows[index].action, now);
}

// The next (`step` 1) or previous (-1) row that can run, wrapping; from
// before the first row going down and after the last going up.
std::optional<std::size_t> step_context_highlight(std::span<const ui::ContextMenuRow> rows,
                                                  std::optional<std::size_t> from, int step) {
  const auto count = static_cast<std::ptrdiff_t>(rows.size());
  if (count == 0) return from;
  // Without a valid start the search begins just outside the list: of 4 rows, going down from -1
  // tries row 0 first and going up from 4 tries row 3.
  std::ptrdiff_t at =
      from && *from < rows.size() ? static_cast<std::ptrdiff_t>(*from) : (step > 0 ? -1 : count);
  for (std::ptrdiff_t tried = 0; tried < count; ++tried) {
    // The second modulo keeps the index from going negative: up from row 0 of 4 gives -1 % 4 = -1,
    // then (-1 + 4) % 4 = 3.
    at = ((at + step) % count + count) % count;
    if (row_runs(rows[static_cast<std::size_t>(at)])) return static_cast<std::size_t>(at);
  }
  // After one full round with no row that can run, the highlight stays as it was.
  return from;
}

}  // namespace

bool context_menu_key(AppState& app, keys::NamedKey key, Instant now) {
  if (!app.chrome.session || !app.chrome.session->context_menu.open) return false;
  ChromeSession& session = *app.chrome.session;
  ui::ContextMenuState& menu = session.context_menu;
  switch (key) {
    case keys::NamedKey::Escape:
      menu = {};
      break;
    case keys::NamedKey::Enter:
      // The index is passed by value, as run_context_row clears the menu that holds the highlight.
      // Without a highlight, Enter leaves the menu open.
      if (menu.highlight) run_context_row(app, session, *menu.highlight, now);
      break;
    case keys::NamedKey::ArrowDown:
    case keys::NamedKey::ArrowUp:
      menu.highlight = step_context_highlight(context_rows(app.session, app.chrome, session), menu.highlight,
                                              key == keys::NamedKey::ArrowDown ? 1 : -1);
      break;
    default:
      break;  // an open context menu keeps the keyboard
  }
  request_redraw(app.frame);
  return true;
}

namespace {

// A dragged splitter sets its sidebar's width from the pointer, unscaled.
bool splitter_drag_move(const WindowFrame& frame, ChromeSession& session) {
  if (!session.splitter_drag) return false;
  const dozu_du::Rect& window = session.frame.notice_area;
  // A scale that is not positive counts as 1, which avoids dividing by zero.
  const float s = frame.ui_scale > 0.0f ? frame.ui_scale : 1.0f;
  if (*session.splitter_drag == dozu_du::Side::Left) {
    // With the window starting at 0 and a scale of 1.5, a pointer at 300 gives a width of 200. A
    // pointer beyond the edge gives 0, not a negative width.
    session.left.width = std::max(0.0f, (frame.pointer_x - window.x0) / s);
  } else {
    session.right.width = std::max(0.0f, (window.x1 - frame.pointer_x) / s);
  }
  return true;
}

}  // namespace

bool chrome_press(AppState& app, float x, float y, bool right_button, Instant now, std::uint32_t time_ms) {
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  const std::optional<dozu_du::WidgetId> hit = dozu_du::frame_topmost_hit(session.frame, x, y);
  // Noted before anything is closed: a press that does no more than dismiss a menu still counts as
  // taken, so it is not passed on to the document.
  const bool was_open = app.chrome.ui.menu.open.has_value() || session.context_menu.open;
  if (!right_button && update_panel_pointer_press(app, x, y)) return true;
  if (!right_button && !was_open && home_press(app, x, y, now)) return true;
  session.tooltip_suppressed = true;
  request_redraw(app.frame);
  if (right_button) {
    close_menus(app.chrome, session);
    // The context menu opens only over the content area with a document loaded. Elsewhere a right
    // press just closes what was open.
    const Rect area = from_ui(session.frame.content_area);
    if (app.session.doc && area.contains(x, y)) {
      session.context_menu.open = true;
      session.context_menu.x = x;
      session.context_menu.y = y;
      return true;
    }
    return was_open;
  }
  if (dialog_press(app, x, y)) return true;
  // An open menu may lie over these bars, so they are skipped then and the press goes to the menu
  // or closes it. The || chain stops at the first handler that takes the press, so the order
  // decides between overlapping areas.
  if (!was_open &&
      (ruler_press(app, x, y, now, time_ms) || scrollbar_hit(app, x, y, now) ||
       document_scrollbar_pointer(app, x, y, now) || sidebar_click(app, x, y) || status_press(app, x, y))) {
    update_window_cursor(app);
    return true;
  }
  if (!hit) {
    close_menus(app.chrome, session);
    return was_open;
  }
  switch (hit->kind()) {
    case dozu_du::WidgetKind::MenuTop:
    case dozu_du::WidgetKind::MenuItem:
      // Only the context menu is cleared here; the open menu path is left for menu_bar_press to
      // work from.
      session.context_menu = {};
      return menu_bar_press(app, hit, now);
    case dozu_du::WidgetKind::Tool:
      close_menus(app.chrome, session);
      return click_toolbar_toggle(app, x, y, now);
    case dozu_du::WidgetKind::ContextMenuItem:
      app.chrome.ui.menu = {};
      run_context_row(app, session, hit->index(), now);
      return true;
    default:
      close_menus(app.chrome, session);
      return was_open;
  }
}

bool chrome_pointer_moved(AppState& app, Instant now) {
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  // A drag in progress follows the pointer.
  bool dragged = false;
  if (app.frame.pointer_inside) {
    // At most one drag moves per event, as the chain stops at the first that reports a move.
    dragged = ruler_drag_move(app, app.frame.pointer_x, app.frame.pointer_y) ||
              scrollbar_drag_move(app, app.frame.pointer_x, app.frame.pointer_y, now) ||
              splitter_drag_move(app.frame, session);
  }
  update_window_cursor(app);
  std::optional<dozu_du::WidgetId> hit;
  if (app.frame.pointer_inside)
    hit = dozu_du::frame_topmost_hit(session.frame, app.frame.pointer_x, app.frame.pointer_y);
  // Moving within the same widget leaves hovered_since alone, so the hover time keeps running.
  if (hit == session.hovered) return dragged;
  session.hovered = hit;
  session.hovered_since = now;
  // A press suppresses the tooltip; reaching a different widget, or leaving one, lifts that again.
  session.tooltip_suppressed = false;
  auto& open = app.chrome.ui.menu.open;
  // Hovering moves between menus once one is open, but does not open the first.
  if (hit && open) {
    if (hit->kind() == dozu_du::WidgetKind::MenuTop) {
      open = ui::MenuPath{1, {static_cast<std::uint8_t>(hit->index()), 0, 0, 0}};
    } else if (hit->kind() == dozu_du::WidgetKind::MenuItem) {
      // Resting on a row opens its submenu, or closes the deeper ones.
      ui::MenuPath path = hit->menu_path();
      const ui::MenuRow* row = ui::menu_item_at_path(active_menu_bar(app.session), path);
      // A plain row at path {1, 3}, depth 2, is cut to {1}, depth 1, so its own menu stays open
      // and deeper ones close. A submenu row keeps depth 2 and opens. The dropped indexes are
      // zeroed.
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
