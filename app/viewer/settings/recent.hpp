#pragma once
// Recent files ("recent" in "ui.json"). Every change loads the settings,
// changes the list and saves the whole file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace viewer::settings {

struct RecentEntry {
  std::string path;             // canonical when it could be resolved
  std::uint64_t opened_at = 0;  // Unix seconds
  bool pinned = false;
  bool operator==(const RecentEntry&) const = default;
};

inline constexpr std::size_t kRecentMax = 20;

// The extension lists of the two applications.
inline constexpr std::string_view kDocumentExtensions[] = {".docx"};
inline constexpr std::string_view kSheetExtensions[] = {".xlsx", ".xlsm", ".csv", ".tsv", ".ods"};

// Display rule: pinned first (stable), no empty path, no path twice, at most 20.
std::vector<RecentEntry> dedup_recent_entries(std::span<const RecentEntry> entries);

// Puts the file (by its real path when it resolves) at the head with
// `opened_at`, keeping its pin, and saves.
void add_recent_file(const std::filesystem::path& path, std::uint64_t opened_at);

// Removes every entry with exactly this path; saves only when one was found.
void forget_recent_file(std::string_view path);

// Sets the pin of the first entry with this path; saves only when it changed.
void store_recent_pinned(std::string_view path, bool pinned);

// The display list restricted to the given extensions.
std::vector<RecentEntry> recent_entries(std::span<const std::string_view> extensions);

// The entry at a display index of `recent_entries`, none past its end.
std::optional<RecentEntry> recent_entry_at(std::size_t index, std::span<const std::string_view> extensions);

// True when the path's last component has an extension (after its last ".",
// not a leading one) that, ASCII-lowercased with "." in front, equals one of
// `extensions`.
bool path_has_extension(std::string_view path, std::span<const std::string_view> extensions);

}  // namespace viewer::settings
