// The table model: typed table, grid, row and cell properties first, then
// the property children the document model kept for the writer, read as it
// read them.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <velm_style/resolve.hpp>

#include "table_values.hpp"
#include "velm_layout/table.hpp"

namespace velm_layout {

using namespace detail;

namespace {

void set_table_width(TableModel& model, const velm_wml::WmlWidth& width) {
  if (!width.type) {
    model.width_kind = TableWidthKind::Auto;
    return;
  }
  model.width = length_or_zero(width.w);
  const auto type = width.type->value();
  // A width outside its type's range falls back to Auto, though the number stays in model.width.
  // The upper limits are inclusive: 200000 still counts as Dxa.
  if (type == velm_wml::WidthType::Dxa && model.width > 0.0f && model.width <= 200000.0f) {
    model.width_kind = TableWidthKind::Dxa;
  } else if (type == velm_wml::WidthType::Pct && model.width > 0.0f && model.width <= 100000.0f) {
    model.width_kind = TableWidthKind::Pct;
  } else {
    model.width_kind = TableWidthKind::Auto;
  }
}

// The border sides a table sets itself; the others come from its style.
struct OwnBorderSides {
  // Tells a side set to zero width from one not set at all, which the widths in the model cannot
  // show.
  bool left = false, right = false, inside_v = false, top = false, bottom = false, inside_h = false;
};

// The typed tblPr values. Returns the table's style id.
std::optional<std::string> read_typed_table_props(const velm_wml::WmlTblPr& pr, TableModel& model,
                                                  OwnBorderSides& own) {
  model.jc = velm_wml::placement_of(pr.jc);
  // An indent in another unit resets the indent to 0 here, whereas a kept one in another unit is
  // passed over.
  if (pr.tblInd) model.indent = is_dxa_or_untyped(pr.tblInd->type) ? length_or_zero(pr.tblInd->w) : 0.0f;
  model.fixed = pr.tblLayout && pr.tblLayout->value() == velm_wml::TableLayout::Fixed;
  if (pr.tblW) {
    // An untyped typed width still records its value; only a kept one does not.
    model.width = length_or_zero(pr.tblW->w);
    set_table_width(model, *pr.tblW);
  }
  if (pr.tblCellMar) model.cell_margins = cell_margins_from_model(*pr.tblCellMar);
  if (pr.tblBorders) {
    const auto& borders = *pr.tblBorders;
    // A side that is absent leaves the model's present width standing.
    if (borders.left) model.border_left = border_width_from_model(*borders.left);
    if (borders.right) model.border_right = border_width_from_model(*borders.right);
    if (borders.insideV) model.border_inside_v = border_width_from_model(*borders.insideV);
    // The model has one thickness for all horizontal lines, so the widest side wins: top 0.5,
    // bottom 1.5 and inside 1 give 1.5. The result replaces the earlier border_h, even with 0 when
    // none of the three is set.
    float horizontal = 0.0f;
    for (const auto* side : {&borders.top, &borders.bottom, &borders.insideH}) {
      if (*side) horizontal = std::max(horizontal, border_width_from_model(**side));
    }
    model.border_h = horizontal;
    // Presence counts, not width: a side given with zero width still keeps the style's line out.
    own.left = borders.left.has_value();
    own.right = borders.right.has_value();
    own.inside_v = borders.insideV.has_value();
    own.top = borders.top.has_value();
    own.bottom = borders.bottom.has_value();
    own.inside_h = borders.insideH.has_value();
  }
  return pr.tblStyle;
}

// A kept border group: vertical sides replace, horizontal ones raise.
void read_kept_table_borders(const std::vector<std::pair<velm_wml::BorderSide, velm_wml::WmlBorder>>& sides,
                             TableModel& model, OwnBorderSides& own) {
  using velm_wml::BorderSide;
  // Sides are taken in their listed order, so of two left borders the later one decides.
  for (const auto& [side, border] : sides) {
    const float width = border_width_from_model(border);
    switch (side) {
      case BorderSide::Left:
        model.border_left = width;
        own.left = true;
        break;
      case BorderSide::Right:
        model.border_right = width;
        own.right = true;
        break;
      case BorderSide::InsideV:
        model.border_inside_v = width;
        own.inside_v = true;
        break;
      case BorderSide::Top:
      case BorderSide::Bottom:
      case BorderSide::InsideH:
        // A thinner kept side cannot lower the thickness; it still marks its side as the table's
        // own.
        model.border_h = std::max(model.border_h, width);
        (side == BorderSide::Top ? own.top : side == BorderSide::Bottom ? own.bottom : own.inside_h) = true;
        break;
      case BorderSide::Tl2br:
      case BorderSide::Tr2bl:
        break;
    }
  }
}

// Each side the table leaves unset takes its style's: a "Table Grid" table
// has its grid lines only there.
void apply_style_borders(const velm_style::StyleSheet& styles, const std::optional<std::string>& style_id,
                         const OwnBorderSides& own, TableModel& model) {
  // The lookup is made even without a style id, and what it yields then is handled like the
  // borders of a named style.
  const velm_style::TableStyleBorders* borders = velm_style::table_style_borders(
      styles, style_id ? std::optional<std::string_view>(*style_id) : std::nullopt);
  if (!borders) return;
  const auto width = [](const velm_style::TableStyleBorder& border) {
    return border_width_from_model(border);
  };
  if (!own.left && borders->left) model.border_left = width(*borders->left);
  if (!own.right && borders->right) model.border_right = width(*borders->right);
  if (!own.inside_v && borders->inside_v) model.border_inside_v = width(*borders->inside_v);
  // Pairs each flag with a pointer to the style's side, so the three horizontal sides share one
  // rule.
  for (const auto& [set, side] : {std::pair{own.top, &borders->top}, std::pair{own.bottom, &borders->bottom},
                                  std::pair{own.inside_h, &borders->inside_h}}) {
    // An unset side can thicken lines the table did set: an own top of 0.5 with a style's inside
    // line of 1 gives 1 for all horizontal lines.
    if (!set && *side) model.border_h = std::max(model.border_h, width(**side));
  }
}

// Runs after the typed values and goes through the kept ones in order, so a later value replaces
// an earlier one. Horizontal borders are the exception, as they can only raise the thickness.
void read_kept_table_props(const velm_wml::WmlTblPr& pr, TableModel& model,
                           std::optional<std::string>& style_id, OwnBorderSides& own) {
  using velm_wml::TblPrKind;
  for (const auto& kept : pr.kept_values) {
    switch (kept.kind) {
      case TblPrKind::Jc:
        model.jc = velm_wml::placement_of(kept.jc);
        break;
      case TblPrKind::TblInd:
        if (kept.width && is_dxa_or_untyped(kept.width->type)) model.indent = length_or_zero(kept.width->w);
        break;
      case TblPrKind::TblLayout:
        // A kept layout without a value turns fixed off, even if the typed layout had turned it
        // on.
        model.fixed = kept.table_layout && kept.table_layout->value() == velm_wml::TableLayout::Fixed;
        break;
      case TblPrKind::TblW:
        if (kept.width) set_table_width(model, *kept.width);
        break;
      case TblPrKind::TblCellMar:
        model.cell_margins = cell_margins_from_kept(kept.margins);
        break;
      case TblPrKind::TblBorders:
        read_kept_table_borders(kept.borders, model, own);
        break;
      case TblPrKind::TblStyle:
        // Replaces the typed style id, so margins and borders from the style must be looked up
        // after this loop.
        style_id = kept.val;
        break;
      default:
        break;
    }
  }
}

// Fills in the left and right margins the table leaves open. Each side is handled by itself, so an
// own left margin can stand beside a right one from the style.
void apply_style_margins(const velm_style::StyleSheet& styles, const std::optional<std::string>& style_id,
                         CellMargins& margins) {
  if (margins.left && margins.right) return;
  const auto from_style = velm_style::table_style_cell_margins(
      styles, style_id ? std::optional<std::string_view>(*style_id) : std::nullopt);
  const auto clamp = [](std::optional<float> value) -> std::optional<float> {
    // Tested before the clamp, which would let NaN through and turn infinity into the largest
    // length. Such a margin counts as not set.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return std::clamp(*value, -kMaxTableLengthTwips, kMaxTableLengthTwips);
  };
  if (!margins.left) margins.left = clamp(from_style.left);
  if (!margins.right) margins.right = clamp(from_style.right);
}

// Merges typed and kept columns into one list ordered by their position in the document. Typed
// columns at 0 and 2 with a kept one at 1 come out as 0, 1, 2.
std::vector<float> read_grid(const velm_wml::WmlTblGrid& grid) {
  std::vector<std::pair<std::uint32_t, float>> columns;
  columns.reserve(grid.cols.size() + grid.kept_cols.size());
  // A width that reads as infinite counts as 0 like every other length, so
  // that no column sum can become infinite or NaN.
  for (const auto* cols : {&grid.cols, &grid.kept_cols}) {
    for (const auto& col : *cols) columns.emplace_back(col.position, length_or_zero(col.w));
  }
  // The sort is stable, so at equal positions a typed column stays ahead of a kept one.
  std::ranges::stable_sort(columns, {}, &std::pair<std::uint32_t, float>::first);
  std::vector<float> widths;
  widths.reserve(columns.size());
  for (const auto& [position, width] : columns) widths.push_back(width);
  return widths;
}

// Gives no value for zero, negative or unreadable widths and for other units, so that the cell
// counts as having no preferred width rather than a width of 0.
std::optional<float> positive_dxa_width(const velm_wml::WmlWidth& width) {
  if (!is_dxa_or_untyped(width.type)) return std::nullopt;
  const auto value = finite_length(width.w);
  if (!value || *value <= 0.0f) return std::nullopt;
  return value;
}

// A value that is not a number leaves the target as it is, since the comparison inside std::max is
// then false.
void raise_to(float& target, float value) { target = std::max(target, value); }

// Applies the kept values over the typed ones. Borders reach two places: the left one belongs to
// the cell, while top and bottom raise the thickness shared by the whole row.
void read_kept_cell_props(const velm_wml::WmlTcPr& pr, TableCellModel& model, TableRowModel& row) {
  using velm_wml::TcPrKind;
  for (const auto& kept : pr.kept_values) {
    switch (kept.kind) {
      case TcPrKind::TcW:
        // A kept width in another unit leaves the earlier preference alone, but one in a fitting
        // unit that is zero or negative clears it.
        if (kept.width && is_dxa_or_untyped(kept.width->type))
          model.pref_width = positive_dxa_width(*kept.width);
        break;
      case TcPrKind::GridSpan:
        model.grid_span = grid_span_of(kept.grid_span);
        break;
      case TcPrKind::VMerge:
        model.vmerge = vmerge_of(kept.cell_merge);
        break;
      case TcPrKind::TcMar:
        model.margins = cell_margins_from_kept(kept.margins);
        break;
      case TcPrKind::VAlign:
        model.valign = valign_of(kept.cell_align);
        break;
      case TcPrKind::Shd:
        // A kept shading element without a value removes the typed fill instead of leaving it.
        model.shading = kept.shading ? shading_of(kept.shading->fill) : std::nullopt;
        break;
      case TcPrKind::TcBorders:
        for (const auto& [side, border] : kept.borders) {
          // Of the vertical sides only the left is read, because a vertical line is decided by the
          // cell on its right.
          if (side == velm_wml::BorderSide::Left) model.border_left = border_width_from_model(border);
          if (side == velm_wml::BorderSide::Top || side == velm_wml::BorderSide::Bottom)
            raise_to(row.border_h, border_width_from_model(border));
        }
        break;
      default:
        break;
    }
  }
}

// Returns the cell's model and, as a side effect, raises row.border_h. A cell without properties
// keeps the model's defaults and does not touch the row.
TableCellModel read_cell(const velm_wml::WmlCell& cell, TableRowModel& row) {
  TableCellModel model;
  if (!cell.tc_pr) return model;
  const auto& pr = *cell.tc_pr;
  if (pr.tcW) model.pref_width = positive_dxa_width(*pr.tcW);
  model.grid_span = grid_span_of(pr.gridSpan);
  model.vmerge = vmerge_of(pr.vMerge);
  if (pr.tcMar) model.margins = cell_margins_from_model(*pr.tcMar);
  model.valign = valign_of(pr.vAlign);
  if (pr.shd) model.shading = shading_of(pr.shd->fill);
  if (pr.tcBorders) {
    if (pr.tcBorders->left) model.border_left = border_width_from_model(*pr.tcBorders->left);
    if (pr.tcBorders->top) raise_to(row.border_h, border_width_from_model(*pr.tcBorders->top));
    if (pr.tcBorders->bottom) raise_to(row.border_h, border_width_from_model(*pr.tcBorders->bottom));
  }
  // Has to come after the typed values, since the kept ones are meant to replace them.
  read_kept_cell_props(pr, model, row);
  return model;
}

// Height and rule are taken together from each height element, typed first and kept ones after it,
// so the last element decides both.
TableRowModel read_row(const velm_wml::WmlRow& row) {
  TableRowModel model;
  if (row.tr_pr) {
    const auto take_height = [&](const velm_wml::WmlTrHeight& height) {
      model.height = length_or_zero(height.val);
      model.height_rule = height_rule_of(height.hRule);
    };
    if (row.tr_pr->trHeight) take_height(*row.tr_pr->trHeight);
    for (const auto& height : row.tr_pr->kept_heights) take_height(height);
  }
  model.cells.reserve(row.cells.size());
  // read_cell gets the very row whose cell list is being extended; that works because it changes
  // nothing but border_h there.
  for (const auto& [position, cell] : row.cells) model.cells.push_back(read_cell(cell, model));
  return model;
}

}  // namespace

// Builds the model in an order that matters: the style can be applied only once the kept values
// have settled the style id and the sides the table owns. Without a style sheet, open margins and
// borders stay as the table left them.
TableModel build_table_model(const velm_wml::WmlTable& table, const velm_style::StyleSheet* styles) {
  TableModel model;
  std::optional<std::string> style_id;
  OwnBorderSides own;
  if (table.tbl_pr) {
    style_id = read_typed_table_props(*table.tbl_pr, model, own);
    read_kept_table_props(*table.tbl_pr, model, style_id, own);
  }
  // This also runs for a table without properties, which then has no style id and owns no sides.
  if (styles) {
    apply_style_margins(*styles, style_id, model.cell_margins);
    apply_style_borders(*styles, style_id, own, model);
  }
  if (table.grid) model.grid = read_grid(*table.grid);
  model.rows.reserve(table.rows.size());
  for (const auto& [position, row] : table.rows) model.rows.push_back(read_row(row));
  return model;
}

}  // namespace velm_layout
