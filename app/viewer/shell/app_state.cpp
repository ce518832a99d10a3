#include "viewer/shell/app_state.hpp"

#include "viewer/shell/sheet_window.hpp"

#include <dozu_du/registry.hpp>

#include "viewer/i18n/format.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/settings.hpp"
#include "viewer/shell/chrome_pointer.hpp"
#include "viewer/shell/dispatch.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/redraw_cache.hpp"

namespace viewer::shell {

AppState::AppState() = default;
AppState::~AppState() = default;

std::unique_ptr<AppState> app_state_new(bool sheet_mode, bool cpu_present, Instant now) {
  auto app = std::make_unique<AppState>();
  app->sheet_mode = sheet_mode;
  app->cpu_present = cpu_present;
  const std::optional<std::filesystem::path> themes_folder = dozu_du::user_themes_folder();
  const dozu_du::ThemeRegistry registry = dozu_du::theme_registry_load(themes_folder.value_or(""));
  const settings::Settings prefs = settings::load_ui_settings();
  const dozu_du::ResolvedTheme resolved = dozu_du::theme_resolve_id(
      registry, prefs.theme_name ? std::optional<std::string_view>(*prefs.theme_name) : std::nullopt);
  if (resolved.missing) {
    const i18n::Strings& strings = i18n::strings_for(i18n::current_lang());
    app->notices.push_back(i18n::fill_template(strings.prefs.theme_missing, {{"name", *resolved.missing}}));
  }
  if (resolved.index < registry.families.size()) {
    app->theme_light = registry.families[resolved.index].light;
    app->theme_dark = registry.families[resolved.index].dark;
  } else {
    app->theme_light = dozu_du::defaults().light;
    app->theme_dark = dozu_du::defaults().dark;
  }
  app->dark_paper = prefs.dark_paper.value_or(false);
  app->ruler_visible = prefs.ruler_visible.value_or(true);
  app->ruler_unit = settings::load_ruler_unit();
  app->sidebar_left_start = stored_sidebar_width(prefs.sidebar_left_px);
  app->sidebar_right_start = stored_sidebar_width(prefs.sidebar_right_px);
  app->canvas_texture = prefs.canvas_texture.value_or(true);
  app->renderer = prefs.renderer;
  if (prefs.theme == "light") app->appearance = keys::Appearance::Light;
  if (prefs.theme == "dark") app->appearance = keys::Appearance::Dark;
  app->started_at = now;
  app->recent_refreshed_at = now;
  app->doc_defaults = std::make_shared<const settings::DocDefaultsPrefs>(prefs.doc_defaults);
  app->theme_index = resolved.index;
  app->themes = registry;
  app->update.sheet_app = sheet_mode;
  return app;
}

void request_redraw(AppState& app) {
  if (app.window) app.window->request_redraw();
}

void show_error_toast(AppState& app, std::string text, Instant now) {
  app.notices.clear();
  app.info_toast.reset();
  app.error_toast = Toast{std::move(text), now};
  request_redraw(app);
}

void show_info_toast(AppState& app, std::string text, Instant now) {
  app.notices.clear();
  app.error_toast.reset();
  app.info_toast = Toast{std::move(text), now};
  request_redraw(app);
}

bool dark_theme_chosen(keys::Appearance appearance, std::optional<SystemTheme> system) {
  // With a dark desktop only an explicit light preference keeps the light
  // theme; otherwise only an explicit dark one picks the dark theme.
  if (system == SystemTheme::Dark) return appearance != keys::Appearance::Light;
  return appearance == keys::Appearance::Dark;
}

const dozu_du::Theme& active_theme(const AppState& app) {
  const std::optional<SystemTheme> system = app.window ? app.window->system_theme() : std::nullopt;
  return dark_theme_chosen(app.appearance, system) ? app.theme_dark : app.theme_light;
}

}  // namespace viewer::shell
