/*
 * Reads fonts and colours out of a theme's XML tree and does the arithmetic that turns a stored
 * colour into a packed one. read_theme_part parses the bytes, collects fonts from the whole tree,
 * then asks parse_theme_colors for the twelve slots; either half can be absent without losing the
 * other. Colours pass through read_color, which keeps the base colour and its transforms apart,
 * and apply_color_transforms, which combines them in HSL. Values that cannot be read become
 * nullopt or are skipped, not reported, except for a part whose XML does not parse.
 */
#include "velm_dml/theme.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "velm_base/ascii.hpp"
#include "velm_base/diag.hpp"
#include "velm_base/hex.hpp"
#include "velm_base/number.hpp"
#include "velm_base/text_repair.hpp"
#include "velm_xmltree/node.hpp"

#include "text_util.hpp"

namespace velm_dml {
namespace {

using velm_xmltree::XmlChild;
using velm_xmltree::XmlElement;

// Double-precision machine epsilon, the limit under which chroma or saturation counts as zero.
// Channels are multiples of 1/255, so in to_hsl only true greys fall below it.
constexpr double kEpsilon = 2.220446049250313e-16;

std::optional<XmlElement> view(const XmlTree& tree, NodeId id) {
  return velm_xmltree::element_view(tree, id);
}

std::string_view local_of(const XmlElement& e) { return velm_xmltree::element_local_name(e); }

// Visits element children of `id` in document order.
template <typename F>
void for_each_element_child(const XmlTree& tree, NodeId id, F&& f) {
  for (const XmlChild& child : tree.children_of(id)) {
    if (child.is_element()) f(child.node);
  }
}

// Pre-order walk that does not descend into elements `visit` claims (returns
// true for). Iterative: a hostile part may nest deeply.
template <typename F>
void walk_claiming(const XmlTree& tree, NodeId start, F&& visit) {
  std::vector<NodeId> stack{start};
  while (!stack.empty()) {
    const NodeId id = stack.back();
    stack.pop_back();
    const auto element = view(tree, id);
    if (!element) continue;
    if (visit(id, *element)) continue;
    const auto children = tree.children_of(id);
    // Children go on the stack in reverse so that the first child is popped first. This keeps the
    // walk in document order, which callers rely on when a later element replaces an earlier one.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (it->is_element()) stack.push_back(it->node);
    }
  }
}

// An empty typeface counts as absent, so lookups never hand out an empty font name.
std::optional<std::string> typeface_of(const XmlElement& e) {
  auto value = velm_xmltree::attr_value(e, "typeface");
  if (value && value->empty()) return std::nullopt;
  return value;
}

// Fills one half of `fonts`, chosen by `major`. A repeated latin, ea or cs element overwrites the
// earlier one, even with nullopt when its typeface is missing or empty. Script entries are
// appended, and only when both script and typeface are present.
void read_font_group(const XmlTree& tree, NodeId group, bool major, ThemeFonts& fonts) {
  auto& list = major ? fonts.major_fonts : fonts.minor_fonts;
  auto& latin = major ? fonts.major_latin : fonts.minor_latin;
  auto& ea = major ? fonts.major_ea : fonts.minor_ea;
  auto& cs = major ? fonts.major_cs : fonts.minor_cs;
  for_each_element_child(tree, group, [&](NodeId child) {
    const auto e = view(tree, child);
    if (!e) return;
    auto typeface = typeface_of(*e);
    const auto name = local_of(*e);
    if (name == "latin") {
      latin = std::move(typeface);
    } else if (name == "ea") {
      ea = std::move(typeface);
    } else if (name == "cs") {
      cs = std::move(typeface);
    } else if (name == "font") {
      auto script = velm_xmltree::attr_value(*e, "script");
      if (typeface && script) list.emplace_back(std::move(*script), std::move(*typeface));
    }
  });
}

// `pair` must not be empty, since front() is read unchecked; srgb_digits passes exactly two
// characters. Two digits give at most 255, so the final cast loses nothing.
std::optional<std::uint8_t> hex_byte(std::string_view pair) {
  // Mirrors a radix-16 integer parse: two hex digits, or "+" and one digit.
  std::string_view digits = pair;
  if (digits.front() == '+') digits.remove_prefix(1);
  unsigned value = 0;
  for (const char c : digits) {
    const int d = velm_base::hex_digit_value(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(d);
  }
  return static_cast<std::uint8_t>(value);
}

struct Hsl {
  double h = 0, s = 0, l = 0;
};

// Converts to hue, lightness and saturation, each in 0..1, with hue as a fraction of the full
// circle. Magenta (FF00FF) has max 1 and min 0, so l is 0.5 and s is 1; h is (0 - 1) / 1 = -1,
// which divided by 6 and wrapped becomes 0.8333.
Hsl to_hsl(PackedColor color) {
  const Rgba rgb = unpack_rgb(color);
  const double r = rgb.r / 255.0, g = rgb.g / 255.0, b = rgb.b / 255.0;
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  Hsl out;
  out.l = (max + min) / 2;
  const double delta = max - min;
  // Greys leave with h and s at 0. Going on would divide by a zero delta, and for black or white
  // the saturation divisor would be zero too.
  if (std::fabs(delta) < kEpsilon) return out;
  out.s = out.l <= 0.5 ? delta / (max + min) : delta / (2 - max - min);
  double h = 0;
  if (r == max) {
    h = (g - b) / delta;
  } else if (g == max) {
    h = 2 + (b - r) / delta;
  } else {
    h = 4 + (r - g) / delta;
  }
  // fmod keeps the sign of its first operand, so a hue just below red is still negative here and
  // needs the added 1.
  out.h = std::fmod(h / 6, 1.0);
  if (out.h < 0) out.h += 1;
  return out;
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

std::uint8_t channel_byte(double v) {
  return static_cast<std::uint8_t>(std::clamp(velm_base::round_half_away(v * 255.0), 0.0, 255.0));
}

struct TransformName {
  std::string_view name;
  ColorTransform::Kind kind;
  std::int64_t minimum, maximum;
};
// Ranges are in units of 1/100000, so 100000 means 1.0 and the upper limit for lumMod and satMod
// is a factor of 1000. Every limit fits in 32 bits, which the narrowing cast in read_color depends
// on.
constexpr TransformName kTransforms[] = {
    {"lumMod", ColorTransform::Kind::LumMod, 0, 100000000},
    {"lumOff", ColorTransform::Kind::LumOff, -100000, 100000},
    {"tint", ColorTransform::Kind::Tint, 0, 100000},
    {"shade", ColorTransform::Kind::Shade, 0, 100000},
    {"alpha", ColorTransform::Kind::Alpha, 0, 100000},
    {"satMod", ColorTransform::Kind::SatMod, 0, 100000000},
};

// The digits of `srgbClr`: Unicode white space around them allowed, each
// pair read as a radix-16 integer parse reads it ("+F" is 15).
std::optional<Rgba> srgb_digits(std::string_view text) {
  const std::string_view trimmed = velm_base::trim_unicode_white_space(text);
  // The size counts bytes, not characters, and a leading '#' makes seven, so "#FF0000" is
  // rejected.
  if (trimmed.size() != 6) return std::nullopt;
  std::array<std::uint8_t, 3> rgb{};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto pair = trimmed.substr(i * 2, 2);
    if (static_cast<unsigned char>(pair[0]) >= 0x80 || static_cast<unsigned char>(pair[1]) >= 0x80) {
      return std::nullopt;
    }
    const auto byte = hex_byte(pair);
    if (!byte) return std::nullopt;
    rgb[i] = *byte;
  }
  return Rgba{rgb[0], rgb[1], rgb[2], 255};
}

}  // namespace

// ---- Theme fonts ------------------------------------------------------------

ThemeFonts parse_theme_fonts(std::string_view bytes) { return read_theme_part(bytes).fonts; }

// `node` may be the font scheme itself or any ancestor, since the walk searches downward for the
// two groups. If a group occurs twice, both are read into the same fields and their script lists
// add up.
void read_font_scheme(const XmlTree& tree, NodeId node, ThemeFonts& fonts) {
  walk_claiming(tree, node, [&](NodeId id, const XmlElement& e) {
    const auto name = local_of(e);
    if (name == "majorFont" || name == "minorFont") {
      read_font_group(tree, id, name == "majorFont", fonts);
      return true;
    }
    return false;
  });
}

// Only the Ascii and HAnsi names consult `script`. The first entry with that exact script wins,
// and without a match the latin face is returned, which may itself be nullopt. EastAsia and Bidi
// names ignore `script`, and unknown names give nullopt.
std::optional<std::string> theme_font_typeface(const ThemeFonts& fonts, std::string_view name,
                                               std::optional<std::string_view> script) {
  const auto by_script = [&](const auto& list,
                             const std::optional<std::string>& latin) -> std::optional<std::string> {
    if (script) {
      for (const auto& [entry_script, typeface] : list) {
        if (entry_script == *script) return typeface;
      }
    }
    return latin;
  };
  if (name == "majorAscii" || name == "majorHAnsi") return by_script(fonts.major_fonts, fonts.major_latin);
  if (name == "minorAscii" || name == "minorHAnsi") return by_script(fonts.minor_fonts, fonts.minor_latin);
  if (name == "majorEastAsia") return fonts.major_ea;
  if (name == "minorEastAsia") return fonts.minor_ea;
  if (name == "majorBidi") return fonts.major_cs;
  if (name == "minorBidi") return fonts.minor_cs;
  return std::nullopt;
}

std::optional<std::string> theme_script_for_lang(std::string_view tag) {
  const std::string lower = velm_base::ascii_lowered(tag);
  // Matches the language alone or followed by a subtag, without regard to ASCII case: "vi" and
  // "VI-vn" match, "vie" does not.
  if (lower == "vi" || (lower.size() >= 3 && lower.starts_with("vi-"))) return "Viet";
  return std::nullopt;
}

// ---- Colours ----------------------------------------------------------------

bool is_color_element(std::string_view name) noexcept {
  return name == "srgbClr" || name == "schemeClr" || name == "sysClr" || name == "prstClr";
}

// Names match exactly, including case. A name outside the table gives nullopt, and read_color then
// drops the whole colour.
std::optional<Rgba> preset_color_rgb(std::string_view name) {
  struct Named {
    std::string_view name;
    Rgba rgb;
  };
  static constexpr Named kNamed[] = {
      {"red", {0xFF, 0, 0}},        {"lime", {0, 0xFF, 0}},        {"blue", {0, 0, 0xFF}},
      {"aqua", {0, 0xFF, 0xFF}},    {"cyan", {0, 0xFF, 0xFF}},     {"gray", {0x80, 0x80, 0x80}},
      {"grey", {0x80, 0x80, 0x80}}, {"teal", {0, 0x80, 0x80}},     {"navy", {0, 0, 0x80}},
      {"black", {0, 0, 0}},         {"white", {0xFF, 0xFF, 0xFF}}, {"green", {0, 0x80, 0}},
      {"olive", {0x80, 0x80, 0}},   {"yellow", {0xFF, 0xFF, 0}},   {"silver", {0xC0, 0xC0, 0xC0}},
      {"maroon", {0x80, 0, 0}},     {"purple", {0x80, 0, 0x80}},   {"orange", {0xFF, 0xA5, 0}},
      {"fuchsia", {0xFF, 0, 0xFF}}, {"magenta", {0xFF, 0, 0xFF}},
  };
  for (const auto& n : kNamed) {
    if (n.name == name) return n.rgb;
  }
  return std::nullopt;
}

std::optional<SchemeColor> scheme_color_from_name(std::string_view name) {
  // The position in this list is cast straight to SchemeColor, so the order must stay in step with
  // that enum. The first twelve names are also the theme's slot indices; bg1 to tx2 follow at 12
  // to 15 and phClr at 16.
  static constexpr std::string_view kNames[] = {
      "dk1",     "lt1",   "dk2",      "lt2", "accent1", "accent2", "accent3", "accent4", "accent5",
      "accent6", "hlink", "folHlink", "bg1", "tx1",     "bg2",     "tx2",     "phClr"};
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    if (kNames[i] == name) return static_cast<SchemeColor>(i);
  }
  return std::nullopt;
}

