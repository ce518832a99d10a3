// Writers of table, row and cell properties and of the table grid.

#include <algorithm>

#include "access.hpp"
#include "attr_fields.hpp"
#include "merge.hpp"

namespace velm_wml {

using detail::add_attr;

namespace {

std::string qualified(std::string_view prefix, std::string_view local) {
  return detail::attr_name(prefix, local);
}

void required_val(std::string_view prefix, std::string_view name, const std::optional<std::string>& value,
                  std::string& out, std::string_view attr = "val") {
  if (value) write_empty_element(prefix, name, {{qualified(prefix, attr), *value}}, out);
}

// A flag: the empty text writes the element without val.
void flag(std::string_view prefix, std::string_view name, const std::optional<std::string>& value,
          std::string& out) {
  if (value) write_val_element(prefix, name, *value, out);
}

void width(std::string_view prefix, std::string_view name, const std::optional<WmlWidth>& value,
           std::string& out) {
  if (value) write_width(prefix, name, *value, out);
}

constexpr TblPrKind kTblPrKinds[] = {TblPrKind::TblStyle,  TblPrKind::TblpPr,     TblPrKind::TblOverlap,
                                     TblPrKind::TblW,      TblPrKind::Jc,         TblPrKind::TblCellSpacing,
                                     TblPrKind::TblInd,    TblPrKind::TblBorders, TblPrKind::Shd,
                                     TblPrKind::TblLayout, TblPrKind::TblCellMar, TblPrKind::TblLook};
constexpr TrPrKind kTrPrKinds[] = {TrPrKind::TrHeight, TrPrKind::CantSplit,  TrPrKind::TblHeader,
                                   TrPrKind::Jc,       TrPrKind::GridBefore, TrPrKind::GridAfter,
                                   TrPrKind::WBefore,  TrPrKind::WAfter,     TrPrKind::TblCellSpacing};
constexpr TcPrKind kTcPrKinds[] = {
    TcPrKind::TcW,    TcPrKind::GridSpan, TcPrKind::VMerge,        TcPrKind::TcBorders, TcPrKind::Shd,
    TcPrKind::NoWrap, TcPrKind::TcMar,    TcPrKind::TextDirection, TcPrKind::VAlign,    TcPrKind::HideMark};

bool tbl_pr_set(const WmlTblPr& pr, TblPrKind kind) {
  switch (kind) {
    case TblPrKind::TblStyle:
      return pr.tblStyle.has_value();
    case TblPrKind::TblpPr:
      return pr.tblpPr.has_value();
    case TblPrKind::TblOverlap:
      return pr.tblOverlap.has_value();
    case TblPrKind::TblW:
      return pr.tblW.has_value();
    case TblPrKind::Jc:
      return pr.jc.has_value();
    case TblPrKind::TblCellSpacing:
      return pr.tblCellSpacing.has_value();
    case TblPrKind::TblInd:
      return pr.tblInd.has_value();
    case TblPrKind::TblBorders:
      return pr.tblBorders.has_value();
    case TblPrKind::Shd:
      return pr.shd.has_value();
    case TblPrKind::TblLayout:
      return pr.tblLayout.has_value();
    case TblPrKind::TblCellMar:
      return pr.tblCellMar.has_value();
    case TblPrKind::TblLook:
      return pr.tblLook.has_value();
  }
  return false;
}

bool tr_pr_set(const WmlTrPr& pr, TrPrKind kind) {
  switch (kind) {
    case TrPrKind::TrHeight:
      return pr.trHeight.has_value();
    case TrPrKind::CantSplit:
      return pr.cantSplit.has_value();
    case TrPrKind::TblHeader:
      return pr.tblHeader.has_value();
    case TrPrKind::Jc:
      return pr.jc.has_value();
    case TrPrKind::GridBefore:
      return pr.gridBefore.has_value();
    case TrPrKind::GridAfter:
      return pr.gridAfter.has_value();
    case TrPrKind::WBefore:
      return pr.wBefore.has_value();
    case TrPrKind::WAfter:
      return pr.wAfter.has_value();
    case TrPrKind::TblCellSpacing:
      return pr.tblCellSpacing.has_value();
  }
  return false;
}

bool tc_pr_set(const WmlTcPr& pr, TcPrKind kind) {
  switch (kind) {
    case TcPrKind::TcW:
      return pr.tcW.has_value();
    case TcPrKind::GridSpan:
      return pr.gridSpan.has_value();
    case TcPrKind::VMerge:
      return pr.vMerge.has_value();
    case TcPrKind::TcBorders:
      return pr.tcBorders.has_value();
    case TcPrKind::Shd:
      return pr.shd.has_value();
    case TcPrKind::NoWrap:
      return pr.noWrap.has_value();
    case TcPrKind::TcMar:
      return pr.tcMar.has_value();
    case TcPrKind::TextDirection:
      return pr.textDirection.has_value();
    case TcPrKind::VAlign:
      return pr.vAlign.has_value();
    case TcPrKind::HideMark:
      return pr.hideMark.has_value();
  }
  return false;
}

}  // namespace

void write_tbl_pr_child(const WmlTblPr& pr, std::string_view prefix, TblPrKind kind, std::string& out) {
  std::vector<NewAttr> attrs;
  switch (kind) {
    case TblPrKind::TblStyle:
      required_val(prefix, "tblStyle", pr.tblStyle, out);
      break;
    case TblPrKind::TblpPr:
      if (pr.tblpPr) {
        const auto& p = *pr.tblpPr;
        detail::add_attrs(attrs, prefix, p, detail::kTblpPrAttrs);
        write_empty_element(prefix, "tblpPr", attrs, out);
      }
      break;
    case TblPrKind::TblOverlap:
      required_val(prefix, "tblOverlap", pr.tblOverlap, out);
      break;
    case TblPrKind::TblW:
      width(prefix, "tblW", pr.tblW, out);
      break;
    case TblPrKind::Jc:
      required_val(prefix, "jc", pr.jc, out);
      break;
    case TblPrKind::TblCellSpacing:
      width(prefix, "tblCellSpacing", pr.tblCellSpacing, out);
      break;
    case TblPrKind::TblInd:
      width(prefix, "tblInd", pr.tblInd, out);
      break;
    case TblPrKind::TblBorders:
      if (pr.tblBorders) write_border_group(prefix, "tblBorders", *pr.tblBorders, out);
      break;
    case TblPrKind::Shd:
      if (pr.shd) write_shading(prefix, *pr.shd, out);
      break;
    case TblPrKind::TblLayout:
      required_val(prefix, "tblLayout", pr.tblLayout, out, "type");
      break;
    case TblPrKind::TblCellMar:
      if (pr.tblCellMar) write_margins(prefix, "tblCellMar", *pr.tblCellMar, out);
      break;
    case TblPrKind::TblLook:
      if (pr.tblLook) {
        const auto& look = *pr.tblLook;
        detail::add_attrs(attrs, prefix, look, detail::kTblLookAttrs);
        write_empty_element(prefix, "tblLook", attrs, out);
      }
      break;
  }
}

void write_tr_pr_child(const WmlTrPr& pr, std::string_view prefix, TrPrKind kind, std::string& out) {
  switch (kind) {
    case TrPrKind::TrHeight:
      if (pr.trHeight) {
        std::vector<NewAttr> attrs;
        // The rule comes first, as the writer table of the format orders
        // this element's attributes.
        detail::add_attrs(attrs, prefix, *pr.trHeight, detail::kTrHeightAttrs);
        write_empty_element(prefix, "trHeight", attrs, out);
      }
      break;
    case TrPrKind::CantSplit:
      flag(prefix, "cantSplit", pr.cantSplit, out);
      break;
    case TrPrKind::TblHeader:
      flag(prefix, "tblHeader", pr.tblHeader, out);
      break;
    case TrPrKind::Jc:
      required_val(prefix, "jc", pr.jc, out);
      break;
    case TrPrKind::GridBefore:
      required_val(prefix, "gridBefore", pr.gridBefore, out);
      break;
    case TrPrKind::GridAfter:
      required_val(prefix, "gridAfter", pr.gridAfter, out);
      break;
    case TrPrKind::WBefore:
      width(prefix, "wBefore", pr.wBefore, out);
      break;
    case TrPrKind::WAfter:
      width(prefix, "wAfter", pr.wAfter, out);
      break;
    case TrPrKind::TblCellSpacing:
      width(prefix, "tblCellSpacing", pr.tblCellSpacing, out);
      break;
  }
}

void write_tc_pr_child(const WmlTcPr& pr, std::string_view prefix, TcPrKind kind, std::string& out) {
  switch (kind) {
    case TcPrKind::TcW:
      width(prefix, "tcW", pr.tcW, out);
      break;
    case TcPrKind::GridSpan:
      required_val(prefix, "gridSpan", pr.gridSpan, out);
      break;
    case TcPrKind::VMerge:
      flag(prefix, "vMerge", pr.vMerge, out);
      break;
    case TcPrKind::TcBorders:
      if (pr.tcBorders) write_border_group(prefix, "tcBorders", *pr.tcBorders, out);
      break;
    case TcPrKind::Shd:
      if (pr.shd) write_shading(prefix, *pr.shd, out);
      break;
    case TcPrKind::NoWrap:
      flag(prefix, "noWrap", pr.noWrap, out);
      break;
    case TcPrKind::TcMar:
      if (pr.tcMar) write_margins(prefix, "tcMar", *pr.tcMar, out);
      break;
    case TcPrKind::TextDirection:
      required_val(prefix, "textDirection", pr.textDirection, out);
      break;
    case TcPrKind::VAlign:
      required_val(prefix, "vAlign", pr.vAlign, out);
      break;
    case TcPrKind::HideMark:
      flag(prefix, "hideMark", pr.hideMark, out);
      break;
  }
}

void write_tbl_pr(const XmlTree& tree, const WmlTblPr& pr, std::string& out) {
  detail::write_property_record<TblPrKind>(
      tree, pr, "w:tblPr", tblpr_rank, tblpr_kind_name, kTblPrKinds, kTblPrKinds,
      [&](TblPrKind kind) { return tbl_pr_set(pr, kind); },
      [&](TblPrKind kind, std::string_view prefix, std::string& sink) {
        write_tbl_pr_child(pr, prefix, kind, sink);
      },
      out);
}

void write_tr_pr(const XmlTree& tree, const WmlTrPr& pr, std::string& out) {
  detail::write_property_record<TrPrKind>(
      tree, pr, "w:trPr", trpr_rank, trpr_kind_name, kTrPrKinds, kTrPrKinds,
      [&](TrPrKind kind) { return tr_pr_set(pr, kind); },
      [&](TrPrKind kind, std::string_view prefix, std::string& sink) {
        write_tr_pr_child(pr, prefix, kind, sink);
      },
      out);
}

void write_tc_pr(const XmlTree& tree, const WmlTcPr& pr, std::string& out) {
  detail::write_property_record<TcPrKind>(
      tree, pr, "w:tcPr", tcpr_rank, tcpr_kind_name, kTcPrKinds, kTcPrKinds,
      [&](TcPrKind kind) { return tc_pr_set(pr, kind); },
      [&](TcPrKind kind, std::string_view prefix, std::string& sink) {
        write_tc_pr_child(pr, prefix, kind, sink);
      },
      out);
}

void write_tbl_grid(const XmlTree& tree, const WmlTblGrid& grid, std::string& out) {
  if (grid.cols.empty() && grid.kept.empty()) {
    write_start_tag(tree, grid.node, "w:tblGrid", grid.rest, true, out);
    return;
  }
  const std::string name = write_start_tag(tree, grid.node, "w:tblGrid", grid.rest, false, out);
  const std::string prefix = prefix_of(name);
  struct Entry {
    std::uint32_t position;
    const WmlGridCol* col;
    NodeId kept;
  };
  std::vector<Entry> entries;
  for (const auto& col : grid.cols) entries.push_back({col.position, &col, NodeId{}});
  for (const auto& kept : grid.kept) entries.push_back({kept.position, nullptr, kept.node});
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.position < b.position; });
  for (const auto& entry : entries) {
    if (entry.col) {
      std::vector<NewAttr> attrs;
      add_attr(attrs, prefix, "w", entry.col->w);
      write_empty_element(prefix, "gridCol", attrs, out);
    } else {
      write_kept_node(tree, entry.kept, out);
    }
  }
  write_end_tag(name, out);
}

}  // namespace velm_wml
