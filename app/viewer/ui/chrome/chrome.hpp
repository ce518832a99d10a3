#pragma once
// The chrome painter: everything drawn around and over the document pages,
// as one frame of draw commands and hit regions, from the redraw's
// `UiState`, the window rectangle and the text measure (the application's
// painter, or a fixed-width measure in tests). Immediate mode: nothing is
// kept between calls, and equal inputs give equal frames.
//
// The frame's `content_area` is the document area (where the shell shows
// the pages), its `notice_area` the window rectangle, and its `combo_codes`
// the toolbar slots left out for lack of room (the overflow list). The
// shell paints the frame's base commands, the pages in the document area,
// then the overlay commands.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <dozu_du/frame.hpp>
#include <dozu_du/widget.hpp>

#include "viewer/ui/chrome/ui_state.hpp"
#include "viewer/ui/toolbar_slots.hpp"

namespace viewer::ui {

using dozu_du::Frame;
using dozu_du::Rect;
using dozu_du::TextMeasure;

dozu_du::Frame paint_chrome(const UiState& state, const Rect& window, const TextMeasure& painter);

// The bar's titles as (menu index, title rectangle); none when no bar is
// drawn. The area loses the bar at its top.
std::optional<std::vector<std::pair<std::uint8_t, Rect>>> paint_menu_bar(Frame& frame, Rect& area,
                                                                         const UiState& state,
                                                                         const TextMeasure& painter,
                                                                         std::span<const MenuRow> menus);

// The document toolbar.
enum class ToolbarItemKind : std::uint8_t { Button, Combo, Separator };
struct ToolbarItem {
  ToolbarItemKind kind = ToolbarItemKind::Separator;
  ToolbarSlot slot = ToolbarSlot::Undo;
  dozu_du::IconId icon = dozu_du::IconId::Undo;
  float width = 0.0f;  // combos: nominal, times the scale when laid out
};
std::span<const ToolbarItem> document_toolbar_items();

// How many items show in an inner width (a button's side is `side`), and
// the slots of the hidden ones; `overflow` says whether the overflow button
// shows.
struct ToolbarFit {
  std::size_t visible = 0;
  bool overflow = false;
  std::vector<ToolbarSlot> hidden;
};
// Without a measure every combo takes its nominal width; with one, the
// style, size and line spacing boxes widen to hold the widest text of their
// lists in either language.
ToolbarFit fit_toolbar(float inner_width, float side, float scale, const TextMeasure* measure = nullptr);
// A combo's laid-out width: its nominal width times the scale, or what its
// widest list text needs with the insets and the chevron, whichever is more.
float toolbar_combo_width(ToolbarSlot slot, float nominal, float side, const TextMeasure& measure);

// A mark's byte (0 on, 1 off, 2 mixed) as the control's state.
dozu_du::ControlState mark_control_state(std::uint8_t mark);
std::string heading_style_label(std::uint8_t level, i18n::Lang lang);
// A size in half-points: "10.5" / "10,5", "11".
std::string half_point_size_text(std::uint32_t half_points, i18n::Lang lang);

void paint_document_toolbar(Frame& frame, Rect& area, const UiState& state, const TextMeasure& painter);
void paint_toolbar_button(Frame& frame, const Rect& rect, ToolbarSlot slot, dozu_du::IconId icon,
                          const UiState& state, const TextMeasure& painter);
void paint_toolbar_combo(Frame& frame, const Rect& rect, const dozu_du::WidgetId& id, std::string_view text,
                         bool enabled, bool hovered, bool chevron, std::string_view ellipsis,
                         const TextMeasure& painter);

// The status bar and the zoom control.
struct StatusRow {
  Rect free;
  float gap = 0.0f;
  bool left_used = false;
  bool right_used = false;
};
void paint_status_bar(Frame& frame, Rect& area, const UiState& state, const TextMeasure& painter);
void paint_zoom_control(Frame& frame, StatusRow& row, std::uint32_t zoom_percent, const UiState& state,
                        std::string_view zoom_template, const TextMeasure& painter);
void paint_icon_button(Frame& frame, const Rect& rect, dozu_du::StatusId id, dozu_du::IconId icon,
                       bool enabled, const UiState& state, float scale);
void paint_status_text_button(Frame& frame, const Rect& rect, const dozu_du::TextLabel& label,
                              dozu_du::StatusId id, const UiState& state, const TextMeasure& painter);

// Menus and the context menu.
void paint_menu_panels(Frame& frame, const Rect& window,
                       std::span<const std::pair<std::uint8_t, Rect>> anchors, const UiState& state,
                       const TextMeasure& painter, std::span<const MenuRow> menus);

enum class ContextRowKind : std::uint8_t { Item, Separator };
struct ContextMenuRow {
  ContextRowKind kind = ContextRowKind::Separator;
  bool enabled = false;
  std::optional<keys::MenuAction> action;
};
std::vector<ContextMenuRow> context_menu_items(const UiState& state);
std::vector<ContextMenuRow> document_context_rows(const UiState& state);

void paint_context_menu(Frame& frame, const UiState& state, const TextMeasure& painter);
void paint_toasts(Frame& frame, const UiState& state, const TextMeasure& painter);

// Combo panels.
Rect place_popup(const Rect& bounds, const Rect& anchor, float width, float height);
// The widget whose press opens the picker: the panel hangs from it.
std::optional<dozu_du::WidgetId> combo_anchor_id(const keys::ComboKind& kind);
void paint_combo_panel(Frame& frame, const UiState& state, const TextMeasure& painter);
void paint_combo_search_row(Frame& frame, const Rect& row, const UiState& state, const TextMeasure& painter);
void paint_size_field_row(Frame& frame, const Rect& row, const UiState& state, const TextMeasure& painter);

// Dialogs.
struct NumberDialogSpec {
  std::string_view title;
  float min_width = 0.0f;
  float label_column = 0.0f;
  std::vector<std::string_view> labels;
  dozu_du::WidgetKind field = dozu_du::WidgetKind::ParaDialogField;
  dozu_du::WidgetKind ok = dozu_du::WidgetKind::ParaDialogOk;
  dozu_du::WidgetKind cancel = dozu_du::WidgetKind::ParaDialogCancel;
};
// A dialog's two buttons, the second the primary one (filled with the accent).
void paint_dialog_buttons(Frame& frame, std::span<const dozu_du::DialogButton> buttons,
                          std::span<const Rect> rects, const TextMeasure& painter);
NumberDialogSpec para_dialog_spec(const i18n::Strings& strings);
NumberDialogSpec page_dialog_spec(const i18n::Strings& strings);
void paint_number_dialog(Frame& frame, const NumberDialogSpec& fields, const TextGroup& group,
                         const UiState& state, const TextMeasure& painter);
void paint_colour_picker_dialog(Frame& frame, const ColourPickerState& picker, const UiState& state,
                                const TextMeasure& painter);

// Rulers, the drag guide and the Tabs dialog.
void paint_rulers(Frame& frame, Rect& area, const UiState& state, const TextMeasure& painter);
void paint_ruler_drag_guide(Frame& frame, const UiState& state, const TextMeasure& painter);
void paint_tab_marker(Frame& frame, TabKind kind, dozu_du::ThemeToken token, float cx, float cy, float size);
void paint_value_label(Frame& frame, std::string_view text, const TextMeasure& painter, const Rect& bounds,
                       float x, float y);
void paint_tabs_dialog(Frame& frame, const TabsDialogState& dialog, const UiState& state,
                       const TextMeasure& painter);
void paint_info_row(Frame& frame, const Rect& rect, std::string_view label, std::string_view value,
                    const dozu_du::WidgetId& id, const TextMeasure& painter);

// The sidebars and the find panel.
void paint_sidebar(Frame& frame, const Rect& rect, dozu_du::Side side, const UiState& state,
                   const TextMeasure& painter);
std::string fit_with_ellipsis(std::string_view text, float width, const TextMeasure& painter);

// Tooltips and the document viewport.
std::optional<std::string> element_tooltip_text(const dozu_du::WidgetId& id, const UiState& state,
                                                const i18n::Strings& strings);
std::vector<std::string> wrap_ui_text(std::span<const std::string> paragraphs, dozu_du::TextStyle style,
                                      const TextMeasure& painter, float max_width);
void paint_tooltip(Frame& frame, const UiState& state, const TextMeasure& painter);
Rect document_viewport_rect(const UiState& state, const Rect& window, const TextMeasure& painter);

}  // namespace viewer::ui