// Accepts either a colour element or a parent holding one, such as a fill or a theme slot. In a
// parent, the first colour child decides: if its value is unreadable the result is nullopt, and
// later children are not tried.
std::optional<DmlColor> read_color(const XmlTree& tree, NodeId node) {
  auto element = view(tree, node);
  if (!element) return std::nullopt;
  NodeId color_node = node;
  if (!is_color_element(local_of(*element))) {
    element.reset();
    for (const XmlChild& child : tree.children_of(node)) {
      if (!child.is_element()) continue;
      auto e = view(tree, child.node);
      if (e && is_color_element(local_of(*e))) {
        element = std::move(e);
        color_node = child.node;
        break;
      }
    }
    if (!element) return std::nullopt;
  }
  DmlColor color;
  const auto name = local_of(*element);
  const auto attr = [&](std::string_view local) { return velm_xmltree::attr_value(*element, local); };
  if (name == "srgbClr" || name == "sysClr" || name == "prstClr") {
    // A system colour carries its resolved RGB in lastClr, while val only names it, so a sysClr
    // without lastClr cannot be read.
    const auto text = attr(name == "sysClr" ? "lastClr" : "val");
    if (!text) return std::nullopt;
    const auto rgb = name == "prstClr" ? preset_color_rgb(*text) : srgb_digits(*text);
    if (!rgb) return std::nullopt;
    color.rgb = *rgb;
    color.kind = name == "srgbClr" ? DmlColor::Kind::Rgb
                                   : (name == "sysClr" ? DmlColor::Kind::System : DmlColor::Kind::Preset);
  } else {
    const auto text = attr("val");
    const auto scheme = text ? scheme_color_from_name(*text) : std::nullopt;
    if (!scheme) return std::nullopt;
    color.kind = DmlColor::Kind::Scheme;
    color.scheme = *scheme;
  }
  // Transforms keep document order because applying them is order-dependent. Unknown elements and
  // values that attr_i64 does not return are skipped, and the colour itself survives.
  for_each_element_child(tree, color_node, [&](NodeId child) {
    const auto e = view(tree, child);
    if (!e) return;
    for (const auto& t : kTransforms) {
      if (local_of(*e) != t.name) continue;
      if (const auto value = velm_xmltree::attr_i64(*e, "val", t.minimum, t.maximum)) {
        color.transforms.push_back({t.kind, static_cast<std::int32_t>(*value)});
      }
    }
  });
  return color;
}

