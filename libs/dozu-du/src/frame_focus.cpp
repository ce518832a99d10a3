/*
 * Works out which widgets of a frame can take focus, in which order they are visited, and which
 * hit regions overlap without being excused. widget_id_focus_class maps an id to a FocusKey;
 * focus_list_add stores the id with that key and its arrival number, and focus_order_sorted turns
 * the collected candidates into the final order. Two further checks hold an id against the open
 * pop-ups and the modal: both ask popup_class first, then modal_class, and treat what remains as
 * base content. frame_regions_in stands apart and relies on allowed_one_way. No state is kept
 * between calls; the caller owns the candidate list.
 */
#include "dozu_du/frame_focus.hpp"

#include <algorithm>
#include <array>

namespace dozu_du {
namespace {

// The fourth member is always true, so whatever gets a key here passes the tab_stop filter in
// focus_order_sorted.
FocusKey key(std::uint8_t group, std::uint16_t order, std::uint8_t field = 0, std::uint8_t focus_class = 0) {
  return FocusKey{focus_class, field, order, true, group};
}

// Orders run from 0 to 11 within group 1, so these controls are visited in this sequence whatever
// order they were added in.
std::optional<FocusKey> find_key(FindId find) {
  switch (find.kind) {
    case FindKind::FindField:
      return key(1, 0, 1);
    case FindKind::Expand:
      return key(1, 1);
    case FindKind::ToggleCase:
      return key(1, 2);
    case FindKind::ToggleWord:
      return key(1, 3);
    case FindKind::ToggleMarks:
      return key(1, 4);
    case FindKind::ReplaceField:
      return key(1, 5, 1);
    case FindKind::ToggleKeepCase:
      return key(1, 6);
    case FindKind::ReplaceAll:
      return key(1, 7);
    case FindKind::More:
      return key(1, 8);
    case FindKind::ScopeAll:
      return key(1, 9);
    case FindKind::ScopeSelection:
      return key(1, 10);
    case FindKind::ScopeNoHf:
      return key(1, 11);
    // Group, Hit, ReplaceHit and ExcludeHit end up here; without a key they cannot join the focus
    // list.
    default:
      return std::nullopt;
  }
}

// Pop-up class (the pop-up kind whose ids these are) or none.
std::optional<PopupKind> popup_class(WidgetKind kind) {
  switch (kind) {
    case WidgetKind::MenuTop:
    case WidgetKind::MenuItem:
      return PopupKind::Menu;
    case WidgetKind::ContextMenuItem:
      return PopupKind::ContextMenu;
    case WidgetKind::ComboItem:
    case WidgetKind::ComboSearch:
    case WidgetKind::ComboNumberField:
    case WidgetKind::ComboMoreColors:
      return PopupKind::ComboList;
    case WidgetKind::PickerStandard:
    case WidgetKind::PickerRecent:
    case WidgetKind::PickerSv:
    case WidgetKind::PickerHue:
    case WidgetKind::PickerHex:
    case WidgetKind::PickerApply:
      return PopupKind::ColourPicker;
    case WidgetKind::RecentMenuItem:
      return PopupKind::RecentMenu;
    default:
      return std::nullopt;
  }
}

// TabsDialogRow is listed although it has no focus key, because the overlay checks and
// allowed_one_way also depend on this mapping.
std::optional<ModalKind> modal_class(WidgetKind kind) {
  switch (kind) {
    case WidgetKind::ParaDialogField:
    case WidgetKind::ParaDialogOk:
    case WidgetKind::ParaDialogCancel:
      return ModalKind::ParaDialog;
    case WidgetKind::PageCustomField:
    case WidgetKind::PageCustomOk:
    case WidgetKind::PageCustomCancel:
      return ModalKind::PageSetup;
    case WidgetKind::TabsDialogRow:
    case WidgetKind::TabsDialogKind:
    case WidgetKind::TabsDialogLeader:
    case WidgetKind::TabsDialogRemove:
    case WidgetKind::TabsDialogOk:
      return ModalKind::TabsDialog;
    case WidgetKind::UpdatePrimary:
    case WidgetKind::UpdateSecondary:
      return ModalKind::UpdatePanel;
    case WidgetKind::ConfirmOk:
    case WidgetKind::ConfirmCancel:
      return ModalKind::Confirm;
    default:
      return std::nullopt;
  }
}

// The sort key: group 0 sorts by its position alone, the other groups by a
// prefix that places them among the group-0 positions, then position.
struct SortKey {
  std::array<std::int16_t, 2> parts{};
  std::size_t length = 1;
};

SortKey sort_key(const FocusKey& key) {
  static constexpr std::array<std::int16_t, 9> kPrefix = {0, 5, 11, 200, 210, 220, 230, 240, 250};
  const auto order = static_cast<std::int16_t>(key.order);
  // Group 0 uses orders 0, 10 and 20, so prefix 5 puts group 1 after the sidebar toggle, 11 puts
  // group 2 just after the sidebar tabs, and 200 to 250 put the rest after the zoom slider. A
  // group past the table falls back to its bare order, which keeps the lookup in range.
  if (key.group == 0 || key.group >= kPrefix.size()) return {{order, 0}, 1};
  return {{kPrefix[key.group], order}, 2};
}

// Element by element; a prefix sorts first.
bool sort_key_less(const SortKey& a, const SortKey& b) {
  const std::size_t n = std::min(a.length, b.length);
  for (std::size_t i = 0; i < n; ++i) {
    if (a.parts[i] != b.parts[i]) return a.parts[i] < b.parts[i];
  }
  // Reached when the shared parts are equal: {5} sorts before {5, 0}.
  return a.length < b.length;
}

bool is_modal_id(WidgetKind kind) { return modal_class(kind).has_value(); }

// Paths shallower than 2 count as siblings of each other, but never of a deeper path. Deeper ones
// are siblings when they agree after the last step is dropped: depth 2 with [1, 3, 0, 0] and [1,
// 5, 0, 0] both reduce to depth 1 with [1, 0, 0, 0].
bool menu_items_are_siblings(const MenuPath& a, const MenuPath& b) {
  if (a.depth < 2 && b.depth < 2) return true;
  if (a.depth < 2 || b.depth < 2) return false;
  const auto parent = [](MenuPath p) {
    p.depth = static_cast<std::uint8_t>(p.depth - 1);
    // The dropped slot is zeroed so that a leftover index cannot make equal parents compare as
    // different.
    if (p.depth < p.idx.size()) p.idx[p.depth] = 0;
    return p;
  };
  return parent(a) == parent(b);
}

// Tests one direction only, a against b; frame_regions_in calls it both ways round to get a
// symmetric answer.
bool allowed_one_way(const WidgetId& a, const WidgetId& b) {
  const WidgetKind ka = a.kind();
  const WidgetKind kb = b.kind();
  if (ka == WidgetKind::ContextMenuItem && is_modal_id(kb)) return true;
  if ((ka == WidgetKind::RulerH || ka == WidgetKind::RulerV) && kb == WidgetKind::RulerHandle) return true;
  // The close button is excused only over the toast with the same index, so overlap with a
  // neighbouring toast is still reported.
  if (ka == WidgetKind::Toast && kb == WidgetKind::ToastClose && a.index() == b.index()) return true;
  if (ka == WidgetKind::Grid && (kb == WidgetKind::Grid || kb == WidgetKind::Floating)) return true;
  if (ka == WidgetKind::MenuItem && kb == WidgetKind::MenuItem &&
      !menu_items_are_siblings(a.menu_path(), b.menu_path())) {
    return true;
  }
  return false;
}

}  // namespace

std::optional<FocusKey> widget_id_focus_class(const WidgetId& id) noexcept {
  switch (id.kind()) {
    case WidgetKind::SidebarToggle:
      return key(0, 0);
    case WidgetKind::Status:
      // The zoom slider is the only status item that can take focus.
      if (id.status_id() == StatusId::ZoomSlider) return key(0, 20);
      return std::nullopt;
    case WidgetKind::SidebarTab:
      return key(0, 10);
    case WidgetKind::Find:
      return find_key(id.find_id());
    case WidgetKind::Pref:
      return key(2, 0);
    case WidgetKind::ComboSearch:
    case WidgetKind::ComboNumberField:
      return key(3, 0, 1, 1);
    case WidgetKind::ParaDialogField:
      // The field index doubles as the order, so fields 0 to 3 come before OK at 4 and Cancel at
      // 5.
      return key(4, static_cast<std::uint16_t>(id.index()), 1);
    case WidgetKind::ParaDialogOk:
      return key(4, 4);
    case WidgetKind::ParaDialogCancel:
      return key(4, 5);
    case WidgetKind::PageCustomField:
      return key(5, static_cast<std::uint16_t>(id.index()), 1);
    case WidgetKind::PageCustomOk:
      return key(5, 6);
    case WidgetKind::PageCustomCancel:
      return key(5, 7);
    case WidgetKind::TabsDialogKind:
      return key(6, 1);
    case WidgetKind::TabsDialogLeader:
      return key(6, 2);
    case WidgetKind::TabsDialogRemove:
      return key(6, 3);
    case WidgetKind::TabsDialogOk:
      return key(6, 4);
    case WidgetKind::UpdatePrimary:
      return key(7, 0);
    case WidgetKind::UpdateSecondary:
      return key(7, 1);
    case WidgetKind::ConfirmOk:
      return key(8, 0);
    case WidgetKind::ConfirmCancel:
      return key(8, 1);
    default:
      return std::nullopt;
  }
}

// Returns the id only if it was added. An empty id, a widget without a focus key and an id already
// in the list all give nullopt and leave the list unchanged.
std::optional<WidgetId> focus_list_add(const std::optional<WidgetId>& id,
                                       std::vector<FocusCandidate>& candidates) {
  if (!id) return std::nullopt;
  const std::optional<FocusKey> key = widget_id_focus_class(*id);
  if (!key) return std::nullopt;
  if (std::ranges::any_of(candidates, [&](const FocusCandidate& c) { return widget_id_eq(c.id, *id); })) {
    return std::nullopt;
  }
  // The size before the push serves as the arrival number, so entries appended here get rising
  // values.
  candidates.push_back({*id, static_cast<std::uint32_t>(candidates.size()), *key});
  return id;
}

// Ties are common, since all Pref widgets share one key and so do all sidebar tabs; seq then keeps
// them in the order they were added.
std::vector<WidgetId> focus_order_sorted(std::span<const FocusCandidate> candidates) {
  std::vector<const FocusCandidate*> stops;
  for (const FocusCandidate& c : candidates) {
    if (c.key.tab_stop) stops.push_back(&c);
  }
  std::ranges::stable_sort(stops, [](const FocusCandidate* a, const FocusCandidate* b) {
    const SortKey ka = sort_key(a->key);
    const SortKey kb = sort_key(b->key);
    if (sort_key_less(ka, kb)) return true;
    if (sort_key_less(kb, ka)) return false;
    return a->seq < b->seq;
  });
  std::vector<WidgetId> out;
  out.reserve(stops.size());
  for (const FocusCandidate* c : stops) out.push_back(c->id);
  return out;
}

// Only combo lists and colour pickers capture focus here. With pop-ups [ComboList, Menu] the
// search from the top skips the menu and settles on the combo list.
bool widget_id_traits(const OverlayStack& overlays, const WidgetId& id) noexcept {
  std::optional<PopupKind> top_focus_popup;
  for (auto it = overlays.popups.rbegin(); it != overlays.popups.rend(); ++it) {
    if (*it == PopupKind::ComboList || *it == PopupKind::ColourPicker) {
      top_focus_popup = *it;
      break;
    }
  }
  // Menu, context menu and recent menu widgets always fail this test, because top_focus_popup can
  // only hold the two kinds searched for above.
  if (const auto popup = popup_class(id.kind())) return top_focus_popup == popup;
  // An open combo list or colour picker shuts out the modal and the base widgets beneath it.
  if (top_focus_popup) return false;
  if (const auto modal = modal_class(id.kind())) return overlays.modal == *modal;
  return overlays.modal == ModalKind::None;
}

// Stricter than widget_id_traits: a pop-up of any kind, even a plain menu, excludes modal and base
// widgets, and a pop-up widget matches only if its kind is the last one in the list.
bool widget_id_in_group(const OverlayStack& overlays, FocusLayer layer, std::uint8_t kind,
                        const WidgetId& id) noexcept {
  if (const auto popup = popup_class(id.kind())) {
    return layer == FocusLayer::Popup && static_cast<std::uint8_t>(*popup) == kind &&
           !overlays.popups.empty() && overlays.popups.back() == *popup;
  }
  if (const auto modal = modal_class(id.kind())) {
    return layer == FocusLayer::Modal && static_cast<std::uint8_t>(*modal) == kind &&
           overlays.popups.empty() && overlays.modal == *modal;
  }
  // kind plays no part for the base layer.
  return layer == FocusLayer::Base && overlays.popups.empty() && overlays.modal == ModalKind::None;
}

// Compares the region at index with later ones only, so calling it for each index in turn meets
// each pair once. An index out of range or an invalid rectangle gives an empty result.
std::vector<std::pair<WidgetId, WidgetId>> frame_regions_in(std::span<const HitRegion> regions,
                                                            std::size_t index, const WidgetId& id) {
  std::vector<std::pair<WidgetId, WidgetId>> out;
  if (index >= regions.size()) return out;
  const Rect& a = regions[index].rect;
  if (!rect_is_valid(a)) return out;
  for (std::size_t i = index + 1; i < regions.size(); ++i) {
    const Rect& b = regions[i].rect;
    if (!rect_is_valid(b)) continue;
    // The comparisons are strict, so regions that merely share an edge do not overlap: 0 to 10 and
    // 10 to 20 pass.
    if (!(b.x0 < a.x1 && b.x1 > a.x0 && b.y0 < a.y1 && b.y1 > a.y0)) continue;
    const WidgetId& other = regions[i].id;
    if (allowed_one_way(id, other) || allowed_one_way(other, id)) continue;
    out.emplace_back(id, other);
  }
  return out;
}

}  // namespace dozu_du
