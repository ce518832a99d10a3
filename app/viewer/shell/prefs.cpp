/*
 * Gathers the window's starting preferences from the stored settings and the theme registry,
 * filling each absent value with a default. The registry is loaded first because the stored theme
 * name is resolved against it.
 */
#include "viewer/shell/prefs.hpp"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace viewer::shell {

LoadedPrefs load_prefs() {
  LoadedPrefs loaded;
  Prefs& prefs = loaded.prefs;
  const std::optional<std::filesystem::path> themes_folder = dozu_du::user_themes_folder();
  const dozu_du::ThemeRegistry registry = dozu_du::theme_registry_load(themes_folder.value_or(""));
  const settings::Settings stored = settings::load_ui_settings();
  const dozu_du::ResolvedTheme resolved = dozu_du::theme_resolve_id(
      registry, stored.theme_name ? std::optional<std::string_view>(*stored.theme_name) : std::nullopt);
  loaded.missing_theme = resolved.missing;
  // An index past the end of the families selects the built-in theme pair; theme_index below keeps
  // that index as it is, so compare it with the size of themes before using it.
  if (resolved.index < registry.families.size()) {
    prefs.theme_light = registry.families[resolved.index].light;
    prefs.theme_dark = registry.families[resolved.index].dark;
  } else {
    prefs.theme_light = dozu_du::defaults().light;
    prefs.theme_dark = dozu_du::defaults().dark;
  }
  prefs.dark_paper = stored.dark_paper.value_or(false);
  prefs.ruler_visible = stored.ruler_visible.value_or(true);
  prefs.ruler_unit = settings::load_ruler_unit();
  prefs.sidebar_left_start = stored_sidebar_width(stored.sidebar_left_px);
  prefs.sidebar_right_start = stored_sidebar_width(stored.sidebar_right_px);
  prefs.canvas_texture = stored.canvas_texture.value_or(true);
  prefs.renderer = stored.renderer;
  // Another value, or none, leaves the appearance at System.
  if (stored.theme == "light") prefs.appearance = keys::Appearance::Light;
  if (stored.theme == "dark") prefs.appearance = keys::Appearance::Dark;
  prefs.doc_defaults = std::make_shared<const settings::DocDefaultsPrefs>(stored.doc_defaults);
  prefs.theme_index = resolved.index;
  prefs.themes = registry;
  return loaded;
}

// There is no upper limit here: a stored 150 gives 200, 320 stays 320, and a stored 0 gives 200,
// not the 280 of a missing value.
float stored_sidebar_width(std::optional<std::uint32_t> stored) {
  return stored ? std::max(static_cast<float>(*stored), 200.0f) : 280.0f;
}

}  // namespace viewer::shell