// Takes lightness before saturation, unlike the field order of Hsl. For h 0, l 0.5, s 1, q is 1
// and p is 0; red samples 1/3 and gets q, while green and blue sample 0 and 2/3 and get p, giving
// FF0000.
PackedColor dml_hsl_to_rgb(double h, double l, double s) {
  if (std::fabs(s) < kEpsilon) {
    const std::uint8_t grey = channel_byte(l);
    return pack_rgb({grey, grey, grey});
  }
  const double q = l <= 0.5 ? l * (1 + s) : l + s - l * s;
  const double p = 2 * l - q;
  const auto channel = [&](double t) {
    t = std::fmod(t, 1.0);
    if (t < 0) t += 1;
    if (t < 1.0 / 6.0) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6;
    return p;
  };
  return pack_rgb(
      {channel_byte(channel(h + 1.0 / 3.0)), channel_byte(channel(h)), channel_byte(channel(h - 1.0 / 3.0))});
}

// Applies transforms in list order, clamping after each step. Starting at lightness 0.5, lumMod
// 50000 then lumOff 50000 gives 0.25 and then 0.75; the reverse order gives 1.0 and then 0.5. The
// input's own alpha is ignored: the result is opaque unless an alpha transform sets it, and the
// last such transform wins.
PackedColor apply_color_transforms(PackedColor color, const std::vector<ColorTransform>& transforms) {
  const Rgba rgb = unpack_rgb(color);
  if (transforms.empty()) return pack_rgb(rgb, 255);
  Hsl hsl = to_hsl(color);
  std::uint8_t alpha = 255;
  bool changed_hsl = false;
  for (const ColorTransform& t : transforms) {
    const double v = t.value / 100000.0;
    switch (t.kind) {
      case ColorTransform::Kind::LumMod:
      case ColorTransform::Kind::Shade:
        hsl.l = clamp01(hsl.l * v);
        break;
      case ColorTransform::Kind::LumOff:
        hsl.l = clamp01(hsl.l + v);
        break;
      case ColorTransform::Kind::Tint:
        // Moves lightness toward white: 0.5 with v 0.4 becomes 0.2 + 0.6 = 0.8.
        hsl.l = clamp01(hsl.l * v + (1 - v));
        break;
      case ColorTransform::Kind::SatMod:
        hsl.s = clamp01(hsl.s * v);
        break;
      case ColorTransform::Kind::Alpha:
        alpha = static_cast<std::uint8_t>(std::clamp(velm_base::round_half_away(v * 255.0), 0.0, 255.0));
        continue;
    }
    changed_hsl = true;
  }
  // With alpha as the only change the original channels are returned as they were, without
  // rounding from a trip through HSL.
  if (!changed_hsl) return pack_rgb(rgb, alpha);
  // The top byte of a packed colour is alpha, so it is masked off and replaced.
  return (dml_hsl_to_rgb(hsl.h, hsl.l, hsl.s) & 0x00FFFFFFu) | (static_cast<PackedColor>(alpha) << 24);
}

