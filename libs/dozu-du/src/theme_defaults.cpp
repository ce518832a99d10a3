/*
 * Builds the light and dark default themes from the first embedded theme file, once, on the first
 * call to `defaults()`, and stops the program if that file does not parse or lacks a variant or a
 * key.
 */
#include <fmt/format.h>

#include "dozu_du/theme.hpp"
#include "dozu_du/theme_file.hpp"
#include "theme_assets.hpp"
#include "velm_base/fatal.hpp"

namespace dozu_du {
namespace {

Theme complete_theme(const ParsedThemeFile& file, Appearance appearance) {
  for (const ParsedTheme& entry : file.themes) {
    if (entry.appearance != appearance) continue;
    Theme theme;
    theme.appearance = appearance;
    for (std::size_t i = 0; i < kThemeTokenCount; ++i) {
      // Other themes fall back on these colours, so no slot may be empty. `fatal` must not return,
      // as the next line dereferences the slot.
      if (!entry.slots[i]) velm_base::fatal("velm-default.toml: missing key — see defaults()");
      theme.colors[i] = *entry.slots[i];
    }
    return theme;
  }
  velm_base::fatal("velm-default.toml must have both light and dark");
}

ThemePairDefaults build_defaults() {
  auto parsed = parse_theme_file(embedded_theme_text(0));
  if (!parsed)
    velm_base::fatal(
        fmt::format("velm-default.toml: embedded asset must parse: {}", display(parsed.error())));
  return ThemePairDefaults{complete_theme(*parsed, Appearance::Light),
                           complete_theme(*parsed, Appearance::Dark)};
}

}  // namespace

const ThemePairDefaults& defaults() {
  static const ThemePairDefaults pair = build_defaults();
  return pair;
}

}  // namespace dozu_du
