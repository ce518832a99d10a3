/*
 * Paints demonstration widgets into one frame, writes it as a PNG and prints a summary line once
 * the write succeeds. The grid and the formula rows each get a picture of their own, while sliders
 * with a stepper, colour picker and tab strips are stacked in a shared one. A stacked painter
 * takes the y it starts at, and where another section may follow, the y it returns is where that
 * one begins. The fixed picture height therefore has to keep up with those advances. Many captions
 * show values computed by the widgets' own input functions, so the picture records behaviour as
 * well as looks.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "dedi_rareravu/input_filter.hpp"
#include "dozu_du/grid_axis.hpp"
#include "dozu_du/palette.hpp"
#include "dozu_du/palette_picker.hpp"
#include "dozu_du/text_field.hpp"
#include "dozu_du/widget.hpp"
#include "viewer/oracles/ui_oracle/picture.hpp"
#include "viewer/oracles/ui_oracle/sheet_demo.hpp"
#include "viewer/oracles/ui_oracle/sheets.hpp"

namespace viewer::ui_oracle {

namespace {

using dozu_du::Frame;
using dozu_du::Rect;
using dozu_du::ThemeToken;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;

// Serves both as the picture's width and as the width of each tab strip; the slider tracks are
// laid out from it with a margin of 16 on either side.
constexpr float kSheetWidth = 420.0f;
// The text height of the small label style at scale 1.
constexpr float kSmallTextHeight = 280.0f / 15.0f;

void push_note(Frame& frame, float x, float y, std::string text) {
  dozu_du::frame_push_command(frame, dozu_du::cmd::Text{.at = {x, y},
                                                        .s = std::move(text),
                                                        .col = ThemeToken::TextMuted,
                                                        .role = dozu_du::TextStyle::LabelSmall});
}

struct Sections {
  bool slider = false;
  bool picker = false;
  bool tabs = false;
};

// Only kinds in the list come back; "all" and the rest are the three.
Sections sections_of(std::string_view kind) {
  if (kind == "slider") return {.slider = true};
  if (kind == "picker") return {.picker = true};
  if (kind == "tabs") return {.tabs = true};
  return {.slider = true, .picker = true, .tabs = true};
}

// Draws one number field and returns y + 78: 22 for the heading, 34 for the field with its gap and
// 22 for the caption.
float paint_stepper(Frame& frame, const ui::painter::Painter& painter, float y) {
  push_note(frame, 16.0f, y, "STEPPER");
  y += 22.0f;
  const dedi_rareravu::NumericFilter filter{.min = 8.0, .max = 96.0, .step = 1.0};
  dedi_rareravu::LineEdit field = dedi_rareravu::textline_new("42");
  field.filter = filter;
  // Has to agree with the text "42" above. It is compared with the filter's limits to tell the
  // painter whether each direction still has room, and 8 < 42 < 96 leaves both open.
  const double value = 42.0;
  dozu_du::paint_spin_field(frame, {.edit = field}, {16.0f, y, 176.0f, y + 28.0f}, {}, value > filter.min,
                            value < filter.max, painter);
  // Steps the field's text up once through the same filter, without changing the field already
  // painted, so the caption shows the value before and after.
  const std::string stepped = dedi_rareravu::textline_step_number(filter, field.text, 1);
  push_note(frame, 16.0f, y + 34.0f, fmt::format("value={} after ▲={}", value, stepped));
  return y + 34.0f + 22.0f;
}

float paint_picker(Frame& frame, const ui::painter::Painter& painter, float y) {
  push_note(frame, 16.0f, y, "COLOR PICKER");
  y += 22.0f;
  dedi_rareravu::LineEdit hex = dedi_rareravu::textline_new("#2F80ED");
  hex.filter = dedi_rareravu::HexColorFilter{};
  std::vector<std::string> recent;
  // The last colour repeats the first in lower case, so recent_count in the caption reveals how
  // the list treats a duplicate that differs only in case.
  for (const std::string_view colour : {"#FF0000", "#00B050", "#2F80ED", "#ff0000"}) {
    recent = dozu_du::recent_colors_push(recent, colour);
  }
  // The same colour as the hex text, worked out by hand: #2F80ED is (47, 128, 237), so value is
  // 237/255 = 0.9294, saturation is 190/237 = 0.8017 and hue is 60 × (4 − 81/190) = 214.42. Change
  // one and the other must follow, or the caption's typed_hex and rgb will disagree.
  const dozu_du::Hsv hsv{214.42105f, 0.8016878f, 0.9294118f};
  const dozu_du::PickerLayout layout =
      dozu_du::palette_paint({hex, recent, hsv, nullptr}, frame, {16.0f, y, 404.0f, y + 300.0f}, {}, painter);
  // The picker is offered a height of 300 but may use less, so the caption goes 10 below the
  // lowest rectangle in the returned layout. Starting from y keeps the result sensible when the
  // swatch lists are empty.
  float bottom = y;
  for (const Rect& r : {layout.sv, layout.hue, layout.hex}) bottom = std::max(bottom, r.y1);
  for (const Rect& r : layout.standard) bottom = std::max(bottom, r.y1);
  for (const Rect& r : layout.recent) bottom = std::max(bottom, r.y1);
  y = bottom + 10.0f;

  const auto [s, v] =
      dozu_du::palette_point_to_sv(layout.sv, (layout.sv.x0 + layout.sv.x1) / 2.0f, layout.sv.y0);
  // The left edge is read only when the hue bar has a valid rectangle; otherwise the caption
  // reports 0.
  const float hue =
      dozu_du::rect_is_valid(layout.hue) ? dozu_du::palette_point_to_hue(layout.hue, layout.hue.x0) : 0.0f;
  const std::optional<dozu_du::Rgba> typed = dozu_du::parse_hex_color(hex.text);
  const dozu_du::Rgba rgb = dozu_du::hsv_to_rgb(hsv);
  const std::string typed_text =
      typed ? fmt::format("({}, {}, {})", typed->r, typed->g, typed->b) : "invalid";
  push_note(
      frame, 16.0f, y,
      fmt::format("sv(top-mid)=({:.2},{:.2}) hue(left)={} typed_hex={} rgb=({}, {}, {}) recent_count={}", s,
                  v, hue, typed_text, rgb.r, rgb.g, rgb.b, recent.size()));
  return y + 22.0f;
}

// Paints four strips, one above the other: a focused tab, a rename in progress, a drag in progress
// and a long strip scrolled to its end. Each takes 34.67 plus a gap of 8, so the section advances
// y by about 170.67.
float paint_tabs(Frame& frame, const ui::painter::Painter& painter, float y) {
  const float strip_height = 16.0f + kSmallTextHeight;
  const auto strip = [&](const dozu_du::SheetTabsState& state, std::optional<WidgetId> focus) {
    const Rect band{0.0f, y, kSheetWidth, y + strip_height};
    dozu_du::frame_push_fill(frame, band, ThemeToken::StatusBarBackground, 0.0f);
    // Focus belongs to the whole frame, so it is set just for this strip and then put back;
    // otherwise the focus given to the first strip would remain for whatever is painted next.
    const std::optional<WidgetId> saved = frame.focused;
    frame.focused = focus;
    dozu_du::sheet_tabs_paint({.state = state}, frame, band, painter);
    frame.focused = saved;
    y += strip_height + 8.0f;
  };
  strip(demo_sheet_tabs(6), WidgetId::indexed(WidgetKind::SheetTab, 1));

  auto renaming = dozu_du::sheet_tabs_update(demo_sheet_tabs(6), dozu_du::tabs_event::StartRename{1}).first;
  // The edit exists only while the strip is in its renaming mode, hence the check. Selecting
  // everything first makes the inserted text replace the old name, and the caret then goes to
  // offset 9, just after "Doanh thu", before the selection is extended from there.
  if (auto* mode = std::get_if<dozu_du::tabs_mode::Renaming>(&renaming.mode)) {
    dedi_rareravu::textline_select_all(mode->edit);
    dedi_rareravu::textline_insert_text(mode->edit, "Doanh thu quý 3");
    dedi_rareravu::textline_move_caret_to(mode->edit, 9, false);
    dedi_rareravu::textline_move_caret_to(mode->edit, 15, true);
  }
  strip(renaming, std::nullopt);

  // A drag takes two events in this order, begin and then hover over the target; no drop follows,
  // so the strip is painted in mid-drag.
  auto dragging = dozu_du::sheet_tabs_update(demo_sheet_tabs(6), dozu_du::tabs_event::BeginDrag{1}).first;
  dragging = dozu_du::sheet_tabs_update(std::move(dragging), dozu_du::tabs_event::DragOver{0}).first;
  strip(dragging, std::nullopt);

  // Selecting the last tab scrolls the strip to it, as a click would.
  strip(dozu_du::sheet_tabs_update(demo_sheet_tabs(30), dozu_du::tabs_event::Select{29}).first, std::nullopt);
  return y;
}

std::uint8_t write_sheet(const Frame& frame, std::uint32_t width, std::uint32_t height,
                         const ui::painter::Painter& painter, const std::string& out) {
  if (auto written = write_frame_png(frame, width, height, painter, out); !written) {
    fmt::print(stderr, "không ghi được {}: {}\n", out, render::display(written.error()));
    return 1;
  }
  return 0;
}

// Paints a fixed 900 by 360 grid at scale 1. Four columns get their own widths, 560 in total, and
// the others keep the default of 100.
std::uint8_t render_grid_sheet(const std::string& out, std::string_view mode) {
  const ui::painter::Painter painter(mode_theme(mode), 1.0f);
  Frame frame = dozu_du::frame_start(std::nullopt);
  dozu_du::GridAxisBuilder columns(100.0f, 20);
  for (std::uint32_t i = 0; i < 4; ++i) columns.set_size(i, std::array{170.0f, 80.0f, 140.0f, 170.0f}[i]);
  dozu_du::GridGeometry geometry{.columns = std::move(columns).build(),
                                 .rows = dozu_du::GridAxisBuilder(24.0f, 30).build()};
  const SheetDemoCells cells;
  // Two single-cell highlights in different reference colours, in the same row as the active cell.
  const std::array<dozu_du::RangeHighlight, 2> highlights = {
      dozu_du::RangeHighlight{{2, 7, 2, 7}, ThemeToken::DocumentRef1},
      dozu_du::RangeHighlight{{1, 7, 1, 7}, ThemeToken::DocumentRef2}};
  // The active cell lies outside the selected range on purpose of the data given here, so the
  // range and the active cell can be told apart in the picture.
  const dozu_du::GridSelection selection{
      .range = dozu_du::CellRange{1, 2, 2, 4}, .active_col = 3, .active_row = 7};
  const dozu_du::GridPaintInput input{
      .source = cells,
      .highlights = highlights,
      .geometry = geometry,
      .selection = selection,
      .row_header_width = 8.0f + painter.ui_text_width("99999", dozu_du::TextStyle::LabelSmall),
      .col_header_height = 8.0f + 16.8f,
      .used_width = dozu_du::axis_offset_of(geometry.columns, kSheetDemoCols),
      .used_height = dozu_du::axis_offset_of(geometry.rows, kSheetDemoRows)};
  dozu_du::grid_paint(input, frame, {0.0f, 0.0f, 900.0f, 360.0f}, painter);
  if (write_sheet(frame, 900, 360, painter, out) != 0) return 1;
  fmt::print("WIDGET-SHEET {} — grid ({} hit, {} cmd)\n", out, frame.regions.size(), frame.commands.size());
  return 0;
}

std::uint8_t render_formula_sheet(const std::string& out, std::string_view mode) {
  const ui::painter::Painter painter(mode_theme(mode), 1.0f);
  const std::vector<FormulaDemoRow> rows = formula_demo_rows();
  // Used both to size the picture and to place the rows, so the two passes cannot drift apart. A
  // plain row is 18.67 + 16 = 34.67 high and an expanded one 3 × 18.67 + 16 = 72.
  const auto row_height = [](const FormulaDemoRow& row) {
    return (row.formula.expanded ? 3.0f : 1.0f) * kSmallTextHeight + 16.0f;
  };
  float total = 10.0f;
  for (const FormulaDemoRow& row : rows) total += row_height(row) + 10.0f;
  // Rounded up so that the last gap is not cut off: four plain rows and one expanded give 10 + 4 ×
  // 44.67 + 82 = 270.67, hence 271.
  const auto height = static_cast<std::uint32_t>(std::ceil(total));
  Frame frame = dozu_du::frame_start(std::nullopt);
  dozu_du::frame_push_fill(frame, {0.0f, 0.0f, 720.0f, static_cast<float>(height)},
                           ThemeToken::SurfaceBackground, 0.0f);
  float y = 10.0f;
  for (const FormulaDemoRow& row : rows) {
    const float h = row_height(row);
    const Rect band{0.0f, y, 720.0f, y + h};
    dozu_du::frame_push_fill(frame, band, ThemeToken::WindowBackground, 0.0f);
    dozu_du::frame_push_fill(frame, {0.0f, band.y1 - painter.scale_px(1.0f), 720.0f, band.y1},
                             ThemeToken::BorderSubtle, 0.0f);
    // Overwritten for each row, so a row without a focus id also clears the one left by the row
    // before it. Such a row is painted with neither part focused, even when its caret flag is on.
    frame.focused = row.focused;
    dozu_du::formula_field_paint(
        {.name_box = row.name_box,
         .state = row.formula,
         .caret_on = row.flag,
         .focus = row.focused ? dozu_du::FormulaFocus::Field : dozu_du::FormulaFocus::Neither},
        frame, band, painter);
    y += h + 10.0f;
  }
  frame.focused.reset();
  if (write_sheet(frame, 720, height, painter, out) != 0) return 1;
  fmt::print("WIDGET-SHEET {} — formula ({} hit, {} cmd)\n", out, frame.regions.size(),
             frame.commands.size());
  return 0;
}

}  // namespace

// Collects the numbers printed under a slider. The ends are ordered, so a slider given with min
// above max still reports the smaller as home, and a negative track width is treated as zero.
SliderFacts slider_facts(const dozu_du::SliderSpec& slider, float track_width) {
  const Rect track{0.0f, 0.0f, std::max(track_width, 0.0f), 24.0f};
  return SliderFacts{.home = std::min(slider.min, slider.max),
                     .end = std::max(slider.min, slider.max),
                     .mid_drag = dozu_du::slider_value_at(slider, track, track.width() / 2.0f),
                     .shift_step = dozu_du::slider_clamp_step(slider, 1, true)};
}

// Paints label, track and caption, and returns y0 + 66 (18 + 26 + 22). The facts are computed from
// the painted track's own width, 420 − 32 = 388.
float paint_slider_row(Frame& frame, const dozu_du::SliderSpec& slider, std::string_view label,
                       std::optional<WidgetId> id, const ui::painter::Painter& painter, float y0) {
  push_note(frame, 16.0f, y0, std::string(label));
  const Rect track{16.0f, y0 + 18.0f, 16.0f + std::max(kSheetWidth - 32.0f, 0.0f), y0 + 18.0f + 24.0f};
  dozu_du::paint_slider(frame, slider, track, id, painter);
  const SliderFacts facts = slider_facts(slider, track.width());
  push_note(frame, 16.0f, y0 + 18.0f + 26.0f,
            fmt::format("home={} end={} mid_drag={:.1f} shift_step={:.1f}", facts.home, facts.end,
                        facts.mid_drag, facts.shift_step));
  return y0 + 18.0f + 26.0f + 22.0f;
}

std::uint32_t widget_sheet_height(std::string_view kind) {
  const Sections sections = sections_of(kind);
  // The allowances are fixed by hand and must cover what the painters use. With sliders, y runs
  // 38, 104, 170 and ends at 248 after the stepper, within 276. Tabs alone end near 16 + 170.67 =
  // 186.67, within 16 + 184 = 200. All three sections together give 760. Without sliders, the 16
  // stands for the top margin.
  const std::uint32_t height =
      (sections.slider ? 276u : 16u) + (sections.picker ? 300u : 0u) + (sections.tabs ? 184u : 0u);
  return std::max<std::uint32_t>(height, 60);
}

dozu_du::SheetTabsState demo_sheet_tabs(std::size_t count) {
  struct Named {
    std::string_view name;
    std::optional<ThemeToken> colour;
  };
  const std::array<Named, 6> first = {
      Named{"Tháng 7", std::nullopt},     Named{"Doanh thu", ThemeToken::DocumentRef1},
      Named{"Tổng hợp", std::nullopt},    Named{"Chi phí", ThemeToken::DocumentRef4},
      Named{"Kế hoạch Q3", std::nullopt}, Named{"Ghi chú", std::nullopt}};
  std::vector<dozu_du::TabEntry> tabs;
  // A count below six is raised to six, so the named tabs are always there; a count of 30 adds
  // Sheet7 to Sheet30. Ids start at 1, one above the tab's position.
  for (std::size_t i = 0; i < std::max<std::size_t>(count, first.size()); ++i) {
    dozu_du::TabEntry tab;
    tab.id = i + 1;
    if (i < first.size()) {
      tab.name = std::string(first[i].name);
      tab.color = first[i].colour;
    } else {
      tab.name = fmt::format("Sheet{}", i + 1);
    }
    tabs.push_back(std::move(tab));
  }
  // Six to a few dozen demonstration tabs are always a valid strip. The
  // sheet's narrow strip has room for one tab with its menu, so the active
  // one is scrolled into view.
  return *dozu_du::sheet_tabs_new(std::move(tabs), 1, 1);
}

// Builds five rows: a formula at rest, one with its name box selected, one being edited, one
// picking cells and one expanded. States are reached by sending events through
// formula_field_update and keeping only the new state, so they follow the field's own rules.
std::vector<FormulaDemoRow> formula_demo_rows() {
  using namespace dozu_du::formula_event;
  const auto update = [](dozu_du::FormulaFieldState state, const dozu_du::FormulaFieldEvent& event) {
    return dozu_du::formula_field_update(std::move(state), event).first;
  };
  // Makes a new edit for each row, because the second row changes the selection in its own name
  // box.
  const auto name_box = [] { return dedi_rareravu::textline_new("D8"); };
  std::vector<FormulaDemoRow> rows;
  rows.push_back({name_box(), dozu_du::formula_field_new("=C8*B8"), std::nullopt, 0, false});

  FormulaDemoRow selected{name_box(), dozu_du::formula_field_new("=C8*B8"), std::nullopt, 0, false};
  dedi_rareravu::textline_move_caret_to(selected.name_box, 0, false);
  dedi_rareravu::textline_move_caret_to(selected.name_box, 2, true);
  rows.push_back(std::move(selected));

  const std::string long_ref = "=SUM(A1:B2, C8)*'Tháng 9'!D8&\"E1\"";
  FormulaDemoRow editing{name_box(), update(dozu_du::formula_field_new(long_ref), BeginEdit{}),
                         WidgetId::plain(WidgetKind::Formula), 2, true};
  // Offsets 12 to 14 cover "C8" inside the SUM. The formula also holds a range, a reference to
  // another sheet and a quoted "E1", which is text and not a reference.
  dedi_rareravu::textline_move_caret_to(editing.formula.edit, 12, false);
  dedi_rareravu::textline_move_caret_to(editing.formula.edit, 14, true);
  rows.push_back(std::move(editing));

  // The formula stops after an operator, where an operand is still due. The order matters: editing
  // starts, then picking, then a cell is chosen and the pick is extended from it.
  dozu_du::FormulaFieldState picking = update(dozu_du::formula_field_new("=C8*"), BeginEdit{});
  picking = update(std::move(picking), BeginPick{});
  picking = update(std::move(picking), PickCell{{1, 7}});
  picking = update(std::move(picking), ExtendPick{{1, 9}});
  rows.push_back({name_box(), std::move(picking), std::nullopt, 0, true});

  const std::string long_formula =
      "=IF(A1>0, SUM(B2:B9)*C3, AVERAGE(D4:D12)-E5)+'Doanh thu'!F6*$G$7&\" đồng — tổng hợp theo quý, đã trừ "
      "chiết khấu \"&TEXT(H8, \"#,##0\")&\" và thuế \"&ROUND(I9*J10, 2)";
  dozu_du::FormulaFieldState expanded = update(dozu_du::formula_field_new(long_formula), BeginEdit{});
  // The expanded flag is what makes render_formula_sheet give this row the height of three text
  // lines.
  expanded = update(std::move(expanded), ToggleExpanded{});
  rows.push_back({name_box(), std::move(expanded), std::nullopt, 0, true});
  return rows;
}

// Returns 0 when the picture was written and 1 when the write failed. An unknown kind is not an
// error: it prints a message, falls back to the three stacked sections and still appears as typed
// in the summary line.
std::uint8_t render_widget_sheet(const std::string& out, std::string_view mode, std::string_view kind) {
  if (kind == "grid") return render_grid_sheet(out, mode);
  if (kind == "formula") return render_formula_sheet(out, mode);
  if (kind != "slider" && kind != "picker" && kind != "tabs" && kind != "all") {
    fmt::print(stderr, "--kind không hợp lệ: {} (slider|picker|tabs|grid|formula|all) — dựng cả ba\n", kind);
  }
  const Sections sections = sections_of(kind);
  const std::uint32_t height = widget_sheet_height(kind);
  const ui::painter::Painter painter(mode_theme(mode), 1.0f);
  Frame frame = dozu_du::frame_start(std::nullopt);
  float y = 16.0f;
  if (sections.slider) {
    push_note(frame, 16.0f, 16.0f, "SLIDER (drag/keyboard math, not just paint)");
    y = paint_slider_row(frame, {.min = 10.0, .max = 500.0, .value = 140.0, .step = 10.0, .log = true},
                         "Zoom % (log)", WidgetId::plain(WidgetKind::Search), painter, 16.0f + 22.0f);
    y = paint_slider_row(frame, {.min = 0.0, .max = 100.0, .value = 70.0, .step = 5.0, .log = false},
                         "Opacity % (linear)", std::nullopt, painter, y);
    y = paint_stepper(frame, painter, y);
  }
  // A section continues from the y left by the one before it, or starts at the top margin of 16
  // when it comes first.
  if (sections.picker) y = paint_picker(frame, painter, sections.slider ? y : 16.0f);
  if (sections.tabs) paint_tabs(frame, painter, (sections.slider || sections.picker) ? y : 16.0f);
  if (write_sheet(frame, static_cast<std::uint32_t>(kSheetWidth), height, painter, out) != 0) return 1;
  fmt::print("WIDGET-SHEET {} — {}/{}\n", out, mode, kind);
  return 0;
}

}  // namespace viewer::ui_oracle
