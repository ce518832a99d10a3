// Writers of table, row and cell properties and of the table grid.

#include <algorithm>

#include "access.hpp"
#include "merge.hpp"

namespace velm_wml {

namespace {

std::string qualified(std::string_view prefix, std::string_view local) {
  return detail::attr_name(prefix, local);
}

void add_attr(std::vector<NewAttr>& attrs, std::string_view prefix, std::string_view name,
              const std::optional<std::string>& value) {
  if (value) attrs.push_back({qualified(prefix, name), *value});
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

constexpr std::uint8_t kTblPrKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr std::uint8_t kTrPrKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::uint8_t kTcPrKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

bool tbl_pr_set(const WmlTblPr& pr, std::uint8_t kind) {
  switch (kind) {
    case 0:
      return pr.tblStyle.has_value();
    case 1:
      return pr.tblpPr.has_value();
    case 2:
      return pr.tblOverlap.has_value();
    case 3:
      return pr.tblW.has_value();
    case 4:
      return pr.jc.has_value();
    case 5:
      return pr.tblCellSpacing.has_value();
    case 6:
      return pr.tblInd.has_value();
    case 7:
      return pr.tblBorders.has_value();
    case 8:
      return pr.shd.has_value();
    case 9:
      return pr.tblLayout.has_value();
    case 10:
      return pr.tblCellMar.has_value();
    case 11:
      return pr.tblLook.has_value();
    default:
      return false;
  }
}

bool tr_pr_set(const WmlTrPr& pr, std::uint8_t kind) {
  switch (kind) {
    case 0:
      return pr.trHeight.has_value();
    case 1:
      return pr.cantSplit.has_value();
    case 2:
      return pr.tblHeader.has_value();
    case 3:
      return pr.jc.has_value();
    case 4:
      return pr.gridBefore.has_value();
    case 5:
      return pr.gridAfter.has_value();
    case 6:
      return pr.wBefore.has_value();
    case 7:
      return pr.wAfter.has_value();
    case 8:
      return pr.tblCellSpacing.has_value();
    default:
      return false;
  }
}

bool tc_pr_set(const WmlTcPr& pr, std::uint8_t kind) {
  switch (kind) {
    case 0:
      return pr.tcW.has_value();
    case 1:
      return pr.gridSpan.has_value();
    case 2:
      return pr.vMerge.has_value();
    case 3:
      return pr.tcBorders.has_value();
    case 4:
      return pr.shd.has_value();
    case 5:
      return pr.noWrap.has_value();
    case 6:
      return pr.tcMar.has_value();
    case 7:
      return pr.textDirection.has_value();
    case 8:
      return pr.vAlign.has_value();
    case 9:
      return pr.hideMark.has_value();
    default:
      return false;
  }
}

template <class Pr, class SetFn>
bool any_set(const Pr& pr, std::span<const std::uint8_t> kinds, SetFn set) {
  return std::any_of(kinds.begin(), kinds.end(), [&](std::uint8_t kind) { return set(pr, kind); });
}

}  // namespace

void write_tbl_pr_child(const WmlTblPr& pr, std::string_view prefix, std::uint8_t kind, std::string& out) {
  std::vector<NewAttr> attrs;
  switch (kind) {
    case 0:
      required_val(prefix, "tblStyle", pr.tblStyle, out);
      break;
    case 1:
      if (pr.tblpPr) {
        const auto& p = *pr.tblpPr;
        add_attr(attrs, prefix, "leftFromText", p.leftFromText);
        add_attr(attrs, prefix, "rightFromText", p.rightFromText);
        add_attr(attrs, prefix, "bottomFromText", p.bottomFromText);
        add_attr(attrs, prefix, "vertAnchor", p.vertAnchor);
        add_attr(attrs, prefix, "horzAnchor", p.horzAnchor);
        add_attr(attrs, prefix, "tblpXSpec", p.tblpXSpec);
        add_attr(attrs, prefix, "tblpX", p.tblpX);
        add_attr(attrs, prefix, "tblpYSpec", p.tblpYSpec);
        add_attr(attrs, prefix, "tblpY", p.tblpY);
        write_empty_element(prefix, "tblpPr", attrs, out);
      }
      break;
    case 2:
      required_val(prefix, "tblOverlap", pr.tblOverlap, out);
      break;
    case 3:
      width(prefix, "tblW", pr.tblW, out);
      break;
    case 4:
      required_val(prefix, "jc", pr.jc, out);
      break;
    case 5:
      width(prefix, "tblCellSpacing", pr.tblCellSpacing, out);
      break;
    case 6:
      width(prefix, "tblInd", pr.tblInd, out);
      break;
    case 7:
      if (pr.tblBorders) write_border_group(prefix, "tblBorders", *pr.tblBorders, out);
      break;
    case 8:
      if (pr.shd) write_shading(prefix, *pr.shd, out);
      break;
    case 9:
      required_val(prefix, "tblLayout", pr.tblLayout, out, "type");
      break;
    case 10:
      if (pr.tblCellMar) write_margins(prefix, "tblCellMar", *pr.tblCellMar, out);
      break;
    case 11:
      if (pr.tblLook) {
        const auto& look = *pr.tblLook;
        add_attr(attrs, prefix, "val", look.val);
        add_attr(attrs, prefix, "firstRow", look.firstRow);
        add_attr(attrs, prefix, "lastRow", look.lastRow);
        add_attr(attrs, prefix, "firstColumn", look.firstColumn);
        add_attr(attrs, prefix, "lastColumn", look.lastColumn);
        add_attr(attrs, prefix, "noHBand", look.noHBand);
        add_attr(attrs, prefix, "noVBand", look.noVBand);
        write_empty_element(prefix, "tblLook", attrs, out);
      }
      break;
    default:
      break;
  }
}

void write_tr_pr_child(const WmlTrPr& pr, std::string_view prefix, std::uint8_t kind, std::string& out) {
  switch (kind) {
    case 0:
      if (pr.trHeight) {
        std::vector<NewAttr> attrs;
        add_attr(attrs, prefix, "val", pr.trHeight->val);
        add_attr(attrs, prefix, "hRule", pr.trHeight->hRule);
        write_empty_element(prefix, "trHeight", attrs, out);
      }
      break;
    case 1:
      flag(prefix, "cantSplit", pr.cantSplit, out);
      break;
    case 2:
      flag(prefix, "tblHeader", pr.tblHeader, out);
      break;
    case 3:
      required_val(prefix, "jc", pr.jc, out);
      break;
    case 4:
      required_val(prefix, "gridBefore", pr.gridBefore, out);
      break;
    case 5:
      required_val(prefix, "gridAfter", pr.gridAfter, out);
      break;
    case 6:
      width(prefix, "wBefore", pr.wBefore, out);
      break;
    case 7:
      width(prefix, "wAfter", pr.wAfter, out);
      break;
    case 8:
      width(prefix, "tblCellSpacing", pr.tblCellSpacing, out);
      break;
    default:
      break;
  }
}

void write_tc_pr_child(const WmlTcPr& pr, std::string_view prefix, std::uint8_t kind, std::string& out) {
  switch (kind) {
    case 0:
      width(prefix, "tcW", pr.tcW, out);
      break;
    case 1:
      required_val(prefix, "gridSpan", pr.gridSpan, out);
      break;
    case 2:
      flag(prefix, "vMerge", pr.vMerge, out);
      break;
    case 3:
      if (pr.tcBorders) write_border_group(prefix, "tcBorders", *pr.tcBorders, out);
      break;
    case 4:
      if (pr.shd) write_shading(prefix, *pr.shd, out);
      break;
    case 5:
      flag(prefix, "noWrap", pr.noWrap, out);
      break;
    case 6:
      if (pr.tcMar) write_margins(prefix, "tcMar", *pr.tcMar, out);
      break;
    case 7:
      required_val(prefix, "textDirection", pr.textDirection, out);
      break;
    case 8:
      required_val(prefix, "vAlign", pr.vAlign, out);
      break;
    case 9:
      flag(prefix, "hideMark", pr.hideMark, out);
      break;
    default:
      break;
  }
}

void write_tbl_pr(const XmlTree& tree, const WmlTblPr& pr, std::string& out) {
  detail::MergeSpec spec{"w:tblPr",
                         tblpr_rank,
                         tblpr_kind_name,
                         kTblPrKinds,
                         [&](std::uint8_t kind) { return tbl_pr_set(pr, kind); },
                         [&](std::uint8_t kind, std::string_view prefix, std::string& sink) {
                           write_tbl_pr_child(pr, prefix, kind, sink);
                         }};
  detail::canonical_merge(tree, pr.node, pr.rest, pr.order, pr.kept, any_set(pr, kTblPrKinds, tbl_pr_set),
                          spec, out);
}

void write_tr_pr(const XmlTree& tree, const WmlTrPr& pr, std::string& out) {
  detail::MergeSpec spec{"w:trPr",
                         trpr_rank,
                         trpr_kind_name,
                         kTrPrKinds,
                         [&](std::uint8_t kind) { return tr_pr_set(pr, kind); },
                         [&](std::uint8_t kind, std::string_view prefix, std::string& sink) {
                           write_tr_pr_child(pr, prefix, kind, sink);
                         }};
  detail::canonical_merge(tree, pr.node, pr.rest, pr.order, pr.kept, any_set(pr, kTrPrKinds, tr_pr_set), spec,
                          out);
}

void write_tc_pr(const XmlTree& tree, const WmlTcPr& pr, std::string& out) {
  detail::MergeSpec spec{"w:tcPr",
                         tcpr_rank,
                         tcpr_kind_name,
                         kTcPrKinds,
                         [&](std::uint8_t kind) { return tc_pr_set(pr, kind); },
                         [&](std::uint8_t kind, std::string_view prefix, std::string& sink) {
                           write_tc_pr_child(pr, prefix, kind, sink);
                         }};
  detail::canonical_merge(tree, pr.node, pr.rest, pr.order, pr.kept, any_set(pr, kTcPrKinds, tc_pr_set), spec,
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