PackedColor apply_tint(PackedColor color, double tint) {
  if (tint == 0 || !std::isfinite(tint)) return color;
  Hsl hsl = to_hsl(color);
  tint = std::clamp(tint, -1.0, 1.0);
  hsl.l = tint < 0 ? hsl.l * (1 + tint) : hsl.l * (1 - tint) + tint;
  return dml_hsl_to_rgb(hsl.h, clamp01(hsl.l), hsl.s);
}

// Indices 0 to 11 read a slot directly, and 12 to 15 go through `map`, so index 12 with lt1 in
// map[0] reads slot 1. Anything else gives 0, whose alpha byte is also zero, unlike opaque black.
PackedColor theme_color_by_index(const ThemeColors& colors, std::uint32_t index,
                                 const std::array<SchemeColor, 4>& map) {
  if (index < 12) return pack_rgb(colors.slots[index]);
  if (index < 16) {
    const auto target = static_cast<std::uint32_t>(map[index - 12]);
    // A map entry naming bg1..tx2 again would look itself up forever.
    if (target >= 12) return 0;
    return pack_rgb(colors.slots[target]);
  }
  return 0;
}

// When a scheme element occurs more than once, the last in document order wins.
ThemeSchemes find_theme_schemes(const XmlTree& tree, NodeId node) {
  ThemeSchemes found;
  walk_claiming(tree, node, [&](NodeId id, const XmlElement& e) {
    const auto name = local_of(e);
    if (name == "clrScheme") {
      found.color_scheme = id;
      return true;
    }
    if (name == "fontScheme") {
      found.font_scheme = id;
      return true;
    }
    return false;
  });
  return found;
}

