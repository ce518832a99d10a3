/*
 * Builds the start screen's recent files and drafts and swaps them in as a whole.
 * refresh_recent_files picks the extensions by sheet_mode, build_home_screen fills a new
 * HomeScreenState from the settings, a stat of each recent file and the recovery copies, and the
 * result replaces app.chrome.home. Whoever still holds the old pointer keeps a complete, unchanged
 * list.
 */
#include "viewer/shell/start_screen.hpp"

#include <sys/stat.h>

#include <cmath>

#include <fmt/format.h>
#include <app_state/state_dir.hpp>
#include <app_state/text.hpp>

#include "viewer/i18n/format.hpp"
#include "viewer/settings/recent.hpp"
#include "viewer/settings/settings.hpp"

namespace viewer::shell {

namespace {

constexpr std::string_view kDocumentExtensions[] = {".docx"};
constexpr std::string_view kSheetExtensions[] = {".xlsx", ".xlsm", ".csv", ".tsv", ".ods"};
constexpr std::string_view kDocumentDraftExtensions[] = {".docx", ".xlsx", ".xlsm"};

// A path that ends in a slash has no filename part, so the whole path is shown in place of an
// empty name.
std::string name_of(std::string_view path) {
  const std::filesystem::path file = std::filesystem::path(path).filename();
  return file.empty() ? app_state::lossy_utf8(path) : app_state::lossy_utf8(file.native());
}

// Whole part, decimal mark, one rounded tenth, unit; a tenth that rounds up
// to ten carries into the whole part.
std::string with_one_decimal(double value, std::string_view unit, i18n::Lang lang) {
  // For 1.96 the whole part is 1 and llround(9.6) gives 10, so the carry makes it 2.0 rather than
  // 1.10.
  auto whole = static_cast<std::int64_t>(std::floor(value));
  auto tenth = static_cast<std::int64_t>(std::llround((value - static_cast<double>(whole)) * 10.0));
  if (tenth >= 10) {
    whole += 1;
    tenth = 0;
  }
  return fmt::format("{}{}{} {}", i18n::format_grouped_int(whole, lang), lang == i18n::Lang::En ? "." : ",",
                     tenth, unit);
}

}  // namespace

// The spans point at constants that live as long as the program, so callers may keep them.
std::span<const std::string_view> document_extensions() { return kDocumentExtensions; }
std::span<const std::string_view> sheet_extensions() { return kSheetExtensions; }
std::span<const std::string_view> draft_extensions(bool sheet_mode) {
  return sheet_mode ? sheet_extensions() : std::span<const std::string_view>(kDocumentDraftExtensions);
}

std::string size_label(std::uint64_t bytes, i18n::Lang lang) {
  if (bytes < 1024)
    return fmt::format("{} B", i18n::format_grouped_int(static_cast<std::int64_t>(bytes), lang));
  const double k = static_cast<double>(bytes) / 1024.0;
  // The unit is chosen before rounding: 1536 bytes is 1.5 and reads 2 KB, and 1,048,575 bytes
  // still reads 1,024 KB.
  if (k < 1024.0) return fmt::format("{} KB", i18n::format_grouped_int(std::llround(k), lang));
  const double m = k / 1024.0;
  if (m < 1024.0) return with_one_decimal(m, "MB", lang);
  return with_one_decimal(m / 1024.0, "GB", lang);
}

std::vector<app_state::RecoveryCopy> draft_list(std::span<const std::string_view> extensions) {
  std::vector<app_state::RecoveryCopy> drafts;
  for (app_state::RecoveryCopy& copy : app_state::list_recovery_copies()) {
    if (settings::path_has_extension(copy.path.string(), extensions)) drafts.push_back(std::move(copy));
  }
  return drafts;
}

std::shared_ptr<const HomeScreenState> build_home_screen(std::span<const std::string_view> extensions,
                                                         std::uint64_t now_secs, i18n::Lang lang,
                                                         std::uint8_t page,
                                                         std::span<const std::string_view> drafts) {
  const i18n::Strings& strings = i18n::strings_for(lang);
  auto home = std::make_shared<HomeScreenState>();
  home->page = page;
  home->doc_defaults = settings::load_ui_settings().doc_defaults;
  for (const settings::RecentEntry& entry : settings::recent_entries(extensions)) {
    RecentRow row{name_of(entry.path), entry.path, {}, {}, false, entry.pinned};
    struct stat st {};
    if (::stat(entry.path.c_str(), &st) != 0) {
      // A file that cannot be reached keeps its row, marked missing and without age or size.
      row.missing = true;
    } else {
      // A time of zero or less leaves the age empty, and a negative one never reaches the unsigned
      // cast.
      if (st.st_mtime > 0)
        row.time_label =
            i18n::format_time_ago(static_cast<std::uint64_t>(st.st_mtime), now_secs, lang, strings.time);
      row.size_label = size_label(static_cast<std::uint64_t>(st.st_size), lang);
    }
    home->recent.push_back(std::move(row));
  }
  for (const app_state::RecoveryCopy& copy : draft_list(drafts.empty() ? extensions : drafts)) {
    // Zero stands for an unknown time and gives an empty age.
    home->drafts.push_back({copy.name, copy.path,
                            copy.modified_secs
                                ? i18n::format_time_ago(copy.modified_secs, now_secs, lang, strings.time)
                                : std::string()});
  }
  return home;
}

void refresh_recent_files(AppState& app, Instant now) {
  app.timers.recent_refreshed_at = now;
  auto home = build_home_screen(app.session.sheet_mode ? sheet_extensions() : document_extensions(),
                                app_state::unix_now_secs(), i18n::current_lang(),
                                app.chrome.home ? app.chrome.home->page : 0,
                                draft_extensions(app.session.sheet_mode));
  if (app.chrome.home) {
    // Casting const away is allowed because the object was created non-const and no one else holds
    // it yet. Once it is in app.chrome.home it must not be changed.
    auto kept = std::const_pointer_cast<HomeScreenState>(home);
    kept->recent_first = app.chrome.home->recent_first;
    kept->draft_first = app.chrome.home->draft_first;
  }
  app.chrome.home = std::move(home);
  // Only an open document holds back the redraw; an open workbook does not.
  if (!app.session.doc) request_redraw(app.frame);
}

}  // namespace viewer::shell
