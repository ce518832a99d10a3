/*
 * Paints the window as one frame. The menu bar, toolbar, status bar, sidebars, rulers and
 * scrollbar gutters each take a strip off a shrinking `area`, and what remains becomes the frame's
 * content area. Menus, popups, dialogs, the tooltip and toasts follow, so that they lie over the
 * rest. document_viewport_rect works out the same strips without drawing, so a change to a band's
 * size or order in one place has to be made in the other. An open workbook takes a shorter path of
 * its own.
 */
#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/chrome/home/home_paint.hpp"

#include <algorithm>
#include <cmath>

#include <dozu_du/widget_scroll.hpp>

#include "viewer/ui/chrome/parts.hpp"
#include "viewer/ui/painter/panel_chrome.hpp"

namespace viewer::ui {

namespace {

using dozu_du::IconId;
using dozu_du::ThemeToken;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;
using parts::fits;
using parts::font_h;
using parts::scale_of;

// These sizes are for scale 1 and are multiplied by the scale where they are used.
constexpr float kRuler = 22.0f;
constexpr float kGutter = 10.0f;
constexpr float kMinThumb = 18.0f;

// A hidden sidebar keeps the default of its stored width. A negative width becomes 0 before the
// cast, because converting a negative float to an unsigned integer is undefined; the cast also
// drops the fraction.
painter::PanelWidths sidebar_widths(const UiState& state, float width, float s) {
  painter::StoredPanelWidths stored;
  if (state.left.visible) stored.left = static_cast<std::uint32_t>(std::max(0.0f, state.left.width));
  if (state.right.visible) stored.right = static_cast<std::uint32_t>(std::max(0.0f, state.right.width));
  return painter::clamp_panel_width(stored, width, s);
}

// The thumb takes the share of the track that the viewport has of the content, and the offset
// moves it through the track left over. At scale 1, a track of 200, a viewport of 500 and content
// of 2000 give a thumb of 50; offset 750 of the possible 1500 puts it 75 along.
std::optional<Rect> thumb_along(const Rect& track, bool vertical, float viewport, float content, float offset,
                                float s) {
  const float length = vertical ? track.height() : track.width();
  // Content that fits its viewport gets no thumb. The negated form also turns away NaN, which
  // fails every comparison.
  if (!(viewport > 0.0f && viewport < content && length > 0.0f)) return std::nullopt;
  // The lower bound is capped at the track's length, since std::clamp is undefined when its lower
  // bound is above the upper one.
  const float t = std::clamp(length * viewport / content, std::min(kMinThumb * s, length), length);
  float f = offset / (content - viewport);
  // std::clamp would pass NaN through, so an offset that is not finite puts the thumb at the
  // start.
  if (!std::isfinite(f)) f = 0.0f;
  const float at = (length - t) * std::clamp(f, 0.0f, 1.0f);
  return vertical ? Rect{track.x0, track.y0 + at, track.x1, track.y0 + at + t}
                  : Rect{track.x0 + at, track.y0, track.x0 + at + t, track.y1};
}

// `area` has already lost its gutters, and `gutters` tells whether there are any to fill. The
// gutters are filled even without scroll extents; thumbs need the extents.
void paint_document_scrollbars(Frame& frame, const Rect& area, const UiState& state, bool gutters, float s) {
  if (!fits(area)) return;
  const dozu_du::ScrollbarSizes sizes{kGutter * s, kGutter * s, kMinThumb * s};
  if (gutters) {
    const dozu_du::ScrollbarGeometry g =
        dozu_du::scrollbar_geometry(area, dozu_du::ScrollerStyle::Legacy, sizes);
    if (g.vertical_present) dozu_du::frame_push_fill(frame, g.vertical, ThemeToken::SurfaceBackground, 0.0f);
    if (g.horizontal_present)
      dozu_du::frame_push_fill(frame, g.horizontal, ThemeToken::SurfaceBackground, 0.0f);
    // The square to the right of and below the area, where the two gutters meet.
    dozu_du::frame_push_fill(frame, {area.x1, area.y1, area.x1 + kGutter * s, area.y1 + kGutter * s},
                             ThemeToken::SurfaceBackground, 0.0f);
  }
  if (!state.scroll) return;
  const ScrollExtents& e = *state.scroll;
  // Registered before the choice of style, so the document stays a scroll area while overlay
  // thumbs are hidden.
  dozu_du::frame_push_scroll_area(frame, dozu_du::ScrollId::Document, area);
  frame.content_heights.emplace_back(dozu_du::ScrollId::Document, e.content_height);
  frame.content_widths.emplace_back(dozu_du::ScrollId::Document, e.content_width);
  dozu_du::ScrollbarGeometry g;
  if (state.scroller == dozu_du::ScrollerStyle::Legacy) {
    g = dozu_du::scrollbar_geometry(area, dozu_du::ScrollerStyle::Legacy, sizes);
  } else if (state.recently_scrolled) {
    // Overlay thumbs lie on the pages, and the shell paints the pages between the base and the
    // overlay commands, so these have to go into the overlay.
    dozu_du::frame_begin_overlay(frame);
    g = dozu_du::scrollbar_geometry(area, dozu_du::ScrollerStyle::Overlay, sizes);
  } else {
    return;
  }
  const auto thumb = [&](const Rect& t, dozu_du::ScrollAxis axis) {
    dozu_du::frame_push_fill(frame, t, ThemeToken::Border, std::min(t.width(), t.height()) * 0.5f);
    dozu_du::frame_push_scroll_viewport(frame, dozu_du::ScrollId::Document, axis, t);
  };
  if (g.vertical_present) {
    if (const auto t = thumb_along(g.vertical, true, area.height(), e.content_height, e.offset_y, s)) {
      thumb(*t, dozu_du::ScrollAxis::Vertical);
    }
  }
  if (g.horizontal_present) {
    if (const auto t = thumb_along(g.horizontal, false, area.width(), e.content_width, e.offset_x, s)) {
      thumb(*t, dozu_du::ScrollAxis::Horizontal);
    }
  }
}

// The spreadsheet screen has its own painter; until it joins, a workbook
// shows its menu bar over an empty window.
Frame paint_sheet_screen_stand_in(const UiState& state, const Rect& window, const TextMeasure& m) {
  Frame frame = dozu_du::frame_start(state.chrome.focus);
  frame.notice_area = window;
  if (fits(window)) dozu_du::frame_push_fill(frame, window, ThemeToken::WindowBackground, 0.0f);
  Rect area = window;
  const auto anchors = paint_menu_bar(frame, area, state, m, sheet_menu_bar());
  if (anchors) paint_menu_panels(frame, window, *anchors, state, m, sheet_menu_bar());
  // An empty rectangle at the top left, below the menu bar, so no page area is offered.
  frame.content_area = {area.x0, area.y0, area.x0, area.y0};
  paint_toasts(frame, state, m);
  return frame;
}

}  // namespace

std::optional<std::vector<std::pair<std::uint8_t, Rect>>> paint_menu_bar(Frame& frame, Rect& area,
                                                                         const UiState& state,
                                                                         const TextMeasure& m,
                                                                         std::span<const MenuRow> menus) {
  const float s = scale_of(m);
  const float thickness = 8.0f * s + font_h(m, dozu_du::TextStyle::LabelLarge);
  // When the bar is hidden, or would leave no height below it, the area is returned untouched.
  if (state.menu_bar_hidden || !fits(area) || !(thickness < area.height())) return std::nullopt;
  const Rect bar{area.x0, area.y0, area.x1, area.y0 + thickness};
  area.y0 = bar.y1;
  dozu_du::frame_push_fill(frame, bar, ThemeToken::MenuBarBackground, 0.0f);
  const i18n::Strings& strings = strings_of(state);
  std::vector<std::pair<std::uint8_t, Rect>> titles;
  float x = bar.x0 + 4.0f * s;
  // The menu index is returned in one byte, so 255 is the highest that can be given.
  const std::size_t count = std::min<std::size_t>(menus.size(), 256);
  for (std::size_t i = 0; i < count; ++i) {
    const MenuRow& row = menus[i];
    // A skipped row still uses up its index: `i` counts the rows of `menus`, not the titles drawn,
    // and has to agree with the open menu's index and the widget id.
    if (row.kind == MenuRowKind::Separator || row.label == nullptr) continue;
    const std::string_view label = row.label(strings);
    if (label.empty()) continue;
    const float width = 24.0f * s + m.ui_text_width(label, dozu_du::TextStyle::LabelLarge);
    // The first title that does not fit ends the bar, so a shorter one further on never takes its
    // place. The width is the label plus 12 at each side, times the scale.
    if (x + width > bar.x1) break;
    const Rect title{x, bar.y0, x + width, bar.y1};
    const WidgetId id = WidgetId::indexed(WidgetKind::MenuTop, static_cast<std::uint32_t>(i));
    const auto& open = state.chrome.menu.open;
    // The depth is checked before the first index is read. An open title keeps its active fill
    // even under the pointer.
    if (open && open->depth >= 1 && open->idx[0] == i) {
      dozu_du::frame_push_fill(frame, title, ThemeToken::ElementActive, 8.0f * s);
    } else if (parts::hovered_is(state.hovered, id)) {
      dozu_du::frame_push_fill(frame, title, ThemeToken::ElementHover, 8.0f * s);
    }
    dozu_du::frame_push_hit(frame, title, id);
    // The title is as wide as its label: drawn whole, never cut.
    parts::text_at(frame, label, ThemeToken::Text, dozu_du::TextStyle::LabelLarge,
                   {title.x0 + 12.0f * s, title.y0, title.x1 - 12.0f * s, title.y1}, title.x0 + 12.0f * s, m);
    titles.emplace_back(static_cast<std::uint8_t>(i), title);
    x = title.x1;
  }
  return titles;
}

// The order of the calls matters twice: each band is cut from what the earlier ones left, and
// later drawing covers earlier drawing.
Frame paint_chrome(const UiState& state, const Rect& window, const TextMeasure& m) {
  if (state.workbook_open) return paint_sheet_screen_stand_in(state, window, m);
  const float s = scale_of(m);
  Frame frame = dozu_du::frame_start(state.chrome.focus);
  frame.notice_area = window;
  frame.content_area = window;
  if (fits(window)) dozu_du::frame_push_fill(frame, window, ThemeToken::WindowBackground, 0.0f);
  Rect area = window;
  // The title rectangles are kept until the document parts are done, because the open menu's
  // panels hang from them and must be painted over those parts.
  const auto anchors = paint_menu_bar(frame, area, state, m, menu_bar());
  if (state.document_open) paint_document_toolbar(frame, area, state, m);
  paint_status_bar(frame, area, state, m);

  if (state.document_open && fits(area)) {
    // Both widths come from the full width, before either side is cut. The right strip is cut
    // first and the left takes at most what remains: in an area from 0 to 1000, widths of 200 left
    // and 300 right leave 200 to 700.
    const painter::PanelWidths w = sidebar_widths(state, area.width(), s);
    Rect right_strip;
    if (w.right > 0.0f) {
      const float cut = std::min(w.right, area.width());
      right_strip = {area.x1 - cut, area.y0, area.x1, area.y1};
      area.x1 -= cut;
    }
    if (w.left > 0.0f) {
      const Rect left{area.x0, area.y0, area.x0 + std::min(w.left, area.width()), area.y1};
      paint_sidebar(frame, left, dozu_du::Side::Left, state, m);
      area.x0 = left.x1;
    }
    if (w.right > 0.0f && fits(right_strip))
      paint_sidebar(frame, right_strip, dozu_du::Side::Right, state, m);
  }

  bool gutters = false;
  if (!state.document_open) {
    // The home screen's own painter takes this area; it leaves nothing.
    if (!state.workbook_open) paint_home_screen(frame, area, state, m);
    // Collapses the area to its top-left corner, so the content area is empty while the home
    // screen shows.
    area.x1 = area.x0;
    area.y1 = area.y0;
  } else {
    if (state.ruler_visible) paint_rulers(frame, area, state, m);
    if (state.scroller == dozu_du::ScrollerStyle::Legacy && fits(area)) {
      const float g = kGutter * s;
      // Each gutter needs more than three times its own size, over 30 at scale 1, so a tiny area
      // is not eaten up. Width and height are tested apart, after the rulers have taken their
      // share.
      if (3.0f * g < area.width()) {
        area.x1 -= std::min(g, area.width());
        gutters = true;
      }
      if (3.0f * g < area.height()) {
        area.y1 -= std::min(g, area.height());
        gutters = true;
      }
    }
  }
  frame.content_area = area;
  paint_document_scrollbars(frame, area, state, gutters, s);
  if (state.document_open && state.ruler_visible) paint_ruler_drag_guide(frame, state, m);

  if (anchors) paint_menu_panels(frame, window, *anchors, state, m, menu_bar());
  paint_combo_panel(frame, state, m);
  if (state.colour_picker && state.chrome.color_picker_open) {
    paint_colour_picker_dialog(frame, *state.colour_picker, state, m);
  }
  paint_home_popups(frame, state, m);
  paint_update_panel(frame, state, m);
  const i18n::Strings& strings = strings_of(state);
  if (state.chrome.para_dialog) {
    paint_number_dialog(frame, para_dialog_spec(strings), *state.chrome.para_dialog, state, m);
  }
  if (state.chrome.page_dialog) {
    paint_number_dialog(frame, page_dialog_spec(strings), *state.chrome.page_dialog, state, m);
  }
  if (state.tabs_dialog) paint_tabs_dialog(frame, *state.tabs_dialog, state, m);
  paint_context_menu(frame, state, m);
  // The tooltip is held back while one of these is open. Menus, combo panels and the colour picker
  // are not in the list.
  const bool modal = state.chrome.update_panel_open || state.chrome.para_dialog || state.chrome.page_dialog ||
                     state.chrome.tabs_dialog_open || state.tabs_dialog;
  if (!modal) paint_tooltip(frame, state, m);
  // Painted last, so toasts stay visible over an open dialog.
  paint_toasts(frame, state, m);
  return frame;
}

// Gives the rectangle for the pages without painting. At scale 1 with font heights 16 and 12, a
// window of 1000 by 800 loses 24 and 42 at the top and 20 at the bottom; rulers take 22 at the
// left and top, legacy gutters 10 at the right and bottom. Without sidebars that leaves x 22 to
// 990 and y 88 to 770.
Rect document_viewport_rect(const UiState& state, const Rect& window, const TextMeasure& m) {
  const float s = scale_of(m);
  const float f2 = font_h(m, dozu_du::TextStyle::LabelLarge);
  const float f4 = font_h(m, dozu_du::TextStyle::LabelSmall);
  Rect r = window;
  // A band that would use up the whole remaining height is skipped, as paint_menu_bar does with
  // its bar; a thinner one after it can still be taken.
  const auto take_top = [&](float band) {
    if (fits(r) && r.height() > band) r.y0 += band;
  };
  const auto take_bottom = [&](float band) {
    if (fits(r) && r.height() > band) r.y1 -= band;
  };
  if (!state.menu_bar_hidden) take_top(8.0f * s + f2);
  if (state.workbook_open) {
    take_top(10.0f * s + f2 + 16.0f * s);
    take_top(16.0f * s + f2);
    take_bottom(16.0f * s + f2);
    return {r.x0, r.y0, r.x0, r.y0};
  }
  if (!state.document_open) {
    take_bottom(8.0f * s + f4);
    // Without a document the result is empty, like the content area paint_chrome sets for the home
    // screen.
    return {r.x0, r.y0, r.x0, r.y0};
  }
  take_top(10.0f * s + f2 + 16.0f * s);
  take_bottom(8.0f * s + f4);
  if (fits(r)) {
    const painter::PanelWidths w = sidebar_widths(state, r.width(), s);
    if (w.right > 0.0f) r.x1 -= std::min(w.right, r.width());
    if (w.left > 0.0f) r.x0 += std::min(w.left, r.width());
  }
  // The rulers come off before the gutters, as in paint_chrome; the other order would change the
  // sizes that the gutter test sees.
  if (state.ruler_visible && fits(r) && r.width() > kRuler * s && r.height() > kRuler * s) {
    r.x0 += kRuler * s;
    r.y0 += kRuler * s;
  }
  if (state.scroller == dozu_du::ScrollerStyle::Legacy && fits(r)) {
    if (r.width() > 3.0f * kGutter * s) r.x1 -= kGutter * s;
    if (r.height() > 3.0f * kGutter * s) r.y1 -= kGutter * s;
  }
  return r;
}

}  // namespace viewer::ui
