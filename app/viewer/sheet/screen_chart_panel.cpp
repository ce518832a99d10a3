/*
 * Paints the chart inspector down the right side of the sheet screen and builds its rows from the
 * top. The entry function cuts the panel off the caller's area, paints the splitter, header and
 * tab row, then hands what is left of the panel to a form. The row painters share that form: each
 * takes its height off the top of the same rectangle and reports false once the height is missing.
 * The setup form stops at the first such failure, so a low window shows the upper rows and drops
 * the rest. Widget ids are made from a kind and an index, so the order of fields, checks and
 * swatches is part of what input handling sees.
 */
#include <algorithm>
#include <array>

#include <dozu_du/widget.hpp>

#include "viewer/i18n/labels.hpp"
#include "viewer/sheet/screen_parts.hpp"
#include "viewer/ui/painter/panel_chrome.hpp"

namespace viewer::sheet {

namespace {

using dozu_du::InspectorId;
using dozu_du::InspectorKind;
using dozu_du::Rect;
using dozu_du::TextStyle;
using dozu_du::ThemeToken;
using dozu_du::WidgetId;

struct SeriesColour {
  // The name is held as an accessor, not as text, so the table can be constexpr while the wording
  // is looked up later.
  const char* hex;
  dozu_du::LabelAccessor label;
};
// The position in this array is the swatch's widget index and is compared with the model's
// `series_colour`, so reordering the entries changes which colour a stored index stands for.
constexpr std::array<SeriesColour, 5> kSeriesColours = {{
    {"006A63", i18n::label::sheet_chart_color_teal},
    {"1A56C4", i18n::label::sheet_chart_color_blue},
    {"E8590C", i18n::label::sheet_chart_color_orange},
    {"2F9E44", i18n::label::sheet_chart_color_green},
    {"9C36B5", i18n::label::sheet_chart_color_purple},
}};

// The panel's remaining rectangle with what the row painters share.
struct Form {
  // The members are references to the caller's objects, so a Form must not outlive the paint call,
  // and taking a row shrinks the caller's rectangle too.
  dozu_du::Frame& frame;
  Rect& rest;
  const SheetScreenInput& input;
  const dozu_du::TextMeasure& measure;
  // Pixels per unit at scale 1; the sizes in the row painters are multiplied by it.
  float s;

