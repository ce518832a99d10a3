/*
 * Paints the modal number dialogs and the colour picker popup. A number dialog is described by a
 * NumberDialogSpec from para_dialog_spec or page_dialog_spec, and paint_number_dialog lays it out
 * and draws one field per label. The picker is placed beside the control that opened it. Both
 * painters push hit regions with the drawing, and use the same ids to tell which field has the
 * focus.
 */
#include <algorithm>

#include <dozu_du/palette_picker.hpp>
#include <dozu_du/text_field.hpp>

#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/chrome/parts.hpp"

namespace viewer::ui {

namespace {

using dozu_du::TextStyle;
using dozu_du::ThemeToken;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;
using parts::fits;

}  // namespace

// Paints at most two buttons and none without a rectangle. The second gets the accent colours, so
// callers must pass the confirming button last.
void paint_dialog_buttons(Frame& frame, std::span<const dozu_du::DialogButton> buttons,
                          std::span<const Rect> rects, const TextMeasure& m) {
  const float s = parts::scale_of(m);
  for (std::size_t i = 0; i < std::min<std::size_t>(2, std::min(buttons.size(), rects.size())); ++i) {
    dozu_du::ControlSpec b;
    b.id = buttons[i].id;
    b.radius = 8.0f * s;
    b.content = buttons[i].label;
    b.centred = true;
    if (i == 1) {
      b.background = ThemeToken::Accent;
      b.foreground = ThemeToken::AccentForeground;
    }
    dozu_du::paint_control(frame, b, rects[i], m);
  }
}

// The labels' order is a contract: label i names field i, and para_dialog_edit reads the values by
// the same positions. Sizes are unscaled, as paint_number_dialog multiplies them by the scale.
NumberDialogSpec para_dialog_spec(const i18n::Strings& strings) {
  return {strings.para.para_dialog_title,
          280.0f,
          150.0f,
          {strings.para.para_dialog_line, strings.para.para_dialog_space_before,
           strings.para.para_dialog_space_after, strings.para.para_dialog_indent},
          WidgetKind::ParaDialogField,
          WidgetKind::ParaDialogOk,
          WidgetKind::ParaDialogCancel};
}

// The same contract holds with custom_page_of, which expects four margins, then width and height.
NumberDialogSpec page_dialog_spec(const i18n::Strings& strings) {
  return {strings.prefs.page_custom_title,
          300.0f,
          180.0f,
          {strings.prefs.page_custom_margin_top, strings.prefs.page_custom_margin_bottom,
           strings.prefs.page_custom_margin_left, strings.prefs.page_custom_margin_right,
           strings.prefs.page_custom_paper_w, strings.prefs.page_custom_paper_h},
          WidgetKind::PageCustomField,
          WidgetKind::PageCustomOk,
          WidgetKind::PageCustomCancel};
}

// Draws a scrim over the notice area, then the box, its title, its buttons and the rows. The spec
// gives the labels and ids, the group gives the text.
void paint_number_dialog(Frame& frame, const NumberDialogSpec& control, const TextGroup& group,
                         const UiState& state, const TextMeasure& m) {
  const i18n::Strings& strings = strings_of(state);
  const float s = parts::scale_of(m);
  const float row_h = std::max(32.0f * s, parts::font_h(m, TextStyle::BodyMedium));
  const std::size_t n = control.labels.size();
  // Four rows of 32 with gaps of 8 make 152. The test on n keeps the unsigned subtraction from
  // wrapping.
  const float body = static_cast<float>(n) * row_h + static_cast<float>(n > 0 ? n - 1 : 0) * 8.0f * s;
  const std::array<dozu_du::DialogButton, 2> buttons{
      dozu_du::DialogButton{WidgetId::plain(control.cancel), strings.ui.cancel},
      dozu_du::DialogButton{WidgetId::plain(control.ok), strings.ui.ok}};
  const dozu_du::DialogLayout layout =
      dozu_du::layout_button_row({buttons, control.title, control.min_width * s, body}, frame.notice_area, m);
  // Checked before the scrim, so a dialog without room does not leave the window dimmed with
  // nothing on it.
  if (!fits(layout.dialog)) return;
  dozu_du::frame_begin_overlay(frame);
  dozu_du::frame_push_fill(frame, frame.notice_area, ThemeToken::Scrim, 0.0f);
  dozu_du::frame_push_shadow(frame, layout.dialog, 12.0f * s);
  parts::text_at(frame, control.title, ThemeToken::Text, TextStyle::TitleSmall, layout.title_rect,
                 layout.title_rect.x0, m);
  // Painted before the body is checked, so the buttons are there even when no row fits.
  paint_dialog_buttons(frame, buttons, layout.button_rects, m);
  if (!fits(layout.body)) return;
  float y = layout.body.y0;
  for (std::size_t i = 0; i < n && i < group.fields.size(); ++i) {
    // A row never reaches past the body into the buttons: a row over it by
    // a rounding of the sums moves up to end on it, a row cut by a low
    // window loses what does not fit.
    float top = y;
    float h = row_h;
    if (top + h > layout.body.y1) {
      if (top + h - layout.body.y1 < 0.01f * s) {
        top = layout.body.y1 - h;
      } else {
        h = layout.body.y1 - top;
      }
    }
    // Stops at the first row with no height left; the negated test also stops on NaN.
    if (!(h > 0.0f)) break;
    // The label column is never wider than the body, so the field beside it can shrink to nothing
    // but not turn inside out.
    const Rect label{layout.body.x0, top,
                     layout.body.x0 + std::min(control.label_column * s, layout.body.width()), top + h};
    parts::text_at(frame, control.labels[i], ThemeToken::Text, TextStyle::BodyMedium, label, label.x0, m);
    const Rect field{label.x1, top, layout.body.x1, top + h};
    const WidgetId id = WidgetId::indexed(control.field, static_cast<std::uint32_t>(i));
    dozu_du::frame_push_hit(frame, field, id);
    dozu_du::text_field_paint({group.fields[i], 1, TextStyle::BodyMedium, nullptr}, frame, field,
                              {std::string(), state.chrome.focus == id, state.caret_shown}, m);
    // Advances by the full row height even if this row was cut, so the next one starts past the
    // body and ends the loop.
    y += row_h + 8.0f * s;
  }
}

void paint_colour_picker_dialog(Frame& frame, const ColourPickerState& picker, const UiState& state,
                                const TextMeasure& m) {
  // An empty rectangle at the content area's top left corner, used when the anchor's id is not
  // among the frame's regions.
  Rect anchor{frame.content_area.x0, frame.content_area.y0, frame.content_area.x0, frame.content_area.y0};
  for (const dozu_du::HitRegion& region : frame.regions) {
    if (region.id == picker.anchor) {
      anchor = region.rect;
      break;
    }
  }
  const float s = parts::scale_of(m);
  // place_popup may return less than this size in a small window, which is why the parts below are
  // held to dialog.y1.
  const Rect dialog = place_popup(frame.notice_area, anchor, 274.0f * s, 260.0f * s);
  if (!parts::finite(dialog) || !fits(dialog)) return;
  dozu_du::frame_begin_overlay(frame);
  dozu_du::frame_push_shadow(frame, dialog, 12.0f * s);
  const Rect palette{dialog.x0 + 10.0f * s, dialog.y0 + 10.0f * s, dialog.x1 - 10.0f * s,
                     std::min(dialog.y1, dialog.y0 + 220.0f * s)};
  // palette_paint returns the rectangles of what it painted, and the hit regions are built from
  // those, so clicks follow the drawing.
  const dozu_du::PickerLayout parts_of = dozu_du::palette_paint(
      {picker.hex, picker.recent, picker.hsv, nullptr}, frame, palette,
      {std::string(), state.chrome.focus == WidgetId::plain(WidgetKind::PickerHex), state.caret_shown}, m);
  // At most 256 swatches get a hit region; their index is their place in the layout.
  for (std::size_t i = 0; i < std::min<std::size_t>(parts_of.standard.size(), 256); ++i) {
    dozu_du::frame_push_hit(frame, parts_of.standard[i],
                            WidgetId::indexed(WidgetKind::PickerStandard, static_cast<std::uint32_t>(i)));
  }
  for (std::size_t i = 0; i < std::min<std::size_t>(parts_of.recent.size(), 256); ++i) {
    dozu_du::frame_push_hit(frame, parts_of.recent[i],
                            WidgetId::indexed(WidgetKind::PickerRecent, static_cast<std::uint32_t>(i)));
  }
  dozu_du::frame_push_hit(frame, parts_of.sv, WidgetId::plain(WidgetKind::PickerSv));
  dozu_du::frame_push_hit(frame, parts_of.hue, WidgetId::plain(WidgetKind::PickerHue));
  dozu_du::frame_push_hit(frame, parts_of.hex, WidgetId::plain(WidgetKind::PickerHex));
  // At full size the palette ends at 220 units and the button runs from 226 to 250, leaving 10
  // below. In a low window it shrinks against the dialog's bottom edge.
  const float top = std::min(dialog.y1, palette.y1 + 6.0f * s);
  const Rect apply{palette.x0, top, palette.x1, std::min(dialog.y1, top + 24.0f * s)};
  dozu_du::ControlSpec control;
  control.id = WidgetId::plain(WidgetKind::PickerApply);
  control.content = std::string_view(strings_of(state).ui.ok);
  control.centred = true;
  dozu_du::paint_control(frame, control, apply, m);
}

}  // namespace viewer::ui
