// Tables: the table, grid, row and cell readers and their property records.

#include <velm_wml/props_by_name.hpp>
#include <velm_wml/serialize.hpp>

#include "child_fields.hpp"
#include "side_groups.hpp"

namespace velm_wml {

using detail::has_leftover;
using detail::is_w;
using detail::read_children;
using detail::take_w;

// Gives detail::read_sides the list of sides, their names and the reader for one side;
// read_margins differs in just these. This is not the read_sides template further down, which
// works on the bare tree without a WmlReader.
std::optional<WmlBorderGroup> read_border_group(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  return detail::read_sides<WmlBorderGroup, BorderSide>(ctx, node, rest, kBorderSides, border_side_name,
                                                        [](ResolvedElement& r) { return take_border(r); });
}

std::optional<WmlMargins> read_margins(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  return detail::read_sides<WmlMargins, MarginSide>(ctx, node, rest, kMarginSides, margin_side_name,
                                                    [](ResolvedElement& r) { return take_width(r); });
}

namespace detail {

// Adapter for group_field. It moves the attributes out of child.entered.rest, so the caller must
// not rely on them afterwards.
std::optional<WmlBorderGroup> read_border_group_child(ChildRead& child) {
  return read_border_group(child.ctx, child.node, std::move(child.entered.rest));
}

std::optional<WmlMargins> read_margins_child(ChildRead& child) {
  return read_margins(child.ctx, child.node, std::move(child.entered.rest));
}

namespace {

// The children of a border or margin group by side: "start" and "end" stand
// for the left and right sides, as the transitional names do.
template <typename Side, std::size_t N, typename Name, typename Read>
auto read_sides(const XmlTree& tree, NodeId group, const Side (&sides)[N], Name side_name, Read read) {
  // The second half of each pair is whatever `read` returns for an element view, so one template
  // yields WmlBorder pairs for borders and WmlWidth pairs for margins.
  std::vector<std::pair<Side, decltype(read(std::declval<const velm_xmltree::XmlElement&>()))>> out;
  // The child count is an upper bound, since a child adds at most one pair, so the vector does not
  // have to grow in the loop.
  out.reserve(tree.children_of(group).size());
  // Only a side's attributes are copied out of its tag.
  for_each_child_name(tree, group, [&](NodeId node, std::string_view local) {
    std::optional<Side> side;
    // Tested before the name table, which has no "start" or "end". Sides are not merged: a group
    // with "left", "start" and "foo" gives two pairs, both for the left side, and it is up to the
    // user which one counts.
    if (local == "start") {
      side = Side::Left;
    } else if (local == "end") {
      side = Side::Right;
    } else {
      for (const Side each : sides) {
        if (side_name(each) == local) {
          side = each;
          break;
        }
      }
    }
    if (!side) return;
    const auto view = velm_xmltree::element_view(tree, node);
    if (view) out.emplace_back(*side, read(*view));
  });
  return out;
}

}  // namespace

// Serves the style reader as well as read_kept_table_values and read_kept_cell_values below, so
// borders in kept elements and in styles follow the same rules.
std::vector<std::pair<BorderSide, WmlBorder>> read_border_sides(const XmlTree& tree, NodeId group) {
  return read_sides(tree, group, kBorderSides, border_side_name,
                    [](const velm_xmltree::XmlElement& view) { return read_border(view); });
}

std::vector<std::pair<MarginSide, WmlWidth>> read_margin_sides(const XmlTree& tree, NodeId group) {
  return read_sides(tree, group, kMarginSides, margin_side_name,
                    [](const velm_xmltree::XmlElement& view) { return read_attr_record(view, kWidthAttrs); });
}

// One table drives reading in read_tbl_pr, writing in write_tbl_pr and the names of
// tblpr_kind_name. The returned span stays valid because the array is static.
std::span<const ChildField<WmlTblPr, TblPrKind>> tbl_pr_fields() {
  // Each name here also has a rank in kTblprOrder, and a new entry needs one there too. tblLayout
  // names its attribute "type" because its value does not stand in "val". The two group fields
  // bring their own reader and writer, as they hold child elements and not just attributes.
  static constexpr ChildField<WmlTblPr, TblPrKind> kFields[] = {
      text_field<&WmlTblPr::tblStyle>(TblPrKind::TblStyle, "tblStyle"),
      attrs_field<&WmlTblPr::tblpPr, kTblpPrAttrs>(TblPrKind::TblpPr, "tblpPr"),
      text_field<&WmlTblPr::tblOverlap>(TblPrKind::TblOverlap, "tblOverlap"),
      attrs_field<&WmlTblPr::tblW, kWidthAttrs>(TblPrKind::TblW, "tblW"),
      text_field<&WmlTblPr::jc>(TblPrKind::Jc, "jc"),
      attrs_field<&WmlTblPr::tblCellSpacing, kWidthAttrs>(TblPrKind::TblCellSpacing, "tblCellSpacing"),
      attrs_field<&WmlTblPr::tblInd, kWidthAttrs>(TblPrKind::TblInd, "tblInd"),
      group_field<&WmlTblPr::tblBorders, read_border_group_child, write_border_group_child>(
          TblPrKind::TblBorders, "tblBorders"),
      attrs_field<&WmlTblPr::shd, kShadingAttrs>(TblPrKind::Shd, "shd"),
      text_field<&WmlTblPr::tblLayout>(TblPrKind::TblLayout, "tblLayout", "type"),
      group_field<&WmlTblPr::tblCellMar, read_margins_child, write_margins_child>(TblPrKind::TblCellMar,
                                                                                  "tblCellMar"),
      attrs_field<&WmlTblPr::tblLook, kTblLookAttrs>(TblPrKind::TblLook, "tblLook"),
  };
  return kFields;
}

std::span<const ChildField<WmlTrPr, TrPrKind>> tr_pr_fields() {
  // The array order is not the schema order: trHeight comes first here but ranks 7 in kTrprOrder.
  // The grid counts are text fields, while the widths beside them use the shared width attributes.
  static constexpr ChildField<WmlTrPr, TrPrKind> kFields[] = {
      attrs_field<&WmlTrPr::trHeight, kTrHeightAttrs>(TrPrKind::TrHeight, "trHeight"),
      flag_field<&WmlTrPr::cantSplit>(TrPrKind::CantSplit, "cantSplit"),
      flag_field<&WmlTrPr::tblHeader>(TrPrKind::TblHeader, "tblHeader"),
      text_field<&WmlTrPr::jc>(TrPrKind::Jc, "jc"),
      text_field<&WmlTrPr::gridBefore>(TrPrKind::GridBefore, "gridBefore"),
      text_field<&WmlTrPr::gridAfter>(TrPrKind::GridAfter, "gridAfter"),
      attrs_field<&WmlTrPr::wBefore, kWidthAttrs>(TrPrKind::WBefore, "wBefore"),
      attrs_field<&WmlTrPr::wAfter, kWidthAttrs>(TrPrKind::WAfter, "wAfter"),
      attrs_field<&WmlTrPr::tblCellSpacing, kWidthAttrs>(TrPrKind::TblCellSpacing, "tblCellSpacing"),
  };
  return kFields;
}

std::span<const ChildField<WmlTcPr, TcPrKind>> tc_pr_fields() {
  // vMerge is a flag field in the typed record. One that ends up among the kept children instead
  // gets its val text read by read_kept_cell_values. gridSpan is a text field, turned into a
  // number later by grid_span.
  static constexpr ChildField<WmlTcPr, TcPrKind> kFields[] = {
      attrs_field<&WmlTcPr::tcW, kWidthAttrs>(TcPrKind::TcW, "tcW"),
      text_field<&WmlTcPr::gridSpan>(TcPrKind::GridSpan, "gridSpan"),
      flag_field<&WmlTcPr::vMerge>(TcPrKind::VMerge, "vMerge"),
      group_field<&WmlTcPr::tcBorders, read_border_group_child, write_border_group_child>(TcPrKind::TcBorders,
                                                                                          "tcBorders"),
      attrs_field<&WmlTcPr::shd, kShadingAttrs>(TcPrKind::Shd, "shd"),
      flag_field<&WmlTcPr::noWrap>(TcPrKind::NoWrap, "noWrap"),
      group_field<&WmlTcPr::tcMar, read_margins_child, write_margins_child>(TcPrKind::TcMar, "tcMar"),
      text_field<&WmlTcPr::textDirection>(TcPrKind::TextDirection, "textDirection"),
      text_field<&WmlTcPr::vAlign>(TcPrKind::VAlign, "vAlign"),
      flag_field<&WmlTcPr::hideMark>(TcPrKind::HideMark, "hideMark"),
  };
  return kFields;
}

}  // namespace detail

namespace {

namespace xt = velm_xmltree;

// Calls `each(kept child, view, local name)` for every kept child that is an
// element.
template <class Each>
void for_each_kept_element(const XmlTree& tree, const std::vector<KeptChild>& kept, Each&& each) {
  for (const KeptChild& child : kept) {
    // The view covers the element's own tag; callbacks that need its children go back to the tree
    // with child.node.
    const auto view = xt::element_view(tree, child.node);
    if (view) each(child, *view, xt::element_local_name(*view));
  }
}

// Gives readers the values of properties that were kept as nodes. It needs pr.kept filled and
// leaves it unchanged, adding the values beside it in kept_values. Matching is by local name
// alone, so a jc under another prefix counts too.
void read_kept_table_values(const XmlTree& tree, WmlTblPr& pr) {
  for_each_kept_element(tree, pr.kept,
                        [&](const KeptChild& kept, const xt::XmlElement& view, std::string_view local) {
                          WmlKeptProperty<TblPrKind> value;
                          if (local == "jc" || local == "tblStyle") {
                            value.kind = local == "jc" ? TblPrKind::Jc : TblPrKind::TblStyle;
                            value.val = xt::attr_value(view, "val");
                            // The raw text stays in val, and the typed jc is set just when there
                            // is text, so a jc without a val gives an entry with neither.
                            if (value.kind == TblPrKind::Jc && value.val) value.jc = *value.val;
                          } else if (local == "tblLayout") {
                            value.kind = TblPrKind::TblLayout;
                            value.val = xt::attr_value(view, "type");
                            if (value.val) value.table_layout = *value.val;
                          } else if (local == "tblW" || local == "tblInd") {
                            value.kind = local == "tblW" ? TblPrKind::TblW : TblPrKind::TblInd;
                            value.width = detail::read_attr_record(view, detail::kWidthAttrs);
                          } else if (local == "tblCellMar") {
                            value.kind = TblPrKind::TblCellMar;
                            value.margins = detail::read_margin_sides(tree, kept.node);
                          } else if (local == "tblBorders") {
                            value.kind = TblPrKind::TblBorders;
                            value.borders = detail::read_border_sides(tree, kept.node);
                          } else {
                            // Leaves just the callback: this child adds no entry, and the walk
                            // goes on with the next one.
                            return;
                          }
                          // Nothing is merged: two kept jc elements give two entries, in the order
                          // of pr.kept.
                          pr.kept_values.push_back(std::move(value));
                        });
}

// Cell counterpart of read_kept_table_values, with the same demand that pr.kept is filled first.
// Its set of elements differs: shd is read here but not for tables.
void read_kept_cell_values(const XmlTree& tree, WmlTcPr& pr) {
  for_each_kept_element(tree, pr.kept,
                        [&](const KeptChild& kept, const xt::XmlElement& view, std::string_view local) {
                          WmlKeptProperty<TcPrKind> value;
                          if (local == "gridSpan" || local == "vMerge" || local == "vAlign") {
                            value.kind = local == "gridSpan" ? TcPrKind::GridSpan
                                         : local == "vMerge" ? TcPrKind::VMerge
                                                             : TcPrKind::VAlign;
                            value.val = xt::attr_value(view, "val");
                            if (value.kind == TcPrKind::GridSpan && value.val) value.grid_span = *value.val;
                            // Set even without a val, unlike the two others, because a bare vMerge
                            // has a meaning in WordprocessingML: the cell continues the merge
                            // above. The val field stays empty, so a bare element can still be
                            // told from one with val="".
                            if (value.kind == TcPrKind::VMerge) value.cell_merge = value.val.value_or("");
                            if (value.kind == TcPrKind::VAlign && value.val) value.cell_align = *value.val;
                          } else if (local == "tcW") {
                            value.kind = TcPrKind::TcW;
                            value.width = detail::read_attr_record(view, detail::kWidthAttrs);
                          } else if (local == "shd") {
                            value.kind = TcPrKind::Shd;
                            value.shading = detail::read_attr_record(view, detail::kShadingAttrs);
                          } else if (local == "tcMar") {
                            value.kind = TcPrKind::TcMar;
                            // Margins and borders live in child elements, which the view does not
                            // hold, so they are read through the node id.
                            value.margins = detail::read_margin_sides(tree, kept.node);
                          } else if (local == "tcBorders") {
                            value.kind = TcPrKind::TcBorders;
                            value.borders = detail::read_border_sides(tree, kept.node);
                          } else {
                            return;
                          }
                          pr.kept_values.push_back(std::move(value));
                        });
}

// Heights are the one row property read back from kept nodes. Repeated trHeight elements each add
// a record, in the order of pr.kept.
void read_kept_row_heights(const XmlTree& tree, WmlTrPr& pr) {
  for_each_kept_element(tree, pr.kept,
                        [&](const KeptChild&, const xt::XmlElement& view, std::string_view local) {
                          if (local == "trHeight")
                            pr.kept_heights.push_back(detail::read_attr_record(view, detail::kTrHeightAttrs));
                        });
}

}  // namespace

// read_record must come first, since it fills pr.kept, which the second step goes through.
// read_tr_pr and read_tc_pr work in the same two steps.
WmlTblPr read_tbl_pr(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlTblPr pr = detail::read_record(ctx, node, std::move(rest), detail::tbl_pr_fields());
  read_kept_table_values(*ctx.tree, pr);
  return pr;
}

WmlTrPr read_tr_pr(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlTrPr pr = detail::read_record(ctx, node, std::move(rest), detail::tr_pr_fields());
  read_kept_row_heights(*ctx.tree, pr);
  return pr;
}

WmlTcPr read_tc_pr(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlTcPr pr = detail::read_record(ctx, node, std::move(rest), detail::tc_pr_fields());
  read_kept_cell_values(*ctx.tree, pr);
  return pr;
}

WmlCell::WmlCell() = default;
WmlCell::WmlCell(const WmlCell&) = default;
// A noexcept move lets a standard container such as std::vector move cells when it grows, where it
// would otherwise copy them with their whole content.
WmlCell::WmlCell(WmlCell&&) noexcept = default;
WmlCell& WmlCell::operator=(const WmlCell&) = default;
WmlCell& WmlCell::operator=(WmlCell&&) noexcept = default;
WmlCell::~WmlCell() = default;

// Gives 1 when the properties, the gridSpan or a readable number is missing, and caps the rest at
// 63: "3" gives 3 and "100" gives 63. There is no lower bound, so a parsed 0 comes back as 0.
std::uint64_t grid_span(const std::optional<WmlTcPr>& tc_pr) {
  const auto value = tc_pr && tc_pr->gridSpan ? tc_pr->gridSpan->value() : std::nullopt;
  return value ? std::min<std::uint64_t>(*value, 63) : 1;
}

namespace {

WmlTblGrid read_grid(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlTblGrid grid;
  grid.rest = std::move(rest);
  grid.node = node;
  // Returning false from the callback leaves the child to grid.kept, and true means the typed
  // record holds it. The cell, row and table readers use the same contract.
  read_children(ctx, node, grid.kept, [&](NodeId, std::uint32_t position, EnteredElement& entered) {
    if (!is_w(entered, "gridCol")) return false;
    auto w = take_w(entered.rest, "w");
    // A gridCol that carries anything besides its width is refused whole, so that nothing is lost
    // on writing. With a width of "1440" and one foreign attribute, the node goes to grid.kept,
    // and the width just taken is dropped and read again below.
    if (has_leftover(entered.rest)) return false;
    // The position is the child's place in the grid, by which write_tbl_grid later weaves columns
    // and kept nodes together again.
    grid.cols.push_back({position, std::move(w)});
    return true;
  });
  // Runs after read_children because it needs the finished kept list. Each kept gridCol adds its
  // position and width to kept_cols, so columns that stayed nodes can still be counted and
  // measured.
  for_each_kept_element(*ctx.tree, grid.kept,
                        [&](const KeptChild& kept, const xt::XmlElement& view, std::string_view local) {
                          if (local == "gridCol")
                            grid.kept_cols.push_back({kept.position, xt::attr_value(view, "w")});
                        });
  return grid;
}

WmlCell read_cell(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlCell cell;
  cell.rest = std::move(rest);
  cell.node = node;
  read_children(ctx, node, cell.kept, [&](NodeId child, std::uint32_t position, EnteredElement& entered) {
    // The first tcPr becomes the typed record. A second one fails this test and takes the path of
    // the ordinary children below.
    if (is_w(entered, "tcPr") && !cell.tc_pr) {
      cell.tc_pr = read_tc_pr(ctx, child, std::move(entered.rest));
      return true;
    }
    // Tables nest through cells, so this limit bounds the recursion. At the limit the inner table
    // is not read but stays a kept node. The test has to come before read_block starts on the
    // table.
    if (is_w(entered, "tbl") && ctx.table_depth >= kMaxOpenTables) return false;
    entered.scope.pop();  // read_block enters the element itself
    auto block = read_block(ctx, child, false);
    // A child that gives no block is left to cell.kept.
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
      // A row may hold many cells, so there is no first-one test as for trPr and tblPrEx, whose
      // repeats go to row.kept.
      row.cells.emplace_back(position, read_cell(ctx, child, std::move(entered.rest)));
    } else if (is_w(entered, "trPr") && !row.tr_pr) {
      row.tr_pr = read_tr_pr(ctx, child, std::move(entered.rest));
    } else if (is_w(entered, "tblPrEx") && !row.tbl_pr_ex) {
      // Just the node id is noted and the content is not read. As the callback then returns true,
      // the element does not enter row.kept, and this id is the row's one record of it.
      row.tbl_pr_ex = child;
    } else {
      return false;
    }
    return true;
  });
  return row;
}

}  // namespace

// Top of the chain that runs through read_row and read_cell, and from there to read_block for cell
// content. Each level takes over the attributes in `rest` and notes the position of its children.
WmlTable read_table(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlTable table;
  table.rest = std::move(rest);
  table.node = node;
  read_children(ctx, node, table.kept, [&](NodeId child, std::uint32_t position, EnteredElement& entered) {
    if (is_w(entered, "tr")) {
      table.rows.emplace_back(position, read_row(ctx, child, std::move(entered.rest)));
    } else if (is_w(entered, "tblPr") && !table.tbl_pr) {
      // With two tblPr elements the first becomes the typed record and the second goes to
      // table.kept; tblGrid follows the same rule. Dropping the test would let the later element
      // overwrite the earlier one.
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
