// "xl/styles.xml": number formats, fonts, borders and cell formats, with
// colours resolved against the theme; and the theme part's colour scheme.

#include <array>

#include "velm_base/colour.hpp"
#include "velm_base/number.hpp"
#include "velm_dml/theme.hpp"
#include "xlsx/tag_scan.hpp"
#include "zuzi_dez/limits.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez {
namespace {

using velm_xmltree::NodeId;
using velm_xmltree::XmlTree;

// `rgb`: six or eight ASCII characters; with eight the alpha pair is dropped.
std::optional<Rgba> rgb_attribute(std::string_view value) {
  // Only ASCII gets past this loop, so the size tests below count characters as well as bytes, and
  // the cut cannot fall inside a multi-byte character. "FF336699" loses its first pair and is
  // parsed as "336699".
  for (const char c : value) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  }
  if (value.size() == 8) return velm_base::parse_hex_rgb(value.substr(2));
  if (value.size() == 6) return velm_base::parse_hex_rgb(value);
  return std::nullopt;
}

// Called before each append, so a list never grows past `kStyleRecords`. The error carries the
// size plus one, the count the refused record would have brought the list to.
template <typename Record>
std::expected<void, WorkbookError> check_record_limit(const std::vector<Record>& records,
                                                      std::string_view what) {
  if (records.size() >= limits::kStyleRecords) {
    return std::unexpected(WorkbookError::TooLarge{what, limits::kStyleRecords, records.size() + 1});
  }
  return {};
}

// A `b` or `i` child: present means on unless its `val` is exactly "0" or "false".
bool flag_child(const XmlTree& tree, NodeId font, std::string_view name) {
  const auto child = child_by_name(tree, font, name);
  if (!child) return false;
  const auto tag = xlsx::element_tag(tree, *child);
  // The element's presence is enough to switch the flag on, even when its tag cannot be read. By
  // the test below, `val="off"` also counts as on.
  if (!tag) return true;
  const auto value = xlsx::attr_text(*tag, "val");
  return !(value && (*value == "0" || *value == "false"));
}

// Builds the font from the defaults of `CellFont` and replaces only what the element states in
// usable form, so a missing or unusable child never loses the record.
CellFont read_font(const XmlTree& tree, NodeId font, const ThemeColors& theme) {
  CellFont result;
  if (const auto name = child_by_name(tree, font, "name")) {
    if (const auto tag = xlsx::element_tag(tree, *name)) {
      // An empty name is treated like a missing one and leaves the default family.
      if (auto value = xlsx::attr_text(*tag, "val"); value && !value->empty())
        result.family = std::move(*value);
    }
  }
  if (const auto size = child_by_name(tree, font, "sz")) {
    if (const auto tag = xlsx::element_tag(tree, *size)) {
      // A size outside 1 to 409 is dropped, not clamped, so the default size stays.
      if (const auto points = xlsx::attr_f32_in_range(*tag, "val", 1.0f, 409.0f)) result.size = *points;
    }
  }
  result.bold = flag_child(tree, font, "b");
  result.italic = flag_child(tree, font, "i");
  if (const auto underline = child_by_name(tree, font, "u")) {
    const auto tag = xlsx::element_tag(tree, *underline);
    const auto value = tag ? xlsx::attr_text(*tag, "val") : std::nullopt;
    // Any underline style counts as underlined, as does a `u` with no `val`; only "none" switches
    // it off.
    result.underline = !(value && *value == "none");
  }
  if (const auto color = child_by_name(tree, font, "color")) result.color = read_color(tree, *color, theme);
  return result;
}

// Returns a record whatever the element holds, which keeps the position of each `xf` in
// `cell_formats` equal to its position in the section.
CellXf read_cell_format(const XmlTree& tree, NodeId xf) {
  CellXf result;
  const auto tag = xlsx::element_tag(tree, xf);
  if (!tag) return result;
  // Larger ids are clamped to 65535, the same ceiling `read_number_formats` puts on its keys. An
  // id of 70000 therefore becomes 65535 on both sides and still finds its format code.
  result.num_fmt_id = xlsx::attr_u32(*tag, "numFmtId", 0, 0, 65535).value_or(0);
  result.apply_number_format = xlsx::attr_bool(*tag, "applyNumberFormat").value_or(false);
  // These three are positions in the font, border and fill lists. They are clamped to 200000 but
  // not compared with the lengths of those lists.
  result.font_id = xlsx::attr_u32(*tag, "fontId", 0, 0, 200000).value_or(0);
  result.border_id = xlsx::attr_u32(*tag, "borderId", 0, 0, 200000).value_or(0);
  result.fill_id = xlsx::attr_u32(*tag, "fillId", 0, 0, 200000).value_or(0);
  const auto alignment = child_by_name(tree, xf, "alignment");
  if (!alignment) return result;
  const auto align = xlsx::element_tag(tree, *alignment);
  if (!align) return result;
  const auto horizontal = xlsx::attr_text(*align, "horizontal").value_or("");
  // The grid's model has fewer alignments than the part can name, so the spreading ones fold into
  // left. A missing or unlisted value matches no branch and keeps the default of `CellXf`.
  if (horizontal == "left" || horizontal == "fill" || horizontal == "justify" ||
      horizontal == "distributed") {
    result.horizontal = HorizontalAlign::Left;
  } else if (horizontal == "center" || horizontal == "centerContinuous") {
    result.horizontal = HorizontalAlign::Center;
  } else if (horizontal == "right") {
    result.horizontal = HorizontalAlign::Right;
  }
  const auto vertical = xlsx::attr_text(*align, "vertical").value_or("");
  if (vertical == "top" || vertical == "justify" || vertical == "distributed") {
    result.vertical = VerticalAlign::Top;
  } else if (vertical == "center") {
    result.vertical = VerticalAlign::Center;
  } else {
    // Unlike the horizontal case, a missing or unlisted value is set explicitly here, to bottom.
    result.vertical = VerticalAlign::Bottom;
  }
  result.wrap_text = xlsx::attr_bool(*align, "wrapText").value_or(false);
  result.indent = xlsx::attr_u32(*align, "indent", 0, 0, 250).value_or(0);
  return result;
}

