#pragma once
// The theme families the user can choose from: the seven embedded families in
// their fixed order, then the theme files of the user themes folder sorted by
// id, with the warnings of the scan beside them.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dozu_du/theme.hpp"
#include "dozu_du/theme_file.hpp"

namespace dozu_du {

// At most this many user families are loaded; files that fail do not count.
inline constexpr std::size_t kUserThemeCap = 512;

struct ThemeFamily {
  ThemeStory story;
  std::string display_name;  // the file's name, or the id when that is empty
  std::string id;
  std::optional<std::filesystem::path> path;  // none for an embedded family
  Theme light;
  Theme dark;
};

struct ThemeRegistry {
  std::vector<ThemeFamily> families;
  std::vector<std::pair<std::string, ThemeWarning>> warnings;  // (id, warning) in the order they arose
};

// The ids of the embedded families, in their fixed order.
std::span<const std::string_view> embedded_family_ids();

// Scans the user themes folder (an empty path: no user themes) after the
// embedded families. Problems with single files become warnings.
ThemeRegistry theme_registry_load(const std::filesystem::path& user_themes_folder);

// Builds the family of a parsed file and appends it, with its entry warnings
// paired with the id.
void registry_add_family(std::vector<ThemeFamily>& families,
                         std::vector<std::pair<std::string, ThemeWarning>>& warnings, std::string id,
                         const ParsedThemeFile& file, std::optional<std::filesystem::path> path);

struct ResolvedTheme {
  std::size_t index = 0;
  std::optional<std::string> missing;  // the given id when no family has it
};

// The family of a settings id: velm-default when there is no id or no family
// has it (then the id comes back as missing); an old id of a renamed family
// still finds it.
ResolvedTheme theme_resolve_id(const ThemeRegistry& registry, std::optional<std::string_view> id);

// The story in the requested language, falling back to Vietnamese, then English.
std::optional<std::string> theme_story_text(const ThemeStory& story, bool english);

// The user themes folder: "themes" in the state directory; none when the
// state directory is unknown.
std::optional<std::filesystem::path> user_themes_folder();

}  // namespace dozu_du
