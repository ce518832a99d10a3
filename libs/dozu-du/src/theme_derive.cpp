/*
 * Derives a light and a dark theme from one accent colour and writes them as a TOML theme file.
 * Colours are first placed at fixed lightness steps around the accent's hue, then audited for
 * contrast. Failing pairs are nudged apart, after that replaced by the default colours, and as a
 * last resort the whole family becomes the default. A name lookup for hues and the TOML string
 * escaping are here too.
 */
#include "dozu_du/theme_derive.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "velm_base/text_repair.hpp"

namespace dozu_du {
namespace {

using T = ThemeToken;

// Minimum contrast ratios: the first for text on its background, the second for the focus ring on
// a background role.
constexpr double kTextMinimum = 4.5;
constexpr double kFocusMinimum = 3.0;
constexpr int kNudgeRounds = 40;
constexpr int kFallbackRounds = 128;

// The ten background roles, window background through document canvas.
constexpr std::size_t kFirstBackgroundRole = token_index(T::WindowBackground);
// The range check and the loop over background roles need these tokens to be contiguous; a token
// inserted between them joins the muted text and focus ring checks.
constexpr std::size_t kLastBackgroundRole = token_index(T::DocumentCanvas);

struct Pair {
  ThemeToken background;
  ThemeToken foreground;
};

// A token with a foreground in the token table gives one pair, and a background role gives another
// with TextMuted, so WindowBackground is tested against both Text and TextMuted.
std::vector<Pair> referee_pairs() {
  std::vector<Pair> pairs;
  for (std::size_t i = 0; i < kThemeTokenCount; ++i) {
    if (const auto foreground = token_foreground(token_at(i))) pairs.push_back({token_at(i), *foreground});
    if (i >= kFirstBackgroundRole && i <= kLastBackgroundRole) pairs.push_back({token_at(i), T::TextMuted});
  }
  return pairs;
}

// Contrast is measured between opaque colours, so a translucent one is first mixed with what lies
// below it. Black at alpha 128 over white gives (1 - 128/255) * 255 = 127 in each channel.
Rgba over_backdrop(Rgba colour, Rgba backdrop) {
  if (colour.a == 255) return colour;
  const double alpha = colour.a / 255.0;
  const auto mix = [alpha](std::uint8_t under, std::uint8_t over) {
    const double value = std::round((1.0 - alpha) * under + alpha * over);
    return static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
  };
  return Rgba{mix(backdrop.r, colour.r), mix(backdrop.g, colour.g), mix(backdrop.b, colour.b), 255};
}

void referee_one(const Theme& theme, bool dark, const std::vector<Pair>& pairs,
                 std::vector<ContrastFailure>& failures) {
  Rgba backdrop = theme.color(T::WindowBackground);
  backdrop.a = 255;
  const auto shown = [&](ThemeToken token) { return over_backdrop(theme.color(token), backdrop); };
  for (const Pair& pair : pairs) {
    const double ratio = contrast_ratio(shown(pair.background), shown(pair.foreground));
    if (ratio < kTextMinimum)
      failures.push_back({ratio, kTextMinimum, pair.background, pair.foreground, dark});
  }
  const Rgba ring = shown(T::FocusRing);
  for (std::size_t i = kFirstBackgroundRole; i <= kLastBackgroundRole; ++i) {
    const double ratio = contrast_ratio(shown(token_at(i)), ring);
    if (ratio < kFocusMinimum) failures.push_back({ratio, kFocusMinimum, token_at(i), T::FocusRing, dark});
  }
}

// One step of lightness towards the far side of `other`; false when the
// colour is already pinned at 0 or 100.
bool nudge_away(Rgba& colour, double other_lightness) {
  // Hue and saturation are kept. Equal lightness counts as the lighter side and goes up; text at
  // 33 on a background at 97 goes down to about 32.
  const Hsl hsl = rgb_to_hsl(colour);
  const double moved = hsl.lightness >= other_lightness ? std::min(hsl.lightness + 1.0, 100.0)
                                                        : std::max(hsl.lightness - 1.0, 0.0);
  if (std::abs(moved - hsl.lightness) < std::numeric_limits<double>::epsilon()) return false;
  colour = hsl_to_rgb(hsl.hue, hsl.saturation, moved);
  return true;
}

// The background gives way only when the foreground is pinned at 0 or 100. Both are references
// into the theme's colours, so a token moves once per failure: Text failing on three backgrounds
// shifts three steps in one round.
void nudge(ThemeColors& colors, const ContrastFailure& failure) {
  Rgba& background = colors[token_index(failure.background)];
  Rgba& foreground = colors[token_index(failure.foreground)];
  if (nudge_away(foreground, rgb_to_hsl(background).lightness)) return;
  nudge_away(background, rgb_to_hsl(foreground).lightness);
}

void append_theme(std::string& out, std::string_view family_name, std::string_view suffix,
                  std::string_view appearance, const ThemeColors& colors) {
  out += "\n[[themes]]\n";
  out += "name = " + toml_string_literal(fmt::format("{} {}", family_name, suffix)) + "\n";
  out += "appearance = " + toml_string_literal(appearance) + "\n";
  out += "[themes.style]\n";
  for (std::size_t i = 0; i < kThemeTokenCount; ++i) {
    // The keys are quoted because many contain dots: bare, `accent.foreground` would mean a table
    // named `accent` and clash with the colour stored under `accent`.
    out += fmt::format("\"{}\" = \"{}\"\n", token_key(token_at(i)), theme_color_text(colors[i]));
  }
}

Hsl accent_hsl(Rgba accent) { return rgb_to_hsl(accent); }

}  // namespace

// Starts from a copy of the default colours, so tokens not set below, such as the error, warning,
// toast, scrim and shadow roles, keep their defaults. Contrast is not audited here;
// `derive_theme_text` does that afterwards.
ThemeColors derive_theme_colors(Rgba accent, bool dark) {
  const Hsl hsl = accent_hsl(accent);
  const double hue = hsl.hue;
  // Caps the tint of surfaces and text so that a vivid accent colours them only faintly:
  // saturation 80 gives 8 and 6, saturation 3 stays 3 in both.
  const double sn = std::min(hsl.saturation, 8.0);
  const double st = std::min(hsl.saturation, 6.0);
  const auto at = [hue](double saturation, double lightness) {
    return hsl_to_rgb(hue, saturation, lightness);
  };
  const ThemePairDefaults& base = defaults();
  ThemeColors c = dark ? base.dark.colors : base.light.colors;
  const auto set = [&c](ThemeToken token, Rgba colour) { c[token_index(token)] = colour; };
  // Picks the light or the dark theme's lightness.
  const auto l = [dark](double light, double dark_value) { return dark ? dark_value : light; };

  Rgba main = accent;
  main.a = 255;
  // The dark theme lifts the accent to a lightness of at least 65: 40 becomes 65, 80 stays. It has
  // to happen before `main` is used for the accent, ruler marker and focus ring.
  if (dark) main = hsl_to_rgb(hue, hsl.saturation, std::max(hsl.lightness, 65.0));
  set(T::Accent, main);
  set(T::AccentForeground, black_or_white_text(main));
  set(T::ElementHover, at(0, l(93, 21)));
  set(T::ElementHoverForeground, at(st, l(12, 91)));
  set(T::ElementSelected, dark ? at(30, 30) : at(40, 90));
  set(T::ElementSelectedForeground, dark ? at(30, 90) : at(40, 8));
  set(T::ElementActive, dark ? at(20, 22) : at(22, 94));
  set(T::ElementActiveForeground, dark ? at(30, 90) : at(40, 8));
  set(T::Text, at(st, l(12, 91)));
  set(T::TextMuted, at(st, l(33, 78)));
  set(T::TextDisabled, at(st, l(66, 56)));
  set(T::WindowBackground, at(sn, l(97, 12)));
  for (ThemeToken token : {T::SurfaceBackground, T::MenuBarBackground, T::ToolbarBackground}) {
    set(token, at(sn, l(95, 15)));
  }
  set(T::StatusBarBackground, at(sn, l(94, 14)));
  for (ThemeToken token :
       {T::ElevatedSurfaceBackground, T::PanelBackground, T::MenuBackground, T::DialogBackground}) {
    set(token, at(sn, l(100, 19)));
  }
  set(T::DocumentCanvas, at(sn, l(92, 8)));
  set(T::BorderSubtle, at(sn, l(89, 28)));
  set(T::BorderVariant, at(sn, l(89, 28)));
  set(T::Border, at(sn, l(55, 58)));
  set(T::BorderStrong, at(sn, l(40, 72)));
  set(T::ControlBackground, at(sn, l(100, 19)));
  set(T::ControlForeground, at(st, l(12, 91)));
  set(T::ControlBorder, at(sn, l(55, 58)));
  set(T::ControlHover, at(sn, l(96, 24)));
  set(T::ControlActive, at(sn, l(92, 28)));
  set(T::ControlDisabled, at(sn, l(95, 17)));
  set(T::DocumentPage, Rgba{0xFF, 0xFF, 0xFF, 255});
  set(T::DocumentPageBorder, Rgba{0xD7, 0xD7, 0xDB, 255});
  set(T::DocumentCaret, at(hsl.saturation, 40));
  set(T::DocumentSelection, at(45, 88));
  set(T::DocumentSelectionForeground, at(45, 14));
  set(T::DocumentText, Rgba{0x1B, 0x1B, 0x1F, 255});
  set(T::DocumentDarkPaperPage, at(sn, 11.4));
  set(T::DocumentDarkPaperText, at(st, 91.4));
  set(T::RulerBand, at(sn, l(94, 14)));
  set(T::RulerBody, at(sn, l(100, 19)));
  set(T::RulerTick, at(sn, l(55, 58)));
  set(T::RulerMarker, main);
  set(T::RulerLabel, at(st, l(33, 78)));
  set(T::FocusRing, main);
  set(T::GridLine, Rgba{0xE2, 0xE3, 0xE3, 255});
  set(T::GridHeader, at(sn, l(95, 15)));
  set(T::GridHeaderForeground, at(st, l(33, 78)));
  constexpr std::array<Rgba, 6> kReferences = {{
      {0xE8, 0x59, 0x0C, 255},
      {0x2F, 0x9E, 0x44, 255},
      {0x19, 0x71, 0xC2, 255},
      {0x9C, 0x36, 0xB5, 255},
      {0xE6, 0x49, 0x80, 255},
      {0xF0, 0x8C, 0x00, 255},
  }};
  // Relies on DocumentRef1 to DocumentRef6 being consecutive tokens.
  for (std::size_t i = 0; i < kReferences.size(); ++i) c[token_index(T::DocumentRef1) + i] = kReferences[i];
  return c;
}

std::vector<ContrastFailure> contrast_referee(const Theme& light, const Theme& dark) {
  static const std::vector<Pair> pairs = referee_pairs();
  std::vector<ContrastFailure> failures;
  referee_one(light, false, pairs, failures);
  referee_one(dark, true, pairs, failures);
  return failures;
}

// The copied defaults supply the other fields of `Theme`; only the colours are under test.
std::vector<ContrastFailure> audit_derived_family(const ThemeColors& light, const ThemeColors& dark) {
  Theme light_theme = defaults().light;
  Theme dark_theme = defaults().dark;
  light_theme.colors = light;
  dark_theme.colors = dark;
  return contrast_referee(light_theme, dark_theme);
}

DerivedThemeText derive_theme_text(std::string_view family_name, Rgba accent) {
  accent.a = 255;
  ThemeColors light = derive_theme_colors(accent, false);
  ThemeColors dark = derive_theme_colors(accent, true);
  const auto theme_of = [&](bool is_dark) -> ThemeColors& { return is_dark ? dark : light; };
  DerivedThemeText result;

  bool passed = false;
  // `passed` describes the colours as they were before this round's nudges, so what the last round
  // leaves behind is judged by the first round of the fallback loop.
  for (int round = 0; round < kNudgeRounds && !passed; ++round) {
    const std::vector<ContrastFailure> failures = audit_derived_family(light, dark);
    passed = failures.empty();
    for (const ContrastFailure& failure : failures) nudge(theme_of(failure.dark), failure);
  }
  // Resets both colours of each failing pair to the defaults. That can upset another pair, as when
  // Text changes while a background stays derived, hence the new audit each round. A colour once
  // reset stays at its default.
  for (int round = 0; round < kFallbackRounds && !passed; ++round) {
    const std::vector<ContrastFailure> failures = audit_derived_family(light, dark);
    passed = failures.empty();
    for (const ContrastFailure& failure : failures) {
      const Theme& base = failure.dark ? defaults().dark : defaults().light;
      ThemeColors& colors = theme_of(failure.dark);
      colors[token_index(failure.background)] = base.color(failure.background);
      colors[token_index(failure.foreground)] = base.color(failure.foreground);
      result.fallbacks.push_back(
          {DeriveFallbackKind::Pair, failure.dark, failure.background, failure.foreground});
    }
  }
  if (!passed) {
    // The flag and both tokens are fixed fillers; only the kind carries meaning. Pair entries
    // recorded earlier stay in the list.
    result.fallbacks.push_back({DeriveFallbackKind::WholeFamily, false, T::Accent, T::Accent});
    light = defaults().light.colors;
    dark = defaults().dark.colors;
  }
  result.text = theme_family_text(family_name, light, dark);
  return result;
}

std::string_view hue_name(Rgba colour) {
  double hue = std::fmod(rgb_to_hsl(colour).hue, 360.0);
  if (hue < 0.0) hue += 360.0;
  double rounded = std::round(hue);
  // Converting NaN to int is undefined behaviour, so it counts as hue 0.
  if (std::isnan(rounded)) rounded = 0.0;
  // Rounding can reach 360: 359.6 becomes 360 and then 0, which keeps the degrees within 0 to 359.
  const int degrees = static_cast<int>(std::fmod(rounded, 360.0));
  struct Band {
    int upper;
    std::string_view name;
  };
  // Inclusive upper bounds in ascending order; the first band that reaches the value wins, so 8
  // falls in the first and 9 in the second. The first name returns at the end because its hues
  // wrap round zero.
  static constexpr Band kBands[] = {
      {8, "Đỏ Son"},      {31, "Cam Đất"},           {67, "Vàng Hạ"},        {106, "Xanh Nõn Chuối"},
      {141, "Xanh Ngọc"}, {175, "Xanh Thiên Thanh"}, {201, "Xanh Biển Đêm"}, {231, "Chàm"},
      {261, "Tím Huế"},   {291, "Tím Sim"},          {324, "Hồng Mơ"},       {349, "Hồng Đào"},
      {359, "Đỏ Son"},
  };
  for (const Band& band : kBands) {
    if (degrees <= band.upper) return band.name;
  }
  return "Đỏ Son";
}

std::string toml_string_literal(std::string_view text) {
  // TOML must be valid UTF-8, so ill-formed bytes are repaired before escaping.
  const std::string valid = velm_base::to_utf8_lossy(text);
  std::string out;
  out.reserve(valid.size() + 2);
  out += '"';
  for (const char c : valid) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{:04X}", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string theme_family_text(std::string_view family_name, const ThemeColors& light,
                              const ThemeColors& dark) {
  std::string out;
  out.reserve(8192);
  out += "# Generated by Velm Zovuze (--derive-theme / the colour-mix swatches).\n";
  out += "# Safe to edit by hand: this is the file the app reads.\n";
  // The family name has to precede the first `[[themes]]` header, since a key after it would
  // belong to that table.
  out += "name = " + toml_string_literal(family_name) + "\n";
  append_theme(out, family_name, "Light", "light", light);
  append_theme(out, family_name, "Dark", "dark", dark);
  return out;
}

}  // namespace dozu_du
