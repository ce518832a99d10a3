/*
 * Connects the update logic to the window. `ShellUpdateHost` answers that logic's requests with
 * the application's toasts, redraws and thread hooks, while the functions around it feed in menu
 * actions, keys, presses and thread messages. The threads' sender holds no application state: it
 * posts to a locked mailbox and wakes the loop, and `collect_update_messages` applies the messages
 * on its caller's thread. `chrome.update` holds the real state; after a change `sync_update_flags`
 * must copy it into the flags kept elsewhere in the chrome.
 */
#include "viewer/shell/update_offer.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <variant>

#include <dozu_du/frame.hpp>

#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/recovery_copy.hpp"
#include "viewer/ui/chrome/home/home_paint.hpp"
#include "viewer/ui/focus.hpp"
#include "viewer/ui/painter/painter.hpp"
#include "viewer/update/threads.hpp"

namespace viewer::shell {

std::uint64_t ShellUpdateHost::unix_now() {
  if (unix_seconds) return unix_seconds();
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 gives a negative count, which would wrap to a huge unsigned value, so
  // it becomes 0.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

void ShellUpdateHost::start_check_thread(std::uint32_t cycle) {
  // An unset hook is skipped, because calling an empty `std::function` throws; the two starters
  // below follow the same rule.
  if (start_check) start_check(cycle);
}

void ShellUpdateHost::start_download_thread(const update::UpdateInfo& info, std::uint32_t cycle) {
  if (start_download) start_download(info, cycle);
}

void ShellUpdateHost::start_install_thread(update::InstallJob job, std::uint32_t cycle) {
  if (start_install) start_install(std::move(job), cycle);
}

void ShellUpdateHost::show_info_toast(std::string text) {
  shell::show_info_toast(app_.frame, app_.chrome, std::move(text), monotonic());
}

void ShellUpdateHost::show_error_toast(std::string text) {
  shell::show_error_toast(app_.frame, app_.chrome, std::move(text), monotonic());
}

void ShellUpdateHost::request_redraw() {
  // Flags are synced first so that the frame asked for here finds them matching the update state.
  sync_update_flags(app_.chrome);
  shell::request_redraw(app_.frame);
}

void ShellUpdateHost::prepare_panel() { ui::close_all_overlays(app_.chrome.ui); }

void ShellUpdateHost::queue_install_command() {
  app_.chrome.queued_commands.push_back({keys::cmd::plain(keys::CommandKind::InstallUpdate), false});
}

void ShellUpdateHost::end_process(int code) {
  if (end) {
    end(code);
    return;
  }
  // `_Exit` runs no destructors or exit handlers and may leave buffered streams unwritten, so
  // whatever must survive has to be saved before this call.
  std::_Exit(code);
}

update::UpdateHost& update_host(AppState& app) {
  if (!app.chrome.update_host) {
    // The host keeps a reference to `app`, and so does the hook below, so neither may be used
    // after it is gone. Later calls return the same host, with the hooks already filled.
    auto host = std::make_shared<ShellUpdateHost>(app);
    // The restart an install ends with keeps every unsaved edit in a copy.
    host->write_recovery = [&app] { return keep_recovery_copies(app); };
    app.chrome.update_host = std::move(host);
  }
  return *app.chrome.update_host;
}

void check_updates_now(AppState& app) {
  update::check_for_updates_now(app.chrome.update, update_host(app));
  sync_update_flags(app.chrome);
}

void show_whats_new(AppState& app) {
  update::whats_new_notes(app.chrome.update, update_host(app));
  sync_update_flags(app.chrome);
  shell::request_redraw(app.frame);
}

void show_about(WindowFrame& frame, Chrome& chrome) {
  ui::close_all_overlays(chrome.ui);
  chrome.update.update_panel = update::panel::About{};
  sync_update_flags(chrome);
  shell::request_redraw(frame);
}

namespace {

void press_panel(AppState& app, update::PanelPress press) {
  update::update_panel_press(app.chrome.update, update_host(app), press);
  sync_update_flags(app.chrome);
  shell::request_redraw(app.frame);
}

}  // namespace

bool scroll_whats_new(WindowFrame& frame, Chrome& chrome, std::int64_t step) {
  auto* shown = chrome.update.update_panel
                    ? std::get_if<update::panel::WhatsNew>(&*chrome.update.update_panel)
                    : nullptr;
  if (shown == nullptr) return false;
  // Until a painter exists the bound is simply the last note's index, so eight notes allow a
  // scroll up to 7. The empty case is split off because 0 - 1 would wrap in an unsigned type.
  std::size_t last = shown->notes.empty() ? 0 : shown->notes.size() - 1;
  // The bound is measured as the last frame laid the panel out.
  if (chrome.session && chrome.session->painter) {
    last =
        ui::whats_new_last_first(shown->notes, chrome.session->frame.notice_area, *chrome.session->painter);
  }
  // The scroll is stored in 16 bits, so the bound is capped before the narrowing cast. The sum is
  // made in 64 bits: from 3 with a bound of 7, a step of 10 stops at 7 and a step of -10 at 0.
  last = std::min<std::size_t>(last, std::numeric_limits<std::uint16_t>::max());
  const std::int64_t target = std::clamp<std::int64_t>(static_cast<std::int64_t>(shown->scroll) + step, 0,
                                                       static_cast<std::int64_t>(last));
  shown->scroll = static_cast<std::uint16_t>(target);
  shell::request_redraw(frame);
  return true;
}

bool update_panel_key_press(AppState& app, const KeyPressed& key) {
  if (!app.chrome.update.update_panel) return false;
  sync_update_flags(app.chrome);
  const auto notes_step = [&]() -> std::optional<std::int64_t> {
    // As large as the biggest scroll that can be stored, so End and Home reach the clamp's limits
    // from wherever the list stands.
    constexpr std::int64_t kAll = std::numeric_limits<std::uint16_t>::max();
    switch (key.key) {
      case Key::ArrowDown:
        return 1;
      case Key::ArrowUp:
        return -1;
      case Key::PageDown:
        return 10;
      case Key::PageUp:
        return -10;
      case Key::End:
        return kAll;
      case Key::Home:
        return -kAll;
      default:
        return std::nullopt;
    }
  }();
  // In other panels the scroll call returns false and the key goes on to the handling below.
  if (notes_step && scroll_whats_new(app.frame, app.chrome, *notes_step)) return true;
  const bool tab = key.key == Key::Tab;
  if (tab && app.chrome.session) {
    ui::focus_step(app.chrome.ui, app.chrome.session->frame.regions, (app.frame.modifiers & kModShift) != 0);
    shell::request_redraw(app.frame);
    return true;
  }
  // With neither button focused, Enter and Space fall through to `update_panel_key`, with its last
  // argument false.
  if (key.key == Key::Enter || key.key == Key::Space) {
    const std::optional<dozu_du::WidgetId> focused = ui::focused_element(app.chrome.ui);
    if (focused && focused->kind() == dozu_du::WidgetKind::UpdatePrimary) {
      press_panel(app, update::PanelPress::Primary);
      return true;
    }
    if (focused && focused->kind() == dozu_du::WidgetKind::UpdateSecondary) {
      press_panel(app, update::PanelPress::Secondary);
      return true;
    }
  }
  update::update_panel_key(app.chrome.update, update_host(app), key.key == Key::Escape);
  sync_update_flags(app.chrome);
  shell::request_redraw(app.frame);
  return true;
}

bool update_panel_pointer_press(AppState& app, float x, float y) {
  if (!app.chrome.update.update_panel) return false;
  update::PanelPress press = update::PanelPress::Outside;
  if (app.chrome.session) {
    const dozu_du::Frame& frame = app.chrome.session->frame;
    const std::optional<dozu_du::WidgetId> hit = dozu_du::frame_topmost_hit(frame, x, y);
    // The panel is the last pop-up rectangle the frame painted.
    bool inside = false;
    if (!frame.panels.empty()) {
      const dozu_du::Rect& panel = frame.panels.back();
      // The right and bottom edges are excluded: a panel from 100 to 300 holds 299 but not 300.
      inside = x >= panel.x0 && x < panel.x1 && y >= panel.y0 && y < panel.y1;
    }
    // Buttons are tested before the rectangle; one lying within the panel would otherwise be
    // reported as a plain inside press.
    if (hit && hit->kind() == dozu_du::WidgetKind::UpdatePrimary) {
      press = update::PanelPress::Primary;
    } else if (hit && hit->kind() == dozu_du::WidgetKind::UpdateSecondary) {
      press = update::PanelPress::Secondary;
    } else if (inside) {
      press = update::PanelPress::Inside;
    }
  }
  press_panel(app, press);
  return true;
}

std::optional<ui::UpdatePanelView> update_panel_view(const update::UpdateState& state) {
  if (!state.update_panel) return std::nullopt;
  using Kind = ui::UpdatePanelView::Kind;
  return std::visit(
      [](const auto& panel) -> ui::UpdatePanelView {
        using P = std::decay_t<decltype(panel)>;
        if constexpr (std::is_same_v<P, update::panel::Offer>) {
          return {Kind::Ready, panel.version, panel.notes, 0};
        } else if constexpr (std::is_same_v<P, update::panel::Installing>) {
          return {Kind::Installing, panel.version, {}, 0};
        } else if constexpr (std::is_same_v<P, update::panel::WhatsNew>) {
          return {Kind::WhatsNew, panel.version, panel.notes, panel.scroll};
        } else {
          // Catches every remaining panel type, so a new one added to the variant would compile
          // and appear as the about panel until it gets its own branch.
          return {Kind::About, {}, {}, 0};
        }
      },
      *state.update_panel);
}

// `wake_loop` is captured as it stands at this call, so it has to be set beforehand; the sender
// would not see one assigned later.
void start_update_threads(AppState& app) {
  update::UpdateHost& base = update_host(app);
  auto* host = dynamic_cast<ShellUpdateHost*>(&base);
  if (host == nullptr) return;
  host->mailbox = std::make_shared<UpdateMailbox>();
  // The sender outlives the window: it holds the mailbox and the waker, never
  // the application state.
  update::UpdateSender sender = [mailbox = host->mailbox,
                                 wake = app.frame.wake_loop](update::UpdateMsg message) {
    {
      const std::lock_guard<std::mutex> held(mailbox->lock);
      mailbox->messages.push_back(std::move(message));
    }
    // Wakes the loop only after the message is stored and the lock released, so the loop can find
    // the message without waiting for this thread.
    if (wake) wake();
    return true;
  };
  host->start_check = [sender](std::uint32_t cycle) { update::start_check_thread(sender, cycle); };
  host->start_download = [sender](const update::UpdateInfo& info, std::uint32_t cycle) {
    update::start_download_thread(sender, info, cycle);
  };
  host->start_install = [sender](update::InstallJob job, std::uint32_t cycle) {
    update::start_install_thread(sender, std::move(job), cycle);
  };
}

void collect_update_messages(Chrome& chrome) {
  auto* host = dynamic_cast<ShellUpdateHost*>(chrome.update_host.get());
  if (host == nullptr || !host->mailbox) return;
  // Messages are swapped out under the lock and handled after it, so a thread can post while an
  // earlier message is being applied; what arrives meanwhile waits for the next call.
  std::vector<update::UpdateMsg> messages;
  {
    const std::lock_guard<std::mutex> held(host->mailbox->lock);
    messages.swap(host->mailbox->messages);
  }
  for (update::UpdateMsg& message : messages)
    update::handle_update_msg(chrome.update, *host, std::move(message));
  if (!messages.empty()) sync_update_flags(chrome);
}

void sync_update_flags(Chrome& chrome) {
  chrome.ui.update_panel_open = chrome.update.update_panel.has_value();
  chrome.update_installing =
      update::status_kind(chrome.update.status) == update::UpdateStatusKind::Installing;
}

}  // namespace viewer::shell
