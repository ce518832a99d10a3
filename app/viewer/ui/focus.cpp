/*
 * Decides which widget holds the keyboard and moves it from one to the next. The stack of open
 * overlays is worked out from the state when it is needed, and the stored focus counts only while
 * it passes the checks against that stack. Stepping collects the focusable widgets of the topmost
 * layer from the last painted frame, sorts them and hands the neighbour to the setter. The setter
 * first settles the field being left, then stores the new element and tells the dialog or the find
 * host about it.
 */
#include "viewer/ui/focus.hpp"

#include <algorithm>

namespace viewer::ui {

namespace {

using dozu_du::FocusLayer;
using dozu_du::ModalKind;
using dozu_du::PopupKind;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;
namespace dr = dedi_rareravu;

}  // namespace

// While the paragraph or page dialog is open, focused_element lets only these kinds take the
// keyboard away from the dialog's own field. A button kind missing here would read as that field
// instead.
bool is_dialog_button(WidgetKind kind) {
  switch (kind) {
    case WidgetKind::ParaDialogOk:
    case WidgetKind::ParaDialogCancel:
    case WidgetKind::PageCustomOk:
    case WidgetKind::PageCustomCancel:
    case WidgetKind::TabsDialogKind:
    case WidgetKind::TabsDialogLeader:
    case WidgetKind::TabsDialogRemove:
    case WidgetKind::TabsDialogOk:
      return true;
    default:
      return false;
  }
}

namespace {

bool focusable(const WidgetId& id) { return dozu_du::widget_id_focus_class(id).has_value(); }

bool may_hold_keyboard(const ChromeState& state, const WidgetId& id) {
  return dozu_du::widget_id_traits(open_overlays(state), id);
}

// The find panel's elements hold the keyboard only while shown.
bool find_element_shown(const ChromeState& state, const WidgetId& id) {
  if (id.kind() != WidgetKind::Find) return true;
  if (!state.find_tab_shown) return false;
  // The replace controls live in one collapsible part and the scope choices in another, so each
  // set counts only while its part is open.
  switch (id.find_id().kind) {
    case dozu_du::FindKind::ToggleKeepCase:
    case dozu_du::FindKind::ReplaceAll:
    case dozu_du::FindKind::ReplaceField:
      return state.find_replace_open;
    case dozu_du::FindKind::ScopeAll:
    case dozu_du::FindKind::ScopeSelection:
    case dozu_du::FindKind::ScopeNoHf:
      return state.find_advanced_open;
    default:
      return true;
  }
}

// Ends a composition and, unless kept, collapses the selection.
void settle(dr::LineEdit& field, bool keep_selection) {
  dr::textline_end_preedit(field);
  if (keep_selection) return;
  // This step moves the revision only when a selection really collapses, as when anchor 2 and
  // caret 5 become 5 and 5.
  if (field.anchor != field.caret) ++field.revision;
  field.anchor = field.caret;
  field.select_mode = dr::SelectMode::Char;
}

// Settles only the group's focused field; a missing group or an index past its fields does
// nothing.
void settle_group(std::optional<TextGroup>& group, bool keep_selection) {
  if (group && group->focused < group->fields.size()) settle(group->fields[group->focused], keep_selection);
}

std::optional<dozu_du::FindKind> find_field_of(const WidgetId& element) {
  if (element.kind() != WidgetKind::Find) return std::nullopt;
  const dozu_du::FindKind kind = element.find_id().kind;
  if (kind != dozu_du::FindKind::FindField && kind != dozu_du::FindKind::ReplaceField) return std::nullopt;
  return kind;
}

}  // namespace

// The push order is the stacking order, and focus_ring takes the last popup as the topmost: with a
// menu and a combo both open, the combo gets the ring.
dozu_du::OverlayStack open_overlays(const ChromeState& state) {
  dozu_du::OverlayStack stack;
  if (state.menu.open) stack.popups.push_back(PopupKind::Menu);
  if (state.context_menu_open) stack.popups.push_back(PopupKind::ContextMenu);
  if (state.combo.open) stack.popups.push_back(PopupKind::ComboList);
  if (state.home_screen && state.recent_menu) stack.popups.push_back(PopupKind::RecentMenu);
  if (state.color_picker_open) stack.popups.push_back(PopupKind::ColourPicker);
  // There is one modal slot and the first match fills it, so the paragraph dialog hides a Tabs
  // dialog that is open as well.
  if (state.para_dialog) {
    stack.modal = ModalKind::ParaDialog;
  } else if (state.page_dialog) {
    stack.modal = ModalKind::PageSetup;
  } else if (state.tabs_dialog_open) {
    stack.modal = ModalKind::TabsDialog;
  } else if (state.update_panel_open) {
    stack.modal = ModalKind::UpdatePanel;
  } else if (state.home_screen && state.confirmation) {
    stack.modal = ModalKind::Confirm;
  }
  return stack;
}

// With a paragraph or page dialog open, the dialog's own index names the field, whatever
// state.focus holds, unless one of the dialog buttons has the focus.
std::optional<WidgetId> focused_element(const ChromeState& state) {
  if (state.para_dialog || state.page_dialog) {
    std::optional<WidgetId> candidate;
    if (state.focus && is_dialog_button(state.focus->kind()) && may_hold_keyboard(state, *state.focus)) {
      candidate = state.focus;
    } else if (state.para_dialog) {
      candidate = WidgetId::indexed(WidgetKind::ParaDialogField,
                                    static_cast<std::uint32_t>(state.para_dialog->focused));
    } else {
      candidate = WidgetId::indexed(WidgetKind::PageCustomField,
                                    static_cast<std::uint32_t>(state.page_dialog->focused));
    }
    if (!focusable(*candidate)) return std::nullopt;
    return candidate;
  }
  // A failed check hides the stored focus without erasing it, so it can count again later, for
  // example when the find panel is shown once more.
  if (state.focus && focusable(*state.focus) && may_hold_keyboard(state, *state.focus) &&
      find_element_shown(state, *state.focus))
    return state.focus;
  return std::nullopt;
}

std::vector<WidgetId> focus_ring(const ChromeState& state, std::span<const dozu_du::HitRegion> last_frame) {
  const dozu_du::OverlayStack overlays = open_overlays(state);
  FocusLayer layer = FocusLayer::Base;
  std::uint8_t kind = 0;
  // Popups outrank the modal surface. The number in kind means something only together with layer,
  // since it comes from PopupKind in one case and from ModalKind in the other.
  if (!overlays.popups.empty()) {
    layer = FocusLayer::Popup;
    kind = static_cast<std::uint8_t>(overlays.popups.back());
  } else if (overlays.modal != ModalKind::None) {
    layer = FocusLayer::Modal;
    kind = static_cast<std::uint8_t>(overlays.modal);
  }
  std::vector<WidgetId> ring;
  for (const dozu_du::HitRegion& region : last_frame) {
    if (!focusable(region.id) || !dozu_du::widget_id_in_group(overlays, layer, kind, region.id)) continue;
    // A widget can appear in more than one hit region of a frame; keeping its first appearance
    // gives it a single stop.
    if (std::ranges::find(ring, region.id) == ring.end()) ring.push_back(region.id);
  }
  return ring;
}

void focus_step(ChromeState& state, std::span<const dozu_du::HitRegion> last_frame, bool backward,
                FindFieldHost* find) {
  std::vector<dozu_du::FocusCandidate> candidates;
  for (const WidgetId& id : focus_ring(state, last_frame)) dozu_du::focus_list_add(id, candidates);
  const std::vector<WidgetId> ring = dozu_du::focus_order_sorted(candidates);
  if (ring.empty()) return;
  std::optional<WidgetId> current = focused_element(state);
  // When the stored focus no longer counts, stepping goes on from the last focused element,
  // provided it is still in the ring.
  if (!current && state.focus_resume && std::ranges::find(ring, *state.focus_resume) != ring.end())
    current = state.focus_resume;
  const auto at = current ? std::ranges::find(ring, *current) : ring.end();
  // Without a starting place, forward takes the first element and backward the last.
  std::size_t next = backward ? ring.size() - 1 : 0;
  if (at != ring.end()) {
    const auto i = static_cast<std::size_t>(at - ring.begin());
    // Adding the size before subtracting keeps the unsigned index from underflowing: in a ring of
    // 5, backward from 0 gives (0 + 5 - 1) % 5 = 4.
    next = backward ? (i + ring.size() - 1) % ring.size() : (i + 1) % ring.size();
  }
  set_focus(state, ring[next], false, find);
}

void set_focus(ChromeState& state, const WidgetId& element, bool caret_at_end, FindFieldHost* find) {
  if (!focusable(element) || !may_hold_keyboard(state, element)) return;
  const std::optional<WidgetId> current = focused_element(state);
  // The old element has to be left before state.focus changes. Focusing the current element again
  // skips this, so its search text or selection survives.
  if (!current || *current != element) leave_focus(state, current, false, find);
  state.focus = element;
  state.focus_resume = element;
  // focused_element reads the dialog's own index, so the dialog must be told too. The remainder
  // keeps that index in 0 to 5, and the mask below keeps the paragraph dialog's in 0 to 3.
  if (element.kind() == WidgetKind::PageCustomField && state.page_dialog)
    state.page_dialog = page_dialog_focus_field(std::move(*state.page_dialog), element.index() % 6U);
  if (element.kind() == WidgetKind::ParaDialogField && state.para_dialog)
    state.para_dialog = para_dialog_focus_field(std::move(*state.para_dialog), element.index() & 3U);
  if (const std::optional<dozu_du::FindKind> field = find_field_of(element); field && find != nullptr)
    find->find_field_focused(*field, caret_at_end);
}

// Tidies only the contents of the field; state.focus stays, and changing it is up to the caller.
void leave_focus(ChromeState& state, const std::optional<WidgetId>& element, bool keep_selection,
                 FindFieldHost* find) {
  if (!element) return;
  if (const std::optional<dozu_du::FindKind> field = find_field_of(*element); field && find != nullptr)
    find->find_field_left(*field, keep_selection);
  switch (element->kind()) {
    case WidgetKind::ComboSearch:
      // The combo's search text goes even when keep_selection is set.
      state.combo_search.clear();
      break;
    case WidgetKind::ComboNumberField:
      settle_group(state.size_box.group, keep_selection);
      break;
    case WidgetKind::ParaDialogField:
      settle_group(state.para_dialog, keep_selection);
      break;
    case WidgetKind::PageCustomField:
      settle_group(state.page_dialog, keep_selection);
      break;
    default:
      break;
  }
}

// Returns early when nothing holds the keyboard now, so a stored focus that is merely hidden
// survives, as does the resume place.
void clear_focus(ChromeState& state, FindFieldHost* find) {
  const std::optional<WidgetId> current = focused_element(state);
  if (!current) return;
  leave_focus(state, current, false, find);
  state.focus.reset();
  state.focus_resume.reset();
}

// Resets the state directly, without leave_focus or a find host, so the find fields and the stored
// focus stay as they are.
void close_all_overlays(ChromeState& state) {
  state.ruler_drag = false;
  state.confirmation.reset();
  state.recent_menu.reset();
  state.menu = {};
  close_combo(state.combo);
  state.context_menu_open = false;
  state.combo.type_ahead = {};
  state.combo_search.clear();
  state.size_box.group.reset();
  state.size_box.preview.active = false;
  state.color_picker_open = false;
  state.para_dialog.reset();
  state.page_dialog.reset();
  state.tabs_dialog_open = false;
  state.para_line_rule.reset();
  if (state.idle_command && state.idle_command->kind != keys::CommandKind::InstallUpdate)
    state.idle_command.reset();
  // Every notice goes, not only the newest error and info toasts.
  state.notices.clear();
}

}  // namespace viewer::ui
