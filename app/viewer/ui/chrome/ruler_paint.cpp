/*
 * Paints both ruler strips, the drag guide and the Tabs dialog into a Frame, pushing hit regions
 * along with the visible shapes. paint_rulers cuts the strips off the caller's area and walks the
 * list from ruler_items, handing each item to paint_item. The drag guide and the dialog each begin
 * an overlay before they push anything. The dialog takes its row window from tabs_list_window, and
 * its layout must use the same heights. paint_tab_marker is shared by the ruler, its corner box
 * and the dialog rows, and state is read from UiState without being changed.
 */
#include <algorithm>
#include <cmath>

#include "viewer/i18n/format.hpp"
#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/chrome/parts.hpp"

namespace viewer::ui {

namespace {

using dozu_du::InteractionState;
using dozu_du::TextStyle;
using dozu_du::ThemeToken;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;
using parts::fits;

// Strip thickness before scaling. At scale 1 it ends exactly where the lowest handle lane in
// ruler_items does, at 22 pixels.
constexpr float kBand = 22.0f;

float tick_length(TickClass c) {
  switch (c) {
    case TickClass::Major:
      return 12.0f;
    case TickClass::Medium:
      return 7.0f;
    case TickClass::Minor:
      break;
  }
  return 4.0f;
}

// Tells which ruler a handle belongs to: the top and bottom margins and table rows are on the
// vertical one, the rest on the horizontal one.
bool widens_horizontally(RulerHandleKind kind) {
  return kind != RulerHandleKind::MarginT && kind != RulerHandleKind::MarginB && kind != RulerHandleKind::Row;
}

// A handle's hit region: at least 10 pixels along its ruler, cut to the band.
Rect handle_hit(const Rect& r, bool horizontal, const Rect& band) {
  Rect hit = r;
  if (horizontal) {
    // Narrow handles grow around their centre: one drawn from 97 to 103 takes hits from 95 to 105.
    if (hit.width() < 10.0f) {
      const float c = (r.x0 + r.x1) * 0.5f;
      hit.x0 = c - 5.0f;
      hit.x1 = c + 5.0f;
    }
    // Growing can cross the band's end again. A handle clipped to 0 to 3 has its centre at 1.5 and
    // grows to -3.5 to 6.5, so it is trimmed back to start at 0.
    hit.x0 = std::max(hit.x0, band.x0);
    hit.x1 = std::min(hit.x1, band.x1);
  } else if (hit.height() < 10.0f) {
    const float c = (r.y0 + r.y1) * 0.5f;
    hit.y0 = c - 5.0f;
    hit.y1 = c + 5.0f;
  }
  return hit;
}

void paint_item(Frame& frame, const RulerItem& item, const Rect& h, const Rect& q, const TextMeasure& m) {
  switch (item.kind) {
    case RulerItemKind::HTick: {
      // Horizontal ticks rise from the strip's bottom edge and vertical ones extend right from its
      // left edge, one pixel wide and no longer than the strip is thick.
      const float len = std::min(tick_length(item.tick), h.height());
      dozu_du::frame_push_fill(frame, {item.at - 0.5f, h.y1 - len, item.at + 0.5f, h.y1},
                               ThemeToken::RulerTick, 0.0f);
      // ruler_items gives numbers to major horizontal ticks only, so this test is what limits
      // labels to them.
      if (!item.number.empty()) {
        const float top = h.y1 - 2.0f - m.ui_font_px(TextStyle::LabelSmall);
        parts::text_at(frame, item.number, ThemeToken::RulerLabel, TextStyle::LabelSmall,
                       {item.at + 2.0f, top, h.x1, h.y1 - 2.0f}, item.at + 2.0f, m);
      }
      return;
    }
    case RulerItemKind::VTick: {
      const float len = std::min(tick_length(item.tick), q.width());
      dozu_du::frame_push_fill(frame, {q.x0, item.at - 0.5f, q.x0 + len, item.at + 0.5f},
                               ThemeToken::RulerTick, 0.0f);
      return;
    }
    case RulerItemKind::HBand:
    case RulerItemKind::VBand:
      dozu_du::frame_push_fill(frame, item.rect, item.margin ? ThemeToken::RulerBand : ThemeToken::RulerBody,
                               0.0f);
      return;
    // Columns and rows share the handle path because ruler_items sets their handle field. It
    // defaults to MarginL, so a new kind that leaves it unset would be hit as a margin.
    case RulerItemKind::Handle:
    case RulerItemKind::Column:
    case RulerItemKind::Row: {
      const bool horizontal = widens_horizontally(item.handle);
      const Rect hit = handle_hit(item.rect, horizontal, horizontal ? h : q);
      if (fits(hit)) {
        dozu_du::frame_push_hit(frame, hit, WidgetId::ruler_handle({item.handle, item.index}));
      }
      // The fill uses the item's own rectangle, so the wider hit region does not change how the
      // handle looks.
      dozu_du::frame_push_fill(frame, item.rect, ThemeToken::RulerMarker, 1.0f);
      return;
    }
    case RulerItemKind::TabMarker: {
      // Covers the lane from 7 to 14 pixels, the same height the marker is drawn in: centre 10.5
      // and size 7.
      const Rect hit{std::max(item.at - 5.0f, h.x0), h.y0 + 7.0f, std::min(item.at + 5.0f, h.x1),
                     h.y0 + 14.0f};
      if (fits(hit)) {
        dozu_du::frame_push_hit(frame, hit, WidgetId::ruler_handle({RulerHandleKind::Tab, item.index}));
      }
      paint_tab_marker(frame, item.tab, ThemeToken::RulerMarker, item.at, h.y0 + 10.5f, 7.0f);
      return;
    }
  }
}

// Draws a line across the content area at the dragged position, with a label showing the length
// from ruler_drag_label and not the raw position. Vertical-ruler handles give a horizontal line
// and the others a vertical one.
void paint_drag_guide(Frame& frame, const RulerGeometry& g, const RulerDragView& drag, const UiState& state,
                      const TextMeasure& m) {
  const Rect area = frame.content_area;
  const RulerHandleKind kind = drag.handle.kind;
  const std::string text = ruler_drag_label(kind, drag.handle.index, g, drag.position, state.lang);
  dozu_du::frame_begin_overlay(frame);
  if (kind == RulerHandleKind::MarginT || kind == RulerHandleKind::MarginB || kind == RulerHandleKind::Row) {
    const RulerPage* page = nullptr;
    if (kind == RulerHandleKind::Row) {
      // A row handle's index names the row, so the page has to come from caret_slot. Margin
      // handles carry the page index itself.
      if (g.table && g.caret_slot && *g.caret_slot < g.pages.size()) page = &g.pages[*g.caret_slot];
    } else {
      for (const RulerPage& p : g.pages) {
        if (p.index == drag.handle.index) page = &p;
      }
    }
    // Without its page the position has no window y, so no line or label is drawn.
    if (page == nullptr) return;
    const float y = page->y + drag.position * g.zoom;
    dozu_du::frame_push_tinted_fill(frame, {area.x0, y - 0.5f, area.x1, y + 0.5f}, ThemeToken::RulerMarker,
                                    InteractionState::Dragged, 0.0f);
    paint_value_label(frame, text, m, area, area.x0 + 6.0f, y);
    return;
  }
  // Applies the same mapping as x_of in ruler_items, which keeps the guide on the handle it
  // belongs to.
  const float x = (drag.position + ruler_origin(g)) * g.zoom + g.page_left;
  dozu_du::frame_push_tinted_fill(frame, {x - 0.5f, area.y0, x + 0.5f, area.y1}, ThemeToken::RulerMarker,
                                  InteractionState::Dragged, 0.0f);
  paint_value_label(frame, text, m, area, x + 6.0f, area.y0 + 6.0f);
}

}  // namespace

// Draws a one pixel stem and then the mark that tells the kinds apart: a top bar to the right,
// centred or to the left, a dot at the foot for decimal, and nothing more for Bar. At size 7 the
// stem runs from 3.5 above the centre to 3.5 below.
void paint_tab_marker(Frame& frame, TabKind kind, ThemeToken token, float cx, float cy, float size) {
  const float h = std::max(size / 2.0f, 1.0f);
  // The minimum keeps the top bar at least two pixels long for tiny sizes.
  const float a = std::max(size / 2.0f, 2.0f);
  dozu_du::frame_push_fill(frame, {cx - 0.5f, cy - h, cx + 0.5f, cy - h + size}, token, 0.0f);
  switch (kind) {
    case TabKind::Left:
      dozu_du::frame_push_fill(frame, {cx, cy - h, cx + a, cy - h + 1.0f}, token, 0.0f);
      return;
    case TabKind::Center:
      dozu_du::frame_push_fill(frame, {cx - a / 2.0f, cy - h, cx + a / 2.0f, cy - h + 1.0f}, token, 0.0f);
      return;
    case TabKind::Right:
      dozu_du::frame_push_fill(frame, {cx - a, cy - h, cx, cy - h + 1.0f}, token, 0.0f);
      return;
    case TabKind::Decimal:
      dozu_du::frame_push_fill(frame, {cx - 1.0f, cy + h - 1.0f, cx + 1.0f, cy + h}, token, 0.0f);
      return;
    case TabKind::Bar:
      return;
  }
}

// Moves the label back inside the bounds when it would stick out: with bounds ending at 300 and a
// width of 50, an x of 280 becomes 250. The outer max is applied last, so a label wider than the
// bounds lines up with their left edge.
void paint_value_label(Frame& frame, std::string_view text, const TextMeasure& m, const Rect& bounds, float x,
                       float y) {
  // The 12 pixels are the 6 of padding on each side; the text starts 6 in from the box.
  const float w = (text.empty() ? 0.0f : m.ui_text_width(text, TextStyle::LabelSmall)) + 12.0f;
  const float h = m.ui_font_px(TextStyle::LabelSmall) + 6.0f;
  const float x0 = std::max(bounds.x0, std::min(bounds.x1 - w, x));
  const float y0 = std::max(bounds.y0, std::min(bounds.y1 - h, y));
  const Rect box{x0, y0, x0 + w, y0 + h};
  dozu_du::frame_push_shadow(frame, box, 4.0f);
  parts::text_at(frame, text, ThemeToken::Text, TextStyle::LabelSmall, box, box.x0 + 6.0f, m);
}

// Shrinks area by the strip thickness on the top and left, so the caller must use it only
// afterwards for content. If the strips would not leave any room, area stays as it was and nothing
// is painted.
void paint_rulers(Frame& frame, Rect& area, const UiState& state, const TextMeasure& m) {
  const float r = kBand * parts::scale_of(m);
  if (!fits(area) || !(r < area.width()) || !(r < area.height())) return;
  // Keeps the full rectangle, since area is changed next and the strips are laid out from the
  // original edges.
  const Rect a = area;
  area.x0 += r;
  area.y0 += r;
  dozu_du::frame_push_fill(frame, {a.x0, a.y0, a.x1, a.y0 + r}, ThemeToken::RulerBody, 0.0f);
  dozu_du::frame_push_fill(frame, {a.x0, a.y0 + r, a.x0 + r, a.y1}, ThemeToken::RulerBody, 0.0f);
  const Rect corner{a.x0, a.y0, a.x0 + r, a.y0 + r};
  // The corner shows the tab kind that is currently chosen and takes hits of its own. At scale 1
  // the marker is 22 - 6 = 16 pixels tall.
  if (corner.width() >= 10.0f && corner.height() >= 10.0f) {
    dozu_du::frame_push_hit(frame, corner, WidgetId::plain(WidgetKind::RulerTabBox));
    paint_tab_marker(frame, state.ruler_tab_kind, ThemeToken::RulerMarker, (corner.x0 + corner.x1) * 0.5f,
                     (corner.y0 + corner.y1) * 0.5f,
                     std::max(std::min(corner.width(), corner.height()) - 6.0f, 4.0f));
  }
  const Rect strip_h{a.x0 + r, a.y0, a.x1, a.y0 + r};
  if (strip_h.height() >= 10.0f && strip_h.width() >= 10.0f) {
    dozu_du::frame_push_hit(frame, strip_h, WidgetId::plain(WidgetKind::RulerH));
  }
  const Rect strip_v{a.x0, a.y0 + r, a.x0 + r, a.y1};
  if (strip_v.width() >= 10.0f && strip_v.height() >= 10.0f) {
    dozu_du::frame_push_hit(frame, strip_v, WidgetId::plain(WidgetKind::RulerV));
  }
  // Without geometry the blank strips and the corner box remain, so the content does not shift
  // when the geometry arrives.
  if (!state.ruler) return;
  // Unlike strip_h, this band includes the corner, so items are clipped at the area's left edge
  // and not at the corner's right edge.
  const Rect h{a.x0, a.y0, a.x1, a.y0 + r};
  for (const RulerItem& item : ruler_items(*state.ruler, h, strip_v, state.lang)) {
    paint_item(frame, item, h, strip_v, m);
  }
}

// Needs the geometry as well as the drag, because the drag holds only a handle and a position in
// twips.
void paint_ruler_drag_guide(Frame& frame, const UiState& state, const TextMeasure& m) {
  if (state.ruler && state.ruler_drag) paint_drag_guide(frame, *state.ruler, *state.ruler_drag, state, m);
}

void paint_tabs_dialog(Frame& frame, const TabsDialogState& dialog, const UiState& state,
                       const TextMeasure& m) {
  if (!fits(frame.notice_area)) return;
  const i18n::Strings& strings = strings_of(state);
  const float s = parts::scale_of(m);
  const float f3 = parts::font_h(m, TextStyle::BodyMedium);
  // Both heights repeat the formulas in tabs_list_window; if they differ, the number of rows it
  // allows no longer matches the space laid out here.
  const float r = std::max(28.0f * s, f3);
  const float d = std::max(32.0f * s, f3);
  const TabsListWindow w =
      tabs_list_window(dialog, frame.notice_area.height(), parts::font_h(m, TextStyle::TitleSmall), f3, s);
  const std::size_t n = dialog.rows.size();
  // Reserves one more row for the hidden-rows line. An empty list also takes one row, for its
  // message.
  float list_h = static_cast<float>(w.visible) * r + (w.hidden > 0 ? r : 0.0f);
  if (n == 0) list_h = r;
  const std::array<dozu_du::DialogButton, 2> buttons{
      dozu_du::DialogButton{WidgetId::plain(WidgetKind::TabsDialogRemove), strings.tabs_dialog.remove},
      dozu_du::DialogButton{WidgetId::plain(WidgetKind::TabsDialogOk), strings.tabs_dialog.ok}};
  // The body height adds two info rows and the gap of 6 before each, which is where 2d + 12 comes
  // from.
  const dozu_du::DialogLayout layout = dozu_du::layout_button_row(
      {buttons, strings.tabs_dialog.title, 280.0f * s, list_h + 2.0f * d + 12.0f * s}, frame.notice_area, m);
  // Returns before the overlay begins, so a window too small for the dialog gets neither a scrim
  // nor hit regions.
  if (!fits(layout.dialog)) return;
  dozu_du::frame_begin_overlay(frame);
  dozu_du::frame_push_fill(frame, frame.notice_area, ThemeToken::Scrim, 0.0f);
  dozu_du::frame_push_shadow(frame, layout.dialog, 12.0f * s);
  parts::text_at(frame, strings.tabs_dialog.title, ThemeToken::Text, TextStyle::TitleSmall, layout.title_rect,
                 layout.title_rect.x0, m);
  paint_dialog_buttons(frame, buttons, layout.button_rects, m);
  const Rect body = layout.body;
  if (!fits(body)) return;
  // Uses the unit from the state and not from the geometry, so the dialog can be painted when no
  // ruler geometry is set.
  const float per_unit = twips_per_unit(state.ruler_unit);
  float y = body.y0;
  if (n == 0) {
    parts::text_at(frame, strings.tabs_dialog.empty, ThemeToken::TextMuted, TextStyle::BodyMedium,
                   {body.x0, y, body.x1, std::min(body.y1, y + r)}, body.x0, m);
  }
  for (std::size_t i = w.first; i < w.first + w.visible && i < n; ++i) {
    // The last row is cut at the body's bottom edge, and the inner max keeps its height from going
    // negative.
    const Rect row{body.x0, y, body.x1, y + std::min(r, std::max(0.0f, body.y1 - y))};
    // An empty selection compares unequal to any index, so no row is tinted.
    if (dialog.selected == i) {
      dozu_du::frame_push_tinted_fill(frame, row, ThemeToken::Accent, InteractionState::Focus, 0.0f);
    }
    dozu_du::frame_push_hit(frame, row,
                            WidgetId::indexed(WidgetKind::TabsDialogRow, static_cast<std::uint32_t>(i)));
    // The row's height also serves as the width of the marker's square slot, and the text starts
    // right after it.
    const float rh = row.height();
    paint_tab_marker(frame, dialog.rows[i].kind, ThemeToken::Text, row.x0 + rh * 0.5f, row.y0 + rh * 0.5f,
                     std::max(rh - 6.0f, 4.0f));
    std::string text = i18n::format_grouped_decimal(dialog.rows[i].position / per_unit, state.lang);
    text += unit_suffix(state.ruler_unit);
    parts::text_at(frame, text, ThemeToken::Text, TextStyle::BodyMedium,
                   {row.x0 + rh, row.y0, row.x1, row.y1}, row.x0 + rh, m);
    y += r;
  }
  // The count takes in rows above the window as well as below it.
  if (w.hidden > 0) {
    const std::string more =
        i18n::fill_template(i18n::plural_form(strings.tabs_dialog.more_rows, state.lang, w.hidden),
                            {{"n", std::to_string(w.hidden)}});
    parts::text_at(frame, more, ThemeToken::TextMuted, TextStyle::BodyMedium, {body.x0, y, body.x1, y + r},
                   body.x0, m);
    y += r;
  }
  // The loop did not run for an empty list, so the message's row is added here.
  if (n == 0) y += r;
  // tabs_dialog_for selects row 0 even without rows, so the index must be checked before it is
  // used.
  const bool has_selection = dialog.selected && *dialog.selected < n;
  const std::string none = "—";
  std::string kind_text = none;
  std::string leader_text = none;
  if (has_selection) {
    const TabsDialogRow& row = dialog.rows[*dialog.selected];
    // Indexed by the numeric value of TabKind, so the order must follow that enum. The modulo
    // keeps the index below kTabKindCount, and the array needs that many entries.
    const std::string* kinds[] = {&strings.tabs_dialog.kind_left, &strings.tabs_dialog.kind_center,
                                  &strings.tabs_dialog.kind_right, &strings.tabs_dialog.kind_decimal,
                                  &strings.tabs_dialog.kind_bar};
    // The order follows the codes from leader_code: 0 none, 1 dot, 2 hyphen, 3 underscore.
    const std::string* leaders[] = {&strings.tabs_dialog.leader_none, &strings.tabs_dialog.leader_dot,
                                    &strings.tabs_dialog.leader_hyphen,
                                    &strings.tabs_dialog.leader_underscore};
    kind_text = *kinds[static_cast<std::uint8_t>(row.kind) % kTabKindCount];
    leader_text = *leaders[row.leader % 4];
  }
  // The info rows stay inside the body, above the buttons, however the
  // rows' sums round.
  const auto info_row = [&](float top) { return Rect{body.x0, top, body.x1, std::min(top + d, body.y1)}; };
  y += 6.0f * s;
  // When the body has no height left, the row is skipped together with its hit region.
  if (fits(info_row(y))) {
    paint_info_row(frame, info_row(y), strings.tabs_dialog.kind_label, kind_text,
                   WidgetId::plain(WidgetKind::TabsDialogKind), m);
  }
  y += d + 6.0f * s;
  if (fits(info_row(y))) {
    paint_info_row(frame, info_row(y), strings.tabs_dialog.leader_label, leader_text,
                   WidgetId::plain(WidgetKind::TabsDialogLeader), m);
  }
}

// The whole rectangle takes the hit, not just the text, so a click anywhere on the row reaches id.
void paint_info_row(Frame& frame, const Rect& rect, std::string_view label, std::string_view value,
                    const WidgetId& id, const TextMeasure& m) {
  dozu_du::frame_push_hit(frame, rect, id);
  std::string text(label);
  text += ": ";
  text += value;
  parts::text_at(frame, text, ThemeToken::Text, TextStyle::BodyMedium, rect, rect.x0, m);
  // The rule below the text is one scaled pixel thick, limited to the row's height so it cannot
  // start above the row.
  const float line = std::min(parts::scale_of(m), rect.height());
  dozu_du::frame_push_fill(frame, {rect.x0, rect.y1 - line, rect.x1, rect.y1}, ThemeToken::BorderSubtle,
                           0.0f);
}

}  // namespace viewer::ui
