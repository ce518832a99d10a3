/*
 * Turns a left press at a point into a menu command or a zoom change. Both functions look up the
 * topmost hit region of the last frame and return false unless the element is theirs, so the
 * caller can offer the press elsewhere. The tool path builds a fresh state snapshot to learn
 * whether the command is enabled; the status path opens a combo panel, or works out a whole zoom
 * percentage and dispatches it as a factor.
 */
#include "viewer/shell/toolbar_press.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include <dozu_du/widget_scroll.hpp>

#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/combo_panel.hpp"
#include "viewer/shell/dispatch.hpp"
#include "viewer/shell/ui_state.hpp"
#include "viewer/shell/viewport.hpp"
#include "viewer/ui/toolbar_slots.hpp"

namespace viewer::shell {

bool click_toolbar_toggle(AppState& app, float x, float y, Instant now) {
  const dozu_du::HitRegion* hit = topmost_region(app.chrome, x, y);
  if (hit == nullptr || hit->id.kind() != dozu_du::WidgetKind::Tool) return false;
  // A toolbar button runs what its menu row runs, and only when that row
  // would be enabled; a disabled button still takes the press.
  const ui::UiState state = build_ui_state(app, 0.0f, now);
  const keys::MenuAction action = ui::toolbar_slot_command(hit->id.tool_id());
  if (ui::command_enabled(action, state.facts)) dispatch_command(app, action, now);
  return true;
}

bool toolbar_press(AppState& app, float x, float y) {
  const dozu_du::HitRegion* hit = topmost_region(app.chrome, x, y);
  if (hit == nullptr || hit->id.kind() != dozu_du::WidgetKind::Status) return false;
  using dozu_du::StatusId;
  const StatusId status = hit->id.status_id();
  switch (status) {
    case StatusId::Language:
    case StatusId::Zoom:
      open_combo_panel(app, keys::ComboKind::of(status == StatusId::Language ? keys::Combo::StatusLang
                                                                             : keys::Combo::StatusZoom));
      return true;
    case StatusId::ZoomOut:
    case StatusId::ZoomIn:
    case StatusId::ZoomSlider:
      break;
    default:
      return false;
  }
  // A zoom waiting in the queue is the one the press steps from.
  float zoom = effective_zoom(app.frame, app.session);
  for (const QueuedCommand& queued : app.chrome.queued_commands)
    if (queued.command.kind == keys::CommandKind::ZoomTo) zoom = queued.command.amount;
  // Works in whole percent: a zoom of 1.15 becomes 115. The clamp comes before the cast because
  // converting a double outside the target's range is undefined, and a zoom that isn't finite
  // counts as 1 percent.
  const double scaled = std::isfinite(zoom) ? std::round(static_cast<double>(zoom) * 100.0) : 1.0;
  const auto current = static_cast<std::uint32_t>(std::clamp(scaled, 1.0, 4294967295.0));
  std::uint32_t target = current;
  if (status == StatusId::ZoomOut) target = zoom_step_down(current);
  if (status == StatusId::ZoomIn) target = zoom_step_up(current);
  if (status == StatusId::ZoomSlider) {
    const dozu_du::SliderSpec slider{50.0, 300.0, static_cast<double>(current), 5.0, true};
    const double value = std::round(dozu_du::slider_value_at(slider, hit->rect, x));
    target = static_cast<std::uint32_t>(std::clamp(value, 1.0, 4294967295.0));
  }
  // A step with no preset left keeps the target unchanged and sends nothing, yet still takes the
  // press. The slider sends even an equal value: a zoom of 1.004 already reads as 100, and this
  // sets it to exactly 1.0.
  if (target != current || status == StatusId::ZoomSlider)
    dispatch_command(app, keys::cmd::zoom_to(static_cast<float>(target) / 100.0f),
                     std::chrono::steady_clock::now());
  return true;
}

}  // namespace viewer::shell
