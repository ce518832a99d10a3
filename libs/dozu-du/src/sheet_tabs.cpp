// Layout and painting of the sheet-tab strip.

#include "dozu_du/sheet_tabs.hpp"

#include <algorithm>
#include <cmath>

#include "dozu_du/text_field.hpp"
#include "dozu_du/widget.hpp"

namespace dozu_du {
namespace {

// Counts hidden tabs too, since scroll is an index into the full list. Ten tabs with four visible
// give 6. The reducer's max_scroll uses the same formula, and the two must stay equal or the next
// button's enabled state would disagree with what ScrollNext does.
std::uint16_t max_scroll_of(const SheetTabsState& state) noexcept {
  const std::size_t count = std::min<std::size_t>(state.tabs.size(), kMaxSheetTabs);
  const std::size_t vis = std::max<std::uint16_t>(state.visible, 1);
  return static_cast<std::uint16_t>(count > vis ? count - vis : 0);
}

const tabs_mode::Renaming* renaming_of(const SheetTabsState& state) {
  return std::get_if<tabs_mode::Renaming>(&state.mode);
}

// A tab measured in the first pass of sheet_tabs_layout, before its position is known.
struct PlannedTab {
  std::uint16_t index;
  std::string label;
  float width;
};

}  // namespace

// Works in two passes. The first fits the buttons and measures the tabs that are not hidden; their
// total width then gives the viewport and the scroll offset. The second places the tabs and keeps
// those that lie wholly inside the viewport.
SheetTabsLayout sheet_tabs_layout(const SheetTabsView& view, const Rect& strip, const TextMeasure& m) {
  const SheetTabsState& state = view.state;
  SheetTabsLayout layout;
  const float h = strip.y1 - strip.y0;
  const float g = m.scale_px(4.0f);
  const float fp = m.ui_font_px(TextStyle::BodyMedium);
  // A strip too low for a line of text gets no buttons or tabs, and its whole area is returned as
  // the rest.
  if (!rect_is_valid(strip) || fp > h) {
    layout.tab_area = {strip.x0, strip.y0, strip.x0, strip.y0 + h};
    layout.rest = strip;
    return layout;
  }
  // The four buttons, left to right, while each fits whole.
  float x = strip.x0;
  bool any_button = false;
  for (std::optional<Rect>* button : {&layout.add, &layout.list, &layout.prev, &layout.next}) {
    const Rect square{x, strip.y0, x + h, strip.y1};
    // The first button that does not fit ends the row, so those after it stay unset and are not
    // painted.
    if (square.x1 > strip.x1) break;
    *button = square;
    any_button = true;
    x = square.x1 + g;
  }
  const float area_x0 = any_button ? x : strip.x0;
  const float avail = strip.x1 - area_x0;
  // Limits a single tab and, further down, the whole viewport, leaving part of the strip as the
  // rest. With 600 available the limit is 396.
  const float max_width = 0.66f * avail;
  const float pad = m.scale_px(12.0f);
  const auto* renaming = renaming_of(state);

  std::vector<PlannedTab> planned;
  float total = 0.0f;
  for (std::size_t i = 0; i < state.tabs.size() && i < kMaxSheetTabs; ++i) {
    const TabEntry& tab = state.tabs[i];
    if (tab.hidden) continue;
    const auto index = static_cast<std::uint16_t>(i);
    const float dot = tab.color ? m.scale_px(8.0f) + m.scale_px(4.0f) : 0.0f;
    const float menu = index == state.active ? fp : 0.0f;
    // What remains for text inside the widest tab: 396 less two pads of 12, a dot with its gap of
    // 12 and a menu of 14 leaves 346.
    const float room = std::max(0.0f, max_width - 2.0f * pad - dot - menu);
    std::string label;
    float text_width;
    if (renaming != nullptr && renaming->index == index) {
      // Taking the wider of the edited text and the old name keeps the tab from shrinking below
      // its old name while text is deleted. The label stays empty because the field is painted in
      // its place.
      text_width = std::max(m.ui_text_width(renaming->edit.text, TextStyle::BodyMedium),
                            m.ui_text_width(tab.name, TextStyle::BodyMedium)) +
                   m.scale_px(4.0f);
    } else {
      label = fit_text(tab.name, TextStyle::BodyMedium, "…", room, m);
      text_width = m.ui_text_width(label, TextStyle::BodyMedium);
    }
    const float width = std::min(max_width, 2.0f * pad + dot + menu + std::min(room, text_width));
    planned.push_back({index, std::move(label), width});
    total += width;
  }

  // avail can be negative when the gap after the last button runs past the strip, hence the outer
  // max.
  const float viewport_width = std::max(0.0f, std::min({avail, max_width, total}));
  layout.tab_area = {area_x0, strip.y0, area_x0 + viewport_width, strip.y1};
  float offset = 0.0f;
  for (const PlannedTab& tab : planned) {
    // scroll is an index into the full list, while planned lacks hidden tabs. With scroll 3 and
    // tab 1 hidden, the widths of tabs 0 and 2 are skipped.
    if (tab.index >= state.scroll) break;
    offset += tab.width;
  }
  // Stops scrolling once the last tab meets the right edge: a total of 500 in a viewport of 396
  // allows an offset of at most 104.
  offset = std::min(offset, std::max(0.0f, total - viewport_width));

  float left = layout.tab_area.x0 - offset;
  for (PlannedTab& tab : planned) {
    const Rect rect{left, strip.y0, left + tab.width, strip.y1};
    // Advanced before the checks below, so a skipped tab still takes up its width.
    left = rect.x1;
    // A tab cut by either edge is left out, not clipped; half a pixel of tolerance absorbs
    // rounding.
    if (!(rect.x0 >= layout.tab_area.x0 - 0.5f && rect.x1 <= layout.tab_area.x1 + 0.5f)) continue;
    TabSlot slot;
    slot.index = tab.index;
    slot.rect = rect;
    slot.content = rect;
    if (tab.index == state.active) {
      // The menu button is cut from the tab's right end, so slot.content and slot.menu do not
      // overlap.
      slot.menu = Rect{rect.x1 - fp, rect.y0, rect.x1, rect.y1};
      slot.content.x1 = rect.x1 - fp;
    }
    if (!finite_rect(slot.content) || !(slot.content.x0 < slot.content.x1) || slot.content.width() < fp)
      continue;
    if (state.tabs[tab.index].color) {
      // The dot shrinks when the tab has less space than its full size, down to zero.
      const float side =
          std::max(0.0f, std::min({m.scale_px(8.0f), slot.content.x1 - (slot.content.x0 + pad), h}));
      const float top = strip.y0 + (h - side) * 0.5f;
      slot.dot = Rect{slot.content.x0 + pad, top, slot.content.x0 + pad + side, top + side};
    }
    slot.label = std::move(tab.label);
    if (renaming != nullptr && renaming->index == tab.index) {
      const float field_h = std::min(fp + 2.0f * m.scale_px(4.0f), h);
      const float field_x0 = slot.dot ? slot.dot->x1 + m.scale_px(4.0f) : slot.content.x0 + pad;
      const float top = strip.y0 + (h - field_h) * 0.5f;
      layout.rename_field = Rect{field_x0, top, slot.content.x1 - pad, top + field_h};
    }
    layout.slots.push_back(std::move(slot));
  }
  layout.rest = {layout.tab_area.x1 + g, strip.y0, strip.x1, strip.y1};
  return layout;
}

Rect sheet_tabs_paint(const SheetTabsView& view, Frame& frame, const Rect& strip, const TextMeasure& m) {
  const SheetTabsState& state = view.state;
  const SheetTabsLayout layout = sheet_tabs_layout(view, strip, m);
  const auto icon_button = [&](const std::optional<Rect>& rect, SheetTabId id, IconId icon,
                               LabelAccessor tooltip, bool enabled) {
    if (!rect) return;
    ControlSpec spec;
    spec.id = WidgetId::sheet_tab(id);
    spec.content = icon;
    spec.tooltip = tooltip;
    spec.enabled = enabled;
    // A button counts as hovered when the view's hover id equals its own.
    spec.hovered = view.hover == spec.id;
    spec.tint = ThemeToken::ElementHover;
    paint_control(frame, spec, *rect, m);
  };
  icon_button(layout.add, {SheetTabKind::Add, 0}, IconId::Add, view.add_sheet, true);
  icon_button(layout.list, {SheetTabKind::List, 0}, IconId::Toc, view.all_sheets, true);
  icon_button(layout.prev, {SheetTabKind::Prev, 0}, IconId::ChevronLeft, view.tabs_scroll_prev,
              state.scroll > 0);
  icon_button(layout.next, {SheetTabKind::Next, 0}, IconId::ChevronRight, view.tabs_scroll_next,
              state.scroll < max_scroll_of(state));

  const auto* renaming = renaming_of(state);
  const auto* dragging = std::get_if<tabs_mode::Dragging>(&state.mode);
  const bool idle = std::holds_alternative<tabs_mode::Idle>(state.mode);
  const float r4 = m.scale_px(4.0f);
  for (const TabSlot& slot : layout.slots) {
    const TabEntry& tab = state.tabs[slot.index];
    ControlSpec spec;
    spec.id = WidgetId::sheet_tab({SheetTabKind::Tab, slot.index});
    spec.tint = ThemeToken::ElementHover;
    if (renaming != nullptr && renaming->index == slot.index && layout.rename_field) {
      // With an empty label the control supplies just the tab's backing; the field is painted over
      // it, so this order matters.
      spec.content = std::string_view();
      paint_control(frame, spec, slot.content, m);
      frame_push_fill(frame, *layout.rename_field, ThemeToken::ElevatedSurfaceBackground, r4);
      frame_push_stroke(frame, *layout.rename_field, ThemeToken::Accent, m.scale_px(1.0f), r4);
      const TextFieldView field{renaming->edit, 1, TextStyle::BodyMedium, nullptr};
      text_field_paint(field, frame, *layout.rename_field, TextFieldOptions{{}, true, view.caret_on}, m);
    } else {
      spec.content = std::string_view(slot.label);
      spec.style = TextStyle::BodyMedium;
      spec.centred = true;
      spec.foreground = slot.index == state.active ? ThemeToken::Text : ThemeToken::TextMuted;
      // Tabs do not light up under the pointer during a drag or a rename.
      spec.hovered = idle && view.hover == spec.id;
      // Moves the label clear of the dot: one ending 20 into the content, with a gap of 4, gives a
      // padding of 24.
      if (slot.dot) spec.padding = ControlPadding{slot.dot->x1 - slot.content.x0 + r4, 0.0f};
      paint_control(frame, spec, slot.content, m);
      if (dragging != nullptr && dragging->from == slot.index) {
        frame_push_tinted_fill(frame, slot.rect, ThemeToken::Text, InteractionState::Pressed, 0.0f);
      }
    }
    // Painted after the control so that the control's fill cannot cover it; a radius of half the
    // width makes it round.
    if (slot.dot && tab.color) frame_push_fill(frame, *slot.dot, *tab.color, slot.dot->width() / 2.0f);
    if (slot.index == state.active) {
      const float line = std::min(m.scale_px(2.0f), slot.rect.height());
      frame_push_fill(frame, {slot.rect.x0, slot.rect.y1 - line, slot.rect.x1, slot.rect.y1},
                      ThemeToken::Accent, 0.0f);
    }
    if (slot.menu) {
      icon_button(slot.menu, {SheetTabKind::Menu, slot.index}, IconId::ChevronDown, view.tab_menu, true);
    }
  }
  if (dragging != nullptr && dragging->moved) {
    for (const TabSlot& slot : layout.slots) {
      if (slot.index != dragging->to) continue;
      // The mark stands where the tab will land. The reducer removes the tab before inserting it
      // at the target index, so moving right from 1 to 3 puts it after tab 3, and moving left puts
      // it before the target. A target outside the viewport has no slot and gets no mark.
      const float edge = dragging->to > dragging->from ? slot.rect.x1 : slot.rect.x0;
      const float half = m.scale_px(2.0f) / 2.0f;
      frame_push_fill(frame, {edge - half, layout.tab_area.y0, edge + half, layout.tab_area.y1},
                      ThemeToken::Accent, 0.0f);
    }
  }
  return layout.rest;
}

}  // namespace dozu_du
