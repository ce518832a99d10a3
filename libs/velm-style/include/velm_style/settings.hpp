#pragma once
// The three values of the document settings part that layout needs, taken
// from the part as the model read it where the package was loaded
// (`velm_wml::read_settings_text`), the documented defaults filled in.

#include <cstdint>
#include <optional>
#include <string>

#include <velm_wml/settings_part.hpp>

namespace velm_style {

inline constexpr float kDefaultTabStopTwips = 720.0f;

struct SettingsValues {
  // `val` of the first `themeFontLang` among the root's children ("vi-VN").
  std::optional<std::string> theme_font_lang;
  // The first `defaultTabStop` among the root's children whose `val` is a
  // finite number above 0, in twips; 720 otherwise.
  float default_tab_stop = kDefaultTabStopTwips;
  // `val` of the first `compatSetting` named "compatibilityMode", depth
  // first in document order, whose value reads as an unsigned 32-bit number.
  std::optional<std::uint32_t> compatibility_mode;
  friend bool operator==(const SettingsValues&, const SettingsValues&) = default;
};

// The values of the part as the model read it, defaults filled in.
SettingsValues settings_values_from_model(const velm_wml::WmlSettings& settings);

}  // namespace velm_style
