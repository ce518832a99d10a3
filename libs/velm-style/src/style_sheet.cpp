#include "velm_style/style_sheet.hpp"

#include <cmath>

#include <fmt/format.h>
#include <velm_base/diag.hpp>
#include <velm_base/number.hpp>
#include <velm_xmltree/node.hpp>

#include "read_util.hpp"

namespace velm_style {

namespace xt = velm_xmltree;

namespace {

// Both key forms hash their texts as views, so an owned key and a view of
// the same ids meet in one bucket.
std::size_t run_style_key_hash(std::optional<std::string_view> paragraph,
                               std::optional<std::string_view> character) noexcept {
  const auto part = [](std::optional<std::string_view> id) -> std::size_t {
    // Absent and empty ids are different keys.
    return id ? std::hash<std::string_view>{}(*id) * 31u + 1u : 0u;
  };
  return part(paragraph) * 0x9E3779B97F4A7C15ull ^ part(character);
}

}  // namespace

std::size_t RunStyleKeyHash::operator()(const RunStyleKey& key) const noexcept {
  return run_style_key_hash(key.first, key.second);
}

std::size_t RunStyleKeyHash::operator()(const RunStyleKeyView& key) const noexcept {
  return run_style_key_hash(key.first, key.second);
}

const StyleDef* StyleSheet::find(std::string_view style_id) const {
  const auto it = styles.find(style_id);
  return it == styles.end() ? nullptr : &it->second;
}

namespace {

bool is_default_flag(std::string_view text) noexcept { return text == "1" || text == "on" || text == "true"; }

void read_table_cell_margins(const XmlTree& tree, NodeId tbl_pr, StyleDef& style) {
  detail::for_each_child_element(
      tree, tbl_pr, [&](NodeId mar, const xt::XmlElement&, std::string_view local) {
        if (local != "tblCellMar") return;
        detail::for_each_child_element(
            tree, mar, [&](NodeId, const xt::XmlElement& side, std::string_view name) {
              // Only twips can be taken as they are; percentages and the rest skip.
              if (const auto type = xt::attr_value(side, "type"); type && *type != "dxa") return;
              std::optional<float>* target = nullptr;
              if (name == "left" || name == "start") target = &style.cell_margin_left;
              if (name == "right" || name == "end") target = &style.cell_margin_right;
              if (!target) return;
              const auto w = xt::attr_value(side, "w");
              if (!w) return;
              const auto value = velm_base::parse_f32(*w);
              if (value && std::isfinite(*value)) *target = value;
            });
      });
}

void read_table_borders(const XmlTree& tree, NodeId tbl_pr, StyleDef& style) {
  detail::for_each_child_element(
      tree, tbl_pr, [&](NodeId group, const xt::XmlElement&, std::string_view local) {
        if (local != "tblBorders") return;
        TableStyleBorders borders;
        detail::for_each_child_element(tree, group,
                                       [&](NodeId, const xt::XmlElement& side, std::string_view name) {
                                         std::optional<TableStyleBorder>* target = nullptr;
                                         if (name == "top") target = &borders.top;
                                         if (name == "left" || name == "start") target = &borders.left;
                                         if (name == "bottom") target = &borders.bottom;
                                         if (name == "right" || name == "end") target = &borders.right;
                                         if (name == "insideH") target = &borders.inside_h;
                                         if (name == "insideV") target = &borders.inside_v;
                                         if (target) *target = velm_wml::read_border(side);
                                       });
        style.table_borders = std::move(borders);
      });
}

StyleDef read_style(const XmlTree& tree, NodeId node, const xt::XmlElement& element) {
  StyleDef style;
  style.style_type = xt::attr_value(element, "type").value_or("");
  detail::for_each_child_element(tree, node, [&](NodeId id, const xt::XmlElement& e, std::string_view local) {
    if (local == "pPr") {
      style.ppr = parse_ppr_element(tree, id);
    } else if (local == "rPr") {
      style.rpr = parse_rpr_element(tree, id);
    } else if (local == "basedOn") {
      style.based_on = xt::attr_value(e, "val");
    } else if (local == "tblPr") {
      read_table_cell_margins(tree, id, style);
      read_table_borders(tree, id, style);
    }
  });
  return style;
}

}  // namespace

void parse_doc_defaults(const XmlTree& tree, NodeId doc_defaults, StyleSheet& sheet) {
  detail::for_each_child_element(
      tree, doc_defaults, [&](NodeId id, const xt::XmlElement&, std::string_view local) {
        if (local == "rPrDefault") {
          detail::for_each_child_element(tree, id,
                                         [&](NodeId inner, const xt::XmlElement&, std::string_view name) {
                                           if (name == "rPr") sheet.doc_rpr = parse_rpr_element(tree, inner);
                                         });
        } else if (local == "pPrDefault") {
          detail::for_each_child_element(tree, id,
                                         [&](NodeId inner, const xt::XmlElement&, std::string_view name) {
                                           if (name == "pPr") sheet.doc_ppr = parse_ppr_element(tree, inner);
                                         });
        }
      });
}

StyleSheet parse_styles(std::string_view bytes, std::optional<velm_dml::ThemeFonts> theme_fonts,
                        std::optional<std::string_view> theme_font_lang) {
  StyleSheet sheet;
  if (theme_font_lang) sheet.theme_script = velm_dml::theme_script_for_lang(*theme_font_lang);
  sheet.theme_fonts = std::move(theme_fonts);
  if (bytes.empty()) return sheet;  // no styles part: nothing to report

  auto tree = xt::parse_xml(std::string(bytes));
  if (!tree) {
    velm_base::diag_line(fmt::format("styles part unreadable, document defaults and styles left empty: {}",
                                     display(tree.error())));
    return sheet;
  }
  if (!tree->root) {
    velm_base::diag_line("styles part has no root element, document defaults and styles left empty");
    return sheet;
  }
  detail::for_each_child_element(*tree, *tree->root,
                                 [&](NodeId id, const xt::XmlElement& e, std::string_view local) {
                                   if (local == "docDefaults") {
                                     parse_doc_defaults(*tree, id, sheet);
                                     return;
                                   }
                                   if (local != "style") return;
                                   auto style_id = xt::attr_value(e, "styleId");
                                   if (!style_id) return;
                                   StyleDef style = read_style(*tree, id, e);
                                   const auto flag = xt::attr_value(e, "default");
                                   if (flag && is_default_flag(*flag)) {
                                     if (style.style_type == "table") sheet.default_table_style = *style_id;
                                     if (style.style_type == "paragraph")
                                       sheet.default_paragraph_style = *style_id;
                                   }
                                   sheet.styles.insert_or_assign(std::move(*style_id), std::move(style));
                                 });
  return sheet;
}

}  // namespace velm_style
