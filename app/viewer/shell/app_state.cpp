/*
 * Builds the starting application state from the loaded preferences and provides the services that
 * join several of its parts. The toast functions keep one message on show by clearing the others
 * before setting theirs, and theme selection combines the saved preference with what the desktop
 * reports.
 */
#include "viewer/shell/app_state.hpp"

#include "viewer/i18n/format.hpp"
#include "viewer/i18n/strings.hpp"

namespace viewer::shell {

std::unique_ptr<AppState> app_state_new(bool sheet_mode, bool cpu_present, Instant now) {
  auto app = std::make_unique<AppState>();
  app->session.sheet_mode = sheet_mode;
  app->frame.cpu_present = cpu_present;
  LoadedPrefs loaded = load_prefs();
  // A theme that was not found does not stop the start: the loaded preferences are still used and
  // a notice names the theme.
  if (loaded.missing_theme) {
    const i18n::Strings& strings = i18n::strings_for(i18n::current_lang());
    app->chrome.notices.push_back(
        i18n::fill_template(strings.prefs.theme_missing, {{"name", *loaded.missing_theme}}));
  }
  app->prefs = std::move(loaded.prefs);
  app->timers.started_at = now;
  app->timers.recent_refreshed_at = now;
  app->chrome.update.sheet_app = sheet_mode;
  return app;
}

void show_error_toast(WindowFrame& frame, Chrome& chrome, std::string text, Instant now) {
  chrome.notices.clear();
  chrome.info_toast.reset();
  chrome.error_toast = Toast{std::move(text), now};
  request_redraw(frame);
}

void show_info_toast(WindowFrame& frame, Chrome& chrome, std::string text, Instant now) {
  chrome.notices.clear();
  chrome.error_toast.reset();
  chrome.info_toast = Toast{std::move(text), now};
  request_redraw(frame);
}

bool dark_theme_chosen(keys::Appearance appearance, std::optional<SystemTheme> system) {
  // With a dark desktop only an explicit light preference keeps the light
  // theme; otherwise only an explicit dark one picks the dark theme.
  if (system == SystemTheme::Dark) return appearance != keys::Appearance::Light;
  return appearance == keys::Appearance::Dark;
}

// The result refers into `prefs`, so it must not be kept longer than that object. Without a window
// the system theme is unknown, and an explicit dark preference alone gives the dark theme.
const dozu_du::Theme& active_theme(const WindowFrame& frame, const Prefs& prefs) {
  const std::optional<SystemTheme> system = frame.window ? frame.window->system_theme() : std::nullopt;
  return dark_theme_chosen(prefs.appearance, system) ? prefs.theme_dark : prefs.theme_light;
}

}  // namespace viewer::shell
