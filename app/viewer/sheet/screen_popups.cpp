/*
 * Paints what lies over the spreadsheet grid: the floating chart card and three pop-ups, namely
 * the number formats, the statistics chooser and the sheet list. Each pop-up does nothing unless
 * its model flag is set and the widget it hangs from has already pushed a hit region into this
 * frame, so the toolbars and bars have to be painted first. A pop-up then measures its rows, asks
 * for a place near the anchor, opens the shared overlay and paints its rows with one hit region
 * each. The chart works differently: it is placed by a grid cell and clipped to the cells area.
 */
#include <algorithm>

#include <dozu_du/grid_geometry.hpp>
#include <dozu_du/widget.hpp>

#include "viewer/sheet/menus.hpp"
#include "viewer/sheet/screen_parts.hpp"
#include "viewer/ui/sheet_toolbar.hpp"

namespace viewer::sheet {

namespace {

using dozu_du::Rect;
using dozu_du::TextStyle;
using dozu_du::ThemeToken;
using dozu_du::WidgetId;

// A linear search that returns the first region with the id. It sees only regions pushed so far,
// and none tells the caller to leave its pop-up out.
std::optional<Rect> anchor_of(const dozu_du::Frame& frame, WidgetId id) {
  for (const dozu_du::HitRegion& region : frame.regions) {
    if (region.id == id) return region.rect;
  }
  return std::nullopt;
}

// Rectangles that do not meet give an inverted result, such as x0 = 20 and x1 = 10 for the spans
// 0..10 and 20..30. The caller has to test it with `rect_is_valid` before painting.
Rect intersect(const Rect& a, const Rect& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The overlay is begun once per frame: a second pop-up finds the mark set and joins the first
// one's overlay. Call it before pushing rows, so that they come after the shadow.
void begin_popup(dozu_du::Frame& frame, const Rect& rect, float s) {
  if (!frame.overlay_mark) dozu_du::frame_begin_overlay(frame);
  dozu_du::frame_push_shadow(frame, rect, 8.0f * s);
}

// Goes through the rows twice, first to add up the height and find the widest texts, then to
// paint. Both passes must use the same row and separator heights, or the last rows would miss the
// menu's bottom.
void number_format_menu(dozu_du::Frame& frame, const Rect& window, const SheetScreenInput& input,
                        const i18n::Strings& strings, const dozu_du::TextMeasure& measure) {
  if (!input.model.number_menu_open) return;
  const auto anchor = anchor_of(frame, WidgetId::tool(dozu_du::ToolId::SheetNumberFormat));
  if (!anchor) return;
  const float s = measure.scale_px(1.0f);
  // 12 + 18.67 = 30.67 units: a line of body text with 6 above and below.
  const float row_height = 2.0f * 6.0f * s + kStyle2 * s;
  // 9 units: a line one unit thick with 4 on each side.
  const float separator_height = 2.0f * 4.0f * s + s;
  const auto& rows = ui::number_format_menu_items();
  float widest_label = 0.0f;
  float widest_example = 0.0f;
  float height = 2.0f * 4.0f * s;
  for (const ui::NumberFormatRow& row : rows) {
    if (row.kind == ui::NumberFormatRow::Kind::Separator) {
      height += separator_height;
      continue;
    }
    height += row_height;
    widest_label = std::max(widest_label, measure.ui_text_width(row.label(strings), TextStyle::BodyMedium));
    // A row may have no example; the accessor is then null and must not be called.
    if (row.example)
      widest_example =
          std::max(widest_example, measure.ui_text_width(row.example(strings), TextStyle::BodyMedium));
  }
  // Margin, tick column, widest label, 24 units of space, widest example, margin. At scale 1 a
  // label of 100 and an example of 80 need 24 + 18.67 + 100 + 24 + 80 = 246.67; shorter texts fall
  // back to the minimum of 240.
  const float width =
      std::max(240.0f * s, 2.0f * 12.0f * s + kStyle2 * s + widest_label + 24.0f * s + widest_example);
  const Rect menu = place_below(*anchor, width, height, window);
  begin_popup(frame, menu, s);
  float y = menu.y0 + 4.0f * s;
  // Counts the rows that can be chosen, not the separators: in the order item, separator, item the
  // ids are 0 and 1. Whatever handles a click has to count the same way.
  std::uint32_t index = 0;
  for (const ui::NumberFormatRow& row : rows) {
    if (row.kind == ui::NumberFormatRow::Kind::Separator) {
      const float mid = y + 4.0f * s;
      dozu_du::frame_push_fill(frame, Rect{menu.x0, mid, menu.x1, mid + s}, ThemeToken::BorderSubtle, 0.0f);
      y += separator_height;
      continue;
    }
    // A window too low for the whole menu drops its last rows rather than
    // paint and hit them outside it.
    if (y + row_height > menu.y1) break;
    const Rect rect{menu.x0, y, menu.x1, y + row_height};
    const WidgetId id = WidgetId::indexed(dozu_du::WidgetKind::ComboItem, index);
    if (input.hovered == id) dozu_du::frame_push_fill(frame, rect, ThemeToken::ElementHover, 0.0f);
    const float icon_side = kStyle2 * s;
    // The kind is tested first, so a row of another kind gets no tick even if its `preset` field
    // happens to equal the current one.
    if (row.kind == ui::NumberFormatRow::Kind::Preset && row.preset == input.model.number_preset) {
      const Rect square{rect.x0 + 12.0f * s, rect.y0, rect.x0 + 12.0f * s + icon_side, rect.y1};
      dozu_du::frame_push_icon(frame, dozu_du::centred_square(square, 0.65f), dozu_du::IconId::Check,
                               ThemeToken::Text);
    }
    const float text_x = rect.x0 + 12.0f * s + icon_side;
    dozu_du::frame_push_text(frame, {row.label(strings), ThemeToken::Text, TextStyle::BodyMedium}, rect,
                             text_x, measure);
    if (row.example) {
      const std::string_view example = row.example(strings);
      // Measured again because the example is set flush right: its text starts one text width
      // before the 12-unit margin.
      const float w = measure.ui_text_width(example, TextStyle::BodyMedium);
      dozu_du::frame_push_text(frame, {example, ThemeToken::TextMuted, TextStyle::BodyMedium}, rect,
                               rect.x1 - 12.0f * s - w, measure);
    }
    dozu_du::frame_push_hit(frame, rect, id);
    ++index;
    y += row_height;
  }
}

// The statistics chooser: a row per kind, checked while the bottom bar
// shows it, over (or under) its chevron.
void statistics_chooser(dozu_du::Frame& frame, const Rect& window, const SheetScreenInput& input,
                        const i18n::Strings& strings, const dozu_du::TextMeasure& measure) {
  if (!input.model.stats_menu_open) return;
  const auto anchor = anchor_of(frame, WidgetId::status(dozu_du::StatusId::StatsPick));
  if (!anchor) return;
  const float s = measure.scale_px(1.0f);
  const float row_height = 2.0f * 6.0f * s + kStyle2 * s;
  // Removes one trailing colon, so a label stored as "Sum:" is listed as "Sum". The view is
  // shortened in place and the string itself is not touched.
  const auto label_of = [&](StatisticKind kind) {
    std::string_view label = i18n::sheet_stat_label(strings.sheet, static_cast<std::size_t>(kind));
    if (label.ends_with(':')) label.remove_suffix(1);
    return label;
  };
  float widest = 0.0f;
  for (const StatisticKind kind : kStatisticRows) {
    widest = std::max(widest, measure.ui_text_width(label_of(kind), TextStyle::BodyMedium));
  }
  // The widths are measured without the colon, just as the rows are painted, and the menu is at
  // least 160 units wide.
  const float width = std::max(160.0f * s, 2.0f * 12.0f * s + kStyle2 * s + widest);
  const float height = 2.0f * 4.0f * s + row_height * static_cast<float>(kStatisticRows.size());
  const Rect menu = place_below(*anchor, width, height, window);
  begin_popup(frame, menu, s);
  float y = menu.y0 + 4.0f * s;
  for (std::uint32_t i = 0; i < kStatisticRows.size(); ++i) {
    const Rect rect{menu.x0, y, menu.x1, y + row_height};
    // The id holds the row's position in `kStatisticRows`, while the tick below tests the bit
    // numbered by the kind's own value. The two numbers need not agree.
    const WidgetId id = WidgetId::indexed(dozu_du::WidgetKind::ComboItem, i);
    if (input.hovered == id) dozu_du::frame_push_fill(frame, rect, ThemeToken::ElementHover, 0.0f);
    const float icon_side = kStyle2 * s;
    if ((input.model.shown_statistics & (1u << static_cast<unsigned>(kStatisticRows[i]))) != 0) {
      const Rect square{rect.x0 + 12.0f * s, rect.y0, rect.x0 + 12.0f * s + icon_side, rect.y1};
      dozu_du::frame_push_icon(frame, dozu_du::centred_square(square, 0.65f), dozu_du::IconId::Check,
                               ThemeToken::Text);
    }
    dozu_du::frame_push_text(frame, {label_of(kStatisticRows[i]), ThemeToken::Text, TextStyle::BodyMedium},
                             rect, rect.x0 + 12.0f * s + icon_side, measure);
    dozu_du::frame_push_hit(frame, rect, id);
    y += row_height;
  }
}

// Lists the model's tabs in order and ticks the active one; the item's id carries the position in
// that list.
void sheet_list(dozu_du::Frame& frame, const Rect& window, const SheetScreenInput& input,
                const dozu_du::TextMeasure& measure) {
  const SheetGridModel& model = input.model;
  if (!model.sheet_list_open) return;
  const auto anchor = anchor_of(frame, WidgetId::sheet_tab({dozu_du::SheetTabKind::List, 0}));
  if (!anchor) return;
  const float s = measure.scale_px(1.0f);
  const float row_height = 2.0f * 6.0f * s + kStyle2 * s;
  // The widest list, 420 units, less both margins and the tick column leaves 377.33 for a name.
  const float name_room = 420.0f * s - 2.0f * 12.0f * s - kStyle2 * s;
  float widest = 0.0f;
  for (const dozu_du::TabEntry& tab : model.tabs.tabs) {
    // Capping each name here keeps one long name from pushing the list past its limit; the
    // painting below shortens it with an ellipsis.
    widest = std::max(widest, std::min(name_room, measure.ui_text_width(tab.name, TextStyle::BodyMedium)));
  }
  // A widest name of 100 asks for 142.67 and gets the minimum of 240; a name of 500 counts as
  // 377.33 and gives 420.
  const float width = std::clamp(widest + 2.0f * 12.0f * s + kStyle2 * s, 240.0f * s, 420.0f * s);
  const float height = 2.0f * 4.0f * s + row_height * static_cast<float>(model.tabs.tabs.size());
  const Rect list = place_below(*anchor, width, height, window);
  begin_popup(frame, list, s);
  float y = list.y0 + 4.0f * s;
  for (std::size_t i = 0; i < model.tabs.tabs.size(); ++i) {
    if (y + row_height > list.y1) break;  // the list's last rows, in a window too low for all
    const Rect rect{list.x0, y, list.x1, y + row_height};
    const WidgetId id = WidgetId::sheet_tab({dozu_du::SheetTabKind::ListItem, static_cast<std::uint16_t>(i)});
    if (input.hovered == id) dozu_du::frame_push_fill(frame, rect, ThemeToken::ElementHover, 0.0f);
    const float icon_side = kStyle2 * s;
    if (i == model.tabs.active) {
      const Rect square{rect.x0 + 12.0f * s, rect.y0, rect.x0 + 12.0f * s + icon_side, rect.y1};
      dozu_du::frame_push_icon(frame, dozu_du::centred_square(square, 0.65f), dozu_du::IconId::Check,
                               ThemeToken::Text);
    }
    const Rect text{rect.x0 + 12.0f * s + icon_side, rect.y0, rect.x1 - 12.0f * s, rect.y1};
    dozu_du::paint_label_fitted(frame, {model.tabs.tabs[i].name, ThemeToken::Text, TextStyle::BodyMedium},
                                text, "…", measure);
    dozu_du::frame_push_hit(frame, rect, id);
    y += row_height;
    if (y > list.y1) break;
  }
}

}  // namespace

// Tries below first and moves above only if the whole height fits there. In a window 600 high, an
// anchor at 560..590 and a height of 100 would end at 690, so y becomes 460. If neither side has
// room, the rectangle slides up from the bottom edge and may cover the anchor.
Rect place_below(const Rect& anchor, float width, float height, const Rect& window) {
  // The inner max keeps the upper limit from dropping below the lower one, which `std::clamp` does
  // not allow; a window narrower than the pop-up gives its left edge.
  float x = std::clamp(anchor.x0, window.x0, std::max(window.x0, window.x1 - width));
  float y = anchor.y1;
  if (y + height > window.y1 && anchor.y0 - height >= window.y0) y = anchor.y0 - height;
  y = std::clamp(y, window.y0, std::max(window.y0, window.y1 - height));
  // The result can be smaller than asked for when the window is, so callers that paint rows should
  // compare with its y1.
  return {x, y, std::min(window.x1, x + width), std::min(window.y1, y + height)};
}

// Needs both a title and an anchor cell. Width and height come from the model at scale 1, and the
// top left corner is that of the anchor cell.
void paint_floating_chart(dozu_du::Frame& frame, const Rect& cells, const SheetScreenInput& input,
                          const dozu_du::TextMeasure& measure) {
  const SheetGridModel& model = input.model;
  if (!model.chart_title || !model.chart_anchor) return;
  const auto anchor =
      dozu_du::grid_merged_cell_rect(model.geometry, cells, model.chart_anchor->col, model.chart_anchor->row);
  if (!anchor || !dozu_du::rect_is_valid(*anchor)) return;
  const float s = measure.scale_px(1.0f);
  const Rect full{anchor->x0, anchor->y0, anchor->x0 + model.chart_width * s,
                  anchor->y0 + model.chart_height * s};
  // `full` is the chart's whole extent and `card` the part over the cells. Fill, hit region and
  // content use the card, so a chart partly scrolled away squeezes its plot into what is visible;
  // the corner handles use `full`.
  const Rect card = intersect(full, cells);
  if (!dozu_du::rect_is_valid(card)) return;
  dozu_du::frame_push_fill(frame, card, ThemeToken::DocumentPage, 8.0f * s);
  if (model.chart_selected) {
    dozu_du::frame_push_stroke(frame, card, ThemeToken::Accent, 2.0f * s, 8.0f * s);
  } else {
    dozu_du::frame_push_stroke(frame, card, ThemeToken::BorderSubtle, s, 8.0f * s);
  }
  dozu_du::frame_push_hit(frame, card, WidgetId::indexed(dozu_du::WidgetKind::Floating, 0));

  const Rect inner{card.x0 + 12.0f * s, card.y0 + 10.0f * s, card.x1 - 12.0f * s, card.y1 - 10.0f * s};
  const Rect title{inner.x0, inner.y0, inner.x1, inner.y0 + kStyle2 * s};
  dozu_du::paint_label_fitted(frame, {*model.chart_title, ThemeToken::DocumentText, TextStyle::LabelLarge},
                              title, "…", measure);
  const float label_row = 4.0f * s + kStyle4 * s;
  // The plot takes what the title and label row leave. For a card 200 high at scale 1 it runs from
  // 10 + 18.67 + 6 = 34.67 to 200 - 10 - 20.8 = 169.2.
  const Rect plot{inner.x0, title.y1 + 6.0f * s, inner.x1, inner.y1 - label_row};
  const std::size_t n = model.chart_bars.size();
  // The test for n also guards the formula below, where n - 1 would wrap and the division would be
  // by zero.
  if (n > 0 && dozu_du::rect_is_valid(plot)) {
    // Two 6-unit margins and n - 1 gaps of 14 come off the width first. Five bars in a 300 px plot
    // get (300 - 12 - 56) / 5 = 46.4 px each.
    const float bar_width =
        (plot.width() - 2.0f * 6.0f * s - static_cast<float>(n - 1) * 14.0f * s) / static_cast<float>(n);
    // Too many bars make the width zero or negative, and then neither bars nor labels are painted.
    for (std::size_t i = 0; i < n && bar_width > 0.0f; ++i) {
      const float x0 = plot.x0 + 6.0f * s + static_cast<float>(i) * (bar_width + 14.0f * s);
      // Bar values are fractions of the plot's height, and clamping keeps a value outside 0..1
      // within the plot.
      const float value = std::clamp(model.chart_bars[i].first, 0.0f, 1.0f);
      const Rect bar{x0, plot.y1 - value * plot.height(), x0 + bar_width, plot.y1};
      if (dozu_du::rect_is_valid(bar)) dozu_du::frame_push_fill(frame, bar, ThemeToken::Accent, 4.0f * s);
      const Rect label{x0, plot.y1 + 4.0f * s, x0 + bar_width, plot.y1 + label_row};
      const std::string_view text = model.chart_bars[i].second;
      // Text that fits is centred under its bar; wider text goes through the fitting painter with
      // an ellipsis.
      if (measure.ui_text_width(text, TextStyle::LabelSmall) <= bar_width) {
        dozu_du::paint_label_centered(frame, {text, ThemeToken::DocumentText, TextStyle::LabelSmall}, label,
                                      measure);
      } else {
        dozu_du::paint_label_fitted(frame, {text, ThemeToken::DocumentText, TextStyle::LabelSmall}, label,
                                    "…", measure);
      }
    }
  }
  if (model.chart_selected) {
    const float r = 4.0f * s;
    // Handles sit on the corners of the unclipped chart. One that would reach past the cells area
    // is skipped, so a corner scrolled out of view has no handle.
    for (const auto& [cx, cy] : {std::pair{full.x0, full.y0}, std::pair{full.x1, full.y0},
                                 std::pair{full.x0, full.y1}, std::pair{full.x1, full.y1}}) {
      // The corner radius equals half the side, which makes the handle a disc.
      const Rect handle{cx - r, cy - r, cx + r, cy + r};
      if (handle.x0 < cells.x0 || handle.y0 < cells.y0 || handle.x1 > cells.x1 || handle.y1 > cells.y1)
        continue;
      dozu_du::frame_push_fill(frame, handle, ThemeToken::DocumentPage, r);
      dozu_du::frame_push_stroke(frame, handle, ThemeToken::Accent, 1.5f * s, r);
    }
  }
}

// Call this after the widgets that serve as anchors have been painted. If several flags are set,
// the later pop-ups come after the earlier ones in the same overlay.
void paint_sheet_popups(dozu_du::Frame& frame, const Rect& window, const SheetScreenInput& input,
                        const i18n::Strings& strings, const dozu_du::TextMeasure& measure) {
  number_format_menu(frame, window, input, strings, measure);
  statistics_chooser(frame, window, input, strings, measure);
  sheet_list(frame, window, input, measure);
}

}  // namespace viewer::sheet
