/*
 * Carries out a deletion that was already confirmed, in one of three ways by the kind of entry.
 * Each branch removes the file first and updates the lists or the theme only once that worked; a
 * failure is journalled, shown by name and leaves its branch early. Success and failure alike end
 * at the shared redraw.
 */
#include "viewer/shell/files_trash.hpp"

#include <app_state/journal.hpp>
#include <app_state/recovery.hpp>
#include <app_state/state_dir.hpp>
#include <nlohmann/json.hpp>

#include "viewer/files/trash.hpp"
#include "viewer/i18n/format.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/recent.hpp"
#include "viewer/shell/start_screen.hpp"
#include "viewer/shell/table_theme.hpp"

namespace viewer::shell {

namespace {

void show_delete_failed(WindowFrame& frame, Chrome& chrome, const std::string& name, Instant now) {
  const i18n::Strings& strings = i18n::strings_for(i18n::current_lang());
  show_error_toast(frame, chrome,
                   i18n::fill_template(strings.ui.recent_delete_failed_toast, {{"name", name}}), now);
}

}  // namespace

void carry_out_delete(AppState& app, const PendingDelete& pending, Instant now) {
  switch (pending.kind) {
    case PendingDelete::Kind::Recent: {
      if (auto moved = files::move_to_trash(pending.path); !moved) {
        app_state::log_event("recent_delete_failed", nlohmann::json{{"err", files::display(moved.error())}});
        show_delete_failed(app.frame, app.chrome, pending.name, now);
        break;
      }
      // Forgotten only after the move to the trash, so a file that could not be moved keeps its
      // entry and can be tried again.
      settings::forget_recent_file(pending.path);
      refresh_recent_files(app, now);
      break;
    }
    case PendingDelete::Kind::Recovered: {
      if (auto removed = app_state::try_remove_file(pending.path); !removed) {
        app_state::log_event("recovered_delete_failed", nlohmann::json{{"err", removed.error().display()}});
        show_delete_failed(app.frame, app.chrome, pending.name, now);
        break;
      }
      // The origin file goes after the draft it belongs to; were it removed first, a failed
      // deletion would leave a draft without its origin. A failure here is not reported.
      app_state::remove_file_quiet(app_state::recovery_origin_path(pending.path));
      refresh_recent_files(app, now);
      break;
    }
    case PendingDelete::Kind::Theme: {
      const i18n::Strings& strings = i18n::strings_for(i18n::current_lang());
      if (auto moved = files::move_to_trash(pending.path); !moved) {
        app_state::log_event("theme_delete_failed", nlohmann::json{{"err", files::display(moved.error())}});
        show_error_toast(app.frame, app.chrome,
                         i18n::fill_template(strings.prefs.theme_delete_failed, {{"name", pending.name}}),
                         now);
        break;
      }
      if (const std::optional<std::filesystem::path> folder = dozu_du::user_themes_folder())
        app.prefs.themes = dozu_du::theme_registry_load(*folder);
      // Chosen after the registry was reloaded, because a position from the old list may now stand
      // for a different theme.
      store_theme_choice(app.frame, app.prefs, 0);
      show_info_toast(app.frame, app.chrome,
                      i18n::fill_template(strings.prefs.theme_deleted, {{"name", pending.name}}), now);
      break;
    }
  }
  request_redraw(app.frame);
}

}  // namespace viewer::shell
