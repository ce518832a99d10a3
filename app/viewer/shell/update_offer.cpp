#include "viewer/shell/update_offer.hpp"

#include <cstdlib>

#include "viewer/ui/focus.hpp"

namespace viewer::shell {

std::uint64_t ShellUpdateHost::unix_now() {
  if (unix_seconds) return unix_seconds();
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

void ShellUpdateHost::start_check_thread(std::uint32_t cycle) {
  if (start_check) start_check(cycle);
}

void ShellUpdateHost::start_download_thread(const update::UpdateInfo& info, std::uint32_t cycle) {
  if (start_download) start_download(info, cycle);
}

void ShellUpdateHost::start_install_thread(update::InstallJob job, std::uint32_t cycle) {
  if (start_install) start_install(std::move(job), cycle);
}

void ShellUpdateHost::show_info_toast(std::string text) {
  shell::show_info_toast(app_, std::move(text), monotonic());
}

void ShellUpdateHost::show_error_toast(std::string text) {
  shell::show_error_toast(app_, std::move(text), monotonic());
}

void ShellUpdateHost::request_redraw() {
  sync_update_flags(app_);
  shell::request_redraw(app_);
}

void ShellUpdateHost::prepare_panel() { ui::close_all_overlays(app_.chrome); }

void ShellUpdateHost::queue_install_command() {
  app_.queued_commands.push_back({keys::cmd::plain(keys::CommandKind::InstallUpdate), false});
}

void ShellUpdateHost::end_process(int code) {
  if (end) {
    end(code);
    return;
  }
  std::_Exit(code);
}

update::UpdateHost& update_host(AppState& app) {
  if (!app.update_host) app.update_host = std::make_shared<ShellUpdateHost>(app);
  return *app.update_host;
}

void check_updates_now(AppState& app) {
  update::check_for_updates_now(app.update, update_host(app));
  sync_update_flags(app);
}

void show_whats_new(AppState& app) {
  update::whats_new_notes(app.update, update_host(app));
  sync_update_flags(app);
  shell::request_redraw(app);
}

void show_about(AppState& app) {
  ui::close_all_overlays(app.chrome);
  app.update.update_panel = update::panel::About{};
  sync_update_flags(app);
  shell::request_redraw(app);
}

bool update_panel_key_press(AppState& app, const KeyPressed& key) {
  if (!app.update.update_panel) return false;
  update::update_panel_key(app.update, update_host(app), key.key == Key::Escape);
  sync_update_flags(app);
  shell::request_redraw(app);
  return true;
}

void sync_update_flags(AppState& app) {
  app.chrome.update_panel_open = app.update.update_panel.has_value();
  app.update_installing = update::status_kind(app.update.status) == update::UpdateStatusKind::Installing;
}

}  // namespace viewer::shell
