/*
 * Builds a style sheet from a styles text plus the theme fonts and language the loaded package
 * carries, each passed on as absent when missing.
 */
#include "viewer/oracles/oracle_runner/file_styles.hpp"

#include <velm_dml/theme.hpp>

namespace viewer::oracles {

velm_style::StyleSheet file_style_sheet(const doc_state::LoadedDocx& loaded,
                                        std::optional<std::string_view> styles) {
  std::optional<velm_dml::ThemeFonts> theme_fonts;
  if (loaded.theme) theme_fonts = velm_dml::parse_theme_fonts(*loaded.theme);
  const std::optional<std::string> lang =
      loaded.settings_read ? loaded.settings_read->theme_font_lang : std::nullopt;
  // A given text wins even when empty; with neither text the parser gets an empty one.
  std::string_view text;
  if (styles) {
    text = *styles;
  } else if (loaded.styles) {
    text = *loaded.styles;
  }
  return velm_style::parse_styles(text, std::move(theme_fonts),
                                  lang ? std::optional<std::string_view>(*lang) : std::nullopt);
}

}  // namespace viewer::oracles
