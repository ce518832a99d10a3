#pragma once
// Recently used list styles ("recent_lists" in "ui.json") and the per-thread
// copy the list panels draw from.

#include <string>
#include <string_view>
#include <vector>

namespace viewer::settings {

// Keys: "n{index}" numbering, "m{index}" multilevel (both in `numbering`),
// "b{index}" bullets; most recent first.
struct RecentLists {
  std::vector<std::string> numbering;
  std::vector<std::string> bullets;
  bool operator==(const RecentLists&) const = default;
};

inline constexpr std::size_t kRecentStylesMax = 5;

// Moves or inserts `key` to the front; keeps at most five keys.
void push_recent_style(std::vector<std::string>& list, std::string_view key);

// A copy of this thread's cache, filled from the settings on first use.
RecentLists load_recent_list_styles();

// Replaces this thread's cache.
void remember_list_style(const RecentLists& lists);

// The cached lists, or ["n1"] / ["b1"] when empty.
std::vector<std::string> recent_numbering_styles();
std::vector<std::string> recent_bullet_styles();

// After a list style was applied: loads the settings, pushes the key onto its
// list ("b" keys onto `bullets`, others onto `numbering`), saves, and
// remembers the saved lists.
void record_list_style(std::string_view key);

}  // namespace viewer::settings
