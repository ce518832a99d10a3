/*
 * Paints the whole spreadsheet window from the screen model, from the outside in. The free area
 * starts as the window; cut_band takes the toolbar and formula bar off its top and the tab bar off
 * its bottom, and the grid gets what remains, so the order of the cuts decides the layout. Menu
 * panels, pop-ups, the tooltip and notices come after the grid because they lie over it. The model
 * is only read. What the caller needs afterwards, the cells' rectangle and the tools that did not
 * fit, goes back in the result.
 */
#include "viewer/sheet/screen.hpp"

#include <memory>

#include <fmt/format.h>

#include <dozu_du/formula_field.hpp>
#include <dozu_du/grid.hpp>
#include <dozu_du/sheet_tabs.hpp>
#include <dozu_du/widget.hpp>
#include <velm_base/colour.hpp>

#include "viewer/i18n/format.hpp"
#include "viewer/i18n/labels.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/sheet/screen_parts.hpp"
#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/menu_tree.hpp"
#include "viewer/ui/sheet_toolbar.hpp"

namespace viewer::sheet {

namespace {

using dozu_du::Rect;
using dozu_du::TextStyle;
using dozu_du::ThemeToken;
using dozu_du::WidgetId;

// A band cut from the top (or the bottom) of the area, filled, with its
// separating line on the inner edge; none when the area is not taller.
std::optional<Rect> cut_band(Rect& area, float thickness, bool bottom, ThemeToken fill, dozu_du::Frame& frame,
                             float s) {
  if (!(thickness < area.height())) return std::nullopt;
  Rect band = area;
  if (bottom) {
    band.y0 = area.y1 - thickness;
    area.y1 = band.y0;
  } else {
    band.y1 = area.y0 + thickness;
    area.y0 = band.y1;
  }
  if (!dozu_du::rect_is_valid(band)) return std::nullopt;
  dozu_du::frame_push_fill(frame, band, fill, 0.0f);
  const float line = std::min(s, band.height());
  const Rect edge = bottom ? Rect{band.x0, band.y0, band.x1, band.y0 + line}
                           : Rect{band.x0, band.y1 - line, band.x1, band.y1};
  dozu_du::frame_push_fill(frame, edge, ThemeToken::BorderSubtle, 0.0f);
  return bottom ? Rect{band.x0, band.y0 + line, band.x1, band.y1}
                : Rect{band.x0, band.y0, band.x1, band.y1 - line};
}

// Each side is clamped to the rectangle on its own, so insets that together exceed the size turn
// it inside out: from 0 to 10 with 12 on both sides, x0 becomes 10 and x1 becomes 0. That is why
// paint_toolbar and the status row check rect_is_valid before using the result.
Rect inset(const Rect& r, float left, float top, float right, float bottom) {
  return {r.x0 + std::min(left, r.width()), r.y0 + std::min(top, r.height()), std::max(r.x0, r.x1 - right),
          std::max(r.y0, r.y1 - bottom)};
}

// The selection's statistics, right to left from where the zoom control
// stopped: the button that picks them, then each entry from the last.
void paint_statistics(dozu_du::Frame& frame, ui::StatusRow& row, const SheetScreenInput& input,
                      const i18n::Strings& strings, const dozu_du::TextMeasure& measure) {
  const SheetGridModel& model = input.model;
  if (model.statistics.empty()) return;
  const float s = measure.scale_px(1.0f);
  const float h = row.free.height();
  // Cuts a piece off the right end of the free space, or leaves the row unchanged when it doesn't
  // fit. The gap is added only if something already stands to the right. With free space 0 to 200,
  // gap 12 and width 60, the piece is 128 to 188 and the free space then ends at 128.
  const auto take = [&](float width) -> std::optional<Rect> {
    const float gap = row.right_used ? row.gap : 0.0f;
    if (!(width > 0.0f) || gap + width > row.free.width()) return std::nullopt;
    row.free.x1 -= gap;
    const Rect r{row.free.x1 - width, row.free.y0, row.free.x1, row.free.y1};
    row.free.x1 = r.x0;
    row.right_used = true;
    return r;
  };
  if (const auto button = take(h)) {
    dozu_du::ControlSpec control;
    control.id = WidgetId::status(dozu_du::StatusId::StatsPick);
    control.content = dozu_du::IconId::ChevronDown;
    control.tooltip = i18n::label::sheet_stats_pick;
    control.centred = true;
    control.hovered = input.hovered == control.id;
    dozu_du::paint_control(frame, control, *button, measure);
  }
  // Walking backwards while placing from the right makes the entries read in model order from left
  // to right.
  for (auto it = model.statistics.rbegin(); it != model.statistics.rend(); ++it) {
    const auto kind = static_cast<StatisticKind>(it->first);
    // Any kind other than Sum and Count gets the average's label, so a new StatisticKind needs a
    // case here.
    const std::string& label = kind == StatisticKind::Sum     ? strings.sheet.stats_sum
                               : kind == StatisticKind::Count ? strings.sheet.stats_count
                                                              : strings.sheet.stats_avg;
    const std::string& value = it->second;
    const float label_w = measure.ui_text_width(label, TextStyle::LabelSmall);
    const float value_w = measure.ui_text_width(value, TextStyle::LabelSmall);
    const auto r = take(label_w + 4.0f * s + value_w);
    // Skips rather than stops: a shorter entry further on may still fit in the space that is left.
    if (!r) continue;
    dozu_du::frame_push_text(frame, {label, ThemeToken::TextMuted, TextStyle::LabelSmall}, *r, r->x0,
                             measure);
    dozu_du::frame_push_text(frame, {value, ThemeToken::Text, TextStyle::LabelSmall}, *r, r->x1 - value_w,
                             measure);
  }
}

std::string combo_text(const ui::SheetToolCombo& combo, const SheetGridModel& model,
                       const i18n::Strings& strings) {
  switch (combo.text) {
    case ui::SheetComboText::Zoom:
      return i18n::fill_template(strings.ui.status_zoom, {{"zoom", fmt::format("{}", model.zoom_percent)}});
    case ui::SheetComboText::FontName:
      return model.default_font;
    case ui::SheetComboText::SizeText:
      return model.default_size_text;
  }
  return {};
}

std::vector<dozu_du::ToolId> paint_toolbar(dozu_du::Frame& frame, const Rect& band,
                                           const SheetScreenInput& input, const i18n::Strings& strings,
                                           const dozu_du::TextMeasure& measure) {
  const float s = measure.scale_px(1.0f);
  const Rect inner = inset(band, 12.0f * s, 8.0f * s, 12.0f * s, 8.0f * s);
  if (!dozu_du::rect_is_valid(inner)) return {};
  const float side = inner.height();
  const auto& items = ui::sheet_toolbar_items();
  // The one source of item widths, used both to decide how many items fit and to place them.
  // Widths that differed between the two would let painted items run past the room reckoned for
  // them.
  const auto width_of = [&](std::size_t i) {
    const ui::SheetToolItem& item = items[i];
    if (std::holds_alternative<ui::SheetToolSeparator>(item)) return s;
    if (const auto* combo = std::get_if<ui::SheetToolCombo>(&item)) return combo->width * s;
    const auto& button = std::get<ui::SheetToolButton>(item);
    return button.face == ui::SheetToolFace::TextWithChevron
               ? side + measure.ui_text_width(button.text, TextStyle::LabelLarge)
               : side;
  };
  const ui::SheetToolbarFit fit = ui::fit_sheet_toolbar(inner.width(), side, s, width_of);
  // The left edge of the next item. A separator moves it on by its width plus 8 units, anything
  // else by its width plus 4: at s = 1, a button 30 wide at x 12 puts the next item at 46.
  float x = inner.x0;
  for (std::size_t i = 0; i < fit.visible; ++i) {
    const float width = width_of(i);
    const Rect rect{x, inner.y0, x + width, inner.y1};
    const ui::SheetToolItem& item = items[i];
    if (std::holds_alternative<ui::SheetToolSeparator>(item)) {
      dozu_du::frame_push_fill(frame, inset(rect, 0.0f, 4.0f * s, 0.0f, 4.0f * s), ThemeToken::Border, 0.0f);
      x += width + 8.0f * s;
      continue;
    }
    if (const auto* combo = std::get_if<ui::SheetToolCombo>(&item)) {
      const WidgetId id = WidgetId::tool(combo->slot);
      ui::paint_toolbar_combo(frame, rect, id, combo_text(*combo, input.model, strings), true,
                              input.hovered == id, combo->chevron, strings.ui.ellipsis, measure);
      x += width + 4.0f * s;
      continue;
    }
    const auto& button = std::get<ui::SheetToolButton>(item);
    const WidgetId id = WidgetId::tool(button.slot);
    // Only undo and redo depend on the model; a disabled button also ignores the pointer, so it
    // shows no hover.
    const bool enabled = button.slot == dozu_du::ToolId::SheetUndo   ? input.model.can_undo
                         : button.slot == dozu_du::ToolId::SheetRedo ? input.model.can_redo
                                                                     : true;
    dozu_du::ControlSpec control;
    control.id = id;
    control.enabled = enabled;
    control.hovered = enabled && input.hovered == id;
    control.style = TextStyle::LabelLarge;
    control.tint = ThemeToken::ElementHover;
    control.centred = true;
    // A tool without an entry keeps the control's default state; if a slot is listed twice, the
    // last entry wins.
    for (const auto& [slot, state] : input.model.tool_states) {
      if (slot == button.slot) control.state = state;
    }
    if (button.slot == dozu_du::ToolId::SheetTextColor || button.slot == dozu_du::ToolId::SheetFillColor) {
      const std::optional<velm_base::Rgba>& colour =
          button.slot == dozu_du::ToolId::SheetTextColor ? input.model.text_color : input.model.fill_color;
      // The swatch is set even when the model has no colour; its inner value is then empty.
      control.swatch =
          dozu_du::ControlSwatch{colour ? std::optional(velm_base::hex_rgb_text(*colour)) : std::nullopt};
    }
    if (button.face == ui::SheetToolFace::Icon) {
      control.content = button.icon;
    } else {
      control.content = button.text;
      // The text keeps clear of the chevron's square. Its room is exactly
      // its width, which rounding can make a hair narrower than the text:
      // centred, the text was then dropped.
      if (button.face == ui::SheetToolFace::TextWithChevron) {
        control.padding = dozu_du::ControlPadding{0.0f, side};
        control.centred = false;
      }
    }
    dozu_du::paint_control(frame, control, rect, measure);
    if (button.face == ui::SheetToolFace::TextWithChevron) {
      // The button is one square wider than its text, and the chevron takes that square at the
      // right end.
      const Rect square{rect.x1 - side, rect.y0, rect.x1, rect.y1};
      dozu_du::frame_push_icon(frame, dozu_du::centred_square(square, 0.65f), dozu_du::IconId::ChevronDown,
                               enabled ? ThemeToken::TextMuted : ThemeToken::TextDisabled);
    }
    x += width + 4.0f * s;
  }
  // Anchored to the right end of the strip, not to x, so it keeps its place however many items
  // were painted.
  if (fit.overflow_button) {
    const WidgetId id = WidgetId::tool(dozu_du::ToolId::Overflow);
    dozu_du::ControlSpec control;
    control.id = id;
    control.content = dozu_du::IconId::MoreHorizontal;
    control.hovered = input.hovered == id;
    control.style = TextStyle::LabelLarge;
    control.tint = ThemeToken::ElementHover;
    dozu_du::paint_control(frame, control, Rect{inner.x1 - side, inner.y0, inner.x1, inner.y1}, measure);
  }
  return fit.overflow;
}

}  // namespace

SheetScreenResult paint_sheet_screen(dozu_du::Frame& frame, const SheetScreenInput& input, const Rect& window,
                                     const dozu_du::TextMeasure& measure) {
  SheetScreenResult result;
  frame.focused = input.focused;
  if (!dozu_du::rect_is_valid(window)) return result;
  const float s = measure.scale_px(1.0f);
  const i18n::Strings& strings = i18n::strings_for(input.english ? i18n::Lang::En : i18n::Lang::Vi);
  const SheetGridModel& model = input.model;
  dozu_du::frame_push_fill(frame, window, ThemeToken::WindowBackground, 0.0f);
  Rect area = window;
  // The title rectangles are kept until the end, where the open menu's panel needs them; they stay
  // empty without chrome.
  std::optional<std::vector<std::pair<std::uint8_t, Rect>>> menu_titles;
  if (input.chrome != nullptr) {
    menu_titles = ui::paint_menu_bar(frame, area, *input.chrome, measure, ui::sheet_menu_bar());
  }

  if (!model.toolbar_hidden) {
    // The 26 units beside kStyle2 are partly spent on the way to the buttons: cut_band keeps 1 for
    // its line and paint_toolbar insets 8 above and 8 below. The buttons come out kStyle2 * s plus
    // 9 units tall, since 26 - 1 - 16 = 9.
    const float thickness = kStyle2 * s + 2.0f * 5.0f * s + 2.0f * 8.0f * s;
    if (const auto band = cut_band(area, thickness, false, ThemeToken::ToolbarBackground, frame, s)) {
      result.overflow = paint_toolbar(frame, *band, input, strings, measure);
    }
  }

  // Expanding the formula bar triples only the line height, not the padding: at s = 1 it grows
  // from kStyle2 + 16 to 3 * kStyle2 + 16, and the grid loses the difference.
  const std::uint32_t lines = model.formula.expanded ? 3 : 1;
  const float formula_thickness = static_cast<float>(lines) * kStyle2 * s + 2.0f * 8.0f * s;
  if (const auto band = cut_band(area, formula_thickness, false, ThemeToken::ToolbarBackground, frame, s)) {
    const dozu_du::FormulaBarView view{
        input.hovered,
        model.name_box,
        model.formula,
        i18n::label::sheet_formula_expand,
        i18n::label::sheet_formula_collapse,
        input.caret_on && model.editor_cell.has_value(),
        model.editor_cell ? dozu_du::FormulaFocus::Field : dozu_du::FormulaFocus::Neither};
    dozu_du::formula_field_paint(view, frame, *band, measure);
  }

  const float bottom_thickness = kStyle2 * s + 2.0f * 8.0f * s;
  if (const auto band = cut_band(area, bottom_thickness, true, ThemeToken::StatusBarBackground, frame, s)) {
    const Rect strip = inset(*band, 12.0f * s, 0.0f, 12.0f * s, 0.0f);
    const dozu_du::SheetTabsView tabs{input.hovered,
                                      model.tabs,
                                      i18n::label::sheet_add_sheet,
                                      i18n::label::sheet_all_sheets,
                                      i18n::label::sheet_tab_menu,
                                      i18n::label::sheet_tabs_scroll_prev,
                                      i18n::label::sheet_tabs_scroll_next,
                                      false};
    const Rect rest = dozu_du::sheet_tabs_paint(tabs, frame, strip, measure);
    // The tabs are painted first and the status row lives in what they leave. It starts with
    // nothing placed, the zoom control goes in before the statistics, and those continue from the
    // row as it then stands.
    ui::StatusRow row{inset(rest, 0.0f, 4.0f * s, 0.0f, 4.0f * s), 12.0f * s, false, false};
    if (dozu_du::rect_is_valid(row.free)) {
      // On the heap: optimising, GCC 12 loses track of a state this large and
      // warns that its members' destructors may read them unset.
      static const auto kNoChrome = std::make_unique<const ui::UiState>();
      const ui::UiState& chrome = input.chrome != nullptr ? *input.chrome : *kNoChrome;
      ui::paint_zoom_control(frame, row, model.zoom_percent, chrome, strings.ui.status_zoom, measure);
      paint_statistics(frame, row, input, strings, measure);
    }
  }

  paint_chart_inspector(frame, area, input, strings, measure);

  if (dozu_du::rect_is_valid(area)) {
    // The model holds the zoom in percent and the cell source takes a factor: 150 becomes 1.5.
    const ModelCellSource source(model.cells, static_cast<float>(model.zoom_percent) / 100.0f);
    std::optional<dozu_du::CellRange> range;
    // The corners are passed as they stand, the active cell first, without sorting: active column
    // 3, row 5 with an end at column 1, row 2 gives {3, 5, 1, 2}. Without range_end there is no
    // range, only the active cell.
    if (model.range_end)
      range =
          dozu_du::CellRange{model.active.col, model.active.row, model.range_end->col, model.range_end->row};
    const dozu_du::GridSelection selection{range, model.active.col, model.active.row};
    const dozu_du::DocFont editor_font =
        model.editor_font
            ? dozu_du::DocFont{model.editor_font->family, model.editor_font->size, model.editor_font->bold,
                               model.editor_font->italic, model.editor_font->underline}
            : dozu_du::DocFont{"Calibri", 11.0f};
    std::optional<dozu_du::CellEditorView> editor;
    // The editor in the cell and the formula bar are given the same model.formula.edit, so both
    // show one text while a cell is being edited.
    if (model.editor_cell) {
      editor.emplace(dozu_du::CellEditorView{model.formula.edit, editor_font, model.editor_cell->col,
                                             model.editor_cell->row, input.caret_on});
    }
    // The first of the two sizes fits five digits in the small label style plus 4 units of padding
    // on each side, measured and not fixed, so it follows the font. The second is kStyle4 with the
    // same padding.
    const dozu_du::GridPaintInput grid{
        editor,
        source,
        {},
        model.geometry,
        selection,
        2.0f * 4.0f * s + measure.ui_text_width("99999", TextStyle::LabelSmall),
        2.0f * 4.0f * s + kStyle4 * s,
        model.content_width,
        model.content_height,
        input.legacy_scrollbars,
        input.recently_scrolled,
        model.show_grid_lines};
    const Rect cells = dozu_du::grid_paint(grid, frame, area, measure);
    if (dozu_du::rect_is_valid(cells)) {
      // Set only when there is room for cells, so an empty grid_viewport tells the caller that no
      // cells are on screen.
      result.grid_viewport = cells;
      paint_floating_chart(frame, cells, input, measure);
    }
  }
  // Painted over the finished grid and given the whole window, not the shrunken area, because a
  // panel drops across the bands below the menu bar.
  if (input.chrome != nullptr && menu_titles) {
    ui::paint_menu_panels(frame, window, *menu_titles, *input.chrome, measure, ui::sheet_menu_bar());
  }
  paint_sheet_popups(frame, window, input, strings, measure);
  if (input.chrome != nullptr) {
    ui::paint_combo_panel(frame, *input.chrome, measure);
    ui::paint_tooltip(frame, *input.chrome, measure);
    // Notices stand over the cells, as over a document's pages; with no
    // cells on screen, anywhere in the window.
    frame.notice_area = window;
    // Both areas must be set before paint_toasts, which gets them only through the frame. An empty
    // rectangle stands for a screen without cells.
    frame.content_area = result.grid_viewport.value_or(dozu_du::Rect{});
    ui::paint_toasts(frame, *input.chrome, measure);
  }
  return result;
}

}  // namespace viewer::sheet
