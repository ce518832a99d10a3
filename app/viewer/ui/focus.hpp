#pragma once
// Keyboard focus and the stack of open overlays. Focus is a widget id kept
// in the state and checked, every time it is read, against what is open.

#include <optional>
#include <span>
#include <vector>

#include <dozu_du/frame_focus.hpp>
#include <dozu_du/frame_rect.hpp>

#include "viewer/ui/state.hpp"

namespace viewer::ui {

// The find panel's two fields are kept by the shell; focus reaches them
// through this.
class FindFieldHost {
 public:
  virtual ~FindFieldHost() = default;
  // The field gained the keyboard: its caret at the end of its text, or
  // its whole text selected.
  virtual void find_field_focused(dozu_du::FindKind field, bool caret_at_end) = 0;
  // The field lost it: its composition ends and, unless kept, its
  // selection collapses.
  virtual void find_field_left(dozu_du::FindKind field, bool keep_selection) = 0;
};

// The open overlays from bottom to top (menu, context menu, combo, recent
// menu, colour picker) and the first open modal surface.
dozu_du::OverlayStack open_overlays(const ChromeState& state);

// The element that holds the keyboard now, if any.
std::optional<dozu_du::WidgetId> focused_element(const ChromeState& state);

// The buttons of the paragraph, custom page and Tabs dialogs.
bool is_dialog_button(dozu_du::WidgetKind kind);

// The focusable elements of the topmost open layer, in the order the last
// frame painted them (empty without a frame).
std::vector<dozu_du::WidgetId> focus_ring(const ChromeState& state,
                                          std::span<const dozu_du::HitRegion> last_frame);

// Tab (forward) and Shift+Tab over the ring in focus order, wrapping.
void focus_step(ChromeState& state, std::span<const dozu_du::HitRegion> last_frame, bool backward,
                FindFieldHost* find = nullptr);

// Gives the keyboard to an element that may hold it now.
void set_focus(ChromeState& state, const dozu_du::WidgetId& element, bool caret_at_end,
               FindFieldHost* find = nullptr);
// What leaving an element does to its field; none is the document.
void leave_focus(ChromeState& state, const std::optional<dozu_du::WidgetId>& element, bool keep_selection,
                 FindFieldHost* find = nullptr);
void clear_focus(ChromeState& state, FindFieldHost* find = nullptr);

// Closes every menu, combo, picker and dialog, drops a waiting command
// (unless it installs an update) and removes every notice. Nothing typed is
// committed.
void close_all_overlays(ChromeState& state);

}  // namespace viewer::ui
