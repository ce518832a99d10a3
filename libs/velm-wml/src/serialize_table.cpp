// Writers of table, row and cell properties and of the table grid.

#include <algorithm>

#include "child_fields.hpp"

namespace velm_wml {

using detail::add_attr;

namespace detail {

// Fits write_border_group to the ChildWrite signature that group_field takes, so one function
// serves both the tblBorders and the tcBorders entry of the field tables.
void write_border_group_child(const WmlBorderGroup& group, std::string_view name, const ChildWrite& to) {
  write_border_group(to.prefix, name, group, to.out);
}

void write_margins_child(const WmlMargins& margins, std::string_view name, const ChildWrite& to) {
  write_margins(to.prefix, name, margins, to.out);
}

}  // namespace detail

void write_tbl_pr(const XmlTree& tree, const WmlTblPr& pr, std::string& out) {
  detail::write_fields(tree, pr, "w:tblPr", tblpr_rank, tblpr_kind_name, detail::tbl_pr_fields(), out);
}

void write_tr_pr(const XmlTree& tree, const WmlTrPr& pr, std::string& out) {
  detail::write_fields(tree, pr, "w:trPr", trpr_rank, trpr_kind_name, detail::tr_pr_fields(), out);
}

void write_tc_pr(const XmlTree& tree, const WmlTcPr& pr, std::string& out) {
  detail::write_fields(tree, pr, "w:tcPr", tcpr_rank, tcpr_kind_name, detail::tc_pr_fields(), out);
}

void write_tbl_grid(const XmlTree& tree, const WmlTblGrid& grid, std::string& out) {
  // With neither typed columns nor kept children the grid is one self-closing tag, so no end tag
  // may follow.
  if (grid.cols.empty() && grid.kept.empty()) {
    write_start_tag(tree, grid.node, "w:tblGrid", grid.rest, true, out);
    return;
  }
  // The returned name may come from the source tree, so the end tag and the prefix of new columns
  // follow it: "x:tblGrid" leads to "x:gridCol".
  const std::string name = write_start_tag(tree, grid.node, "w:tblGrid", grid.rest, false, out);
  const std::string prefix = prefix_of(name);
  struct Entry {
    std::uint32_t position;
    // Null marks an entry for a kept node; otherwise it points into grid.cols.
    const WmlGridCol* col;
    NodeId kept;
  };
  std::vector<Entry> entries;
  for (const auto& col : grid.cols) entries.push_back({col.position, &col, NodeId{}});
  for (const auto& kept : grid.kept) entries.push_back({kept.position, nullptr, kept.node});
  // Columns at 0 and 2 with a kept node at 1 come out as column, node, column. On equal positions
  // the stable sort leaves columns first, as they were pushed first.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.position < b.position; });
  for (const auto& entry : entries) {
    if (entry.col) {
      std::vector<NewAttr> attrs;
      // A column without a width is still written, so the column count holds.
      if (entry.col->w) attrs.push_back({detail::attr_name(prefix, "w"), entry.col->w->text()});
      write_empty_element(prefix, "gridCol", attrs, out);
    } else {
      write_kept_node(tree, entry.kept, out);
    }
  }
  write_end_tag(name, out);
}

}  // namespace velm_wml
