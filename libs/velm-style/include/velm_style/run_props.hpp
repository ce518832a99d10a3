#pragma once
// Character formatting as layers (document defaults, the paragraph style's
// and the character style's basedOn chains, the run's own properties), the
// run style accumulated over them, and theme-font resolution of the four
// font slots.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <velm_wml/props.hpp>
#include <velm_wml/props_by_name.hpp>

// Declared only: a file that needs run properties does not compile the
// document model or the theme.
namespace velm_dml {
struct ThemeFonts;
}
namespace velm_wml {
struct WmlRun;
}

namespace velm_style {

inline constexpr std::uint32_t kMinFontHalfPoints = 1;
inline constexpr std::uint32_t kMaxFontHalfPoints = 3276;

struct RPrLayer {
  std::optional<std::string> ascii, h_ansi, east_asia, cs;                          // rFonts family names
  std::optional<std::string> ascii_theme, h_ansi_theme, east_asia_theme, cs_theme;  // "minorHAnsi" ...
  std::optional<velm_wml::WmlColour> color;                                         // `color` val
  std::optional<std::string> underline;   // `u` val; "single" when `u` has none
  std::optional<std::string> vert_align;  // "superscript", "subscript", "baseline" ...
  std::optional<velm_wml::WmlColour> shd_fill;
  std::optional<std::string> highlight;
  std::optional<std::uint32_t> sz;    // half-points, 1 to 3276
  std::optional<float> char_spacing;  // twips, -31680 to 31680
  std::optional<float> char_scale;    // percent, 1 to 600
  std::optional<bool> bold, italic, strike;
  friend bool operator==(const RPrLayer&, const RPrLayer&) = default;
};

// Run formatting accumulated over layers.
struct ResolvedRunStyle {
  std::optional<std::string> font_ascii, font_h_ansi, font_east_asia, font_cs;
  std::optional<velm_wml::WmlColour> color;
  std::optional<std::string> vert_align;
  std::optional<velm_wml::WmlColour> shd_fill;
  std::optional<std::string> highlight;
  std::optional<std::string> underline;
  std::optional<std::uint32_t> sz;
  float char_spacing = 0.0f;
  float char_scale = 0.0f;  // 0 means that no layer set it
  bool bold = false, italic = false, strike = false;
  friend bool operator==(const ResolvedRunStyle&, const ResolvedRunStyle&) = default;
};

// A body run's own layer and its character style id (`rStyle`).
struct DirectRunProps {
  RPrLayer layer;
  std::optional<std::string> style_id;
  friend bool operator==(const DirectRunProps&, const DirectRunProps&) = default;
};

// The layer of an `rPr` element's values as the model read them (a style's
// or the document defaults'). Never fails.
RPrLayer rpr_layer_from_values(std::span<const velm_wml::RprChildValue> values);

// The layer of a body run: the model's typed run properties, then the values
// of the `rPr` children the model keeps verbatim (which override them, and
// are the only source of theme fonts, `w` and `spacing`), then `rStyle`, as
// the model read them: no XML is read.
DirectRunProps parse_run_props(const velm_wml::WmlRun& run);

// Lays one layer over `style`: font slots through the theme (a theme
// attribute wins over an explicit name of the same layer; a theme name the
// theme cannot resolve falls back to it), then size, texts, spacing and
// scale. The three toggles are left to the callers that combine layers.
void resolve_run_fonts(ResolvedRunStyle& style, const RPrLayer& layer,
                       const velm_dml::ThemeFonts* theme_fonts, std::optional<std::string_view> theme_script);

}  // namespace velm_style
