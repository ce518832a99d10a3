// The table model: typed table, grid, row and cell properties first, then
// the property elements the document model kept as XML.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <velm_style/resolve.hpp>

#include "table_values.hpp"
#include "velm_layout/table.hpp"

namespace velm_layout {

namespace xt = velm_xmltree;
using namespace detail;

namespace {

void set_table_width(TableModel& model, const std::optional<std::string>& w,
                     const std::optional<std::string>& type) {
  if (!type) {
    model.width_kind = TableWidthKind::Auto;
    return;
  }
  model.width = length_or_zero(w);
  if (*type == "dxa" && model.width > 0.0f && model.width <= 200000.0f) {
    model.width_kind = TableWidthKind::Dxa;
  } else if (*type == "pct" && model.width > 0.0f && model.width <= 100000.0f) {
    model.width_kind = TableWidthKind::Pct;
  } else {
    model.width_kind = TableWidthKind::Auto;
  }
}

// The border sides a table sets itself; the others come from its style.
struct OwnBorderSides {
  bool left = false, right = false, inside_v = false, top = false, bottom = false, inside_h = false;
};

// The typed tblPr values. Returns the table's style id.
std::optional<std::string> read_typed_table_props(const velm_wml::WmlTblPr& pr, TableModel& model,
                                                  OwnBorderSides& own) {
  model.jc = velm_wml::placement_of(pr.jc);
  if (pr.tblInd) model.indent = is_dxa_or_untyped(pr.tblInd->type) ? length_or_zero(pr.tblInd->w) : 0.0f;
  model.fixed = pr.tblLayout && *pr.tblLayout == "fixed";
  if (pr.tblW) {
    // An untyped typed width still records its value; only a kept one does not.
    model.width = length_or_zero(pr.tblW->w);
    set_table_width(model, pr.tblW->w, pr.tblW->type);
  }
  if (pr.tblCellMar) model.cell_margins = cell_margins_from_model(*pr.tblCellMar);
  if (pr.tblBorders) {
    const auto& borders = *pr.tblBorders;
    if (borders.left) model.border_left = border_width_from_model(*borders.left);
    if (borders.right) model.border_right = border_width_from_model(*borders.right);
    if (borders.insideV) model.border_inside_v = border_width_from_model(*borders.insideV);
    float horizontal = 0.0f;
    for (const auto* side : {&borders.top, &borders.bottom, &borders.insideH}) {
      if (*side) horizontal = std::max(horizontal, border_width_from_model(**side));
    }
    model.border_h = horizontal;
    own.left = borders.left.has_value();
    own.right = borders.right.has_value();
    own.inside_v = borders.insideV.has_value();
    own.top = borders.top.has_value();
    own.bottom = borders.bottom.has_value();
    own.inside_h = borders.insideH.has_value();
  }
  return pr.tblStyle;
}

void read_kept_table_borders(const xt::XmlTree& tree, xt::NodeId element, TableModel& model,
                             OwnBorderSides& own) {
  for_each_element_child(tree, element, [&](xt::NodeId, const xt::XmlElement& view, std::string_view local) {
    if (local == "left" || local == "start") {
      model.border_left = border_width_xml(view);
      own.left = true;
    } else if (local == "right" || local == "end") {
      model.border_right = border_width_xml(view);
      own.right = true;
    } else if (local == "insideV") {
      model.border_inside_v = border_width_xml(view);
      own.inside_v = true;
    } else if (local == "top" || local == "bottom" || local == "insideH") {
      model.border_h = std::max(model.border_h, border_width_xml(view));
      (local == "top" ? own.top : local == "bottom" ? own.bottom : own.inside_h) = true;
    }
  });
}

// Each side the table leaves unset takes its style's: a "Table Grid" table
// has its grid lines only there.
void apply_style_borders(const velm_style::StyleSheet& styles, const std::optional<std::string>& style_id,
                         const OwnBorderSides& own, TableModel& model) {
  const velm_style::TableStyleBorders* borders = velm_style::table_style_borders(
      styles, style_id ? std::optional<std::string_view>(*style_id) : std::nullopt);
  if (!borders) return;
  const auto width = [](const velm_style::TableStyleBorder& border) {
    return border_width_from_model(border);
  };
  if (!own.left && borders->left) model.border_left = width(*borders->left);
  if (!own.right && borders->right) model.border_right = width(*borders->right);
  if (!own.inside_v && borders->inside_v) model.border_inside_v = width(*borders->inside_v);
  for (const auto& [set, side] : {std::pair{own.top, &borders->top}, std::pair{own.bottom, &borders->bottom},
                                  std::pair{own.inside_h, &borders->inside_h}}) {
    if (!set && *side) model.border_h = std::max(model.border_h, width(**side));
  }
}

void read_kept_table_props(const xt::XmlTree& tree, const velm_wml::WmlTblPr& pr, TableModel& model,
                           std::optional<std::string>& style_id, OwnBorderSides& own) {
  for_each_kept_element(tree, pr.kept,
                        [&](xt::NodeId node, const xt::XmlElement& view, std::string_view local) {
                          if (local == "jc") {
                            model.jc = velm_wml::placement_of(xt::attr_value(view, "val"));
                          } else if (local == "tblInd") {
                            if (is_dxa_or_untyped(xt::attr_value(view, "type")))
                              model.indent = length_or_zero(xt::attr_value(view, "w"));
                          } else if (local == "tblLayout") {
                            const auto type = xt::attr_value(view, "type");
                            model.fixed = type && *type == "fixed";
                          } else if (local == "tblW") {
                            set_table_width(model, xt::attr_value(view, "w"), xt::attr_value(view, "type"));
                          } else if (local == "tblCellMar") {
                            model.cell_margins = read_cell_margins_xml(tree, node);
                          } else if (local == "tblBorders") {
                            read_kept_table_borders(tree, node, model, own);
                          } else if (local == "tblStyle") {
                            style_id = xt::attr_value(view, "val");
                          }
                        });
}

void apply_style_margins(const velm_style::StyleSheet& styles, const std::optional<std::string>& style_id,
                         CellMargins& margins) {
  if (margins.left && margins.right) return;
  const auto from_style = velm_style::table_style_cell_margins(
      styles, style_id ? std::optional<std::string_view>(*style_id) : std::nullopt);
  const auto clamp = [](std::optional<float> value) -> std::optional<float> {
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return std::clamp(*value, -kMaxTableLengthTwips, kMaxTableLengthTwips);
  };
  if (!margins.left) margins.left = clamp(from_style.left);
  if (!margins.right) margins.right = clamp(from_style.right);
}

std::vector<float> read_grid(const xt::XmlTree& tree, const velm_wml::WmlTblGrid& grid) {
  std::vector<std::pair<std::uint32_t, float>> columns;
  columns.reserve(grid.cols.size() + grid.kept.size());
  // A typed width that reads as infinite counts as 0 like every other
  // length, so that no column sum can become infinite or NaN.
  for (const auto& col : grid.cols) columns.emplace_back(col.position, length_or_zero(col.w));
  for (const auto& kept : grid.kept) {
    const auto view = xt::element_view(tree, kept.node);
    if (!view || xt::element_local_name(*view) != "gridCol") continue;
    columns.emplace_back(kept.position, length_or_zero(xt::attr_value(*view, "w")));
  }
  std::ranges::stable_sort(columns, {}, &std::pair<std::uint32_t, float>::first);
  std::vector<float> widths;
  widths.reserve(columns.size());
  for (const auto& [position, width] : columns) widths.push_back(width);
  return widths;
}

std::optional<float> positive_dxa_width(const std::optional<std::string>& w,
                                        const std::optional<std::string>& type) {
  if (!is_dxa_or_untyped(type)) return std::nullopt;
  const auto value = finite_length(w);
  if (!value || *value <= 0.0f) return std::nullopt;
  return value;
}

void raise_to(float& target, float value) { target = std::max(target, value); }

TableCellModel read_cell(const xt::XmlTree& tree, const velm_wml::WmlCell& cell, TableRowModel& row) {
  TableCellModel model;
  if (!cell.tc_pr) return model;
  const auto& pr = *cell.tc_pr;
  if (pr.tcW) model.pref_width = positive_dxa_width(pr.tcW->w, pr.tcW->type);
  model.grid_span = grid_span_of(pr.gridSpan);
  model.vmerge = pr.vMerge ? vmerge_of(pr.vMerge) : VMerge::None;
  if (pr.tcMar) model.margins = cell_margins_from_model(*pr.tcMar);
  model.valign = valign_of(pr.vAlign);
  if (pr.shd) model.shading = shading_of(pr.shd->fill);
  if (pr.tcBorders) {
    if (pr.tcBorders->left) model.border_left = border_width_from_model(*pr.tcBorders->left);
    if (pr.tcBorders->top) raise_to(row.border_h, border_width_from_model(*pr.tcBorders->top));
    if (pr.tcBorders->bottom) raise_to(row.border_h, border_width_from_model(*pr.tcBorders->bottom));
  }
  for_each_kept_element(
      tree, pr.kept, [&](xt::NodeId node, const xt::XmlElement& view, std::string_view local) {
        if (local == "tcW") {
          const auto type = xt::attr_value(view, "type");
          if (is_dxa_or_untyped(type)) model.pref_width = positive_dxa_width(xt::attr_value(view, "w"), type);
        } else if (local == "gridSpan") {
          model.grid_span = grid_span_of(xt::attr_value(view, "val"));
        } else if (local == "vMerge") {
          model.vmerge = vmerge_of(xt::attr_value(view, "val"));
        } else if (local == "tcMar") {
          model.margins = read_cell_margins_xml(tree, node);
        } else if (local == "vAlign") {
          model.valign = valign_of(xt::attr_value(view, "val"));
        } else if (local == "shd") {
          model.shading = shading_of(xt::attr_value(view, "fill"));
        } else if (local == "tcBorders") {
          for_each_element_child(tree, node,
                                 [&](xt::NodeId, const xt::XmlElement& side, std::string_view name) {
                                   if (name == "left" || name == "start")
                                     model.border_left = border_width_xml(side);
                                   if (name == "top" || name == "bottom")
                                     raise_to(row.border_h, border_width_xml(side));
                                 });
        }
      });
  return model;
}

TableRowModel read_row(const xt::XmlTree& tree, const velm_wml::WmlRow& row) {
  TableRowModel model;
  if (row.tr_pr) {
    if (const auto& height = row.tr_pr->trHeight) {
      model.height = length_or_zero(height->val);
      model.height_rule = height_rule_of(height->hRule);
    }
    for_each_kept_element(tree, row.tr_pr->kept,
                          [&](xt::NodeId, const xt::XmlElement& view, std::string_view local) {
                            if (local != "trHeight") return;
                            model.height = length_or_zero(xt::attr_value(view, "val"));
                            model.height_rule = height_rule_of(xt::attr_value(view, "hRule"));
                          });
  }
  model.cells.reserve(row.cells.size());
  for (const auto& [position, cell] : row.cells) model.cells.push_back(read_cell(tree, cell, model));
  return model;
}

}  // namespace

TableModel build_table_model(const xt::XmlTree& tree, const velm_wml::WmlTable& table,
                             const velm_style::StyleSheet* styles) {
  TableModel model;
  std::optional<std::string> style_id;
  OwnBorderSides own;
  if (table.tbl_pr) {
    style_id = read_typed_table_props(*table.tbl_pr, model, own);
    read_kept_table_props(tree, *table.tbl_pr, model, style_id, own);
  }
  if (styles) {
    apply_style_margins(*styles, style_id, model.cell_margins);
    apply_style_borders(*styles, style_id, own, model);
  }
  if (table.grid) model.grid = read_grid(tree, *table.grid);
  model.rows.reserve(table.rows.size());
  for (const auto& [position, row] : table.rows) model.rows.push_back(read_row(tree, row));
  return model;
}

}  // namespace velm_layout
