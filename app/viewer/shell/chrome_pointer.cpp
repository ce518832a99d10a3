/*
 * Works out which chrome widget the pointer is over from the geometry in session.frame, and turns
 * presses into scroll offsets, drags, dialog steps or zoom changes. A press on a splitter or a
 * scrollbar thumb only stores a drag in the ChromeSession; scrollbar_drag_move then follows the
 * pointer, and chrome_release ends the drags. Scroll positions live outside the session, in the
 * window frame for the document and in the find panel's view for the result list. The press
 * handlers return true when they have used the press, so a caller can try them in turn and stop at
 * the first true.
 */
#include "viewer/shell/chrome_pointer.hpp"

#include <algorithm>
#include <cmath>

#include <dozu_du/widget_scroll.hpp>

#include "velm_layout/hit_test.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/keys/command.hpp"
#include "viewer/settings/settings.hpp"
#include "viewer/shell/chrome_ruler.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/find_panel.hpp"
#include "viewer/shell/pointer.hpp"
#include "viewer/shell/relayout.hpp"
#include "viewer/shell/viewport.hpp"
#include "viewer/ui/chrome/dialog_input.hpp"
#include "viewer/ui/focus.hpp"

namespace viewer::shell {

namespace {

using dozu_du::RulerHandleKind;
using dozu_du::ScrollAxis;
using dozu_du::ScrollId;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;

// Both sizes are unscaled and are multiplied by ui_scale where they are used: at a scale of 2 the
// bar is 20 wide and the thumb at least 36 long.
constexpr float kBar = 10.0f;
constexpr float kMinThumb = 18.0f;
// How long overlay bars still take presses after the last scroll or scrollbar action.
constexpr auto kBarsShown = std::chrono::seconds(1);

// True for the handles that are dragged along y, which decides between the row and the column
// resize shape.
bool vertical_handle(RulerHandleKind kind) {
  return kind == RulerHandleKind::MarginT || kind == RulerHandleKind::MarginB || kind == RulerHandleKind::Row;
}

// The first entry with this id wins; nullopt means that the frame has no such area, which callers
// treat as having no bar.
std::optional<dozu_du::Rect> scroll_area(const dozu_du::Frame& frame, ScrollId id) {
  for (const auto& [kind, rect] : frame.scroll_areas) {
    if (kind == id) return rect;
  }
  return std::nullopt;
}

// A missing height is not the same as zero: document_bar takes it as no bar at all, while the find
// list falls back to 0.
std::optional<float> content_height(const dozu_du::Frame& frame, ScrollId id) {
  for (const auto& [kind, h] : frame.content_heights) {
    if (kind == id) return h;
  }
  return std::nullopt;
}

std::optional<float> content_width(const dozu_du::Frame& frame, ScrollId id) {
  for (const auto& [kind, w] : frame.content_widths) {
    if (kind == id) return w;
  }
  return std::nullopt;
}

// One bar of the document view: its track, content, viewport and offset.
struct BarParts {
  // Window coordinates, as the pointer is compared with it directly.
  dozu_du::Rect track;
  // Content, viewport and offset are all measured along the bar's axis and in one unit, so content
  // minus viewport is the largest offset.
  float content = 0.0f;
  float viewport = 0.0f;
  float offset = 0.0f;
};

// Dereferences the chrome session without a test, so a caller must have obtained it through
// chrome_session first. Gives nullopt when the frame lacks the document area, the content size or
// a bar on this axis.
std::optional<BarParts> document_bar(const AppState& app, ScrollAxis axis, float s) {
  const ChromeSession& session = *app.chrome.session;
  const std::optional<dozu_du::Rect> area = scroll_area(session.frame, ScrollId::Document);
  if (!area) return std::nullopt;
  const dozu_du::ScrollbarGeometry g =
      dozu_du::scrollbar_geometry(*area, app.prefs.scroller_style, {kBar * s, kBar * s, kMinThumb * s});
  if (axis == ScrollAxis::Vertical) {
    const std::optional<float> content = content_height(session.frame, ScrollId::Document);
    if (!g.vertical_present || !content) return std::nullopt;
    return BarParts{g.vertical, *content, area->height(), app.frame.scroll_y};
  }
  const std::optional<float> content = content_width(session.frame, ScrollId::Document);
  if (!g.horizontal_present || !content) return std::nullopt;
  return BarParts{g.horizontal, *content, area->width(), app.frame.scroll_x};
}

float along(ScrollAxis axis, float x, float y) { return axis == ScrollAxis::Vertical ? y : x; }
float track_start(const BarParts& p, ScrollAxis axis) {
  return axis == ScrollAxis::Vertical ? p.track.y0 : p.track.x0;
}
float track_length(const BarParts& p, ScrollAxis axis) {
  return axis == ScrollAxis::Vertical ? p.track.height() : p.track.width();
}

// Stores the offset as given; the callers do the clamping.
void set_document_offset(WindowFrame& frame, ScrollAxis axis, float offset) {
  (axis == ScrollAxis::Vertical ? frame.scroll_y : frame.scroll_x) = offset;
}

// An offset that was never set counts as the top of the list.
float find_list_offset(Chrome& chrome) { return find_panel(chrome).view.scroll.value_or(0.0f); }

}  // namespace

namespace {

// Whether the pointer is over the square a check box of the document is
// drawn in (from the line's baseline up by the box's width).
bool over_check_box(const DocSession& session, const WindowFrame& frame) {
  if (!session.doc || session.doc->layout.lines.empty()) return false;
  const std::optional<DocPoint> at = window_point_to_doc(session, frame, frame.pointer_x, frame.pointer_y);
  if (!at) return false;
  const std::optional<std::size_t> index =
      velm_layout::hit_test_lines(session.doc->layout.lines, session.doc->ctx.fonts, at->page, at->x, at->y);
  if (!index) return false;
  const velm_layout::LineBox& line = session.doc->layout.lines[*index];
  // The point's x and y belong to at->page, so a line on another page cannot be compared with
  // them.
  if (line.page != at->page) return false;
  // The run's width serves as the height of the square too. With top 1000, baseline 200 and a run
  // 240 wide, the square reaches from y 960 down to 1200.
  const float bottom = line.top + line.baseline;
  return std::ranges::any_of(line.runs, [&](const velm_layout::RunBox& run) {
    return run.checkbox != velm_layout::CheckBoxState::NotACheckBox && run.x <= at->x &&
           at->x <= run.x + run.width && bottom - run.width <= at->y && at->y <= bottom;
  });
}

}  // namespace

// A drag in progress decides the shape before anything else, so it stays the same when the pointer
// slips off the handle or leaves the window. The session is tested first because a const AppState
// offers only what is already there.
CursorClass cursor_class(const AppState& app) {
  if (!app.chrome.session) return CursorClass::Default;
  const ChromeSession& session = *app.chrome.session;
  if (session.splitter_drag) return CursorClass::ColResize;
  if (session.ruler_drag) {
    return vertical_handle(session.ruler_drag->handle.kind) ? CursorClass::RowResize : CursorClass::ColResize;
  }
  if (!app.frame.pointer_inside) return CursorClass::Default;
  const std::optional<WidgetId> hit =
      dozu_du::frame_topmost_hit(session.frame, app.frame.pointer_x, app.frame.pointer_y);
  // Check boxes count only where no chrome widget is hit, so one covered by a menu or a panel does
  // not change the shape.
  if (!hit) return over_check_box(app.session, app.frame) ? CursorClass::Pointer : CursorClass::Default;
  switch (hit->kind()) {
    case WidgetKind::RulerHandle:
      return vertical_handle(hit->ruler_handle_id().kind) ? CursorClass::RowResize : CursorClass::ColResize;
    case WidgetKind::Splitter:
      return CursorClass::ColResize;
    default:
      return CursorClass::Default;
  }
}

void update_window_cursor(AppState& app) {
  const CursorClass c = cursor_class(app);
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  const auto code = static_cast<std::uint8_t>(c);
  // The last shape is remembered in the session, so the window is called only on a change and this
  // can run after every pointer event.
  if (session.cursor_class == code) return;
  session.cursor_class = code;
  if (app.frame.window) app.frame.window->set_cursor(code);
}

void toggle_sidebar(AppState& app, dozu_du::Side side) {
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  ui::SidebarRecord& record = side == dozu_du::Side::Left ? session.left : session.right;
  record.visible = !record.visible;
  // Only hiding the left sidebar touches the keyboard focus; showing it, or toggling the right
  // one, leaves the focus alone. A focus waiting in focus_resume counts as well, since it would
  // otherwise come back to a hidden field.
  if (side == dozu_du::Side::Left && !record.visible && (app.chrome.ui.focus || app.chrome.ui.focus_resume)) {
    // The find panel's fields go with the sidebar: the keyboard leaves them.
    clear_keyboard_focus(app);
    app.chrome.ui.focus.reset();
    app.chrome.ui.focus_resume.reset();
  }
  request_redraw(app.frame);
}

// Only the topmost widget counts, so whatever lies over a toggle, splitter or tab gets the press
// instead.
bool sidebar_click(AppState& app, float x, float y) {
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  const std::optional<WidgetId> hit = dozu_du::frame_topmost_hit(session.frame, x, y);
  if (!hit) return false;
  if (hit->kind() == WidgetKind::SidebarToggle) {
    toggle_sidebar(app, hit->side());
    return true;
  }
  if (hit->kind() == WidgetKind::Splitter) {
    // Only the side is noted here; the widths are stored when chrome_release ends the drag.
    session.splitter_drag = hit->side();
    request_redraw(app.frame);
    return true;
  }
  if (hit->kind() == WidgetKind::SidebarTab) {
    choose_sidebar_tab(app, hit->sidebar_tab_id());
    return true;
  }
  return false;
}

bool scrollbar_hit(AppState& app, float x, float y, Instant now) {
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  const float s = app.frame.ui_scale;
  const float w = kBar * s;
  const std::optional<dozu_du::Rect> list = scroll_area(session.frame, ScrollId::FindResults);
  // A list no wider than three bars has no bar to press: at scale 1 that is a width of 30 or less.
  if (!list || list->width() <= 3.0f * w) return false;
  const dozu_du::Rect bar{list->x1 - std::min(w, list->width()), list->y0, list->x1, list->y1};
  // The right and bottom edges are excluded, so a point on a shared border belongs to one area
  // only.
  if (!(x >= bar.x0 && x < bar.x1 && y >= bar.y0 && y < bar.y1)) return false;
  const float content = content_height(session.frame, ScrollId::FindResults).value_or(0.0f);
  const float viewport = list->height();
  const float offset = find_list_offset(app.chrome);
  const std::optional<dozu_du::Rect> thumb =
      dozu_du::scroll_thumb_span(bar, {w, w, kMinThumb * s}, content, viewport, offset);
  // Without a thumb there is nothing to drag or page, but the press is still used up and does not
  // reach the list row underneath.
  if (!thumb) return true;
  // The distance from the thumb's top to the pointer is kept as the grab, so the thumb does not
  // jump when the drag begins.
  if (y >= thumb->y0 && y < thumb->y1) {
    session.scrollbar_drag =
        ChromeSession::ScrollbarDrag{y - thumb->y0, ScrollId::FindResults, ScrollAxis::Vertical};
    return true;
  }
  // Pages by one viewport and stops at the ends. With content 1000, viewport 300 and offset 500, a
  // press below the thumb asks for 800 and gets 700.
  const float step = y < thumb->y0 ? -viewport : viewport;
  find_panel(app.chrome).view.scroll = std::clamp(offset + step, 0.0f, std::max(0.0f, content - viewport));
  session.scrollbar_action_at = now;
  request_redraw(app.frame);
  return true;
}

// Overlay bars that have been idle for a second no longer take the press, so it can go to the page
// below them. Other scroller styles skip that test.
bool document_scrollbar_pointer(AppState& app, float x, float y, Instant now) {
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  if (app.prefs.scroller_style == dozu_du::ScrollerStyle::Overlay &&
      !(app.timers.scroll_activity_at && now - *app.timers.scroll_activity_at < kBarsShown) &&
      !(session.scrollbar_action_at && now - *session.scrollbar_action_at < kBarsShown)) {
    return false;
  }
  const float s = app.frame.ui_scale;
  // The vertical bar is tried first, so it wins wherever the two tracks might overlap.
  for (const ScrollAxis axis : {ScrollAxis::Vertical, ScrollAxis::Horizontal}) {
    const std::optional<BarParts> p = document_bar(app, axis, s);
    if (!p || !(x >= p->track.x0 && x < p->track.x1 && y >= p->track.y0 && y < p->track.y1)) continue;
    // Guards the divisions below: past this line content minus viewport is above zero. The negated
    // comparisons also catch NaN, and the press is used up without scrolling.
    if (!(p->content > p->viewport) || !std::isfinite(p->content) || !(p->viewport > 0.0f)) return true;
    // With a track of 400, viewport 500 and content 2000 the thumb is 100 long; content 20000
    // would give 10, raised to 18 at scale 1. The lower bound is capped at the track's length
    // because std::clamp needs its bounds in order.
    const float length = track_length(*p, axis);
    const float thumb =
        std::clamp(p->viewport / p->content * length, std::min(kMinThumb * s, length), length);
    // The thumb moves over the track's length less its own. In the example above an offset of 750
    // out of 1500 puts it 150 past the track's start.
    const float start = track_start(*p, axis) +
                        (length - thumb) * std::clamp(p->offset / (p->content - p->viewport), 0.0f, 1.0f);
    const float at = along(axis, x, y);
    if (at >= start && at < start + thumb) {
      session.scrollbar_drag = ChromeSession::ScrollbarDrag{at - start, ScrollId::Document, axis};
    } else {
      const float step = at < start ? -p->viewport : p->viewport;
      set_document_offset(app.frame, axis,
                          std::clamp(p->offset + step, 0.0f, std::max(0.0f, p->content - p->viewport)));
    }
    // Either time stamp keeps overlay bars pressable, so a press also extends the time in which
    // the next one is accepted.
    session.scrollbar_action_at = now;
    app.timers.scroll_activity_at = now;
    request_redraw(app.frame);
    return true;
  }
  return false;
}

// Does the reverse of placing a thumb: the pointer less the grab gives a fraction of the free
// track, and that fraction of the scrollable length is the new offset. The geometry is read afresh
// on each move, so content that grows during the drag is taken into account.
bool scrollbar_drag_move(AppState& app, float x, float y, Instant now) {
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  if (!session.scrollbar_drag) return false;
  const ChromeSession::ScrollbarDrag drag = *session.scrollbar_drag;
  const float s = app.frame.ui_scale;
  if (drag.kind == ScrollId::FindResults) {
    // The find list's thumb moves the list, never the document.
    const std::optional<dozu_du::Rect> list = scroll_area(session.frame, ScrollId::FindResults);
    if (!list) return false;
    const dozu_du::Rect bar{list->x1 - std::min(kBar * s, list->width()), list->y0, list->x1, list->y1};
    const float content = content_height(session.frame, ScrollId::FindResults).value_or(0.0f);
    const float viewport = list->height();
    if (!(content > viewport)) return false;
    const float thumb =
        std::clamp(viewport / content * bar.height(), std::min(kMinThumb * s, bar.height()), bar.height());
    const float room = bar.height() - thumb;
    // With the bar from y 100 to 500, content 2000 and viewport 500, the thumb is 100 and the room
    // 300. A grab of 20 with the pointer at 270 gives 0.5, so the offset is 750. A thumb that
    // fills the bar leaves no room, and the test avoids dividing by zero.
    const float f = room > 0.0f ? std::clamp((y - drag.grab - bar.y0) / room, 0.0f, 1.0f) : 0.0f;
    find_panel(app.chrome).view.scroll = f * (content - viewport);
  } else {
    const std::optional<BarParts> p = document_bar(app, drag.axis, s);
    if (!p || !(p->content > p->viewport)) return false;
    const float length = track_length(*p, drag.axis);
    const float thumb =
        std::clamp(p->viewport / p->content * length, std::min(kMinThumb * s, length), length);
    const float room = length - thumb;
    const float f =
        room > 0.0f
            ? std::clamp((along(drag.axis, x, y) - drag.grab - track_start(*p, drag.axis)) / room, 0.0f, 1.0f)
            : 0.0f;
    // The fraction is clamped to 0..1, so the offset stays within the content however far the
    // pointer goes.
    set_document_offset(app.frame, drag.axis, f * (p->content - p->viewport));
    app.timers.scroll_activity_at = now;
  }
  session.scrollbar_action_at = now;
  request_redraw(app.frame);
  return true;
}

// Returns false only when no dialog is open. Otherwise the press is used up even if it misses
// every widget, which keeps it from reaching the page behind the dialog.
bool dialog_press(AppState& app, float x, float y) {
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  const bool para = app.chrome.ui.para_dialog.has_value();
  const bool page = app.chrome.ui.page_dialog.has_value();
  const bool tabs = session.tabs_dialog.has_value();
  if (!para && !page && !tabs) return false;
  const std::optional<WidgetId> hit = dozu_du::frame_topmost_hit(session.frame, x, y);
  if (!hit) return true;
  switch (hit->kind()) {
    case WidgetKind::ParaDialogField:
      // The index is checked against the dialog's four fields before it is used; the page dialog
      // below has six.
      if (para && hit->index() < 4) {
        app.chrome.ui.para_dialog = ui::para_dialog_focus_field(*app.chrome.ui.para_dialog, hit->index());
        // The field takes the keyboard too, even from a button Tab moved it to.
        app.chrome.ui.focus = *hit;
        request_redraw(app.frame);
      }
      return true;
    case WidgetKind::PageCustomField:
      if (page && hit->index() < 6) {
        app.chrome.ui.page_dialog = ui::page_dialog_focus_field(*app.chrome.ui.page_dialog, hit->index());
        app.chrome.ui.focus = *hit;
        request_redraw(app.frame);
      }
      return true;
    case WidgetKind::TabsDialogRow:
      if (tabs && hit->index() < session.tabs_dialog->rows.size()) {
        session.tabs_dialog->selected = hit->index();
        request_redraw(app.frame);
      }
      return true;
    default:
      if (ui::is_dialog_button(hit->kind())) confirm_dialog(app, *hit);
      return true;
  }
}

// Serves one button of any of the three dialogs. A case that breaks reaches the redraw at the end,
// while a button whose dialog is not open returns with nothing changed.
void confirm_dialog(AppState& app, const WidgetId& button) {
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  const i18n::Strings& strings = i18n::strings_for(i18n::current_lang());
  switch (button.kind()) {
    case WidgetKind::ParaDialogOk: {
      if (!app.chrome.ui.para_dialog) return;
      ui::CommittedGroup committed = ui::commit_text_group(*app.chrome.ui.para_dialog);
      // A refused entry keeps the dialog open with the group that the commit handed back.
      if (!committed.accepted) {
        app.chrome.ui.para_dialog = std::move(committed.group);
        break;
      }
      // The line rule is taken out before the state is cleared, as the edit below still needs it.
      const std::optional<std::string> rule = std::move(app.chrome.ui.para_line_rule);
      app.chrome.ui.para_dialog.reset();
      app.chrome.ui.para_line_rule.reset();
      app.chrome.ui.focus.reset();
      const std::optional<velm_doc::ParaPropsEdit> edit = ui::para_dialog_edit(committed.group, rule);
      // The layout is redone only when there was an edit and it was applied to the selection.
      if (edit && app.session.doc && doc_state::apply_para_format_to_selection(*app.session.doc, *edit))
        relayout_and_refresh(app);
      break;
    }
    case WidgetKind::ParaDialogCancel:
      if (!app.chrome.ui.para_dialog) return;
      app.chrome.ui.para_dialog.reset();
      app.chrome.ui.para_line_rule.reset();
      app.chrome.ui.focus.reset();
      break;
    case WidgetKind::PageCustomOk: {
      if (!app.chrome.ui.page_dialog) return;
      ui::CommittedGroup committed = ui::commit_text_group(*app.chrome.ui.page_dialog);
      // The acceptance flag is passed on, so a bad entry and margins that do not fit both come
      // back as a refusal, each with its own notice.
      const auto outcome = ui::custom_page_of(committed.group, committed.accepted);
      if (const auto* refused = std::get_if<ui::PageDialogRefusal>(&outcome)) {
        app.chrome.ui.page_dialog = std::move(committed.group);
        app.chrome.notices.assign(1, *refused == ui::PageDialogRefusal::InvalidValue
                                         ? strings.prefs.page_custom_invalid
                                         : strings.prefs.page_custom_margin_exceeds);
        break;
      }
      const ui::CustomPage& page = std::get<ui::CustomPage>(outcome);
      app.chrome.ui.page_dialog.reset();
      app.chrome.ui.focus.reset();
      // The settings are loaded anew and only the custom paper and margins replaced, so the other
      // stored values are kept; equal values skip the write.
      settings::Settings stored = settings::load_ui_settings();
      settings::DocDefaultsPrefs defaults = stored.doc_defaults;
      defaults.paper_custom = page.paper;
      defaults.margins_custom = page.margins;
      if (!(defaults == stored.doc_defaults)) {
        stored.doc_defaults = std::move(defaults);
        settings::settings_json(stored);
      }
      break;
    }
    case WidgetKind::PageCustomCancel:
      if (!app.chrome.ui.page_dialog) return;
      app.chrome.ui.page_dialog.reset();
      app.chrome.ui.focus.reset();
      break;
    case WidgetKind::TabsDialogKind:
      // The kind, leader and remove buttons change the dialog's own copy and leave it open; the
      // document is touched by OK alone.
      if (!session.tabs_dialog) return;
      ui::tabs_dialog_step_kind(*session.tabs_dialog);
      break;
    case WidgetKind::TabsDialogLeader:
      if (!session.tabs_dialog) return;
      ui::tabs_dialog_step_leader(*session.tabs_dialog);
      break;
    case WidgetKind::TabsDialogRemove:
      if (!session.tabs_dialog) return;
      ui::tabs_dialog_remove(*session.tabs_dialog);
      break;
    case WidgetKind::TabsDialogOk: {
      if (!session.tabs_dialog) return;
      // The stops are read before the reset, which destroys the dialog. The open flag is kept
      // apart from the dialog itself, so both must be cleared together.
      const std::vector<velm_doc::TabSpec> tabs = ui::tab_specs_of(*session.tabs_dialog);
      session.tabs_dialog.reset();
      app.chrome.ui.tabs_dialog_open = false;
      if (app.session.doc && app.session.doc->editable() &&
          doc_state::set_tabs_on_selection(*app.session.doc, tabs)) {
        relayout_and_refresh(app);
      }
      break;
    }
    default:
      return;
  }
  request_redraw(app.frame);
}

// Takes only the two zoom buttons, and only with a document open; other status items return false
// and are left to the caller.
bool status_press(AppState& app, float x, float y) {
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  const std::optional<WidgetId> hit = dozu_du::frame_topmost_hit(session.frame, x, y);
  if (!hit || hit->kind() != WidgetKind::Status || !app.session.doc) return false;
  switch (hit->status_id()) {
    case dozu_du::StatusId::ZoomIn:
      // Steps multiply the zoom in effect, so repeated presses change it by equal ratios rather
      // than equal amounts.
      set_zoom(app.frame, app.session, effective_zoom(app.frame, app.session) * keys::kZoomInFactor);
      return true;
    case dozu_du::StatusId::ZoomOut:
      set_zoom(app.frame, app.session, effective_zoom(app.frame, app.session) * keys::kZoomOutFactor);
      return true;
    default:
      return false;
  }
}

void chrome_release(AppState& app, float x, float y) {
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  // Needs the drag still in the session: ruler_drag_release reads it, applies the edit and clears
  // it.
  if (session.ruler_drag) ruler_drag_release(app, x, y);
  if (session.scrollbar_drag) {
    session.scrollbar_drag.reset();
    request_redraw(app.frame);
  }
  if (session.splitter_drag) {
    // The widths are kept in the settings for the next start.
    session.splitter_drag.reset();
    settings::Settings stored = settings::load_ui_settings();
    // The fraction is cut off, so 239.7 is stored as 239. The lower bound matters because
    // converting a negative float to an unsigned type is undefined.
    stored.sidebar_left_px = static_cast<std::uint32_t>(std::max(0.0f, session.left.width));
    stored.sidebar_right_px = static_cast<std::uint32_t>(std::max(0.0f, session.right.width));
    settings::settings_json(stored);
    request_redraw(app.frame);
  }
  // Comes last because cursor_class puts a running drag first; with the drags cleared, the shape
  // follows what is under the pointer.
  update_window_cursor(app);
}

}  // namespace viewer::shell
