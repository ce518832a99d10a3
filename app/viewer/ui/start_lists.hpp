#pragma once
// The rows the start screen lists when no document is open: the recent
// files of the edition and the drafts (recovery copies of documents that
// were never saved). The shell rebuilds them whole and shares them with the
// painters, which never change them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "viewer/settings/doc_defaults.hpp"

namespace viewer::ui {

struct RecentRow {
  std::string name;  // the file name, or the whole path when it has none
  std::string path;
  std::string time_label;
  std::string size_label;
  bool missing = false;  // the file's metadata could not be read
  bool pinned = false;
  bool operator==(const RecentRow&) const = default;
};

struct DraftRow {
  std::string name;
  std::filesystem::path path;
  std::string time_label;
  bool operator==(const DraftRow&) const = default;
};

struct HomeScreenState {
  std::vector<RecentRow> recent;
  std::vector<DraftRow> drafts;
  std::uint8_t page = 0;         // 0 the start page, 1 the preferences page
  std::size_t recent_first = 0;  // the first visible row of each list
  std::size_t draft_first = 0;
  settings::DocDefaultsPrefs doc_defaults;  // what the preferences page shows
};

}  // namespace viewer::ui