std::expected<void, WorkbookError> read_number_formats(const XmlTree& tree, NodeId section,
                                                       WorkbookStyles& styles) {
  for (const NodeId record : children_named(tree, section, "numFmt")) {
    // Tested before the record is looked at: once the store is full, one more `numFmt` ends the
    // read, even if it would have been skipped or repeats a known id.
    if (styles.custom_number_formats.size() >= limits::kStyleRecords) {
      return std::unexpected(WorkbookError::TooLarge{limits::kNumFmtWhat, limits::kStyleRecords,
                                                     styles.custom_number_formats.size() + 1});
    }
    const auto tag = xlsx::element_tag(tree, record);
    if (!tag) continue;
    const auto id_text = xlsx::attr_text(*tag, "numFmtId");
    // A record lacking a readable id or a format code is passed over, and the rest of the section
    // is still read.
    if (!id_text) continue;
    const auto id = velm_base::parse_unsigned<std::uint32_t>(*id_text);
    if (!id) continue;
    auto code = xlsx::attr_text(*tag, "formatCode");
    if (!code) continue;
    // When two records end up with the same id, the later one wins. Ids above 65535 all share that
    // last key.
    styles.custom_number_formats[std::min<std::uint32_t>(*id, 65535)] = std::move(*code);
  }
  return {};
}

// Walks the theme in document order for the last colour scheme, not
// descending into schemes themselves.
}  // namespace

// Tries the sources in a fixed order: `rgb`, then `theme`, then `indexed`. An unusable `rgb` falls
// through to the next, but once `theme` is present its outcome is final, and `indexed` is not
// consulted even if the theme index cannot be parsed.
std::optional<Rgba> read_color(const XmlTree& tree, NodeId element, const ThemeColors& theme) {
  const auto tag = xlsx::element_tag(tree, element);
  if (!tag) return std::nullopt;
  if (const auto rgb = xlsx::attr_text(*tag, "rgb")) {
    if (const auto color = rgb_attribute(*rgb)) return color;
  }
  if (const auto theme_index = xlsx::attr_text(*tag, "theme")) {
    const auto index = velm_base::parse_unsigned<std::uint32_t>(*theme_index);
    if (!index) return std::nullopt;
    // A tint that is missing or lies outside -1 to 1 counts as 0.
    const double tint = xlsx::attr_f32_in_range(*tag, "tint", -1.0f, 1.0f).value_or(0.0);
    return theme_slot_rgb(theme, *index, tint);
  }
  if (const auto indexed = xlsx::attr_text(*tag, "indexed")) {
    const auto index = velm_base::parse_unsigned<std::uint32_t>(*indexed);
    return index ? indexed_palette_rgb(*index) : std::nullopt;
  }
  return std::nullopt;
}

// A side exists only when its element names a style that `border_style_from_name` knows; a colour
// alone does not make a border. A side with a style but no resolvable colour is kept, with the
// colour left empty.
std::optional<BorderSide> read_border_side(const XmlTree& tree, NodeId border, std::string_view side,
                                           const ThemeColors& theme) {
  const auto element = child_by_name(tree, border, side);
  if (!element) return std::nullopt;
  const auto tag = xlsx::element_tag(tree, *element);
  if (!tag) return std::nullopt;
  const auto style_name = xlsx::attr_text(*tag, "style");
  if (!style_name) return std::nullopt;
  const auto style = border_style_from_name(*style_name);
  if (!style) return std::nullopt;
  BorderSide result{*style, std::nullopt};
  if (const auto color = child_by_name(tree, *element, "color"))
    result.color = read_color(tree, *color, theme);
  return result;
}

