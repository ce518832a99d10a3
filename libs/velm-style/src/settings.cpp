#include "velm_style/settings.hpp"

namespace velm_style {

SettingsValues settings_values_from_model(const velm_wml::WmlSettings& settings) {
  SettingsValues values;
  values.theme_font_lang = settings.theme_font_lang;
  if (settings.default_tab_stop) {
    // The model took only a number that reads and is above zero.
    values.default_tab_stop = static_cast<float>(settings.default_tab_stop->bare_number().value_or(0.0));
  }
  values.compatibility_mode = settings.compatibility_mode;
  return values;
}

}  // namespace velm_style
