/*
 * Paints controls by appending fills, strokes, text, icons and hit areas to a Frame, and computes
 * the layout of a dialog with a row of buttons. Painters take a finished rectangle and draw back
 * to front, so the order of the push calls is the stacking order. Sizes pass through
 * TextMeasure::scale_px and are mostly capped by the rectangle, which lets controls shrink in
 * tight space. Text from the painters ends up in frame_push_text, which sets the baseline.
 */
#include "dozu_du/widget.hpp"

#include <algorithm>

#include "text_fit.hpp"

namespace dozu_du {
namespace {

// The label of a switch, checkbox or radio button after its mark.
void paint_mark_label(Frame& frame, std::string_view label, const Rect& rect, float mark_right, bool enabled,
                      const TextMeasure& measure) {
  // The gap after the mark is 8 scaled pixels, or whatever room is left: with 5 remaining, the
  // text area starts at the right edge with no width.
  const float room = std::max(rect.x1 - mark_right, 0.0f);
  const float x = mark_right + std::min(measure.scale_px(8.0f), room);
  const Rect area{x, rect.y0, rect.x1, rect.y1};
  frame_push_text(frame,
                  {label, enabled ? ThemeToken::Text : ThemeToken::TextDisabled, TextStyle::BodyMedium}, area,
                  x, measure);
}

// A square mark of side s at the left of the rectangle, vertically centred.
Rect left_mark(const Rect& rect, float side) {
  const float y = rect.y0 + (rect.height() - side) / 2.0f;
  return {rect.x0, y, rect.x0 + side, y + side};
}

// The hover fill is pushed before the caller draws the mark and label, so it lies behind them.
void register_with_hover(Frame& frame, const WidgetId& id, const Rect& rect, bool hovered) {
  frame_push_hit(frame, rect, id);
  if (hovered) frame_push_fill(frame, rect, ThemeToken::ElementHover, 0.0f);
}

}  // namespace

// The side is a fraction of the shorter edge: a 40 by 20 rectangle with 0.65 gives a 13 by 13
// square, 13.5 from the left and 3.5 from the top. A negative size becomes zero.
Rect centred_square(const Rect& rect, float fraction) {
  const float side = std::max(fraction * std::min(rect.width(), rect.height()), 0.0f);
  const float x = rect.x0 + (rect.width() - side) / 2.0f;
  const float y = rect.y0 + (rect.height() - side) / 2.0f;
  return {x, y, x + side, y + side};
}

// Text that fits is returned unchanged. Otherwise the candidates are measured in the same style,
// so the suffix counts towards max_width as well.
std::string fit_text(std::string_view text, TextStyle style, std::string_view suffix, float max_width,
                     const TextMeasure& measure) {
  if (measure.ui_text_width(text, style) <= max_width) return std::string(text);
  return detail::fit_prefix_with_suffix(text, suffix, max_width, [&](const std::string& candidate) {
    return measure.ui_text_width(candidate, style);
  });
}

void frame_push_text(Frame& frame, const TextLabel& label, const Rect& rect, float x,
                     const TextMeasure& measure) {
  if (label.text.empty() || !rect_is_valid(rect)) return;
  // The font height is centred first, then the ascent leads down to the baseline. With y0 10,
  // height 30, font size 14 and ascent 11 the baseline is 10 + 8 + 11 = 29.
  const float baseline =
      rect.y0 + (rect.height() - measure.ui_font_px(label.style)) / 2.0f + measure.ui_ascent_px(label.style);
  frame.commands.emplace_back(cmd::Text{{x, baseline}, std::string(label.text), label.token, label.style});
}

void paint_label_fitted(Frame& frame, const TextLabel& label, const Rect& rect, std::string_view suffix,
                        const TextMeasure& measure) {
  const std::string fitted = fit_text(label.text, label.style, suffix, rect.width(), measure);
  frame_push_text(frame, {fitted, label.token, label.style}, rect, rect.x0, measure);
}

// A label wider than the rectangle is left out altogether, neither cut nor shortened;
// paint_label_fitted is the variant that shortens.
void paint_label_centered(Frame& frame, const TextLabel& label, const Rect& rect,
                          const TextMeasure& measure) {
  const float w = measure.ui_text_width(label.text, label.style);
  if (w > rect.width()) return;
  frame_push_text(frame, label, rect, rect.x0 + (rect.width() - w) / 2.0f, measure);
}

// A control with its own background ignores `state`: it gets that fill plus a hover tint derived
// from the foreground. Without one, `state` selects the stroke or fill. Hit area and tooltip are
// registered before the content, so they exist even when the label is too wide to be drawn.
void paint_control(Frame& frame, const ControlSpec& spec, const Rect& rect, const TextMeasure& measure) {
  const float r = spec.radius.value_or(measure.scale_px(4.0f));
  ThemeToken fg = ThemeToken::Text;
  if (spec.background) {
    fg = spec.foreground.value_or(spec.on_background);
    frame_push_fill(frame, rect, *spec.background, r);
    if (spec.hovered) frame_push_tinted_fill(frame, rect, fg, InteractionState::Hover, r);
  } else {
    if (spec.foreground) {
      // An explicit foreground wins. Only a plain, hovered control takes the foreground belonging
      // to its tint, because there the tint becomes the surface under the content.
      fg = *spec.foreground;
    } else if (spec.state == ControlState::Plain && spec.hovered) {
      fg = token_foreground(spec.tint).value_or(ThemeToken::Text);
    }
    switch (spec.state) {
      case ControlState::Outlined:
        frame_push_stroke(frame, rect, ThemeToken::Border, measure.scale_px(1.0f), r);
        if (spec.hovered) frame_push_fill(frame, rect, spec.tint, r);
        break;
      case ControlState::On:
        frame_push_state_fill(frame, rect, true, spec.hovered, spec.tint, r);
        break;
      case ControlState::Plain:
        if (spec.hovered) frame_push_fill(frame, rect, spec.tint, r);
        break;
    }
  }
  frame_push_hit(frame, rect, spec.id);
  if (spec.tooltip != nullptr) frame.tooltips.emplace_back(spec.id, spec.tooltip);
  const ThemeToken t = spec.enabled ? fg : ThemeToken::TextDisabled;

  if (const auto* text = std::get_if<std::string_view>(&spec.content)) {
    Rect area = rect;
    if (spec.padding) {
      // Left padding is served first and the right gets what remains, so the area cannot turn
      // inside out. With width 100, left 80 and right 40, the right side is cut to 20.
      const float width = std::max(rect.width(), 0.0f);
      const float left = std::clamp(spec.padding->left, 0.0f, width);
      const float right = std::clamp(spec.padding->right, 0.0f, width - left);
      area = {rect.x0 + left, rect.y0, rect.x1 - right, rect.y1};
    }
    float x = area.x0;
    if (spec.centred) {
      const float w = measure.ui_text_width(*text, spec.style);
      // The whole label is dropped when it does not fit; returning here is fine because nothing
      // follows for text content.
      if (w > area.width()) return;
      x = area.x0 + (area.width() - w) / 2.0f;
    }
    frame_push_text(frame, {*text, t, spec.style}, area, x, measure);
    return;
  }

  const IconId icon = std::get<IconId>(spec.content);
  // Icon controls are recorded together with whether they have a tooltip, as an icon carries no
  // text of its own.
  frame.icon_controls.emplace_back(spec.id, spec.tooltip != nullptr);
  Rect area = rect;
  if (spec.swatch) {
    // The swatch takes a strip of up to 4 scaled pixels at the bottom, and the icon is then
    // centred in the area above it.
    const float bar = std::max(std::min(rect.height(), measure.scale_px(4.0f)), 0.0f);
    const Rect bar_rect{rect.x0, rect.y1 - bar, rect.x1, rect.y1};
    const std::optional<std::string_view> colour =
        spec.swatch->colour_text ? std::optional<std::string_view>(*spec.swatch->colour_text) : std::nullopt;
    frame_push_swatch(frame, bar_rect, colour, false, false, measure);
    area.y1 = bar_rect.y0;
  }
  frame_push_icon(frame, centred_square(area, 0.65f), icon, t);
}

void paint_switch(Frame& frame, const SwitchSpec& spec, const Rect& rect, const TextMeasure& measure) {
  register_with_hover(frame, spec.id, rect, spec.hovered);
  const float tw = std::min(rect.width(), measure.scale_px(36.0f));
  const float th = std::min(rect.height(), measure.scale_px(18.0f));
  const float ty = rect.y0 + (rect.height() - th) / 2.0f;
  const Rect track{rect.x0, ty, rect.x0 + tw, ty + th};
  const ThemeToken token =
      !spec.enabled ? ThemeToken::TextDisabled : (spec.on ? ThemeToken::Accent : ThemeToken::Border);
  frame_push_fill(frame, track, token, th / 2.0f);
  // At a scale of 1 the track is 36 by 18, the inset 2 and the knob 14 wide. The knob starts 2
  // from the track's left edge when off and 36 - 2 - 14 = 20 when on. Capping the inset at half
  // the height keeps the knob size from going negative.
  const float inset = std::min(th / 2.0f, measure.scale_px(2.0f));
  const float d = std::max(th - 2.0f * inset, 0.0f);
  const float kx = spec.on ? track.x1 - inset - d : track.x0 + inset;
  frame_push_fill(frame, {kx, track.y0 + inset, kx + d, track.y0 + inset + d}, ThemeToken::AccentForeground,
                  d / 2.0f);
  paint_mark_label(frame, spec.label, rect, track.x1, spec.enabled, measure);
}

void paint_checkbox(Frame& frame, const CheckboxSpec& spec, const Rect& rect, const TextMeasure& measure) {
  register_with_hover(frame, spec.id, rect, spec.hovered);
  const float s = std::min(rect.height(), measure.scale_px(18.0f));
  const Rect box = left_mark(rect, s);
  // The corner radius is held to half the side, so a shrunken box does not get corners larger than
  // itself.
  const float r = std::min(s / 2.0f, measure.scale_px(4.0f));
  switch (spec.state) {
    case CheckState::Off:
      frame_push_stroke(frame, box, ThemeToken::Border, measure.scale_px(1.0f), r);
      break;
    case CheckState::On:
      frame_push_fill(frame, box, ThemeToken::Accent, r);
      frame_push_icon(frame, centred_square(box, 0.65f), IconId::Check, ThemeToken::AccentForeground);
      break;
    case CheckState::Indeterminate: {
      frame_push_fill(frame, box, ThemeToken::Accent, r);
      // The dash is 16 percent of the side but at least one pixel, so it stays visible in small
      // boxes. For a side of 18 it is 2.88 high and runs from 3.96 to 14.04.
      const float h = std::max(0.16f * s, 1.0f);
      const float y = box.y0 + (s - h) / 2.0f;
      frame_push_fill(frame, {box.x0 + 0.22f * s, y, box.x1 - 0.22f * s, y + h}, ThemeToken::AccentForeground,
                      0.0f);
      break;
    }
  }
  paint_mark_label(frame, spec.label, rect, box.x1, spec.enabled, measure);
}

void paint_radio(Frame& frame, const Rect& rect, const WidgetId& id, std::string_view label, bool selected,
                 const TextMeasure& measure) {
  frame_push_hit(frame, rect, id);
  const float s = std::min(rect.height(), measure.scale_px(18.0f));
  const Rect circle = left_mark(rect, s);
  if (selected) {
    frame_push_fill(frame, circle, ThemeToken::Accent, s / 2.0f);
    // The inset leaves a dot 44 percent as wide as the circle: for a side of 18 it is 5.04 per
    // side and the dot 7.92 across. Half of that as the radius makes it round.
    const float v = 0.28f * s;
    frame_push_fill(frame, {circle.x0 + v, circle.y0 + v, circle.x1 - v, circle.y1 - v},
                    ThemeToken::AccentForeground, (s - 2.0f * v) / 2.0f);
  } else {
    frame_push_stroke(frame, circle, ThemeToken::Border, measure.scale_px(1.0f), s / 2.0f);
  }
  paint_mark_label(frame, label, rect, circle.x1, true, measure);
}

// Rows are drawn from the top while a full one fits; the rest are neither painted nor clickable.
// At a scale of 1, a height of 60 holds two rows of 24, and the remaining 12 stay empty. A
// `selected` index that matches no item leaves every drawn row unselected.
void paint_radio_group(Frame& frame, const RadioGroup& group, const Rect& rect, const TextMeasure& measure) {
  const float rh = std::max(std::min(measure.scale_px(24.0f), rect.height()), 0.0f);
  float y = rect.y0;
  for (std::size_t i = 0; i < group.items.size(); ++i) {
    if (rh > rect.y1 - y) break;
    paint_radio(frame, {rect.x0, y, rect.x1, y + rh}, group.items[i].id, group.items[i].label,
                i == group.selected, measure);
    y += rh;
  }
}

// This only draws: no hit area is registered, so a caller that wants clicks must add one.
void paint_icon_box(Frame& frame, const Rect& rect, IconId icon, bool enabled, const TextMeasure& measure) {
  frame_push_stroke(frame, rect, ThemeToken::Border, measure.scale_px(1.0f), measure.scale_px(4.0f));
  frame_push_icon(frame, centred_square(rect, 0.65f), icon,
                  enabled ? ThemeToken::Text : ThemeToken::TextDisabled);
}

DialogLayout layout_button_row(const DialogSpec& spec, const Rect& window, const TextMeasure& measure) {
  const float pad = measure.scale_px(20.0f);
  const float gap = measure.scale_px(8.0f);
  const float inner = measure.scale_px(16.0f);
  const bool has_buttons = !spec.buttons.empty();
  const float bh = has_buttons ? measure.scale_px(36.0f) : 0.0f;
  const float tf = measure.ui_font_px(TextStyle::TitleSmall);

  std::vector<float> widths;
  widths.reserve(spec.buttons.size());
  float row = 0.0f;
  for (const DialogButton& button : spec.buttons) {
    // Label widths of 60 and 80 at a scale of 1 give buttons of 92 and 112, and with the gap of 8
    // a row of 212.
    widths.push_back(measure.ui_text_width(button.label, TextStyle::LabelLarge) + 2.0f * inner);
    row += widths.back();
  }
  // The guard matters because size() - 1 would wrap around for an empty list.
  if (has_buttons) row += static_cast<float>(spec.buttons.size() - 1) * gap;

  const float content =
      std::max(measure.ui_text_width(spec.title, TextStyle::TitleSmall), std::max(spec.min_width, row)) +
      2.0f * pad;
  float width = std::max(measure.scale_px(280.0f), content);
  float height = 2.0f * pad + tf + inner + spec.body_height + (has_buttons ? inner : 0.0f) + bh;
  // The window limit comes last and so overrides the 280 minimum; a dialog larger than its window
  // is cut to the window's size.
  width = std::clamp(width, 0.0f, std::max(window.width(), 0.0f));
  height = std::clamp(height, 0.0f, std::max(window.height(), 0.0f));
  const float x0 = window.x0 + (window.width() - width) / 2.0f;
  const float y0 = window.y0 + (window.height() - height) / 2.0f;

  DialogLayout out;
  out.dialog = {x0, y0, x0 + width, y0 + height};
  const Rect in{x0 + pad, y0 + pad, x0 + width - pad, y0 + height - pad};
  out.title_rect = {in.x0, in.y0, in.x1, in.y0 + tf};
  const float row_bottom = in.y1 - (has_buttons ? inner : 0.0f);
  const float row_top = row_bottom - bh;
  out.body = {in.x0, out.title_rect.y1 + inner, in.x1, row_top};
  out.button_rects.resize(spec.buttons.size());
  // In a very narrow window the padding can push in.x0 past in.x1. Ordering the two bounds keeps
  // the requirement of std::clamp that the lower one is not greater.
  const auto clamp_x = [&](float x) { return std::clamp(x, std::min(in.x0, in.x1), std::max(in.x0, in.x1)); };
  float right = in.x1;
  // Buttons are placed from the right, so the last one touches the right inner edge while the
  // rectangles keep the order of spec.buttons. Those that run out of room on the left are
  // narrowed, down to zero width, by the clamping.
  for (std::size_t i = spec.buttons.size(); i-- > 0;) {
    const float left = right - widths[i];
    out.button_rects[i] = {clamp_x(left), row_top, clamp_x(right), row_bottom};
    right = left - gap;
  }
  return out;
}

}  // namespace dozu_du
