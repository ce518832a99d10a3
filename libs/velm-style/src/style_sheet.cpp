/*
 * Builds a `StyleSheet` from a styles part: theme data, document defaults, style definitions keyed
 * by id, and the ids of the default table and paragraph styles. `parse_styles` reads the text into
 * the model and passes it to `style_sheet_from_model`, which converts one style at a time through
 * `style_def_of`. A style's `based_on` is only stored here, so the definitions hold their own
 * properties without anything inherited.
 */
#include "velm_style/style_sheet.hpp"

#include <cmath>

#include <velm_base/number.hpp>
#include <velm_wml/styles_part.hpp>

namespace velm_style {

namespace {

// Both key forms hash their texts as views, so an owned key and a view of
// the same ids meet in one bucket.
std::size_t run_style_key_hash(std::optional<std::string_view> paragraph,
                               std::optional<std::string_view> character) noexcept {
  const auto part = [](std::optional<std::string_view> id) -> std::size_t {
    // Absent and empty ids are different keys.
    return id ? std::hash<std::string_view>{}(*id) * 31u + 1u : 0u;
  };
  // The paragraph part is multiplied before the xor so that the order of the ids matters. A plain
  // xor would hash (A, B) and (B, A) alike and turn each (A, A) into zero.
  return part(paragraph) * 0x9E3779B97F4A7C15ull ^ part(character);
}

}  // namespace

std::size_t RunStyleKeyHash::operator()(const RunStyleKey& key) const noexcept {
  return run_style_key_hash(key.first, key.second);
}

std::size_t RunStyleKeyHash::operator()(const RunStyleKeyView& key) const noexcept {
  return run_style_key_hash(key.first, key.second);
}

// Null means that the id is unknown. The pointer refers to the entry inside `styles`, so it must
// not outlive the sheet.
const StyleDef* StyleSheet::find(std::string_view style_id) const {
  const auto it = styles.find(style_id);
  return it == styles.end() ? nullptr : &it->second;
}

namespace {

using velm_wml::BorderSide;
using velm_wml::MarginSide;

void apply_table_props(const velm_wml::WmlStyleTableProps& table, StyleDef& style) {
  // A width without a type is taken as twips, like `dxa`. The last readable width for a side wins,
  // because an unreadable one leaves the field alone.
  for (const auto& [side, width] : table.cell_margins) {
    // Only twips can be taken as they are; percentages and the rest skip.
    if (width.type && *width.type != "dxa") continue;
    // Only the left and right margins have a field to go to; the other sides give null and are
    // skipped.
    std::optional<float>* target = side == MarginSide::Left    ? &style.cell_margin_left
                                   : side == MarginSide::Right ? &style.cell_margin_right
                                                               : nullptr;
    if (!target || !width.w) continue;
    const auto number = width.w->bare_number();
    if (!number) continue;
    const auto value = static_cast<float>(*number);
    // The test is made on the float, the value that is stored, so no infinity or NaN reaches the
    // style.
    if (std::isfinite(value)) *target = value;
  }
  // Without a borders element `table_borders` stays empty; an element with no sides in it still
  // makes the value present.
  if (!table.borders) return;
  TableStyleBorders borders;
  for (const auto& [side, border] : *table.borders) {
    switch (side) {
      case BorderSide::Top:
        borders.top = border;
        break;
      case BorderSide::Left:
        borders.left = border;
        break;
      case BorderSide::Bottom:
        borders.bottom = border;
        break;
      case BorderSide::Right:
        borders.right = border;
        break;
      case BorderSide::InsideH:
        borders.inside_h = border;
        break;
      case BorderSide::InsideV:
        borders.inside_v = border;
        break;
      // Diagonal borders are not carried into the style.
      case BorderSide::Tl2br:
      case BorderSide::Tr2bl:
        break;
    }
  }
  style.table_borders = std::move(borders);
}

StyleDef style_def_of(const velm_wml::WmlStyle& model) {
  StyleDef style;
  style.style_type = model.type.value_or("");
  if (model.ppr) style.ppr = ppr_layer_from_values(*model.ppr);
  if (model.rpr) style.rpr = rpr_layer_from_values(*model.rpr);
  style.based_on = model.based_on;
  apply_table_props(model.table, style);
  return style;
}

}  // namespace

StyleSheet style_sheet_from_model(const velm_wml::WmlStylesPart& part,
                                  std::optional<velm_dml::ThemeFonts> theme_fonts,
                                  std::optional<std::string_view> theme_font_lang) {
  StyleSheet sheet;
  if (theme_font_lang) sheet.theme_script = velm_dml::theme_script_for_lang(*theme_font_lang);
  sheet.theme_fonts = std::move(theme_fonts);
  if (part.doc_defaults.ppr) sheet.doc_ppr = ppr_layer_from_values(*part.doc_defaults.ppr);
  if (part.doc_defaults.rpr) sheet.doc_rpr = rpr_layer_from_values(*part.doc_defaults.rpr);
  for (const velm_wml::WmlStyle& model : part.styles) {
    StyleDef style = style_def_of(model);
    // If several styles of one type carry the mark, the last one in the part gives the default.
    if (model.default_mark == velm_wml::StyleDefaultMark::On) {
      if (style.style_type == "table") sheet.default_table_style = model.style_id;
      if (style.style_type == "paragraph") sheet.default_paragraph_style = model.style_id;
    }
    // A repeated id replaces the earlier definition as a whole, without merging. The style is
    // moved from here, so its type has to be tested before this line.
    sheet.styles.insert_or_assign(model.style_id, std::move(style));
  }
  return sheet;
}

// Text that does not read is treated as an empty part: the sheet has no styles or document
// defaults but still carries the theme fonts and script.
StyleSheet parse_styles(std::string_view bytes, std::optional<velm_dml::ThemeFonts> theme_fonts,
                        std::optional<std::string_view> theme_font_lang) {
  const std::optional<velm_wml::WmlStylesRead> read = velm_wml::read_styles_text(bytes);
  return style_sheet_from_model(read ? read->model : velm_wml::WmlStylesPart{}, std::move(theme_fonts),
                                theme_font_lang);
}

}  // namespace velm_style
