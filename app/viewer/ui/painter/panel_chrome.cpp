/*
 * Turns stored panel widths into device pixels that leave room for the document, and records the
 * tab row and splitter handles into a frame. The width calculation depends on its arguments alone;
 * the two paint functions read the same pointer state and take the scale from the text measure.
 * The tab row also consumes height from the caller's cursor, so whatever is laid out next starts
 * below it. Both paint functions leave the frame alone when their rectangle is empty or not
 * finite.
 */
#include "viewer/ui/painter/panel_chrome.hpp"

#include <algorithm>
#include <cmath>

#include "dozu_du/widget.hpp"

namespace viewer::ui::painter {

using dozu_du::Rect;
using dozu_du::ThemeToken;

PanelWidths clamp_panel_width(const StoredPanelWidths& stored, float window_width, float scale) {
  const float lo = 200.0f * scale;
  const float forty = 0.4f * window_width;
  // A NaN window pins the upper bound to the lower one. Otherwise the maximum keeps hi at or above
  // lo, as std::clamp requires: at 400 px and scale 1, 40 % is 160, so hi becomes 200.
  const float hi = std::isnan(forty) ? lo : std::max(lo, forty);
  const float column = 320.0f * scale;
  const auto shown = [&](std::optional<std::uint32_t> width) {
    return width ? std::clamp(static_cast<float>(*width) * scale, lo, std::max(lo, hi)) : 0.0f;
  };
  PanelWidths out{shown(stored.left), shown(stored.right)};
  // Stored 260 and 300 in 700 px at scale 1 start as 260 and 280, leaving 160. At 200 each, 300 is
  // left, still under 320, so the right panel goes and the left keeps 200.
  if (window_width - out.left - out.right < column) {
    if (stored.left) out.left = lo;
    if (stored.right) out.right = lo;
  }
  if (window_width - out.left - out.right < column) out.right = 0.0f;
  if (window_width - out.left < column) out.left = 0.0f;
  return out;
}

namespace {

bool is_hovered(const PanelPointerState& state, const dozu_du::WidgetId& id) {
  return state.hovered && *state.hovered == id;
}

}  // namespace

void paint_tab_row(dozu_du::Frame& frame, Rect& cursor, std::span<const TabItem> items, std::size_t selected,
                   const PanelPointerState& state, const dozu_du::TextMeasure& measure) {
  if (!finite_rect(cursor) || cursor.x0 >= cursor.x1 || cursor.y1 <= cursor.y0) return;
  const float scale = measure.scale_px(1.0f);
  const float h = 34.0f * scale;
  // The comparison is strict so that some height remains for the separator; the negated form also
  // rejects a NaN height.
  if (!(h < cursor.y1 - cursor.y0)) return;
  const float x0 = cursor.x0;
  const float x1 = cursor.x1;
  const float top = cursor.y0;
  const float bottom = top + h;
  cursor.y0 = bottom;
  dozu_du::frame_push_fill(frame, {x0, top, x1, bottom}, ThemeToken::PanelBackground, 0.0f);
  const float tab_width = items.empty() ? 0.0f : std::max(0.0f, (x1 - x0) / static_cast<float>(items.size()));
  float x = x0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The last tab ends exactly at x1, so rounding in the repeated additions leaves no gap.
    const float right = i + 1 == items.size() ? x1 : x + std::min(tab_width, x1 - x);
    const Rect tab{x, top, right, bottom};
    dozu_du::ControlSpec spec;
    spec.id = items[i].id;
    spec.content = items[i].label;
    spec.hovered = is_hovered(state, items[i].id);
    spec.centred = true;
    if (i == selected) spec.foreground = ThemeToken::Accent;
    dozu_du::paint_control(frame, spec, tab, measure);
    if (i == selected) {
      dozu_du::frame_push_fill(frame, {x, bottom - std::min(2.0f * scale, h), right, bottom},
                               ThemeToken::Accent, 0.0f);
    }
    x = right;
  }
  const float t = std::min(std::max(scale, 0.0f), cursor.y1 - bottom);
  dozu_du::frame_push_fill(frame, {x0, bottom, x1, bottom + t}, ThemeToken::BorderSubtle, 0.0f);
  cursor.y0 = bottom + t;
}

void paint_splitter_handle(dozu_du::Frame& frame, const Rect& rect, dozu_du::Side side,
                           const PanelPointerState& state, const dozu_du::TextMeasure& measure) {
  if (!finite_rect(rect) || rect.x1 <= rect.x0 || rect.y1 <= rect.y0) return;
  const dozu_du::WidgetId id = dozu_du::WidgetId::splitter(side);
  // An empty optional equals no side, so without a drag only hovering counts.
  const bool active = is_hovered(state, id) || state.dragging_splitter == side;
  if (active) {
    dozu_du::frame_push_tinted_fill(frame, rect, ThemeToken::Text, dozu_du::InteractionState::Dragged, 0.0f);
  }
  const float t = std::min(std::max(measure.scale_px(1.0f), 0.0f), rect.x1 - rect.x0);
  const Rect line = side == dozu_du::Side::Left ? Rect{rect.x1 - t, rect.y0, rect.x1, rect.y1}
                                                : Rect{rect.x0, rect.y0, rect.x0 + t, rect.y1};
  dozu_du::frame_push_fill(frame, line, active ? ThemeToken::Border : ThemeToken::BorderSubtle, 0.0f);
  // The hit region is the whole handle, not just the thin line.
  dozu_du::frame_push_hit(frame, rect, id);
}

}  // namespace viewer::ui::painter
