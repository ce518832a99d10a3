/*
 * Builds the list of theme families and looks families up in it. theme_registry_load adds the
 * embedded families first, then those parsed from the .toml files of a user folder, sorted by id.
 * An embedded theme that does not parse is fatal, while a bad user file becomes a warning and the
 * scan goes on. theme_resolve_id returns indexes into that list, so its order must not change
 * while such an index is in use.
 */
#include "dozu_du/registry.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "app_state/state_dir.hpp"
#include "theme_assets.hpp"
#include "velm_base/ascii.hpp"
#include "velm_base/fatal.hpp"
#include "velm_base/utf8.hpp"

namespace dozu_du {
namespace {

namespace fs = std::filesystem;

// These ids are reserved for the embedded families: user_family_id checks against them, and an id
// missing here could be shared by a user file, which theme_resolve_id would then never reach.
constexpr std::array<std::string_view, kEmbeddedFamilyCount> kEmbeddedIds = {
    "velm-default", "velm-pink", "giay-do", "pho-co", "sen", "vinh-ha-long", "thu-ha-noi",
};

std::string user_family_id(std::string stem) {
  // A user file sen.toml gets the id "sen-user".
  if (std::ranges::find(kEmbeddedIds, stem) != kEmbeddedIds.end()) stem += "-user";
  return stem;
}

// One user theme file; false only when the cap stops the scan.
bool scan_entry(const fs::path& path, std::vector<ThemeFamily>& families,
                std::vector<std::pair<std::string, ThemeWarning>>& warnings, std::size_t& loaded) {
  const std::string extension = path.extension().string();
  const std::string stem = path.stem().string();
  // Other files are passed over without a warning; returning true keeps the scan going.
  if (!velm_base::ascii_iequals(extension, ".toml") || !velm_base::is_valid_utf8(stem)) return true;
  std::string id = user_family_id(stem);
  // Checked after the extension, so unrelated files cannot trigger it, and before reading, so the
  // file over the cap is not opened. Its warning is the last one, since false ends the scan.
  if (loaded >= kUserThemeCap) {
    warnings.emplace_back(
        std::move(id), ThemeWarning::read(path.string(), fmt::format("too many user themes (cap {}), skipped",
                                                                     kUserThemeCap)));
    return false;
  }
  auto bytes = theme_read_file(path);
  if (!bytes) {
    warnings.emplace_back(std::move(id), std::move(bytes.error()));
    return true;
  }
  if (auto fault = utf8_fault_text(*bytes)) {
    warnings.emplace_back(std::move(id),
                          ThemeWarning::read(path.string(), fmt::format("not valid UTF-8: {}", *fault)));
    return true;
  }
  auto parsed = parse_theme_file(*bytes);
  if (!parsed) {
    warnings.emplace_back(std::move(id), ThemeWarning::parse(path.string(), display(parsed.error())));
    return true;
  }
  registry_add_family(families, warnings, std::move(id), *parsed, path);
  // Counts added families, so files that failed to read or parse do not use up the cap.
  ++loaded;
  return true;
}

}  // namespace

std::span<const std::string_view> embedded_family_ids() { return kEmbeddedIds; }

void registry_add_family(std::vector<ThemeFamily>& families,
                         std::vector<std::pair<std::string, ThemeWarning>>& warnings, std::string id,
                         const ParsedThemeFile& file, std::optional<fs::path> path) {
  ThemePair pair = build_theme_family(file);
  for (ThemeWarning& warning : pair.warnings) warnings.emplace_back(id, std::move(warning));
  ThemeFamily family;
  family.story = file.story;
  // Has to run before id is moved from below.
  family.display_name = file.name.empty() ? id : file.name;
  family.id = std::move(id);
  family.path = std::move(path);
  family.light = pair.light;
  family.dark = pair.dark;
  families.push_back(std::move(family));
}

ThemeRegistry theme_registry_load(const fs::path& user_themes_folder) {
  ThemeRegistry registry;
  for (const EmbeddedFamily& embedded : embedded_families()) {
    auto parsed = parse_theme_file(embedded.text);
    if (!parsed) {
      velm_base::fatal(
          fmt::format("bundled theme {} must parse — asset bug: {}", embedded.id, display(parsed.error())));
    }
    registry_add_family(registry.families, registry.warnings, std::string(embedded.id), *parsed,
                        std::nullopt);
  }
  if (user_themes_folder.empty()) return registry;

  // Kept apart from the registry so that sorting leaves the embedded families in front.
  std::vector<ThemeFamily> user;
  std::error_code error;
  fs::directory_iterator entries(user_themes_folder, error);
  // A folder that cannot be opened, for instance because it does not exist, leaves just the
  // embedded families.
  if (error) return registry;
  std::size_t loaded = 0;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) break;
    if (!scan_entry(entries->path(), user, registry.warnings, loaded)) break;
  }
  // Directory order is unspecified; sorting makes the result repeatable.
  std::ranges::stable_sort(user, {}, &ThemeFamily::id);
  for (ThemeFamily& family : user) registry.families.push_back(std::move(family));
  return registry;
}

ResolvedTheme theme_resolve_id(const ThemeRegistry& registry, std::optional<std::string_view> id) {
  if (!id) return {};
  const auto find = [&](std::string_view wanted) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < registry.families.size(); ++i) {
      if (registry.families[i].id == wanted) return i;
    }
    return std::nullopt;
  };
  if (const auto index = find(*id)) return {*index, std::nullopt};
  // Tried after the exact search, so a user family with this id takes precedence over the alias.
  if (*id == "dem-ha-noi") {
    if (const auto index = find("thu-ha-noi")) return {*index, std::nullopt};
  }
  // An unknown id falls back to the first family and is handed back for the caller to report.
  return {0, std::string(*id)};
}

std::optional<std::string> theme_story_text(const ThemeStory& story, bool english) {
  if (const std::string* plain = std::get_if<std::string>(&story)) return *plain;
  const ThemeStoryTexts* texts = std::get_if<ThemeStoryTexts>(&story);
  if (texts == nullptr) return std::nullopt;
  // English falls back to Vietnamese, and Vietnamese to English; none is returned when both are
  // absent.
  if (english && texts->en) return texts->en;
  if (texts->vi) return texts->vi;
  return texts->en;
}

std::optional<fs::path> user_themes_folder() {
  const std::optional<fs::path> state = app_state::state_dir();
  if (!state) return std::nullopt;
  return *state / "themes";
}

}  // namespace dozu_du
