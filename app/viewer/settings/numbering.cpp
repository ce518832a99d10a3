#include "viewer/settings/numbering.hpp"

#include <algorithm>
#include <optional>

#include "viewer/settings/settings.hpp"

namespace viewer::settings {

namespace {

// The list panels draw every frame; they read this copy, not the file.
std::optional<RecentLists>& thread_cache() {
  thread_local std::optional<RecentLists> cache;
  return cache;
}

}  // namespace

void push_recent_style(std::vector<std::string>& list, std::string_view key) {
  std::erase(list, key);
  list.insert(list.begin(), std::string(key));
  if (list.size() > kRecentStylesMax) list.resize(kRecentStylesMax);
}

RecentLists load_recent_list_styles() {
  auto& cache = thread_cache();
  if (!cache) cache = load_ui_settings().recent_lists;
  return *cache;
}

void remember_list_style(const RecentLists& lists) { thread_cache() = lists; }

std::vector<std::string> recent_numbering_styles() {
  auto list = load_recent_list_styles().numbering;
  if (list.empty()) list.push_back("n1");
  return list;
}

std::vector<std::string> recent_bullet_styles() {
  auto list = load_recent_list_styles().bullets;
  if (list.empty()) list.push_back("b1");
  return list;
}

void record_list_style(std::string_view key) {
  Settings settings = load_ui_settings();
  auto& list = key.starts_with('b') ? settings.recent_lists.bullets : settings.recent_lists.numbering;
  push_recent_style(list, key);
  settings_json(settings);
  // Replaced even when the save failed, so the panel shows what was pushed.
  remember_list_style(settings.recent_lists);
}

}  // namespace viewer::settings
