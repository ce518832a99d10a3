/*
 * Finds the folder that holds a recent file and hands it to an external opener. The file's
 * existence is checked first: a missing file only updates the recent list and the notices, and no
 * program is started. A failed start shows up as a journal line and a toast.
 */
#include "viewer/shell/open_folder.hpp"

#include <sys/stat.h>

#include <system_error>

#include <nlohmann/json.hpp>

#include "app_state/journal.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/recent.hpp"
#include "viewer/shell/start_screen.hpp"
#include "viewer/update/process.hpp"

namespace viewer::shell {

std::filesystem::path containing_folder(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path full = std::filesystem::canonical(path, error);
  if (error) full = path;
  // "/home/a/b.docx" gives "/home/a". The root is its own parent and is returned unchanged, as is
  // a bare name that could not be made canonical.
  return full.has_parent_path() && full.parent_path() != full ? full.parent_path() : full;
}

void open_containing_folder(AppState& app, const std::filesystem::path& path, Instant now,
                            const std::string& opener) {
  const i18n::Strings& strings = i18n::strings_for(i18n::current_lang());
  struct stat info {};
  // Any stat failure counts as missing, including a folder on the way that may not be searched.
  if (::stat(path.c_str(), &info) != 0) {
    settings::forget_recent_file(path.string());
    refresh_recent_files(app, now);
    app.chrome.notices = {strings.ui.file_missing};
    request_redraw(app.frame);
    return;
  }
  // Started detached: a helper thread collects it whenever it ends.
  if (auto started = update::run_detached(opener, {containing_folder(path).string()}); !started) {
    app_state::log_event("open_folder_failed",
                         {{"program", opener}, {"err", update::display(started.error())}});
    show_error_toast(app.frame, app.chrome, strings.ui.open_folder_failed, now);
  }
}

}  // namespace viewer::shell
