#include "viewer/shell/idle_turn.hpp"

#include <algorithm>
#include <limits>

#include <velm_base/saturating.hpp>

#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/dispatch.hpp"
#include "viewer/shell/doc_layout_turn.hpp"
#include "viewer/shell/files_save.hpp"
#include "viewer/shell/find_panel.hpp"
#include "viewer/shell/focused_field.hpp"
#include "viewer/shell/recovery_copy.hpp"
#include "viewer/shell/redraw.hpp"
#include "viewer/shell/start_screen.hpp"
#include "viewer/shell/update_offer.hpp"
#include "viewer/shell/viewport.hpp"

namespace viewer::shell {

namespace {

std::uint64_t ms_since(Instant start, Instant now) {
  if (now <= start) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
}

std::uint64_t recovery_due_ms(const RecoveryTimer& timer) {
  return std::min(velm_base::saturating_add<std::uint64_t>(timer.first, kRecoveryAfterFirstMs),
                  velm_base::saturating_add<std::uint64_t>(timer.latest, recovery_after_latest_ms()));
}

Instant resize_settles_at(const ResizeBurst& burst) {
  return std::min(burst.first + kResizeSettleFirst, burst.latest + kResizeSettleLatest);
}

}  // namespace

std::optional<Deadline> next_deadline(const AppState& app, Instant now) {
  std::optional<Deadline> earliest;
  const auto consider = [&](TimerKind kind, Instant at) {
    if (!earliest || at < earliest->at) earliest = Deadline{kind, at};
  };
  if (app.chrome.info_toast) consider(TimerKind::InfoToast, app.chrome.info_toast->shown + kInfoToastLife);
  if (app.chrome.error_toast)
    consider(TimerKind::ErrorToast, app.chrome.error_toast->shown + kErrorToastLife);
  if (app.session.recovery_timer) {
    consider(TimerKind::Recovery,
             app.timers.started_at + std::chrono::milliseconds(recovery_due_ms(*app.session.recovery_timer)));
  }
  if (app.timers.resize_burst) consider(TimerKind::ResizeSettle, resize_settles_at(*app.timers.resize_burst));
  if (!app.session.doc) consider(TimerKind::RecentRefresh, app.timers.recent_refreshed_at + kRecentRefresh);
  if (app.timers.scroll_activity_at && now < *app.timers.scroll_activity_at + kScrollActivity) {
    consider(TimerKind::ScrollActivity, *app.timers.scroll_activity_at + kScrollActivity);
  }
  if (const std::optional<Instant> find = find_deadline(app.chrome)) consider(TimerKind::FindSearch, *find);
  if (const std::optional<Instant> due = tooltip_due_at(app.chrome, now)) consider(TimerKind::Tooltip, *due);
  if (const auto flip = caret_blink_deadline(app.timers.caret_blink,
                                             focused_field_seen(app.session, app.chrome).has_value(), now))
    consider(TimerKind::CaretBlink, *flip);
  if (const auto check =
          app.session.sheet_mode ? std::nullopt : update::automatic_check_deadline(app.chrome.update))
    consider(TimerKind::UpdateCheck, *check);
  if (app.frame.first_frame_presented && app.session.doc &&
      (app.session.doc->pending_layout || !app.session.doc->stale_blocks.empty())) {
    consider(TimerKind::LayoutRest, now);
  }
  if (neighbour_page_due(app)) consider(TimerKind::NeighbourRaster, now);
  return earliest;
}

WakeUp on_about_to_wait(AppState& app, Instant now) {
  // Queued commands: only those whose frame was painted run, in order.
  while (!app.chrome.queued_commands.empty() && app.chrome.queued_commands.front().painted &&
         !app.frame.exit_requested) {
    const keys::Command command = app.chrome.queued_commands.front().command;
    app.chrome.queued_commands.pop_front();
    run_command(app, command, now);
    request_redraw(app.frame);
  }

  collect_save_dialog(app, now);        // a Save As whose dialog has answered
  collect_update_messages(app.chrome);  // what the update threads found

  // Edit tracking for the recovery copy of the open document or workbook.
  track_unsaved_edits(app.session, app.timers, now);
  if (app.session.recovery_timer &&
      ms_since(app.timers.started_at, now) >= recovery_due_ms(*app.session.recovery_timer)) {
    write_recovery_copy(app);
  }
  // Automatic update checks: 3 s after the first presented frame, then every
  // 4 hours (20 minutes while one is still under way); never for workbooks.
  if (!app.session.sheet_mode) {
    update::run_automatic_update_check(app.chrome.update, update_host(app));
    sync_update_flags(app.chrome);
  }

  bool redraw_due = false;
  if (app.chrome.info_toast && now - app.chrome.info_toast->shown >= kInfoToastLife) redraw_due = true;
  if (app.chrome.error_toast && now - app.chrome.error_toast->shown >= kErrorToastLife) redraw_due = true;
  if (app.timers.resize_burst && now >= resize_settles_at(*app.timers.resize_burst)) {
    app.timers.resize_burst.reset();
    app.timers.resize_settled = true;
    redraw_due = true;
  }
  if (!app.session.doc && (!app.chrome.home || now - app.timers.recent_refreshed_at >= kRecentRefresh))
    refresh_recent_files(app, now);
  const bool recent =
      app.timers.scroll_activity_at && (now < *app.timers.scroll_activity_at + kScrollActivity);
  if (recent != app.timers.scroll_recent) {
    app.timers.scroll_recent = recent;
    redraw_due = true;
  }
  if (find_idle_turn(app, now)) redraw_due = true;
  if (caret_blink_turn(app.timers.caret_blink, focused_field_seen(app.session, app.chrome), now))
    redraw_due = true;
  if (app.chrome.session && app.chrome.session->hovered && !app.chrome.session->tooltip_suppressed &&
      !tooltip_due_at(app.chrome, now) && !app.chrome.session->tooltip_painted) {
    redraw_due = true;
  }
  // One piece of work ahead a turn, each after a painted frame, so input
  // waits for at most one: the page next to the shown ones (a scroll then
  // copies it), else a few more pages of a document shown before it was
  // laid out to its end or left stale by an edit.
  if (!raster_neighbour_page(app) && app.frame.first_frame_presented &&
      continue_document_layout(app.session, app.frame, kIdleLayoutPages)) {
    redraw_due = true;
  }
  if (redraw_due) request_redraw(app.frame);
  // Besides: the frame the first repaint of boxes needs, once (it shows nothing).
  make_scratch_frame(app);

  WakeUp wake;
  if (const std::optional<Deadline> deadline = next_deadline(app, now)) wake.until = deadline->at;
  return wake;
}

}  // namespace viewer::shell
