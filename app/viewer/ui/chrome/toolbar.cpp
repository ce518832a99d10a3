/*
 * Lays out and paints the document toolbar from one fixed table of buttons, combos and separators.
 * fit_toolbar decides how many items of the table fit, and paint_document_toolbar draws those,
 * lists the slots left out in the frame and adds an overflow button for them. Both get their
 * widths and gaps from the same helpers, so the painted row ends where the fit said it would. The
 * look of a button and the text of a combo come from the UiState at paint time, and nothing is
 * kept between frames. The combos' widths come from the texts they can show, in both languages.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "viewer/i18n/format.hpp"
#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/chrome/parts.hpp"
#include "viewer/ui/combo_rows.hpp"
#include "viewer/ui/toolbar_slots.hpp"

namespace viewer::ui {

namespace {

using dozu_du::IconId;
using dozu_du::ThemeToken;
using dozu_du::ToolId;
using dozu_du::WidgetId;
using parts::fits;
using parts::scale_of;

// The width is left at zero because a button is as wide as the toolbar's inner height.
constexpr ToolbarItem button(ToolId slot, IconId icon) { return {ToolbarItemKind::Button, slot, icon, 0.0f}; }
// The width is the nominal one before scaling; toolbar_combo_width may make it larger.
constexpr ToolbarItem combo(ToolId slot, float width) {
  return {ToolbarItemKind::Combo, slot, IconId::ChevronDown, width};
}
// A separator is a ToolbarItem with its defaults, so changing the defaults of that type changes
// the separators.
constexpr ToolbarItem sep() { return {}; }

// The order is both the painting order from left to right and the order of overflow, the last
// items being hidden first. The array size has to be kept in step: with too few entries the rest
// would be filled with default items, which are separators.
constexpr std::array<ToolbarItem, 36> kItems = {
    button(ToolId::Undo, IconId::Undo),
    button(ToolId::Redo, IconId::Redo),
    sep(),
    combo(ToolId::ParaStyleCombo, 140.0f),
    sep(),
    combo(ToolId::FontCombo, 168.0f),
    button(ToolId::SizeDown, IconId::TextDecrease),
    combo(ToolId::SizeCombo, 64.0f),
    button(ToolId::SizeUp, IconId::TextIncrease),
    sep(),
    button(ToolId::Bold, IconId::Bold),
    button(ToolId::Italic, IconId::Italic),
    button(ToolId::Underline, IconId::Underline),
    button(ToolId::Strike, IconId::Strikethrough),
    button(ToolId::Superscript, IconId::Superscript),
    button(ToolId::Subscript, IconId::Subscript),
    sep(),
    button(ToolId::TextColor, IconId::ColorText),
    button(ToolId::Highlight, IconId::ColorFill),
    sep(),
    button(ToolId::AlignLeft, IconId::AlignLeft),
    button(ToolId::AlignCenter, IconId::AlignCenter),
    button(ToolId::AlignRight, IconId::AlignRight),
    button(ToolId::AlignJustify, IconId::AlignJustify),
    sep(),
    combo(ToolId::LineSpacingCombo, 64.0f),
    button(ToolId::IndentDec, IconId::IndentDecrease),
    button(ToolId::IndentInc, IconId::IndentIncrease),
    sep(),
    button(ToolId::Numbering, IconId::ListNumbered),
    button(ToolId::NumberingArrow, IconId::ChevronDown),
    button(ToolId::Bullets, IconId::ListBulleted),
    button(ToolId::BulletsArrow, IconId::ChevronDown),
    button(ToolId::Checkbox, IconId::Checkbox),
    button(ToolId::Table, IconId::TableChart),
    button(ToolId::Multilevel, IconId::ListMultilevel),
};

// The texts a combo shows from its own list, in both languages; none for
// the font box, whose names have any length (it keeps its nominal width and
// cuts long names, as the style box does a style of the document's own).
std::vector<std::string> combo_list_texts(ToolId slot) {
  std::vector<std::string> texts;
  // Measuring both languages keeps the combo's width the same when the language is switched.
  for (const i18n::Lang lang : {i18n::Lang::En, i18n::Lang::Vi}) {
    texts.push_back(i18n::strings_for(lang).ui.no_value);
    if (slot == ToolId::LineSpacingCombo) {
      for (const float multiple : {1.0f, 1.15f, 1.25f, 1.5f, 2.0f})
        texts.push_back(i18n::format_grouped_decimal(multiple, lang));
      // An exact spacing in points, two digits and a half.
      texts.push_back(i18n::fill_template(i18n::strings_for(lang).para.line_points,
                                          {{"n", i18n::format_grouped_decimal(99.5f, lang)}}));
    } else if (slot == ToolId::ParaStyleCombo) {
      texts.push_back(i18n::strings_for(lang).para.body);
      for (std::uint8_t level = 1; level <= 6; ++level) texts.push_back(heading_style_label(level, lang));
    } else if (slot == ToolId::SizeCombo) {
      // Every listed size, and each with a half point more, as typed sizes
      // may have.
      for (const std::uint32_t points : font_size_points()) {
        // Sizes are passed in half points, so 10 points go in as 20 and give 10, and 21 gives
        // 10.5.
        texts.push_back(half_point_size_text(points * 2, lang));
        texts.push_back(half_point_size_text(points * 2 + 1, lang));
      }
    } else {
      // Leaves from inside the loop and so drops the placeholder text already collected. The empty
      // list is what tells toolbar_combo_width to keep the nominal width.
      return {};
    }
  }
  return texts;
}

// Gives the width that both the fit and the painter use. Without a measure a combo falls back to
// its scaled nominal width, which can be less than its texts need. A separator stays one pixel at
// any scale.
float item_width(const ToolbarItem& item, float side, float s, const TextMeasure* m) {
  switch (item.kind) {
    case ToolbarItemKind::Button:
      return side;
    case ToolbarItemKind::Combo:
      return m != nullptr ? toolbar_combo_width(item.slot, item.width, side, *m) : item.width * s;
    case ToolbarItemKind::Separator:
      return 1.0f;
  }
  return 0.0f;
}

// The gap that follows an item. A separator has 8 after it, while the space before it is the 4
// that its left neighbour brings.
float item_gap(const ToolbarItem& item, float s) {
  return (item.kind == ToolbarItemKind::Separator ? 8.0f : 4.0f) * s;
}

// Counts the leading items that fit whole. The gap is added only after the test, so the last item
// needs no room behind it: with a side of 32 and a scale of 1, the first two buttons end at 68, so
// 68 gives 2 and 67 gives 1. A negative width gives 0.
std::size_t count_fitting(float available, float side, float s, const TextMeasure* m) {
  float x = 0.0f;
  for (std::size_t i = 0; i < kItems.size(); ++i) {
    const float w = item_width(kItems[i], side, s, m);
    if (x + w > available) return i;
    x += w + item_gap(kItems[i], s);
  }
  return kItems.size();
}

// Compares without regard to case. The casts are needed because std::tolower is undefined for
// negative values, which a plain char can hold.
bool is_auto(std::string_view colour) {
  return colour.size() == 4 && std::tolower(static_cast<unsigned char>(colour[0])) == 'a' &&
         std::tolower(static_cast<unsigned char>(colour[1])) == 'u' &&
         std::tolower(static_cast<unsigned char>(colour[2])) == 't' &&
         std::tolower(static_cast<unsigned char>(colour[3])) == 'o';
}

// Maps a slot to its place in ToolbarState::marks, so these numbers must follow the order in which
// that array is filled.
std::optional<std::size_t> mark_index(ToolId slot) {
  switch (slot) {
    case ToolId::Bold:
      return 0;
    case ToolId::Italic:
      return 1;
    case ToolId::Underline:
      return 2;
    case ToolId::Strike:
      return 3;
    case ToolId::Superscript:
      return 4;
    case ToolId::Subscript:
      return 5;
    default:
      return std::nullopt;
  }
}

dozu_du::ControlState pressed_state(ToolId slot, const std::optional<ToolbarState>& t) {
  using dozu_du::ControlState;
  // Without a toolbar state there is nothing to read, so the buttons look plain; the lines below
  // rely on this check when they dereference t.
  if (!t) return ControlState::Plain;
  // Tests whether there is an index, not its value, so Bold with index 0 is handled here too.
  if (const auto mark = mark_index(slot)) return mark_control_state(t->marks[*mark]);
  const auto on = [](bool b) { return b ? ControlState::On : ControlState::Plain; };
  switch (slot) {
    case ToolId::AlignLeft:
      return on(t->align == velm_wml::Justify::Start);
    case ToolId::AlignCenter:
      return on(t->align == velm_wml::Justify::Center);
    case ToolId::AlignRight:
      return on(t->align == velm_wml::Justify::End);
    case ToolId::AlignJustify:
      return on(t->align == velm_wml::Justify::Both);
    case ToolId::Numbering:
      return on(t->list_kind == 0);
    case ToolId::Bullets:
      return on(t->list_kind == 1);
    case ToolId::Checkbox:
      return on(t->checkbox);
    default:
      return ControlState::Plain;
  }
}

// Gives the text in a combo's box, with the placeholder wherever the selection has no single value
// to show.
std::string combo_text(ToolId slot, const UiState& state, const i18n::Strings& strings) {
  const std::string none = strings.ui.no_value;
  if (!state.toolbar) return none;
  const ToolbarState& t = *state.toolbar;
  switch (slot) {
    case ToolId::ParaStyleCombo:
      // A heading is shown by its level in the interface language, other styles by the name they
      // have in the document. Without a style name the selection is body text, unless it spans
      // several styles.
      if (t.style_name) return t.heading ? heading_style_label(t.heading_level, state.lang) : *t.style_name;
      return t.mixed_styles ? none : std::string(strings.para.body);
    case ToolId::FontCombo:
      return t.font.value_or(none);
    case ToolId::SizeCombo:
      return t.size_half_points ? half_point_size_text(*t.size_half_points, state.lang) : none;
    case ToolId::LineSpacingCombo:
      return t.line_spacing.value_or(none);
    default:
      return none;
  }
}

}  // namespace

// The span refers to a table with static lifetime, so callers may keep it.
std::span<const ToolbarItem> document_toolbar_items() { return kItems; }

dozu_du::ControlState mark_control_state(std::uint8_t mark) {
  // The selection's mark byte counts 0 as "has the mark"; the control's
  // state counts 0 as plain. Each value is named so neither is read as the
  // other.
  switch (mark) {
    case 0:
      return dozu_du::ControlState::On;
    case 2:
      return dozu_du::ControlState::Outlined;
    // A mark of 1, like any value not listed, is shown as plain.
    default:
      return dozu_du::ControlState::Plain;
  }
}

// Any language other than English takes the Vietnamese strings.
std::string heading_style_label(std::uint8_t level, i18n::Lang lang) {
  const i18n::Strings& strings = lang == i18n::Lang::En ? i18n::strings_en() : i18n::strings_vi();
  const std::string n = std::to_string(level);
  return i18n::fill_template(strings.para.heading_name, {{"n", n}});
}

// Writes a size held in half points without going through floating point: 21 is 10 with a
// remainder of 1, so it becomes 10.5 in English and 10,5 in Vietnamese, while 22 is simply 11.
std::string half_point_size_text(std::uint32_t half_points, i18n::Lang lang) {
  std::string text = i18n::format_grouped_int(half_points / 2, lang);
  if (half_points % 2 != 0) {
    text += lang == i18n::Lang::En ? '.' : ',';
    text += '5';
  }
  return text;
}

// Widens a combo until its longest known text fits, but never below the scaled nominal width. At
// scale 1 with a side of 32, a text of 40 needs 40 + 16 + 32 = 88, which replaces a nominal 64; a
// text of 10 needs 58, so 64 stays. A combo without known texts needs 0 and keeps its nominal
// width.
float toolbar_combo_width(ToolbarSlot slot, float nominal, float side, const TextMeasure& m) {
  const float s = scale_of(m);
  float widest = 0.0f;
  for (const std::string& text : combo_list_texts(slot))
    widest = std::max(widest, m.ui_text_width(text, dozu_du::TextStyle::LabelLarge));
  // The text's insets (8 on each side) and the chevron's square.
  const float needed = widest > 0.0f ? std::ceil(widest + 16.0f * s + side) : 0.0f;
  return std::max(nominal * s, needed);
}

// Works in two passes, because the overflow button takes room only when something is hidden. If
// all items fit, the first count stands and no room is reserved.
ToolbarFit fit_toolbar(float inner_width, float side, float s, const TextMeasure* m) {
  ToolbarFit fit;
  fit.visible = count_fitting(inner_width, side, s, m);
  if (fit.visible == kItems.size()) return fit;
  fit.overflow = true;
  // Counts again with room set aside for the overflow button and the gap before it. Separators at
  // the end are then dropped, so that the row does not finish with a line that divides nothing.
  std::size_t n = count_fitting(inner_width - side - 4.0f * s, side, s, m);
  while (n > 0 && kItems[n - 1].kind == ToolbarItemKind::Separator) --n;
  fit.visible = n;
  for (std::size_t i = n; i < kItems.size(); ++i) {
    // Separators are left out of the list, as they have no command to offer; the other items keep
    // the order of the table.
    if (kItems[i].kind != ToolbarItemKind::Separator) fit.hidden.push_back(kItems[i].slot);
  }
  return fit;
}

// Takes a band off the top of area and paints the toolbar in it. The caller's area shrinks by that
// band, so whatever is laid out afterwards starts below it, and the order of the calls decides the
// stacking.
void paint_document_toolbar(Frame& frame, Rect& area, const UiState& state, const TextMeasure& m) {
  const float s = scale_of(m);
  const float thickness = 26.0f * s + parts::font_h(m, dozu_du::TextStyle::LabelLarge);
  // Returns before area is changed, so a window too low for the toolbar keeps its full height for
  // the rest.
  if (!fits(area) || !(thickness < area.height())) return;
  const Rect band{area.x0, area.y0, area.x1, area.y0 + thickness};
  area.y0 = band.y1;
  dozu_du::frame_push_fill(frame, band, ThemeToken::ToolbarBackground, 0.0f);
  const float line = std::min(1.0f, band.height());
  dozu_du::frame_push_fill(frame, {band.x0, band.y1 - line, band.x1, band.y1}, ThemeToken::BorderSubtle,
                           0.0f);
  Rect inner{band.x0, band.y0, band.x1, band.y1 - line};
  const auto inset = [](float& lo, float& hi, float by) {
    // Limits the inset to half the extent, so the edges can meet but not cross: 12 on a width of
    // 10 takes 5 from each side.
    const float d = std::min(by, std::max(0.0f, (hi - lo) * 0.5f));
    lo += d;
    hi -= d;
  };
  inset(inner.x0, inner.x1, 12.0f * s);
  inset(inner.y0, inner.y1, 8.0f * s);
  // The band has already been filled and taken from area at this point, so only the items are
  // missing.
  if (!fits(inner)) return;
  const float side = inner.height();
  const ToolbarFit fit = fit_toolbar(inner.width(), side, s, &m);
  // Publishes the hidden slots as codes in table order, so the painted frame itself tells what the
  // overflow button stands for.
  for (const ToolId slot : fit.hidden) frame.combo_codes.push_back(static_cast<std::uint8_t>(slot));

  const i18n::Strings& strings = strings_of(state);
  float x = inner.x0;
  for (std::size_t i = 0; i < fit.visible; ++i) {
    const ToolbarItem& item = kItems[i];
    const float w = item_width(item, side, s, &m);
    const Rect r{x, inner.y0, x + w, inner.y0 + side};
    switch (item.kind) {
      case ToolbarItemKind::Separator: {
        const float d = std::min(4.0f * s, side * 0.5f);
        dozu_du::frame_push_fill(frame, {r.x0, r.y0 + d, r.x0 + 1.0f, r.y1 - d}, ThemeToken::Border, 0.0f);
        break;
      }
      case ToolbarItemKind::Combo: {
        const WidgetId id = WidgetId::tool(item.slot);
        const bool enabled = command_enabled(toolbar_slot_command(item.slot), state.facts);
        // A disabled combo does not show hover, even with the pointer on it.
        const bool hovered = enabled && parts::hovered_is(state.hovered, id);
        paint_toolbar_combo(frame, r, id, combo_text(item.slot, state, strings), enabled, hovered, true,
                            strings.ui.ellipsis, m);
        break;
      }
      case ToolbarItemKind::Button:
        paint_toolbar_button(frame, r, item.slot, item.icon, state, m);
        break;
    }
    // Advances exactly as count_fitting does. A width or gap changed in one place only would push
    // items past the inner edge or under the overflow button.
    x += w + item_gap(item, s);
  }
  if (fit.overflow) {
    // Placed against the right inner edge, not after the last visible item, in the room that
    // fit_toolbar held back.
    paint_toolbar_button(frame, {inner.x1 - side, inner.y0, inner.x1, inner.y0 + side}, ToolId::Overflow,
                         IconId::MoreHorizontal, state, m);
  }
}

// Turns a slot and the UiState into one control: enabled from the command's facts, pressed from
// the selection, and for the two colour slots a swatch as well.
void paint_toolbar_button(Frame& frame, const Rect& rect, ToolbarSlot slot, dozu_du::IconId icon,
                          const UiState& state, const TextMeasure& m) {
  const WidgetId id = WidgetId::tool(slot);
  const bool enabled = command_enabled(toolbar_slot_command(slot), state.facts);
  dozu_du::ControlSpec spec;
  spec.id = id;
  if (slot == ToolId::TextColor || slot == ToolId::Highlight) {
    std::optional<std::string> colour;
    if (state.toolbar)
      colour = slot == ToolId::TextColor ? state.toolbar->text_color : state.toolbar->highlight;
    // An automatic text colour names no colour to show, so it is treated like an absent one. The
    // swatch itself is still set, only without a colour.
    if (colour && slot == ToolId::TextColor && is_auto(*colour)) colour.reset();
    spec.swatch = dozu_du::ControlSwatch{colour};
  }
  spec.content = icon;
  spec.enabled = enabled;
  spec.hovered = enabled && parts::hovered_is(state.hovered, id);
  spec.centred = true;
  spec.state = pressed_state(slot, state.toolbar);
  spec.style = dozu_du::TextStyle::LabelLarge;
  spec.tint = ThemeToken::ControlHover;
  dozu_du::paint_control(frame, spec, rect, m);
}

// Paints the box from back to front, the hover tint over the fill and border and under the chevron
// and text. The hit region is registered for a disabled combo too.
void paint_toolbar_combo(Frame& frame, const Rect& rect, const dozu_du::WidgetId& id, std::string_view text,
                         bool enabled, bool hovered, bool chevron, std::string_view ellipsis,
                         const TextMeasure& m) {
  const float s = scale_of(m);
  const float radius = 4.0f * s;
  dozu_du::frame_push_fill(frame, rect, enabled ? ThemeToken::ControlBackground : ThemeToken::ControlDisabled,
                           radius);
  dozu_du::frame_push_stroke(frame, rect, enabled ? ThemeToken::ControlBorder : ThemeToken::TextDisabled,
                             1.0f, radius);
  if (hovered) dozu_du::frame_push_fill(frame, rect, ThemeToken::ControlHover, radius);
  dozu_du::frame_push_hit(frame, rect, id);
  Rect text_area = rect;
  if (chevron) {
    // The smaller of height and width keeps the chevron's square inside a very narrow box.
    const float side = std::min(rect.height(), rect.width());
    const Rect square{rect.x1 - side, rect.y0, rect.x1, rect.y0 + side};
    dozu_du::frame_push_icon(frame, dozu_du::centred_square(square, 0.65f), IconId::ChevronDown,
                             enabled ? ThemeToken::TextMuted : ThemeToken::TextDisabled);
    text_area.x1 = square.x0;
  }
  // Uses the same insets as toolbar_combo_width: a box 88 wide and 32 high leaves 56 beside the
  // chevron and 40 for the text at scale 1. The width is held at zero or more, so a box that is
  // too narrow does not give a reversed rectangle.
  const Rect label_rect{text_area.x0 + 8.0f * s, rect.y0,
                        text_area.x0 + 8.0f * s + std::max(0.0f, text_area.width() - 16.0f * s), rect.y1};
  dozu_du::paint_label_fitted(
      frame, {text, enabled ? ThemeToken::Text : ThemeToken::TextDisabled, dozu_du::TextStyle::LabelLarge},
      label_rect, ellipsis, m);
}

}  // namespace viewer::ui
