/*
 * Paints a sample dialog with a checkbox, a radio group and a switch over a dimmed window, and
 * writes it as a PNG. render_dialog_demo validates the size, makes the painter and passes the
 * starting state to paint_dialog_demo. That function measures the content, lets layout_button_row
 * place the dialog around it, and then adds the pieces to the frame from back to front. It takes
 * its state as an argument and only returns a frame, so it can be called with other states without
 * writing a file.
 */
#include <algorithm>
#include <array>
#include <cstdio>

#include <fmt/format.h>

#include "dozu_du/palette.hpp"
#include "dozu_du/widget.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/oracles/ui_oracle/picture.hpp"
#include "viewer/oracles/ui_oracle/sheets.hpp"
#include "viewer/render/pixmap.hpp"

namespace viewer::ui_oracle {

namespace {

using dozu_du::Rect;
using dozu_du::TextStyle;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;

// Widths beyond this are refused before anything is allocated, whatever
// the height: the picture's rows could not be addressed.
constexpr std::uint32_t kMaxDemoWidth = 536870912;

// Values other than 1 and 2 read as off, so an out-of-range number is harmless.
dozu_du::CheckState check_state(std::uint8_t check) {
  switch (check) {
    case 1:
      return dozu_du::CheckState::On;
    case 2:
      return dozu_du::CheckState::Indeterminate;
    default:
      return dozu_du::CheckState::Off;
  }
}

// The band from `y` one `height` high, cut to what is left of the content.
Rect band(const Rect& content, float y, float height) {
  // Clamping both edges keeps a control inside a dialog that is too short. With the content ending
  // at 100, a band of 28 from 90 becomes 90 to 100, and one from 130 collapses to zero height at
  // 100.
  return {content.x0, std::min(y, content.y1), content.x1, std::min(y + height, content.y1)};
}

}  // namespace

// Starts with the second radio option chosen, the switch on and the checkbox indeterminate. The
// focused id is the one the checkbox is painted with, so the focus starts there.
DemoState initial_demo_state() {
  return DemoState{.focus = WidgetId::plain(WidgetKind::Search), .option = 1, .on = true, .check = 2};
}

// A lang of 1 selects English and any other value Vietnamese. The window is in picture pixels, and
// the painter's scale enlarges what is drawn in it.
dozu_du::Frame paint_dialog_demo(const Rect& window, std::uint8_t lang, const ui::painter::Painter& painter,
                                 const DemoState& state) {
  const i18n::Strings& strings = i18n::strings_for(lang == 1 ? i18n::Lang::En : i18n::Lang::Vi);
  const auto& texts = strings.dialog_demo;
  const float s = painter.scale();

  dozu_du::Frame frame = dozu_du::frame_start(state.focus);
  dozu_du::frame_push_fill(frame, window, dozu_du::ThemeToken::WindowBackground, 0.0f);

  const auto width_of = [&](std::string_view text) {
    return painter.ui_text_width(text, TextStyle::BodyMedium);
  };
  // The minimum of 28 holds up to a scale of 1.5. At scale 1 the formula gives about 18.7, so 28
  // is used; at scale 2 it gives about 37.3.
  const float row = std::max(28.0f, 280.0f * s / 15.0f);
  const float radio_block = 3.0f * 24.0f * s;
  const std::array<std::string_view, 3> options = {texts.radio_option_a, texts.radio_option_b,
                                                   texts.radio_option_c};
  // The widest of the checkbox, the three options and the switch sets the dialog's minimum width.
  // Each is measured as its mark, a gap of 8 and its label, so a longer translation widens the
  // dialog.
  float content_width = 8.0f * s + 18.0f * s + width_of(texts.checkbox_label);
  for (const std::string_view option : options) {
    content_width = std::max(content_width, 18.0f * s + 8.0f * s + width_of(option));
  }
  content_width = std::max(content_width, 8.0f * s + 36.0f * s + width_of(texts.switch_label));
  // Must match the steps of y further down, or the last control is cut off by band. At scale 1 the
  // sum is 28 + 12 + 72 + 12 + 28 = 152; the gaps of 12 do not grow with the scale.
  const float content_height = row + 12.0f + radio_block + 12.0f + row;

  const std::array<dozu_du::DialogButton, 2> buttons = {
      dozu_du::DialogButton{WidgetId::plain(WidgetKind::ConfirmOk), strings.ui.ok},
      dozu_du::DialogButton{WidgetId::plain(WidgetKind::ConfirmCancel), strings.ui.cancel}};
  const dozu_du::DialogLayout layout = dozu_du::layout_button_row(
      {.buttons = buttons, .title = texts.title, .min_width = content_width, .body_height = content_height},
      window, painter);

  // Pushed after the window background and before the dialog, so that it dims the window but not
  // the dialog itself.
  dozu_du::frame_push_fill(frame, window, dozu_du::ThemeToken::Scrim, 0.0f);
  dozu_du::frame_push_shadow(frame, layout.dialog, 12.0f * s);
  dozu_du::frame_push_text(frame, {texts.title, dozu_du::ThemeToken::Text, TextStyle::TitleSmall},
                           layout.title_rect, layout.title_rect.x0, painter);
  // Bounded by the layout's rectangles as well as by the two buttons, so a layout that returns
  // fewer is not read past its end.
  for (std::size_t i = 0; i < std::min<std::size_t>(2, layout.button_rects.size()); ++i) {
    dozu_du::ControlSpec control{.id = buttons[i].id, .content = buttons[i].label, .centred = true};
    if (i == 0) {
      // The chrome's own dialogs draw their primary button the same way.
      control.background = dozu_du::ThemeToken::Accent;
      control.foreground = dozu_du::ThemeToken::AccentForeground;
    }
    dozu_du::paint_control(frame, control, layout.button_rects[i], painter);
  }

  const Rect& content = layout.body;
  // If the window leaves no usable body, the controls are skipped while the title and buttons are
  // still painted.
  if (dozu_du::rect_is_valid(content)) {
    float y = content.y0;
    dozu_du::paint_checkbox(frame,
                            {.id = WidgetId::plain(WidgetKind::Search),
                             .label = texts.checkbox_label,
                             .state = check_state(state.check)},
                            band(content, y, row), painter);
    y += row + 12.0f;
    const std::array<dozu_du::RadioItem, 3> items = {
        dozu_du::RadioItem{WidgetId::indexed(WidgetKind::ComboItem, 0), options[0]},
        dozu_du::RadioItem{WidgetId::indexed(WidgetKind::ComboItem, 1), options[1]},
        dozu_du::RadioItem{WidgetId::indexed(WidgetKind::ComboItem, 2), options[2]}};
    // The selected value is an index into items, which keep the order of options, so the initial 1
    // marks the second one.
    dozu_du::paint_radio_group(frame, {.items = items, .selected = static_cast<std::size_t>(state.option)},
                               band(content, y, radio_block), painter);
    y += radio_block + 12.0f;
    dozu_du::paint_switch(
        frame, {.id = WidgetId::plain(WidgetKind::RulerTabBox), .label = texts.switch_label, .on = state.on},
        band(content, y, row), painter);
  }
  return frame;
}

std::uint8_t render_dialog_demo(const DialogDemoRequest& request) {
  const dozu_du::Theme& theme = mode_theme(request.mode);
  // A missing language, or one that does not parse as English, gives Vietnamese.
  const bool english =
      request.lang && dozu_du::parse_lang_code(*request.lang) == std::optional(dozu_du::UiLang::En);
  // Both sides are checked before the painter or the picture is made, so a
  // huge height is refused as plainly as a huge width.
  if (request.width == 0 || request.height == 0 || request.width >= kMaxDemoWidth ||
      request.width > render::kMaxPixmapSide || request.height > render::kMaxPixmapSide) {
    fmt::print(stderr, "cỡ ảnh không hợp lệ: {}×{}\n", request.width, request.height);
    return 1;
  }
  const ui::painter::Painter painter(theme, request.scale);
  // The window has exactly the size of the picture, so the requested scale changes the size of the
  // dialog and not that of the PNG.
  const Rect window{0.0f, 0.0f, static_cast<float>(request.width), static_cast<float>(request.height)};
  const dozu_du::Frame frame = paint_dialog_demo(window, english ? 1 : 0, painter, initial_demo_state());
  // The success line is printed only once the file is written; a failed write gives the reason on
  // standard error and status 1.
  if (auto written = write_frame_png(frame, request.width, request.height, painter, request.out); !written) {
    fmt::print(stderr, "không ghi được {}: {}\n", request.out, render::display(written.error()));
    return 1;
  }
  fmt::print("UI-PNG {} — dialog demo {}/{} {}×{}\n", request.out, request.mode, english ? "En" : "Vi",
             request.width, request.height);
  return 0;
}

}  // namespace viewer::ui_oracle
