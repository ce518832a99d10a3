#pragma once
// The document's own table of the styles part: read once, queried by the
// formatting edits, and written back with its pending edits.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <velm_doc/doc.hpp>

#include <velm_wml/styles_part.hpp>

namespace velm_doc {

// Replaces the document's style table; false (table absent) when the part
// has no styles root. A parse failure leaves the old table.
std::expected<bool, velm_xmltree::XmlError> read_styles_xml(Doc& doc, std::string bytes);
// The same from the part as the loader read it (its tree and typed records
// copied into the document, not read again); false (table absent) when its
// root is not a styles root.
bool adopt_styles(Doc& doc, const velm_wml::WmlStylesRead& read);

// Off exactly for "false", "off" and "0".
bool parse_on_off(std::string_view value);

std::vector<NodeId> style_get(const DocStyles& styles, std::string_view id);
bool style_exists(const DocStyles& styles, std::string_view id);
std::string heading_style_id(const DocStyles& styles, std::uint8_t level);

// The font, colour and size a heading level should get.
struct HeadingDefaults {
  std::uint8_t level = 1;
  std::optional<std::string> font;
  std::optional<std::string> color;
  std::optional<std::uint32_t> size_half_pt;
};

std::vector<StyleDef> heading_style_defs(const DocStyles& styles, std::uint8_t level, bool has_body_size,
                                         std::int32_t body_size,
                                         const std::optional<HeadingDefaults>& heading);
void table_style_fallback(DocStyles& styles);
std::string styles_apply_xml(const DocStyles& styles);

std::optional<NodeId> child_element_named(const DocStyles& styles, NodeId node, std::string_view local);

// One tab stop of a style's or the document defaults' paragraph properties:
// its `val` and its position in whole twips (|pos| <= 31680).
struct StyleTabStop {
  velm_wml::WmlTabVal val;
  std::int32_t position = 0;
  friend bool operator==(const StyleTabStop&, const StyleTabStop&) = default;
};
// The stops of paragraph properties the model read, in order; a stop whose
// position is no bare number in range is left out.
std::vector<StyleTabStop> tab_stops_of(const std::optional<std::vector<velm_wml::PprChildValue>>& ppr);
// The model of the last style with id `id`; null when none has it.
const velm_wml::WmlStyle* style_model(const DocStyles& styles, std::string_view id);
// The stops of the style read from element `style`; none for another node.
std::vector<StyleTabStop> style_tab_stops(const DocStyles& styles, NodeId style);

std::optional<unsigned> styles_root_child_rank(std::string_view local);
// The level of a style named "heading 1" to "heading 6" (ASCII letters in
// any case, white space around the digits allowed).
std::optional<std::uint8_t> heading_level_of_name(std::string_view name);

// "prefix:name", or the name alone for an empty prefix.
std::string qualified_name(std::string_view prefix, std::string_view name);

}  // namespace velm_doc
