// Tables: the table, grid, row and cell readers and their property records.

#include <velm_base/number.hpp>

#include "access.hpp"

namespace velm_wml {

namespace xt = velm_xmltree;
using detail::child_element;
using detail::children_of;
using detail::has_leftover;
using detail::is_w;
using detail::take_w;

namespace {

// The shared walk of a property element (see props.cpp): children outside the
// main namespace are kept; `typed` returns the kind code of a typed child.
template <class Record, class TypeChild>
void walk_properties(WmlReader& ctx, NodeId node, Record& record, TypeChild&& typed) {
  const auto children = children_of(*ctx.tree, node);
  for (std::uint32_t position = 0; position < children.size(); ++position) {
    const auto child = child_element(children[position]);
    if (!child) continue;
    auto entered = enter_element(ctx, *child);
    if (!entered) {
      record.kept.push_back({position, *child});
      continue;
    }
    std::optional<std::uint8_t> kind;
    if (entered->namespace_uri == kNsW) kind = typed(*child, *entered);
    leave_element(ctx);
    if (kind) {
      record.order.push_back({position, *kind});
    } else {
      record.kept.push_back({position, *child});
    }
  }
}

// Sets `field` from a required attribute when nothing else remains.
std::optional<std::uint8_t> required_text(EnteredElement& entered, std::optional<std::string>& field,
                                          std::uint8_t kind, std::string_view attr = "val") {
  if (field) return std::nullopt;
  auto value = take_w(entered.rest, attr);
  if (!value || has_leftover(entered.rest)) return std::nullopt;
  field = std::move(value);
  return kind;
}

std::optional<std::uint8_t> flag_text(EnteredElement& entered, std::optional<std::string>& field,
                                      std::uint8_t kind) {
  if (field) return std::nullopt;
  auto value = take_w(entered.rest, "val");
  if (has_leftover(entered.rest)) return std::nullopt;
  field = value.value_or("");
  return kind;
}

std::optional<std::uint8_t> width_kind(EnteredElement& entered, std::optional<WmlWidth>& field,
                                       std::uint8_t kind) {
  if (field) return std::nullopt;
  auto width = take_width(entered.rest);
  if (!width) return std::nullopt;
  field = std::move(width);
  return kind;
}

std::optional<std::uint8_t> shading_kind(EnteredElement& entered, std::optional<WmlShading>& field,
                                         std::uint8_t kind) {
  if (field) return std::nullopt;
  auto shading = take_shading(entered.rest);
  if (!shading) return std::nullopt;
  field = std::move(shading);
  return kind;
}

template <class Group, class Take>
std::optional<Group> read_sides(WmlReader& ctx, NodeId node, ResolvedElement rest,
                                std::span<const std::string_view> names, Take&& take) {
  if (has_leftover(rest)) return std::nullopt;
  Group group;
  const auto children = children_of(*ctx.tree, node);
  for (std::uint32_t position = 0; position < children.size(); ++position) {
    const auto child = child_element(children[position]);
    if (!child) continue;
    auto entered = enter_element(ctx, *child);
    if (!entered) return std::nullopt;
    std::optional<std::uint8_t> side;
    if (entered->namespace_uri == kNsW) {
      for (std::uint8_t i = 0; i < names.size(); ++i) {
        if (names[i] == entered->local) side = i;
      }
    }
    bool ok = side && !group.side(*side);
    if (ok) {
      auto value = take(entered->rest);
      ok = value.has_value();
      if (ok) {
        group.side(*side) = std::move(value);
        group.order.push_back({position, *side});
      }
    }
    leave_element(ctx);
    if (!ok) return std::nullopt;
  }
  return group;
}

constexpr std::string_view kBorderSides[] = {"top",     "left",    "bottom", "right",
                                             "insideH", "insideV", "tl2br",  "tr2bl"};
constexpr std::string_view kMarginSides[] = {"top", "left", "bottom", "right"};

}  // namespace

std::optional<WmlBorderGroup> read_border_group(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  return read_sides<WmlBorderGroup>(ctx, node, std::move(rest), kBorderSides,
                                    [](ResolvedElement& r) { return take_border(r); });
}

std::optional<WmlMargins> read_margins(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  return read_sides<WmlMargins>(ctx, node, std::move(rest), kMarginSides,
                                [](ResolvedElement& r) { return take_width(r); });
}

WmlTblPr read_tbl_pr(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlTblPr pr;
  pr.rest = std::move(rest);
  pr.node = node;
  walk_properties(ctx, node, pr, [&](NodeId child, EnteredElement& e) -> std::optional<std::uint8_t> {
    const std::string& local = e.local;
    if (local == "tblStyle") return required_text(e, pr.tblStyle, 0);
    if (local == "tblpPr") {
      if (pr.tblpPr) return std::nullopt;
      WmlTblpPr p;
      p.leftFromText = take_w(e.rest, "leftFromText");
      p.rightFromText = take_w(e.rest, "rightFromText");
      p.bottomFromText = take_w(e.rest, "bottomFromText");
      p.vertAnchor = take_w(e.rest, "vertAnchor");
      p.horzAnchor = take_w(e.rest, "horzAnchor");
      p.tblpXSpec = take_w(e.rest, "tblpXSpec");
      p.tblpX = take_w(e.rest, "tblpX");
      p.tblpYSpec = take_w(e.rest, "tblpYSpec");
      p.tblpY = take_w(e.rest, "tblpY");
      if (has_leftover(e.rest)) return std::nullopt;
      pr.tblpPr = std::move(p);
      return 1;
    }
    if (local == "tblOverlap") return required_text(e, pr.tblOverlap, 2);
    if (local == "tblW") return width_kind(e, pr.tblW, 3);
    if (local == "jc") return required_text(e, pr.jc, 4);
    if (local == "tblCellSpacing") return width_kind(e, pr.tblCellSpacing, 5);
    if (local == "tblInd") return width_kind(e, pr.tblInd, 6);
    if (local == "tblBorders") {
      if (pr.tblBorders) return std::nullopt;
      pr.tblBorders = read_border_group(ctx, child, std::move(e.rest));
      return pr.tblBorders ? std::optional<std::uint8_t>(7) : std::nullopt;
    }
    if (local == "shd") return shading_kind(e, pr.shd, 8);
    if (local == "tblLayout") return required_text(e, pr.tblLayout, 9, "type");
    if (local == "tblCellMar") {
      if (pr.tblCellMar) return std::nullopt;
      pr.tblCellMar = read_margins(ctx, child, std::move(e.rest));
      return pr.tblCellMar ? std::optional<std::uint8_t>(10) : std::nullopt;
    }
    if (local == "tblLook") {
      if (pr.tblLook) return std::nullopt;
      WmlTblLook look;
      look.val = take_w(e.rest, "val");
      look.firstRow = take_w(e.rest, "firstRow");
      look.lastRow = take_w(e.rest, "lastRow");
      look.firstColumn = take_w(e.rest, "firstColumn");
      look.lastColumn = take_w(e.rest, "lastColumn");
      look.noHBand = take_w(e.rest, "noHBand");
      look.noVBand = take_w(e.rest, "noVBand");
      if (has_leftover(e.rest)) return std::nullopt;
      pr.tblLook = std::move(look);
      return 11;
    }
    return std::nullopt;
  });
  return pr;
}

WmlTrPr read_tr_pr(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlTrPr pr;
  pr.rest = std::move(rest);
  pr.node = node;
  walk_properties(ctx, node, pr, [&](NodeId, EnteredElement& e) -> std::optional<std::uint8_t> {
    const std::string& local = e.local;
    if (local == "trHeight") {
      if (pr.trHeight) return std::nullopt;
      WmlTrHeight height;
      height.hRule = take_w(e.rest, "hRule");
      height.val = take_w(e.rest, "val");
      if (has_leftover(e.rest)) return std::nullopt;
      pr.trHeight = std::move(height);
      return 0;
    }
    if (local == "cantSplit") return flag_text(e, pr.cantSplit, 1);
    if (local == "tblHeader") return flag_text(e, pr.tblHeader, 2);
    if (local == "jc") return required_text(e, pr.jc, 3);
    if (local == "gridBefore") return required_text(e, pr.gridBefore, 4);
    if (local == "gridAfter") return required_text(e, pr.gridAfter, 5);
    if (local == "wBefore") return width_kind(e, pr.wBefore, 6);
    if (local == "wAfter") return width_kind(e, pr.wAfter, 7);
    if (local == "tblCellSpacing") return width_kind(e, pr.tblCellSpacing, 8);
    return std::nullopt;
  });
  return pr;
}

WmlTcPr read_tc_pr(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlTcPr pr;
  pr.rest = std::move(rest);
  pr.node = node;
  walk_properties(ctx, node, pr, [&](NodeId child, EnteredElement& e) -> std::optional<std::uint8_t> {
    const std::string& local = e.local;
    if (local == "tcW") return width_kind(e, pr.tcW, 0);
    if (local == "gridSpan") return required_text(e, pr.gridSpan, 1);
    if (local == "vMerge") return flag_text(e, pr.vMerge, 2);
    if (local == "tcBorders") {
      if (pr.tcBorders) return std::nullopt;
      pr.tcBorders = read_border_group(ctx, child, std::move(e.rest));
      return pr.tcBorders ? std::optional<std::uint8_t>(3) : std::nullopt;
    }
    if (local == "shd") return shading_kind(e, pr.shd, 4);
    if (local == "noWrap") return flag_text(e, pr.noWrap, 5);
    if (local == "tcMar") {
      if (pr.tcMar) return std::nullopt;
      pr.tcMar = read_margins(ctx, child, std::move(e.rest));
      return pr.tcMar ? std::optional<std::uint8_t>(6) : std::nullopt;
    }
    if (local == "textDirection") return required_text(e, pr.textDirection, 7);
    if (local == "vAlign") return required_text(e, pr.vAlign, 8);
    if (local == "hideMark") return flag_text(e, pr.hideMark, 9);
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
  const auto children = children_of(*ctx.tree, node);
  for (std::uint32_t position = 0; position < children.size(); ++position) {
    const auto child = child_element(children[position]);
    if (!child) continue;
    auto entered = enter_element(ctx, *child);
    if (!entered) {
      grid.kept.push_back({position, *child});
      continue;
    }
    bool typed = false;
    if (is_w(*entered, "gridCol")) {
      auto w = take_w(entered->rest, "w");
      if (!has_leftover(entered->rest)) {
        grid.cols.push_back({position, std::move(w)});
        typed = true;
      }
    }
    leave_element(ctx);
    if (!typed) grid.kept.push_back({position, *child});
  }
  return grid;
}

WmlCell read_cell(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlCell cell;
  cell.rest = std::move(rest);
  cell.node = node;
  const auto children = children_of(*ctx.tree, node);
  for (std::uint32_t position = 0; position < children.size(); ++position) {
    const auto child = child_element(children[position]);
    if (!child) continue;
    auto entered = enter_element(ctx, *child);
    if (!entered) {
      cell.kept.push_back({position, *child});
      continue;
    }
    if (is_w(*entered, "tcPr") && !cell.tc_pr) {
      cell.tc_pr = read_tc_pr(ctx, *child, std::move(entered->rest));
      leave_element(ctx);
      continue;
    }
    const bool too_deep = is_w(*entered, "tbl") && ctx.table_depth >= kMaxOpenTables;
    leave_element(ctx);
    if (too_deep) {
      cell.kept.push_back({position, *child});
      continue;
    }
    if (auto block = read_block(ctx, *child, false)) {
      cell.blocks.emplace_back(position, std::move(*block));
    } else {
      cell.kept.push_back({position, *child});
    }
  }
  return cell;
}

WmlRow read_row(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlRow row;
  row.rest = std::move(rest);
  row.node = node;
  const auto children = children_of(*ctx.tree, node);
  for (std::uint32_t position = 0; position < children.size(); ++position) {
    const auto child = child_element(children[position]);
    if (!child) continue;
    auto entered = enter_element(ctx, *child);
    if (!entered) {
      row.kept.push_back({position, *child});
      continue;
    }
    if (is_w(*entered, "tc")) {
      row.cells.emplace_back(position, read_cell(ctx, *child, std::move(entered->rest)));
    } else if (is_w(*entered, "trPr") && !row.tr_pr) {
      row.tr_pr = read_tr_pr(ctx, *child, std::move(entered->rest));
    } else if (is_w(*entered, "tblPrEx") && !row.tbl_pr_ex) {
      row.tbl_pr_ex = *child;
    } else {
      row.kept.push_back({position, *child});
    }
    leave_element(ctx);
  }
  return row;
}

}  // namespace

WmlTable read_table(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlTable table;
  table.rest = std::move(rest);
  table.node = node;
  const auto children = children_of(*ctx.tree, node);
  for (std::uint32_t position = 0; position < children.size(); ++position) {
    const auto child = child_element(children[position]);
    if (!child) continue;
    auto entered = enter_element(ctx, *child);
    if (!entered) {
      table.kept.push_back({position, *child});
      continue;
    }
    if (is_w(*entered, "tr")) {
      table.rows.emplace_back(position, read_row(ctx, *child, std::move(entered->rest)));
    } else if (is_w(*entered, "tblPr") && !table.tbl_pr) {
      table.tbl_pr = read_tbl_pr(ctx, *child, std::move(entered->rest));
    } else if (is_w(*entered, "tblGrid") && !table.grid) {
      table.grid = read_grid(ctx, *child, std::move(entered->rest));
    } else {
      table.kept.push_back({position, *child});
    }
    leave_element(ctx);
  }
  return table;
}

}  // namespace velm_wml
