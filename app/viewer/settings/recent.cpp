/*
 * Keeps the recent-files list inside the saved settings and answers what to show from it. A change
 * loads the whole settings, edits the list and saves again, with no copy held between calls.
 * Adding and reading both pass the list through dedup_recent_entries, so a list edited by hand
 * still follows the order, uniqueness and size rules when shown. An index lookup rebuilds the
 * display list, so an index stays meaningful only while the settings and the extensions are
 * unchanged.
 */
#include "viewer/settings/recent.hpp"

#include <algorithm>
#include <system_error>

#include "app_state/text.hpp"
#include "velm_base/ascii.hpp"
#include "velm_base/utf8.hpp"
#include "viewer/settings/settings.hpp"

namespace viewer::settings {

std::vector<RecentEntry> dedup_recent_entries(std::span<const RecentEntry> entries) {
  std::vector<RecentEntry> sorted(entries.begin(), entries.end());
  // Sorting comes before the duplicate check, so a path stored both pinned and unpinned keeps its
  // pinned entry. Stability keeps the stored order within each group.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const RecentEntry& a, const RecentEntry& b) { return a.pinned && !b.pinned; });
  std::vector<RecentEntry> kept;
  for (auto& entry : sorted) {
    if (kept.size() == kRecentMax) break;
    if (entry.path.empty()) continue;
    const bool seen = std::any_of(kept.begin(), kept.end(),
                                  [&](const RecentEntry& other) { return other.path == entry.path; });
    if (!seen) kept.push_back(std::move(entry));
  }
  return kept;
}

void add_recent_file(const std::filesystem::path& path, std::uint64_t opened_at) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::canonical(path, error);
  if (error) resolved = path;  // gone or unreadable: kept as given
  std::string text = app_state::lossy_utf8(resolved.native());
  if (text.empty()) return;

  Settings settings = load_ui_settings();
  auto& recent = settings.recent;
  // Read before the erase below, which removes the old entries and their pin with them.
  const bool pinned = std::any_of(recent.begin(), recent.end(),
                                  [&](const RecentEntry& e) { return e.path == text && e.pinned; });
  std::erase_if(recent, [&](const RecentEntry& e) { return e.path == text; });
  recent.insert(recent.begin(), RecentEntry{std::move(text), opened_at, pinned});
  // Moves an unpinned newcomer behind the pinned entries and cuts the list to kRecentMax.
  recent = dedup_recent_entries(recent);
  settings_json(settings);
}

void forget_recent_file(std::string_view path) {
  Settings settings = load_ui_settings();
  auto& recent = settings.recent;
  const auto first =
      std::find_if(recent.begin(), recent.end(), [&](const RecentEntry& e) { return e.path == path; });
  if (first == recent.end()) return;
  std::erase_if(recent, [&](const RecentEntry& e) { return e.path == path; });
  settings_json(settings);
}

void store_recent_pinned(std::string_view path, bool pinned) {
  Settings settings = load_ui_settings();
  auto& recent = settings.recent;
  const auto found =
      std::find_if(recent.begin(), recent.end(), [&](const RecentEntry& e) { return e.path == path; });
  if (found == recent.end() || found->pinned == pinned) return;
  found->pinned = pinned;
  settings_json(settings);
}

std::vector<RecentEntry> recent_entries(std::span<const std::string_view> extensions) {
  std::vector<RecentEntry> shown = dedup_recent_entries(load_ui_settings().recent);
  // The cap of 20 was applied before this filter, so fewer entries may show even when more
  // matching ones are stored.
  std::erase_if(shown, [&](const RecentEntry& e) { return !path_has_extension(e.path, extensions); });
  return shown;
}

std::optional<RecentEntry> recent_entry_at(std::size_t index, std::span<const std::string_view> extensions) {
  auto shown = recent_entries(extensions);
  if (index >= shown.size()) return std::nullopt;
  return std::move(shown[index]);
}

// "/a/Report.DOCX/" yields ".docx" and "b.tar.csv" yields ".csv". A bare ".docx" has only a
// leading dot and counts as having no extension.
bool path_has_extension(std::string_view path, std::span<const std::string_view> extensions) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = name.substr(dot + 1);
  if (!velm_base::is_valid_utf8(extension)) return false;
  std::string wanted = ".";
  for (const char c : extension) wanted.push_back(velm_base::ascii_lower(c));
  return std::find(extensions.begin(), extensions.end(), wanted) != extensions.end();
}

}  // namespace viewer::settings
