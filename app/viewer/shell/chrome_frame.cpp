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
#include "viewer/shell/find_panel.hpp"
#include "viewer/shell/home_press.hpp"
#include "viewer/shell/idle_turn.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/ui_state.hpp"
#include "viewer/shell/update_offer.hpp"
#include "viewer/shell/viewport.hpp"
#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/menu_tree.hpp"
#include "viewer/ui/painter/painter.hpp"

namespace viewer::shell {

namespace {

void close_menus(AppState& app, ChromeSession& session) {
  app.chrome.ui.menu = {};
  session.context_menu = {};
}

// The context menu's rows, enabled as the actions stand now.
std::vector<ui::ContextMenuRow> context_rows(const AppState& app, const ChromeSession& session) {
  ui::UiState state;
  state.facts = availability(app);
  state.context_menu = session.context_menu;
  return ui::context_menu_items(state);
}

bool row_runs(const ui::ContextMenuRow& row) {
  return row.kind == ui::ContextRowKind::Item && row.enabled && row.action.has_value();
}

// The menu closes, then its row runs when it is an enabled action.
void run_context_row(AppState& app, ChromeSession& session, std::size_t index, Instant now) {
  const std::vector<ui::ContextMenuRow> rows = context_rows(app, session);
  session.context_menu = {};
  if (index < rows.size() && row_runs(rows[index])) dispatch_command(app, *rows[index].action, now);
}

// The next (`step` 1) or previous (-1) row that can run, wrapping; from
// before the first row going down and after the last going up.
std::optional<std::size_t> step_context_highlight(std::span<const ui::ContextMenuRow> rows,
                                                  std::optional<std::size_t> from, int step) {
  const auto count = static_cast<std::ptrdiff_t>(rows.size());
  if (count == 0) return from;
  std::ptrdiff_t at =
      from && *from < rows.size() ? static_cast<std::ptrdiff_t>(*from) : (step > 0 ? -1 : count);
  for (std::ptrdiff_t tried = 0; tried < count; ++tried) {
    at = ((at + step) % count + count) % count;
    if (row_runs(rows[static_cast<std::size_t>(at)])) return static_cast<std::size_t>(at);
  }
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
      if (menu.highlight) run_context_row(app, session, *menu.highlight, now);
      break;
    case keys::NamedKey::ArrowDown:
    case keys::NamedKey::ArrowUp:
      menu.highlight = step_context_highlight(context_rows(app, session), menu.highlight,
                                              key == keys::NamedKey::ArrowDown ? 1 : -1);
      break;
    default:
      break;  // an open context menu keeps the keyboard
  }
  request_redraw(app.frame);
  return true;
}

// The style box names the paragraph's style; a heading style shows as the
// localized heading name, the body style as body text.
void fill_paragraph_style(const DocState& doc, const velm_doc::MarksSummary& marks,
                          ui::ToolbarState& toolbar) {
  if (!marks.para) {
    toolbar.mixed_styles = marks.paras > 1;
    return;
  }
  const velm_doc::ParaProps& para = *marks.para;
  if (para.align != velm_doc::ParaAlign::None) toolbar.align = static_cast<std::uint8_t>(para.align);
  if (!para.style_id || *para.style_id == "Normal" || !doc.doc) return;
  toolbar.style_name = *para.style_id;
  if (const std::optional<std::uint8_t> level = velm_doc::heading_level_of_style(*doc.doc, *para.style_id)) {
    toolbar.heading = true;
    toolbar.heading_level = *level;
  }
}

namespace {

// A dragged splitter sets its sidebar's width from the pointer, unscaled.
bool splitter_drag_move(const AppState& app, ChromeSession& session) {
  if (!session.splitter_drag) return false;
  const dozu_du::Rect& window = session.frame.notice_area;
  const float s = app.frame.ui_scale > 0.0f ? app.frame.ui_scale : 1.0f;
  if (*session.splitter_drag == dozu_du::Side::Left) {
    session.left.width = std::max(0.0f, (app.frame.pointer_x - window.x0) / s);
  } else {
    session.right.width = std::max(0.0f, (window.x1 - app.frame.pointer_x) / s);
  }
  return true;
}

// The rulers, the Tabs dialog and the sidebars as the chrome shows them.
void fill_ruler_and_sidebar_facts(const AppState& app, const ChromeSession& session, ui::UiState& s) {
  s.ruler_visible = app.prefs.ruler_visible;
  s.ruler_unit = app.prefs.ruler_unit;
  s.ruler_tab_kind = session.tab_kind;
  if (session.ruler_drag)
    s.ruler_drag = ui::RulerDragView{session.ruler_drag->handle, session.ruler_drag->current};
  s.tabs_dialog = session.tabs_dialog;
  s.left = session.left;
  s.right = session.right;
  s.left_tab = session.left_tab;
  s.splitter_drag = session.splitter_drag;
  if (app.session.doc && dozu_du::rect_is_valid(session.frame.content_area)) {
    // The pages' extent at the zoom in effect, as the view steps them.
    const float p = effective_scale(app.frame) / 15.0f * effective_zoom(app.frame, app.session);
    const auto pages = static_cast<float>(app.session.doc->layout.pages.size());
    ui::ScrollExtents extents;
    extents.content_height =
        (pages + 1.0f) * kPageGap + pages * static_cast<float>(app.session.doc->layout.page_height) * p;
    extents.content_width = static_cast<float>(app.session.doc->layout.page_width) * p;
    extents.offset_x = app.frame.scroll_x;
    extents.offset_y = app.frame.scroll_y;
    s.scroll = extents;
  }
}

}  // namespace

ChromeSession::ChromeSession() = default;
ChromeSession::~ChromeSession() = default;

ChromeSession& chrome_session(AppState& app) {
  if (!app.chrome.session) {
    app.chrome.session = std::make_shared<ChromeSession>();
    app.chrome.session->left.width = app.prefs.sidebar_left_start;
    app.chrome.session->right.width = app.prefs.sidebar_right_start;
  }
  return *app.chrome.session;
}

std::optional<Instant> tooltip_due_at(const Chrome& chrome, Instant now) {
  if (!chrome.session) return std::nullopt;
  const ChromeSession& session = *chrome.session;
  if (!session.hovered || session.tooltip_suppressed) return std::nullopt;
  const Instant due = session.hovered_since + kTooltipRest;
  if (now >= due) return std::nullopt;
  return due;
}

void fill_chrome_session_facts(const AppState& app, Instant now, ui::UiState& s) {
  if (!app.chrome.session) return;
  const ChromeSession& session = *app.chrome.session;
  s.hovered = session.hovered;
  if (session.hovered && !session.tooltip_suppressed && now - session.hovered_since >= kTooltipRest) {
    s.tooltip_target = session.hovered;
  }
  s.context_menu = session.context_menu;
  fill_ruler_and_sidebar_facts(app, session, s);
}

bool chrome_press(AppState& app, float x, float y, bool right_button, Instant now, std::uint32_t time_ms) {
  ChromeSession& session = chrome_session(app);
  const std::optional<dozu_du::WidgetId> hit = dozu_du::frame_topmost_hit(session.frame, x, y);
  const bool was_open = app.chrome.ui.menu.open.has_value() || session.context_menu.open;
  if (!right_button && update_panel_pointer_press(app, x, y)) return true;
  if (!right_button && !was_open && home_press(app, x, y, now)) return true;
  session.tooltip_suppressed = true;
  request_redraw(app.frame);
  if (right_button) {
    close_menus(app, session);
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
  if (!was_open &&
      (ruler_press(app, x, y, now, time_ms) || scrollbar_hit(app, x, y, now) ||
       document_scrollbar_pointer(app, x, y, now) || sidebar_click(app, x, y) || status_press(app, x, y))) {
    update_window_cursor(app);
    return true;
  }
  if (!hit) {
    close_menus(app, session);
    return was_open;
  }
  switch (hit->kind()) {
    case dozu_du::WidgetKind::MenuTop:
    case dozu_du::WidgetKind::MenuItem:
      session.context_menu = {};
      return menu_bar_press(app, hit, now);
    case dozu_du::WidgetKind::Tool:
      close_menus(app, session);
      return click_toolbar_toggle(app, x, y, now);
    case dozu_du::WidgetKind::ContextMenuItem:
      app.chrome.ui.menu = {};
      run_context_row(app, session, hit->index(), now);
      return true;
    default:
      close_menus(app, session);
      return was_open;
  }
}

bool chrome_pointer_moved(AppState& app, Instant now) {
  ChromeSession& session = chrome_session(app);
  // A drag in progress follows the pointer.
  bool dragged = false;
  if (app.frame.pointer_inside) {
    dragged = ruler_drag_move(app, app.frame.pointer_x, app.frame.pointer_y) ||
              scrollbar_drag_move(app, app.frame.pointer_x, app.frame.pointer_y, now) ||
              splitter_drag_move(app, session);
  }
  update_window_cursor(app);
  std::optional<dozu_du::WidgetId> hit;
  if (app.frame.pointer_inside)
    hit = dozu_du::frame_topmost_hit(session.frame, app.frame.pointer_x, app.frame.pointer_y);
  if (hit == session.hovered) return dragged;
  session.hovered = hit;
  session.hovered_since = now;
  session.tooltip_suppressed = false;
  auto& open = app.chrome.ui.menu.open;
  if (hit && open) {
    if (hit->kind() == dozu_du::WidgetKind::MenuTop) {
      open = ui::MenuPath{1, {static_cast<std::uint8_t>(hit->index()), 0, 0, 0}};
    } else if (hit->kind() == dozu_du::WidgetKind::MenuItem) {
      // Resting on a row opens its submenu, or closes the deeper ones.
      ui::MenuPath path = hit->menu_path();
      const ui::MenuRow* row = ui::menu_item_at_path(active_menu_bar(app.session), path);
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
