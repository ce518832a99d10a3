#pragma once
// Keyboard focus order over the ids of a frame, which ids may take focus
// under the open pop-ups and dialogs, and which hit regions may overlap.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "dozu_du/frame_ids.hpp"
#include "dozu_du/frame_rect.hpp"

namespace dozu_du {

struct FocusKey {
  std::uint8_t focus_class = 0;  // 1 for the combo search and number fields, else 0
  std::uint8_t field = 0;        // 1 for text-entry fields
  std::uint16_t order = 0;       // position inside the group
  bool tab_stop = true;
  // 0 none, 1 find panel, 2 preferences, 3 combo, 4 paragraph dialog,
  // 5 page-setup dialog, 6 tabs dialog, 7 update panel, 8 confirm dialog.
  std::uint8_t group = 0;
  bool operator==(const FocusKey&) const = default;
};

struct FocusCandidate {
  WidgetId id;
  std::uint32_t seq = 0;  // position in the list when added
  FocusKey key;
};

enum class PopupKind : std::uint8_t { Menu, ContextMenu, ComboList, ColourPicker, RecentMenu };
enum class ModalKind : std::uint8_t { ParaDialog, PageSetup, TabsDialog, UpdatePanel, Confirm, None };

// The application's open pop-ups (last on top) and its open modal.
struct OverlayStack {
  std::vector<PopupKind> popups;
  ModalKind modal = ModalKind::None;
};

enum class FocusLayer : std::uint8_t { Base, Popup, Modal };

// The focus key of a focusable id; none when the id never takes focus.
std::optional<FocusKey> widget_id_focus_class(const WidgetId& id) noexcept;

// Appends a candidate when the id is focusable and not yet listed; the id
// when appended, none otherwise.
std::optional<WidgetId> focus_list_add(const std::optional<WidgetId>& id,
                                       std::vector<FocusCandidate>& candidates);

// The tab stops in focus order.
std::vector<WidgetId> focus_order_sorted(std::span<const FocusCandidate> candidates);

// Whether the id may take keyboard focus with these overlays open.
bool widget_id_traits(const OverlayStack& overlays, const WidgetId& id) noexcept;

// Whether the id belongs to the layer (base; pop-up or modal of `kind`) and
// that layer is the topmost one. `kind` is the pop-up's or modal's number.
bool widget_id_in_group(const OverlayStack& overlays, FocusLayer layer, std::uint8_t kind,
                        const WidgetId& id) noexcept;

// The pairs (region `index`'s id, later region's id) whose rectangles overlap
// with positive area and are not allowed to.
std::vector<std::pair<WidgetId, WidgetId>> frame_regions_in(std::span<const HitRegion> regions,
                                                            std::size_t index, const WidgetId& id);

}  // namespace dozu_du