namespace {

// A pattern fill's foreground colour (its background colour when the
// pattern is solid and names no foreground); a gradient takes the colour of
// its first stop.
CellFill read_fill(const XmlTree& tree, NodeId fill, const ThemeColors& theme) {
  // Every path in this branch returns, so a gradient is considered only when the fill has no
  // `patternFill` at all.
  if (const auto pattern = child_by_name(tree, fill, "patternFill")) {
    const auto tag = xlsx::element_tag(tree, *pattern);
    // A pattern without a type reads as "none" and gives an empty fill, whatever colours it names.
    const std::string type = tag ? xlsx::attr_text(*tag, "patternType").value_or("none") : "none";
    if (type == "none") return {};
    if (const auto fg = child_by_name(tree, *pattern, "fgColor")) {
      // A foreground that is present but does not resolve is treated as absent, so a solid pattern
      // can still take its background colour.
      if (auto color = read_color(tree, *fg, theme)) return {color};
    }
    if (type == "solid") {
      if (const auto bg = child_by_name(tree, *pattern, "bgColor")) return {read_color(tree, *bg, theme)};
    }
    return {};
  }
  if (const auto gradient = child_by_name(tree, fill, "gradientFill")) {
    if (const auto stop = child_by_name(tree, *gradient, "stop")) {
      if (const auto color = child_by_name(tree, *stop, "color")) return {read_color(tree, *color, theme)};
    }
  }
  return {};
}

}  // namespace

// Sections are looked up by name, so their order in the part does not matter. Each font, border,
// fill and `xf` element adds exactly one entry, even when little of it is readable, because cell
// formats refer to the others by position; skipping one would shift all later indexes. A section
// over its limit fails the whole read.
std::expected<WorkbookStyles, WorkbookError> read_styles(const XmlTree& tree, const ThemeColors& theme) {
  WorkbookStyles styles;
  if (!tree.root) return styles;
  const NodeId root = *tree.root;
  if (const auto section = child_by_name(tree, root, "numFmts")) {
    if (auto read = read_number_formats(tree, *section, styles); !read) return std::unexpected(read.error());
  }
  if (const auto section = child_by_name(tree, root, "fonts")) {
    for (const NodeId font : children_named(tree, *section, "font")) {
      if (auto room = check_record_limit(styles.fonts, limits::kFontWhat); !room)
        return std::unexpected(room.error());
      styles.fonts.push_back(read_font(tree, font, theme));
    }
  }
  if (const auto section = child_by_name(tree, root, "borders")) {
    for (const NodeId border : children_named(tree, *section, "border")) {
      if (auto room = check_record_limit(styles.borders, limits::kBorderWhat); !room) {
        return std::unexpected(room.error());
      }
      // The sides are passed by position, so their order here must match the member order of
      // `CellBorder`.
      styles.borders.push_back(CellBorder{
          read_border_side(tree, border, "left", theme), read_border_side(tree, border, "right", theme),
          read_border_side(tree, border, "top", theme), read_border_side(tree, border, "bottom", theme)});
    }
  }
  if (const auto section = child_by_name(tree, root, "fills")) {
    for (const NodeId fill : children_named(tree, *section, "fill")) {
      if (auto room = check_record_limit(styles.fills, limits::kFillWhat); !room) {
        return std::unexpected(room.error());
      }
      styles.fills.push_back(read_fill(tree, fill, theme));
    }
  }
  if (const auto section = child_by_name(tree, root, "cellXfs")) {
    for (const NodeId xf : children_named(tree, *section, "xf")) {
      if (auto room = check_record_limit(styles.cell_formats, limits::kCellXfsWhat); !room) {
        return std::unexpected(room.error());
      }
      styles.cell_formats.push_back(read_cell_format(tree, xf));
    }
  }
  // Reached only when all sections were read without error. A tree without a root returns earlier,
  // before this flag is set.
  styles.part_read = true;
  // These counts fix how many entries came from the part, whatever is added to the lists
  // afterwards.
  styles.fonts_read = styles.fonts.size();
  styles.cell_formats_read = styles.cell_formats.size();
  return styles;
}

std::optional<ThemeColors> parse_theme_colors(const XmlTree& tree) {
  // One theme reader serves documents and workbooks alike.
  const auto theme = velm_dml::parse_theme_colors(tree);
  // Without a colour scheme the result is empty rather than the default colours, which leaves that
  // choice to the caller.
  if (!theme) return std::nullopt;
  ThemeColors colors;
  colors.slots = theme->colors.slots;
  return colors;
}

// Cannot report failure: a part that does not parse and a theme without a colour scheme both end
// in the default colours.
ThemeColors load_theme_colors(std::string bytes, std::string_view part_name) {
  const auto tree = read_xml_part(std::move(bytes), part_name);
  if (!tree) return default_theme_colors();
  return parse_theme_colors(*tree).value_or(default_theme_colors());
}

}  // namespace zuzi_dez
