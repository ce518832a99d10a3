#pragma once
// A whole theme family from one accent colour: the light and dark colours,
// the contrast referee that checks text pairs and the focus ring, the repair
// that nudges or resets what fails, and the theme-file text of the result.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dozu_du/colour.hpp"
#include "dozu_du/theme.hpp"

namespace dozu_du {

using ThemeColors = std::array<Rgba, kThemeTokenCount>;

// One failed check: the measured ratio, the minimum it had to reach (4.5 for
// text, 3.0 for the focus ring), the pair and the theme it failed in.
struct ContrastFailure {
  double ratio = 0.0;
  double minimum = 0.0;
  ThemeToken background = ThemeToken::Accent;
  ThemeToken foreground = ThemeToken::Accent;
  bool dark = false;
};

enum class DeriveFallbackKind : std::uint8_t { Pair, WholeFamily };

// A pair reset to velm-default's values, or the whole family replaced.
struct DeriveFallback {
  DeriveFallbackKind kind = DeriveFallbackKind::Pair;
  bool dark = false;
  ThemeToken background = ThemeToken::Accent;
  ThemeToken foreground = ThemeToken::Accent;
  bool operator==(const DeriveFallback&) const = default;
};

struct DerivedThemeText {
  std::string text;
  std::vector<DeriveFallback> fallbacks;
};

// The 64 colours of one theme derived from the accent, in token order.
ThemeColors derive_theme_colors(Rgba accent, bool dark);

// Every text pair below 4.5 and every background role whose focus ring is
// below 3.0, light theme first; translucent colours are composited over the
// theme's window background before measuring.
std::vector<ContrastFailure> contrast_referee(const Theme& light, const Theme& dark);

// The referee's findings for two colour sets, with velm-default's textures
// and appearances.
std::vector<ContrastFailure> audit_derived_family(const ThemeColors& light, const ThemeColors& dark);

// The theme-file text of the family derived from the accent (made opaque),
// repaired until the referee passes, and the fallbacks the repair needed.
DerivedThemeText derive_theme_text(std::string_view family_name, Rgba accent);

// The Vietnamese name of the colour's hue.
std::string_view hue_name(Rgba colour);

// The text as a TOML basic string: double quotes, with quotes, backslashes
// and control characters escaped; bytes that are not UTF-8 become U+FFFD.
std::string toml_string_literal(std::string_view text);

// The theme-file text of a family: the two comment lines, the name, and a
// light and a dark entry with all 64 colours in token order.
std::string theme_family_text(std::string_view family_name, const ThemeColors& light,
                              const ThemeColors& dark);

}  // namespace dozu_du
