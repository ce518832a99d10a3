#pragma once
// Document themes: the font scheme (theme fonts named by w:rFonts theme
// attributes), the colour scheme, DrawingML colour elements with their
// transforms, and the colour arithmetic the rest of the program shares
// (HSL transforms, theme slots, spreadsheet tints).
//
// Packed colours are 32-bit words: red in bits 0-7, green 8-15, blue 16-23,
// alpha 24-31 (0 where a function produces no alpha).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <velm_base/colour.hpp>
#include <velm_xmltree/tree.hpp>

namespace velm_dml {

using velm_xmltree::NodeId;
using velm_xmltree::XmlTree;

// ---- Theme fonts ----------------------------------------------------------

struct ThemeFonts {
  std::vector<std::pair<std::string, std::string>> major_fonts;  // (script, typeface)
  std::vector<std::pair<std::string, std::string>> minor_fonts;
  std::optional<std::string> major_latin, major_ea, major_cs;
  std::optional<std::string> minor_latin, minor_ea, minor_cs;
  friend bool operator==(const ThemeFonts&, const ThemeFonts&) = default;
};

// A theme part that does not parse gives empty fonts (and a diagnostic line).
ThemeFonts parse_theme_fonts(std::string_view bytes);
// Adds the majorFont/minorFont groups found at or below `node` to `fonts`.
void read_font_scheme(const XmlTree& tree, NodeId node, ThemeFonts& fonts);
// The typeface a theme font name ("minorHAnsi", ...) stands for; the script
// picks a per-script entry for the Ascii/HAnsi names.
std::optional<std::string> theme_font_typeface(const ThemeFonts& fonts, std::string_view name,
                                               std::optional<std::string_view> script);
// "Viet" for "vi" and "vi-*" in any letter case; nothing otherwise.
std::optional<std::string> theme_script_for_lang(std::string_view tag);

// ---- Colours ----------------------------------------------------------------

using PackedColor = std::uint32_t;
using velm_base::Rgba;

// The colour's own alpha is not packed: `alpha` is.
constexpr PackedColor pack_rgb(Rgba rgb, std::uint8_t alpha = 0) noexcept {
  return static_cast<PackedColor>(rgb.r) | (static_cast<PackedColor>(rgb.g) << 8) |
         (static_cast<PackedColor>(rgb.b) << 16) | (static_cast<PackedColor>(alpha) << 24);
}
// The opaque colour of a packed word; its alpha byte is dropped.
constexpr Rgba unpack_rgb(PackedColor c) noexcept {
  return {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
          static_cast<std::uint8_t>((c >> 16) & 0xFF), 255};
}

enum class SchemeColor : std::uint8_t {
  dk1, lt1, dk2, lt2, accent1, accent2, accent3, accent4, accent5, accent6, hlink, folHlink,
  bg1, tx1, bg2, tx2, phClr,
};

// Twelve slots dk1, lt1, dk2, lt2, accent1..6, hlink, folHlink.
struct ThemeColors {
  std::array<Rgba, 12> slots{};
  friend bool operator==(const ThemeColors&, const ThemeColors&) = default;
};

struct DocumentTheme {
  ThemeFonts fonts;
  ThemeColors colors;
  friend bool operator==(const DocumentTheme&, const DocumentTheme&) = default;
};

struct ColorTransform {
  enum class Kind : std::uint8_t { LumMod, LumOff, Tint, Shade, Alpha, SatMod };
  Kind kind;
  std::int32_t value;  // 1/100000 units
  friend bool operator==(const ColorTransform&, const ColorTransform&) = default;
};

struct DmlColor {
  enum class Kind : std::uint8_t { Rgb, Scheme, System, Preset };
  Kind kind = Kind::Rgb;
  Rgba rgb{};                              // Rgb, System, Preset (opaque)
  SchemeColor scheme = SchemeColor::dk1;   // Scheme
  std::vector<ColorTransform> transforms;  // document order
  friend bool operator==(const DmlColor&, const DmlColor&) = default;
};

// The map every caller passes to theme_color_by_index: bg1, tx1, bg2, tx2 ->
// lt1, dk1, lt2, dk2.
inline constexpr std::array<SchemeColor, 4> kDefaultColorMap{SchemeColor::lt1, SchemeColor::dk1,
                                                             SchemeColor::lt2, SchemeColor::dk2};

bool is_color_element(std::string_view local_name) noexcept;
// The colour of `node` when it is a colour element, else of its first colour
// element child.
std::optional<DmlColor> read_color(const XmlTree& tree, NodeId node);
std::optional<Rgba> preset_color_rgb(std::string_view name);
std::optional<SchemeColor> scheme_color_from_name(std::string_view name);
PackedColor apply_color_transforms(PackedColor color, const std::vector<ColorTransform>& transforms);
PackedColor dml_hsl_to_rgb(double hue, double lightness, double saturation);
PackedColor apply_tint(PackedColor color, double tint);
// Slots 0-11 directly; bg1/tx1/bg2/tx2 through `map`; phClr, an index past
// phClr, and a map entry that points back into the map give black.
PackedColor theme_color_by_index(const ThemeColors& colors, std::uint32_t index,
                                 const std::array<SchemeColor, 4>& map = kDefaultColorMap);

struct ThemeSchemes {
  std::optional<NodeId> color_scheme;
  std::optional<NodeId> font_scheme;
};
ThemeSchemes find_theme_schemes(const XmlTree& tree, NodeId node);
// None without a root, without a colour scheme, or with any of the twelve
// slots unset.
std::optional<DocumentTheme> parse_theme_colors(const XmlTree& tree);

// ---- The theme part ---------------------------------------------------------

// What a document's theme part gives its pages, read once where the
// package is loaded: the font scheme, and the colour scheme when all twelve
// slots read.
struct ThemePart {
  ThemeFonts fonts;
  std::optional<ThemeColors> colors;
  friend bool operator==(const ThemePart&, const ThemePart&) = default;
};
// One parse of the part's bytes; bytes that do not parse give empty fonts,
// no colours and one diagnostic line.
ThemePart read_theme_part(std::string_view bytes);

}  // namespace velm_dml
