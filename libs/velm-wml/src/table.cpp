// Tables: the table, grid, row and cell readers and their property records.

#include <velm_base/number.hpp>

#include <velm_wml/serialize.hpp>

#include "attr_fields.hpp"
#include "property_walk.hpp"

namespace velm_wml {

namespace xt = velm_xmltree;
using detail::child_element;
using detail::children_of;
using detail::flag_text;
using detail::has_leftover;
using detail::is_w;
using detail::read_children;
using detail::required_text;
using detail::take_w;
using detail::walk_property_children;

namespace {

template <class Kind>
std::optional<Kind> width_kind(EnteredElement& entered, std::optional<WmlWidth>& field, Kind kind) {
  return detail::group_kind(entered, field, kind, take_width);
}

template <class Kind>
std::optional<Kind> shading_kind(EnteredElement& entered, std::optional<WmlShading>& field, Kind kind) {
  return detail::group_kind(entered, field, kind, take_shading);
}

}  // namespace

std::optional<WmlBorderGroup> read_border_group(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  return detail::read_sides<WmlBorderGroup, BorderSide>(ctx, node, rest, kBorderSides, border_side_name,
                                                        [](ResolvedElement& r) { return take_border(r); });
}

std::optional<WmlMargins> read_margins(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  return detail::read_sides<WmlMargins, MarginSide>(ctx, node, rest, kMarginSides, margin_side_name,
                                                    [](ResolvedElement& r) { return take_width(r); });
}

WmlTblPr read_tbl_pr(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlTblPr pr;
  pr.rest = std::move(rest);
  pr.node = node;
  walk_property_children<TblPrKind>(
      ctx, node, pr, [&](NodeId child, EnteredElement& e) -> std::optional<TblPrKind> {
        const std::string& local = e.local;
        if (local == "tblStyle") return required_text(e, pr.tblStyle, TblPrKind::TblStyle);
        if (local == "tblpPr") {
          if (pr.tblpPr) return std::nullopt;
          auto p = detail::take_attr_record(e.rest, detail::kTblpPrAttrs);
          if (!p) return std::nullopt;
          pr.tblpPr = std::move(p);
          return TblPrKind::TblpPr;
        }
        if (local == "tblOverlap") return required_text(e, pr.tblOverlap, TblPrKind::TblOverlap);
        if (local == "tblW") return width_kind(e, pr.tblW, TblPrKind::TblW);
        if (local == "jc") return required_text(e, pr.jc, TblPrKind::Jc);
        if (local == "tblCellSpacing") return width_kind(e, pr.tblCellSpacing, TblPrKind::TblCellSpacing);
        if (local == "tblInd") return width_kind(e, pr.tblInd, TblPrKind::TblInd);
        if (local == "tblBorders") {
          if (pr.tblBorders) return std::nullopt;
          pr.tblBorders = read_border_group(ctx, child, std::move(e.rest));
          return pr.tblBorders ? std::optional(TblPrKind::TblBorders) : std::nullopt;
        }
        if (local == "shd") return shading_kind(e, pr.shd, TblPrKind::Shd);
        if (local == "tblLayout") return required_text(e, pr.tblLayout, TblPrKind::TblLayout, "type");
        if (local == "tblCellMar") {
          if (pr.tblCellMar) return std::nullopt;
          pr.tblCellMar = read_margins(ctx, child, std::move(e.rest));
          return pr.tblCellMar ? std::optional(TblPrKind::TblCellMar) : std::nullopt;
        }
        if (local == "tblLook") {
          if (pr.tblLook) return std::nullopt;
          auto look = detail::take_attr_record(e.rest, detail::kTblLookAttrs);
          if (!look) return std::nullopt;
          pr.tblLook = std::move(look);
          return TblPrKind::TblLook;
        }
        return std::nullopt;
      });
  return pr;
}

WmlTrPr read_tr_pr(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlTrPr pr;
  pr.rest = std::move(rest);
  pr.node = node;
  walk_property_children<TrPrKind>(ctx, node, pr, [&](NodeId, EnteredElement& e) -> std::optional<TrPrKind> {
    const std::string& local = e.local;
    if (local == "trHeight") {
      if (pr.trHeight) return std::nullopt;
      auto height = detail::take_attr_record(e.rest, detail::kTrHeightAttrs);
      if (!height) return std::nullopt;
      pr.trHeight = std::move(height);
      return TrPrKind::TrHeight;
    }
    if (local == "cantSplit") return flag_text(e, pr.cantSplit, TrPrKind::CantSplit);
    if (local == "tblHeader") return flag_text(e, pr.tblHeader, TrPrKind::TblHeader);
    if (local == "jc") return required_text(e, pr.jc, TrPrKind::Jc);
    if (local == "gridBefore") return required_text(e, pr.gridBefore, TrPrKind::GridBefore);
    if (local == "gridAfter") return required_text(e, pr.gridAfter, TrPrKind::GridAfter);
    if (local == "wBefore") return width_kind(e, pr.wBefore, TrPrKind::WBefore);
    if (local == "wAfter") return width_kind(e, pr.wAfter, TrPrKind::WAfter);
    if (local == "tblCellSpacing") return width_kind(e, pr.tblCellSpacing, TrPrKind::TblCellSpacing);
    return std::nullopt;
  });
  return pr;
}

WmlTcPr read_tc_pr(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlTcPr pr;
  pr.rest = std::move(rest);
  pr.node = node;
  walk_property_children<TcPrKind>(
      ctx, node, pr, [&](NodeId child, EnteredElement& e) -> std::optional<TcPrKind> {
        const std::string& local = e.local;
        if (local == "tcW") return width_kind(e, pr.tcW, TcPrKind::TcW);
        if (local == "gridSpan") return required_text(e, pr.gridSpan, TcPrKind::GridSpan);
        if (local == "vMerge") return flag_text(e, pr.vMerge, TcPrKind::VMerge);
        if (local == "tcBorders") {
          if (pr.tcBorders) return std::nullopt;
          pr.tcBorders = read_border_group(ctx, child, std::move(e.rest));
          return pr.tcBorders ? std::optional(TcPrKind::TcBorders) : std::nullopt;
        }
        if (local == "shd") return shading_kind(e, pr.shd, TcPrKind::Shd);
        if (local == "noWrap") return flag_text(e, pr.noWrap, TcPrKind::NoWrap);
        if (local == "tcMar") {
          if (pr.tcMar) return std::nullopt;
          pr.tcMar = read_margins(ctx, child, std::move(e.rest));
          return pr.tcMar ? std::optional(TcPrKind::TcMar) : std::nullopt;
        }
        if (local == "textDirection") return required_text(e, pr.textDirection, TcPrKind::TextDirection);
        if (local == "vAlign") return required_text(e, pr.vAlign, TcPrKind::VAlign);
        if (local == "hideMark") return flag_text(e, pr.hideMark, TcPrKind::HideMark);
        return std::nullopt;
      });
  return pr;
}

WmlCell::WmlCell() = default;
WmlCell::WmlCell(const WmlCell&) = default;
WmlCell::WmlCell(WmlCell&&) noexcept = default;
WmlCell& WmlCell::operator=(const WmlCell&) = default;
WmlCell& WmlCell::operator=(WmlCell&&) noexcept = default;
WmlCell::~WmlCell() = default;

std::uint64_t grid_span(const std::optional<WmlTcPr>& tc_pr) {
  if (!tc_pr || !tc_pr->gridSpan) return 1;
  const auto value = velm_base::parse_unsigned_u64(*tc_pr->gridSpan);
  if (!value || *value == 0) return 1;
  return std::min<std::uint64_t>(*value, 63);
}

namespace {

WmlTblGrid read_grid(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlTblGrid grid;
  grid.rest = std::move(rest);
  grid.node = node;
  read_children(ctx, node, grid.kept, [&](NodeId, std::uint32_t position, EnteredElement& entered) {
    if (!is_w(entered, "gridCol")) return false;
    auto w = take_w(entered.rest, "w");
    if (has_leftover(entered.rest)) return false;
    grid.cols.push_back({position, std::move(w)});
    return true;
  });
  return grid;
}

WmlCell read_cell(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlCell cell;
  cell.rest = std::move(rest);
  cell.node = node;
  read_children(ctx, node, cell.kept, [&](NodeId child, std::uint32_t position, EnteredElement& entered) {
    if (is_w(entered, "tcPr") && !cell.tc_pr) {
      cell.tc_pr = read_tc_pr(ctx, child, std::move(entered.rest));
      return true;
    }
    if (is_w(entered, "tbl") && ctx.table_depth >= kMaxOpenTables) return false;
    entered.scope.pop();  // read_block enters the element itself
    auto block = read_block(ctx, child, false);
    if (!block) return false;
    cell.blocks.emplace_back(position, std::move(*block));
    return true;
  });
  return cell;
}

WmlRow read_row(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlRow row;
  row.rest = std::move(rest);
  row.node = node;
  read_children(ctx, node, row.kept, [&](NodeId child, std::uint32_t position, EnteredElement& entered) {
    if (is_w(entered, "tc")) {
      row.cells.emplace_back(position, read_cell(ctx, child, std::move(entered.rest)));
    } else if (is_w(entered, "trPr") && !row.tr_pr) {
      row.tr_pr = read_tr_pr(ctx, child, std::move(entered.rest));
    } else if (is_w(entered, "tblPrEx") && !row.tbl_pr_ex) {
      row.tbl_pr_ex = child;
    } else {
      return false;
    }
    return true;
  });
  return row;
}

}  // namespace

WmlTable read_table(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlTable table;
  table.rest = std::move(rest);
  table.node = node;
  read_children(ctx, node, table.kept, [&](NodeId child, std::uint32_t position, EnteredElement& entered) {
    if (is_w(entered, "tr")) {
      table.rows.emplace_back(position, read_row(ctx, child, std::move(entered.rest)));
    } else if (is_w(entered, "tblPr") && !table.tbl_pr) {
      table.tbl_pr = read_tbl_pr(ctx, child, std::move(entered.rest));
    } else if (is_w(entered, "tblGrid") && !table.grid) {
      table.grid = read_grid(ctx, child, std::move(entered.rest));
    } else {
      return false;
    }
    return true;
  });
  return table;
}

}  // namespace velm_wml
