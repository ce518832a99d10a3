#pragma once
// The three values of the document settings part that layout needs, from
// the part as the model reads it. Each reader of bytes parses the part on
// its own and never fails: a missing or unreadable part or element gives the
// documented default. Bytes that are present but do not read as XML also
// give one diagnostic line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <velm_wml/settings_part.hpp>

namespace velm_style {

inline constexpr float kDefaultTabStopTwips = 720.0f;

// `val` of the first `themeFontLang` among the root's children ("vi-VN").
std::optional<std::string> read_theme_font_lang(std::string_view bytes);
// The first `defaultTabStop` among the root's children whose `val` is a
// finite number above 0, in twips; 720 otherwise.
float read_default_tab_stop(std::string_view bytes);
// `val` of the first `compatSetting` named "compatibilityMode", depth first
// in document order, whose value reads as an unsigned 32-bit number.
std::optional<std::uint32_t> read_compatibility_mode(std::string_view bytes);

struct SettingsValues {
  std::optional<std::string> theme_font_lang;
  float default_tab_stop = kDefaultTabStopTwips;
  std::optional<std::uint32_t> compatibility_mode;
  friend bool operator==(const SettingsValues&, const SettingsValues&) = default;
};

// The values of the part as the model read it, defaults filled in.
SettingsValues settings_values_from_model(const velm_wml::WmlSettings& settings);

// The three values from one parse of the part (one diagnostic line at most
// for a malformed part): what the three readers above give.
SettingsValues read_settings_values(std::string_view bytes);

}  // namespace velm_style
