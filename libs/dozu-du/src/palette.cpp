/*
 * Holds the colour arithmetic for dark paper, the hex forms of colours, the entries of the colour
 * grid and the language codes. Both dark paper functions keep a colour's hue and saturation and
 * bisect its lightness until the contrast just reaches a threshold. The grid entries are mixed
 * once from base colours that pass through the hex parser, and are then kept for the rest of the
 * run.
 */
#include "dozu_du/palette.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "velm_base/ascii.hpp"
#include "velm_base/hex.hpp"
#include "velm_base/text_repair.hpp"

namespace dozu_du {
namespace {

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Each channel 255 − floor((255 − c)(255 − p) / 255): the colour screened
// over the paper.
Rgba screen_over(Rgba colour, Rgba paper) {
  // Never darker than the paper: c = 128 over p = 32 gives 255 - 127 * 223 / 255 = 255 - 111 =
  // 144.
  const auto channel = [](std::uint8_t c, std::uint8_t p) {
    return static_cast<std::uint8_t>(255 - ((255 - c) * (255 - p)) / 255);
  };
  return {channel(colour.r, paper.r), channel(colour.g, paper.g), channel(colour.b, paper.b), 255};
}

// Eighteen halvings narrow a lightness range of 100 to about 0.0004.
constexpr int kBisections = 18;

}  // namespace

std::optional<Rgba> parse_hex_color(std::string_view text) noexcept {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  // Removes a single "#", after the trimming, so a space behind it is not skipped and makes the
  // text invalid.
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() == 6) return velm_base::parse_hex_rgb(text);
  if (text.size() != 3) return std::nullopt;
  std::array<std::uint8_t, 3> digits{};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int d = velm_base::hex_digit_value(text[i]);
    if (d < 0) return std::nullopt;
    digits[i] = static_cast<std::uint8_t>(d);
  }
  // Times 17 doubles a hex digit: "a" is 10 and becomes 170, which is "aa".
  return Rgba{static_cast<std::uint8_t>(digits[0] * 17), static_cast<std::uint8_t>(digits[1] * 17),
              static_cast<std::uint8_t>(digits[2] * 17), 255};
}

// Formatted rather than joined with `+`: GCC 12 at -O3 reports a false
// overlap (-Wrestrict) in the inlined string insert.
std::string hex_color_text(Rgba colour) { return fmt::format("#{}", velm_base::hex_rgb_text(colour)); }

// Finds the lowest lightness that still reads at 2:1 once screened over the paper. The colour's
// own lightness plays no part; an empty result means dark paper is off.
std::optional<Rgba> dark_paper_fill_color(const DarkPaper& dark_paper, Rgba colour) {
  if (!dark_paper.enabled) return std::nullopt;
  const Hsl hsl = rgb_to_hsl(colour);
  const Rgba paper = opaque(dark_paper.paper);
  const auto at = [&](double lightness) { return hsl_to_rgb(hsl.hue, hsl.saturation, lightness); };
  const auto passes = [&](double lightness) {
    return lightness > 0.0 && contrast_ratio(screen_over(at(lightness), paper), paper) >= 2.0;
  };
  // If even full lightness falls short, it is returned as the best available.
  if (!passes(100.0)) return at(100.0);
  double lo = 0.0;
  double hi = 100.0;
  // `hi` has always passed the test, so returning it keeps the contrast.
  for (int i = 0; i < kBisections; ++i) {
    const double mid = (lo + hi) / 2.0;
    (passes(mid) ? hi : lo) = mid;
  }
  return at(hi);
}

Rgba dark_paper_text_color(const DarkPaper& dark_paper, Rgba colour, Rgba background) {
  if (!dark_paper.enabled) return colour;
  const int chroma = std::max({colour.r, colour.g, colour.b}) - std::min({colour.r, colour.g, colour.b});
  // Dark near-greys, with a channel spread of at most 25, take the paper's own text colour
  // whatever the background.
  if (chroma / 255.0 <= 0.1 && relative_luminance(colour) < 0.18) return dark_paper.text;
  const Rgba back = opaque(background);
  // Contrast is measured without alpha, but a colour that passes is returned untouched.
  if (contrast_ratio(opaque(colour), back) >= 4.5) return colour;
  const Hsl hsl = rgb_to_hsl(colour);
  const auto at = [&](double lightness) { return hsl_to_rgb(hsl.hue, hsl.saturation, lightness); };
  const Rgba white{255, 255, 255, 255};
  const double target = black_or_white_text(back) == white ? 100.0 : 0.0;
  if (contrast_ratio(at(target), back) < 4.5) return at(target);
  // `lo` starts at the failing colour and `hi` at the passing end. With a target of 0, `lo` is the
  // larger number, and the halving works just the same.
  double lo = hsl.lightness;
  double hi = target;
  for (int i = 0; i < kBisections; ++i) {
    const double mid = (lo + hi) / 2.0;
    (contrast_ratio(at(mid), back) >= 4.5 ? hi : lo) = mid;
  }
  return at(hi);
}

std::span<const ColourGridEntry> colour_grid_entries() {
  static const std::vector<ColourGridEntry> entries = [] {
    static constexpr std::array<float, 6> kFactor = {0.8f, 0.55f, 0.3f, 0.18f, 0.36f, 0.55f};
    std::vector<ColourGridEntry> out;
    out.reserve(60);
    for (std::size_t row = 0; row < 6; ++row) {
      const float f = kFactor[row];
      for (std::size_t column = 0; column < kColourGridBases.size(); ++column) {
        const Rgba base = parse_hex_color(kColourGridBases[column]).value_or(Rgba{});
        const auto channel = [&](std::uint8_t c) {
          const float value = static_cast<float>(c);
          // The first three rows mix towards white, the others towards black: a channel of 100
          // becomes 224 in row 0 and 82 in row 3.
          const float mixed = row < 3 ? value + (255.0f - value) * f : value * (1.0f - f);
          return static_cast<std::uint8_t>(std::clamp(std::round(mixed), 0.0f, 255.0f));
        };
        const Rgba mixed{channel(base.r), channel(base.g), channel(base.b), 255};
        // Stored without the leading "#", row by row.
        out.push_back({hex_color_text(mixed).substr(1), column, row});
      }
    }
    return out;
  }();
  return entries;
}

// Only the whole code matches, in either case: " VI " is accepted, "vi-VN" is not.
std::optional<UiLang> parse_lang_code(std::string_view text) noexcept {
  const std::string_view code = velm_base::trim_unicode_white_space(text);
  if (velm_base::ascii_iequals(code, "vi")) return UiLang::Vi;
  if (velm_base::ascii_iequals(code, "en")) return UiLang::En;
  return std::nullopt;
}

std::string_view lang_code(UiLang lang) noexcept { return lang == UiLang::Vi ? "vi" : "en"; }

}  // namespace dozu_du