// All or nothing: a single empty slot out of the twelve makes the result nullopt. A missing font
// scheme is tolerated and leaves the fonts at their defaults.
std::optional<DocumentTheme> parse_theme_colors(const XmlTree& tree) {
  if (!tree.root) return std::nullopt;
  const ThemeSchemes schemes = find_theme_schemes(tree, *tree.root);
  if (!schemes.color_scheme) return std::nullopt;
  std::array<std::optional<Rgba>, 12> slots{};
  for_each_element_child(tree, *schemes.color_scheme, [&](NodeId child) {
    const auto e = view(tree, child);
    if (!e) return;
    const auto scheme = scheme_color_from_name(local_of(*e));
    if (!scheme || static_cast<std::size_t>(*scheme) >= 12) return;
    auto& slot = slots[static_cast<std::size_t>(*scheme)];
    const auto color = read_color(tree, child);
    // A scheme reference has no RGB of its own and would point back into the table being built.
    // Resetting also discards a good value from an earlier duplicate of the slot.
    if (!color || color->kind == DmlColor::Kind::Scheme) {
      slot.reset();
      return;
    }
    slot = unpack_rgb(apply_color_transforms(pack_rgb(color->rgb), color->transforms));
  });
  DocumentTheme theme;
  for (std::size_t i = 0; i < 12; ++i) {
    if (!slots[i]) return std::nullopt;
    theme.colors.slots[i] = *slots[i];
  }
  if (schemes.font_scheme) read_font_scheme(tree, *schemes.font_scheme, theme.fonts);
  return theme;
}

ThemePart read_theme_part(std::string_view bytes) {
  ThemePart part;
  auto tree = velm_xmltree::parse_xml(std::string(bytes));
  if (!tree) {
    velm_base::diag_line(
        fmt::format("theme part unreadable, theme fonts left empty: {}", display(tree.error())));
    return part;
  }
  // Fonts are read from the root, not through parse_theme_colors, so a theme with incomplete
  // colours still yields its fonts.
  if (tree->root) read_font_scheme(*tree, *tree->root, part.fonts);
  if (auto parsed = parse_theme_colors(*tree)) part.colors = parsed->colors;
  return part;
}

}  // namespace velm_dml
