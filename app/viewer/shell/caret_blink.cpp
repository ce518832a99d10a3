#include "viewer/shell/caret_blink.hpp"

#include "viewer/shell/app_state.hpp"
#include "viewer/shell/find_panel.hpp"
#include "viewer/shell/sheet_window.hpp"
#include "viewer/ui/focus.hpp"

namespace viewer::shell {

namespace {

// Which field: the kinds the blink tells apart.
enum class FieldKind : std::uint8_t {
  SizeBox = 1,
  DialogField = 2,
  FindField = 3,
  PickerHex = 4,
  CellEditor = 5
};

FocusedFieldSeen seen_of(const dedi_rareravu::LineEdit& field, FieldKind kind, std::uint32_t index) {
  return {field.text, static_cast<std::uint8_t>(static_cast<std::uint32_t>(kind) * 8 + index), field.caret,
          field.anchor};
}

bool visible_at(const CaretBlink& blink, Instant now) {
  if (blink.paused || !blink.start) return !blink.paused;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - *blink.start);
  return elapsed.count() < 0 || (elapsed / kCaretBlinkPhase) % 2 == 0;
}

}  // namespace

std::optional<FocusedFieldSeen> focused_field_seen(const AppState& app) {
  using dozu_du::WidgetKind;
  // An open cell editor holds the keyboard whatever the chrome's focus says.
  if (app.sheet_window && app.sheet_window->sheet.session && app.sheet_window->sheet.session->editor) {
    return seen_of(app.sheet_window->sheet.session->editor->field.edit, FieldKind::CellEditor, 0);
  }
  const std::optional<dozu_du::WidgetId> focus = ui::focused_element(app.chrome);
  if (!focus) return std::nullopt;
  const auto group_field = [](const std::optional<ui::TextGroup>& group, FieldKind kind) {
    if (!group || group->focused >= group->fields.size()) return std::optional<FocusedFieldSeen>();
    return std::optional<FocusedFieldSeen>(
        seen_of(group->fields[group->focused], kind, static_cast<std::uint32_t>(group->focused)));
  };
  switch (focus->kind()) {
    case WidgetKind::ComboNumberField:
      return group_field(app.chrome.size_box.group, FieldKind::SizeBox);
    case WidgetKind::ParaDialogField:
      return group_field(app.chrome.para_dialog, FieldKind::DialogField);
    case WidgetKind::PageCustomField:
      return group_field(app.chrome.page_dialog, FieldKind::DialogField);
    case WidgetKind::Find:
      if (const FindPanel* panel = find_panel_if_any(app); panel != nullptr && focused_find_field(app)) {
        const bool replace = *focused_find_field(app) == dozu_du::FindKind::ReplaceField;
        return seen_of(replace ? panel->view.replace_edit : panel->view.find_edit, FieldKind::FindField,
                       replace ? 1 : 0);
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

void restart_caret_blink(CaretBlink& blink, Instant now) {
  blink.start = now;
  blink.paused = false;
  blink.visible = true;
}

bool caret_blink_turn(CaretBlink& blink, const std::optional<FocusedFieldSeen>& field, Instant now) {
  bool changed = false;
  if (!field) {
    changed = blink.seen.has_value();
    blink.seen.reset();
  } else if (!blink.seen || *blink.seen != *field) {
    blink.seen = field;
    restart_caret_blink(blink, now);
    changed = true;
  }
  const bool visible = field && visible_at(blink, now);
  if (visible != blink.visible) changed = true;
  blink.visible = visible;
  return changed;
}

std::optional<Instant> caret_blink_deadline(const CaretBlink& blink, bool field_focused, Instant now) {
  if (!field_focused || blink.paused || !blink.start) return std::nullopt;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - *blink.start);
  if (elapsed.count() < 0) return *blink.start;
  return *blink.start + kCaretBlinkPhase * (elapsed / kCaretBlinkPhase + 1);
}

}  // namespace viewer::shell
