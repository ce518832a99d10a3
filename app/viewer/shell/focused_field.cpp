/*
 * Finds the text field that has the keyboard and reduces it to its text, caret, anchor and a small
 * id, which the idle turn hands to the caret's blink. An open cell editor wins; otherwise the kind
 * of the focused widget leads to the size box, a dialog's field group or the find panel. Other
 * kinds of widget give nothing.
 */
#include "viewer/shell/focused_field.hpp"

#include "viewer/shell/find_panel.hpp"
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
  // Packs kind and index into one byte: the replace field gives 3 * 8 + 1 = 25. The index must
  // stay below 8, since a DialogField with index 8 would give 24, the id of the find field.
  return {field.text, static_cast<std::uint8_t>(static_cast<std::uint32_t>(kind) * 8 + index), field.caret,
          field.anchor};
}

}  // namespace

std::optional<FocusedFieldSeen> focused_field_seen(const DocSession& session, const Chrome& chrome) {
  using dozu_du::WidgetKind;
  // An open cell editor holds the keyboard whatever the chrome's focus says.
  if (session.sheet_window && session.sheet_window->sheet.session &&
      session.sheet_window->sheet.session->editor) {
    return seen_of(session.sheet_window->sheet.session->editor->field.edit, FieldKind::CellEditor, 0);
  }
  const std::optional<dozu_du::WidgetId> focus = ui::focused_element(chrome.ui);
  if (!focus) return std::nullopt;
  const auto group_field = [](const std::optional<ui::TextGroup>& group, FieldKind kind) {
    // A focused index past the group's fields counts as no field, which keeps the lookup below in
    // range.
    if (!group || group->focused >= group->fields.size()) return std::optional<FocusedFieldSeen>();
    return std::optional<FocusedFieldSeen>(
        seen_of(group->fields[group->focused], kind, static_cast<std::uint32_t>(group->focused)));
  };
  switch (focus->kind()) {
    case WidgetKind::ComboNumberField:
      return group_field(chrome.ui.size_box.group, FieldKind::SizeBox);
    case WidgetKind::ParaDialogField:
      return group_field(chrome.ui.para_dialog, FieldKind::DialogField);
    case WidgetKind::PageCustomField:
      return group_field(chrome.ui.page_dialog, FieldKind::DialogField);
    case WidgetKind::Find:
      if (const FindPanel* panel = find_panel_if_any(chrome);
          panel != nullptr && focused_find_field(chrome)) {
        const bool replace = *focused_find_field(chrome) == dozu_du::FindKind::ReplaceField;
        return seen_of(replace ? panel->view.replace_edit : panel->view.find_edit, FieldKind::FindField,
                       replace ? 1 : 0);
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace viewer::shell
