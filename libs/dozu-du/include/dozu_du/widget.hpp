#pragma once
// The small widgets: labels fitted or centred, the generic control (toolbar
// buttons, menu rows, tabs, colour and icon buttons), checkbox, switch,
// radio buttons, the bordered icon box and the dialog geometry. Each appends
// draw commands and hit regions to the frame; nothing is kept between frames.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dozu_du/frame.hpp"

namespace dozu_du {

struct TextLabel {
  std::string_view text;
  ThemeToken token = ThemeToken::Text;
  TextStyle style = TextStyle::BodyMedium;
};

// The colour bar under an icon of a colour button: a colour text, or a bar
// without colour.
struct ControlSwatch {
  std::optional<std::string> colour_text;
};

enum class ControlState : std::uint8_t { Plain = 0, On = 1, Outlined = 2 };

struct ControlPadding {
  float left = 0.0f;
  float right = 0.0f;
};

struct ControlSpec {
  WidgetId id = WidgetId::plain(WidgetKind::Search);
  std::optional<ControlSwatch> swatch;
  std::optional<float> radius;  // none: scale_px of 4
  std::variant<std::string_view, IconId> content = std::string_view();
  LabelAccessor tooltip = nullptr;
  std::optional<ControlPadding> padding;
  std::optional<ThemeToken> background;
  ThemeToken on_background = ThemeToken::Text;
  bool enabled = true;
  bool hovered = false;
  bool centred = false;
  ControlState state = ControlState::Plain;
  TextStyle style = TextStyle::LabelLarge;
  ThemeToken tint = ThemeToken::ElementHover;
  std::optional<ThemeToken> foreground;
};

struct SwitchSpec {
  WidgetId id = WidgetId::plain(WidgetKind::Search);
  std::string_view label;
  bool on = false;
  bool enabled = true;
  bool hovered = false;
};

enum class CheckState : std::uint8_t { Off = 0, On = 1, Indeterminate = 2 };

struct CheckboxSpec {
  WidgetId id = WidgetId::plain(WidgetKind::Search);
  std::string_view label;
  bool enabled = true;
  bool hovered = false;
  CheckState state = CheckState::Off;
};

struct RadioItem {
  WidgetId id = WidgetId::plain(WidgetKind::Search);
  std::string_view label;
};

struct RadioGroup {
  std::span<const RadioItem> items;
  std::size_t selected = 0;
};

struct DialogButton {
  WidgetId id = WidgetId::plain(WidgetKind::ConfirmOk);
  std::string_view label;
};

struct DialogSpec {
  std::span<const DialogButton> buttons;
  std::string_view title;
  float min_width = 0.0f;
  float body_height = 0.0f;
};

struct DialogLayout {
  std::vector<Rect> button_rects;  // in button order
  Rect dialog;
  Rect title_rect;
  Rect body;
};

// The text cut at a character boundary so that it and the suffix fit; the
// text itself when it fits; the suffix alone at worst.
std::string fit_text(std::string_view text, TextStyle style, std::string_view suffix, float max_width,
                     const TextMeasure& measure);
// One text run starting at x, vertically centred in the rectangle; nothing
// for an empty text or an invalid rectangle.
void frame_push_text(Frame& frame, const TextLabel& label, const Rect& rect, float x,
                     const TextMeasure& measure);
void paint_label_fitted(Frame& frame, const TextLabel& label, const Rect& rect, std::string_view suffix,
                        const TextMeasure& measure);
// Centred; nothing when the label is wider than the rectangle.
void paint_label_centered(Frame& frame, const TextLabel& label, const Rect& rect, const TextMeasure& measure);
void paint_control(Frame& frame, const ControlSpec& spec, const Rect& rect, const TextMeasure& measure);
void paint_checkbox(Frame& frame, const CheckboxSpec& spec, const Rect& rect, const TextMeasure& measure);
void paint_switch(Frame& frame, const SwitchSpec& spec, const Rect& rect, const TextMeasure& measure);
void paint_radio(Frame& frame, const Rect& rect, const WidgetId& id, std::string_view label, bool selected,
                 const TextMeasure& measure);
void paint_radio_group(Frame& frame, const RadioGroup& group, const Rect& rect, const TextMeasure& measure);
// Border and icon; the caller registers the hit region.
void paint_icon_box(Frame& frame, const Rect& rect, IconId icon, bool enabled, const TextMeasure& measure);
DialogLayout layout_button_row(const DialogSpec& spec, const Rect& window, const TextMeasure& measure);

// A square of side `fraction` × the shorter side (at least 0), centred.
Rect centred_square(const Rect& rect, float fraction);

}  // namespace dozu_du