  // The next `height` of the panel, or none when it does not fit.
  std::optional<Rect> take(float height) {
    // Written as a negated >= so that a NaN height is refused as well. On refusal `rest` stays as
    // it was: with 20 px left, a request for 28 gives none and the 20 px remain.
    if (!(rest.height() >= height)) return std::nullopt;
    const Rect row{rest.x0, rest.y0, rest.x1, rest.y0 + height};
    rest.y0 += height;
    return row;
  }
  // Never fails: the gap is cut at the panel's bottom. With 5 px left, a gap of 8 leaves a height
  // of zero, and the next `take` of a positive height is the one that reports the end.
  bool gap(float height) {
    rest.y0 = std::min(rest.y1, rest.y0 + height);
    return true;
  }
  bool hovered(WidgetId id) const { return input.hovered == id; }
};

// The row is 10 + 16.8 + 4 = 30.8 units high: space above, one line of small text, space below.
// The label's rectangle removes the two spaces again, so it is exactly one text line high.
bool section_label(Form& form, std::string_view text) {
  const auto row = form.take(kStyle4 * form.s + 10.0f * form.s + 4.0f * form.s);
  if (!row) return false;
  const Rect label{row->x0 + 14.0f * form.s, row->y0 + 10.0f * form.s, row->x1, row->y1 - 4.0f * form.s};
  dozu_du::paint_label_fitted(form.frame, {text, ThemeToken::TextMuted, TextStyle::LabelSmall}, label, "…",
                              form.measure);
  return true;
}

// False means the panel ran out of height. `index` goes into the widget id and must differ between
// fields of one form, or two boxes would answer to the same id.
bool inspector_field(Form& form, std::uint8_t index, std::string_view text) {
  const float s = form.s;
  const auto row = form.take(28.0f * s);
  if (!row) return false;
  const Rect box{row->x0 + 14.0f * s, row->y0, row->x1 - 14.0f * s, row->y1};
  // A panel narrower than the two 14-unit margins turns the box inside out. The row's height is
  // already spent, so true is returned and the form goes on with the next row.
  if (!dozu_du::rect_is_valid(box)) return true;
  dozu_du::frame_push_fill(form.frame, box, ThemeToken::WindowBackground, 8.0f * s);
  dozu_du::frame_push_stroke(form.frame, box, ThemeToken::Border, s, 8.0f * s);
  const WidgetId id = WidgetId::inspector({InspectorKind::Field, index});
  dozu_du::frame_push_hit(form.frame, box, id);
  const Rect inner{box.x0 + 8.0f * s, box.y0, box.x1 - 8.0f * s, box.y1};
  dozu_du::paint_label_fitted(form.frame, {text, ThemeToken::Text, TextStyle::LabelLarge}, inner, "…",
                              form.measure);
  return true;
}

// `index` is the check's widget index; the setup form uses the same number to pick the state out
// of `chart_checks`, and the two have to stay in step.
bool inspector_check(Form& form, std::uint8_t index, std::string_view label, bool checked) {
  const auto row = form.take(24.0f * form.s);
  if (!row) return false;
  const WidgetId id = WidgetId::inspector({InspectorKind::Check, index});
  dozu_du::CheckboxSpec control{id, label, true, form.hovered(id),
                                checked ? dozu_du::CheckState::On : dozu_du::CheckState::Off};
  dozu_du::paint_checkbox(form.frame, control, Rect{row->x0 + 14.0f * form.s, row->y0, row->x1, row->y1},
                          form.measure);
  return true;
}

// The button is as wide as its label plus 8 units on each side, but stops at the row's right edge.
// At scale 1 a 60 px label gives 76 px; in a 300 px row the most it can get is 286.
bool add_series(Form& form, std::string_view label) {
  const float s = form.s;
  const auto row = form.take(28.0f * s);
  if (!row) return false;
  const float width = std::min(form.measure.ui_text_width(label, TextStyle::LabelLarge) + 2.0f * 8.0f * s,
                               row->width() - 14.0f * s);
  const WidgetId id = WidgetId::inspector({InspectorKind::AddSeries, 0});
  dozu_du::ControlSpec control;
  control.id = id;
  control.content = label;
  control.hovered = form.hovered(id);
  control.centred = true;
  dozu_du::paint_control(form.frame, control,
                         Rect{row->x0 + 14.0f * s, row->y0, row->x0 + 14.0f * s + width, row->y1},
                         form.measure);
  return true;
}

// The row is 22 + 2 * 3 = 28 units high, because the ring around the selected swatch reaches 3
// units past it on each side. A `selected` value beyond the table simply rings none.
bool swatches(Form& form, std::uint8_t selected) {
  const float s = form.s;
  const auto row = form.take(22.0f * s + 2.0f * 3.0f * s);
  if (!row) return false;
  float x = row->x0 + 14.0f * s;
  for (std::uint8_t i = 0; i < kSeriesColours.size(); ++i) {
    // Swatches step by 30 units from a 14-unit margin, so the fifth ends at 14 + 4 * 30 + 22 =
    // 156. One that would cross the right edge ends the loop, and the row still counts as painted.
    if (x + 22.0f * s > row->x1) break;
    const Rect swatch{x, row->y0 + 3.0f * s, x + 22.0f * s, row->y0 + 3.0f * s + 22.0f * s};
    const WidgetId id = WidgetId::inspector({InspectorKind::Swatch, i});
    dozu_du::ControlSpec control;
    control.id = id;
    control.radius = 4.0f * s;
    control.tooltip = kSeriesColours[i].label;
    // The control carries the id, tooltip and hover state without a background of its own; the
    // colour is pushed after it.
    control.background = std::nullopt;
    control.hovered = form.hovered(id);
    dozu_du::paint_control(form.frame, control, swatch, form.measure);
    dozu_du::frame_push_swatch(form.frame, swatch, kSeriesColours[i].hex, false, form.hovered(id),
                               form.measure);
    if (i == selected) {
      const Rect ring{swatch.x0 - 3.0f * s, swatch.y0 - 3.0f * s, swatch.x1 + 3.0f * s, swatch.y1 + 3.0f * s};
      // The ring's corner radius is the swatch's 4 plus the 3-unit distance, which keeps both
      // curves concentric.
      dozu_du::frame_push_stroke(form.frame, ring, ThemeToken::Accent, 2.0f * s, 4.0f * s + 3.0f * s);
    }
    x += 22.0f * s + 8.0f * s;
  }
  return true;
}

// Uses 13 units in all: a 12-unit gap, which may be cut short, and a line one unit thick across
// the full width. False means that the line no longer fitted.
bool divider(Form& form) {
  form.gap(12.0f * form.s);
  const auto line = form.take(form.s);
  if (!line) return false;
  dozu_du::frame_push_fill(form.frame, *line, ThemeToken::BorderSubtle, 0.0f);
  return true;
}

// The || chains rely on left-to-right evaluation: each call paints its row, and the first false
// ends the form before anything lower is tried.
void setup_form(Form& form, const i18n::Strings& strings) {
  const SheetGridModel& model = form.input.model;
  const auto& sheet = strings.sheet;
  const float s = form.s;
  if (!section_label(form, sheet.chart_group_type)) return;
  const auto type_row = form.take(28.0f * s);
  if (!type_row) return;
  {
    const Rect box{type_row->x0 + 14.0f * s, type_row->y0, type_row->x1 - 14.0f * s, type_row->y1};
    const WidgetId id = WidgetId::inspector({InspectorKind::TypeCombo, 0});
    if (dozu_du::rect_is_valid(box)) {
      dozu_du::frame_push_fill(form.frame, box,
                               form.hovered(id) ? ThemeToken::ElementHover : ThemeToken::WindowBackground,
                               4.0f * s);
      dozu_du::frame_push_stroke(form.frame, box, ThemeToken::Border, s, 4.0f * s);
      // The chevron gets a square as wide as the box is high, 28 units here, and the label ends
      // where that square begins, so a long type name is shortened instead of running under the
      // icon.
      const Rect chevron{box.x1 - box.height(), box.y0, box.x1, box.y1};
      dozu_du::frame_push_icon(form.frame, dozu_du::centred_square(chevron, 0.65f),
                               dozu_du::IconId::ChevronDown, ThemeToken::TextMuted);
      dozu_du::paint_label_fitted(form.frame,
                                  {sheet.chart_type_column, ThemeToken::Text, TextStyle::LabelLarge},
                                  Rect{box.x0 + 8.0f * s, box.y0, chevron.x0, box.y1}, "…", form.measure);
      dozu_du::frame_push_hit(form.frame, box, id);
    }
  }
  form.gap(8.0f * s);
  const auto range_label = form.take(kStyle4 * s);
  if (!range_label) return;
  dozu_du::paint_label_fitted(
      form.frame, {sheet.chart_data_range, ThemeToken::TextMuted, TextStyle::LabelSmall},
      Rect{range_label->x0 + 14.0f * s, range_label->y0, range_label->x1, range_label->y1}, "…",
      form.measure);
  form.gap(4.0f * s);
  // Field 0 is the data range, field 1 the x axis, and the series follow from 2.
  if (!inspector_field(form, 0, model.data_range) || !divider(form)) return;
  if (!section_label(form, sheet.chart_group_x_axis) || !inspector_field(form, 1, model.x_axis)) return;
  form.gap(8.0f * s);
  if (!inspector_check(form, 0, sheet.chart_aggregate, model.chart_checks[0]) || !divider(form)) return;
  if (!section_label(form, sheet.chart_group_series)) return;
  // The cap keeps the field index inside a byte: the last series allowed is 252, giving 2 + 252 =
  // 254. Without it, series 254 would wrap to index 0 and share its id with the data range.
  for (std::size_t i = 0; i < model.series.size() && i < 253; ++i) {
    if (!inspector_field(form, static_cast<std::uint8_t>(2 + i), model.series[i])) return;
    form.gap(8.0f * s);
  }
  if (!add_series(form, sheet.chart_add_series)) return;
  form.gap(8.0f * s);
  if (!inspector_check(form, 1, sheet.chart_header_row, model.chart_checks[1])) return;
  form.gap(8.0f * s);
  if (!inspector_check(form, 2, sheet.chart_label_col, model.chart_checks[2]) || !divider(form)) return;
  if (!section_label(form, sheet.chart_group_colors) || !swatches(form, model.series_colour)) return;
  // The result is dropped because no row follows.
  divider(form);
}

}  // namespace

// When the panel is closed or gets no width, the function returns before `area` is changed, so the
// grid keeps the full width.
void paint_chart_inspector(dozu_du::Frame& frame, Rect& area, const SheetScreenInput& input,
                           const i18n::Strings& strings, const dozu_du::TextMeasure& measure) {
  const SheetGridModel& model = input.model;
  const float s = measure.scale_px(1.0f);
  // Just the right-hand width is filled in. A closed inspector passes none instead of zero, and
  // the clamping helper decides from that and the space available.
  const ui::painter::StoredPanelWidths stored{
      std::nullopt,
      model.inspector_open ? std::optional<std::uint32_t>(model.inspector_width) : std::nullopt};
  const float width = ui::painter::clamp_panel_width(stored, area.width(), s).right;
  // The negated comparison also turns away a NaN width.
  if (!(width > 0.0f) || !dozu_du::rect_is_valid(area)) return;
  const Rect panel{area.x1 - width, area.y0, area.x1, area.y1};
  // Has to follow the building of `panel`, which still needs the old right edge.
  area.x1 = panel.x0;
  dozu_du::frame_push_fill(frame, panel, ThemeToken::PanelBackground, 0.0f);
  const Rect splitter{panel.x0, panel.y0, panel.x0 + 6.0f * s, panel.y1};
  ui::painter::paint_splitter_handle(frame, splitter, dozu_du::Side::Right, {input.hovered, std::nullopt},
                                     measure);
  // Starts to the right of the splitter's 6 units, so the rows and their hit boxes do not overlap
  // the handle.
  Rect content{splitter.x1, panel.y0, panel.x1, panel.y1};

  // A panel of 40 units or less goes without its header, and the tabs then start at the top.
  if (content.height() > 40.0f * s) {
    const Rect header{content.x0, content.y0, content.x1, content.y0 + 40.0f * s};
    dozu_du::frame_push_fill(frame, Rect{header.x0, header.y1 - s, header.x1, header.y1},
                             ThemeToken::BorderSubtle, 0.0f);
    // 40 - 2 * 6 = 28 units, which leaves 6 above and below the close button.
    const float side = 40.0f * s - 2.0f * 6.0f * s;
    const float top = header.y0 + (header.height() - side) / 2.0f;
    const Rect close{header.x1 - 8.0f * s - side, top, header.x1 - 8.0f * s, top + side};
    const WidgetId close_id = WidgetId::inspector({InspectorKind::Close, 0});
    dozu_du::ControlSpec control;
    control.id = close_id;
    control.content = dozu_du::IconId::Close;
    control.tooltip = i18n::label::sheet_inspector_close;
    control.hovered = input.hovered == close_id;
    dozu_du::paint_control(frame, control, close, measure);
    dozu_du::paint_label_fitted(frame, {strings.sheet.chart_object, ThemeToken::Text, TextStyle::LabelLarge},
                                Rect{header.x0 + 14.0f * s, header.y0, close.x0, header.y1}, "…", measure);
    content.y0 = header.y1;
  }

  const ui::painter::TabItem tabs[] = {
      {WidgetId::inspector({InspectorKind::Tab, 0}), strings.sheet.inspector_tab_setup},
      {WidgetId::inspector({InspectorKind::Tab, 1}), strings.sheet.inspector_tab_customize}};
  ui::painter::paint_tab_row(frame, content, tabs, std::min<std::size_t>(model.inspector_tab, 1),
                             {input.hovered, std::nullopt}, measure);
  if (model.inspector_tab == 1) {
    // The notice sits 12 units below the top of `content` and is left out when its line would pass
    // the bottom.
    const Rect line{content.x0, content.y0 + 12.0f * s, content.x1, content.y0 + 12.0f * s + kStyle4 * s};
    if (line.y1 <= content.y1) {
      dozu_du::paint_label_centered(
          frame, {strings.sidebar.coming_soon, ThemeToken::TextMuted, TextStyle::LabelSmall}, line, measure);
    }
    return;
  }
  Form form{frame, content, input, measure, s};
  setup_form(form, strings);
}

}  // namespace viewer::sheet
