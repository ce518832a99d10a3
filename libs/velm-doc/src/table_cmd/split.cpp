// Splitting one cell into cells side by side or stacked in new rows.

#include <velm_doc/table_cmd.hpp>

#include <algorithm>
#include <string>

#include <velm_doc/insert.hpp>
#include <velm_doc/new_table.hpp>

#include "caret.hpp"
#include "cells.hpp"
#include "common.hpp"

namespace velm_doc {

namespace {

using velm_wml::WmlParagraph;

// True for the cell that starts a vertical merge and for those that continue it, since only the
// presence of vMerge is tested. A ref without a loaded cell counts as unmerged.
bool has_vmerge(const ChildRef& cell) { return cell.cell && cell.cell->tc_pr && cell.cell->tc_pr->vMerge; }

std::optional<velm_wml::WmlTcPr> tc_pr_of(const ChildRef& cell) {
  return cell.cell ? cell.cell->tc_pr : std::nullopt;
}

// Finds the sibling to insert in front of. The last entry has none, so it gives nullopt.
std::optional<NodeRef> after(const std::vector<ChildRef>& list, std::size_t index) {
  return index + 1 < list.size() ? std::optional(list[index + 1].ref) : std::nullopt;
}

// Two cases succeed. A cell spanning exactly k grid columns is cut along the existing columns, and
// the grid stays as it is. A cell spanning one column has that column divided into k, so every
// other row must be adjusted to the longer grid. Any other span is refused. What the edit needs
// from the document is read before its ChangeBatch is opened.
TableCmdResult split_columns(Doc& doc, NodeRef table, NodeRef row, NodeRef cell, std::uint64_t k) {
  const auto cells = row_cells_at(doc, row);
  if (!cells) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  const auto index = detail::index_of(*cells, cell);
  if (!index) return std::unexpected(detail::table_error(TableEditErrorKind::NotInCell));
  // Copied now: the records the list points into move when nodes are added.
  const ChildRef target = (*cells)[*index];
  const auto target_props = tc_pr_of(target);
  const auto rows = table_rows_at(doc, table);
  if (!rows) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  const auto row_index = detail::index_of(*rows, row);
  if (!row_index) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  // Grid columns the row leaves empty before its first cell come first.
  std::uint64_t g = detail::grid_before(detail::current_row_props(doc, (*rows)[*row_index]));
  // g becomes the grid column where the target starts, which differs from its index once a cell
  // spans. With one empty column before the row and cells spanning 2 and 1 ahead of the target, g
  // is 1 + 2 + 1 = 4.
  for (std::size_t i = 0; i < *index; ++i)
    g += (*cells)[i].cell ? velm_wml::grid_span((*cells)[i].cell->tc_pr) : 1;
  const std::uint64_t s = target.cell ? velm_wml::grid_span(target.cell->tc_pr) : 1;
  // Cutting one cell out of a vertical merge would leave the cells above or below it without their
  // match, so merged cells are refused.
  if (has_vmerge(target)) return std::unexpected(detail::table_error(TableEditErrorKind::InvalidRegion));
  const auto widths = grid_widths(doc, table);
  if (!widths) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  // Keeps the widths read below, from g up to g + s - 1, inside the grid.
  if (g + s > widths->size()) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  auto paragraphs = cell_paragraphs(doc, cell);
  if (!paragraphs) return std::unexpected(detail::table_error(TableEditErrorKind::InvalidRegion));
  auto groups = distribute_paragraphs(std::move(*paragraphs), k);
  // Looked up while the cell is still in the row. All k parts are inserted against this same
  // sibling, in order, so part 0 ends up leftmost.
  const std::optional<NodeRef> follower = after(*cells, *index);
  // The caret's paragraph index has to be read before the cell is removed, because the lookup goes
  // by the old cell's ref.
  const std::size_t caret = first_para_of_node(doc, cell).value_or(0);

  // A cell over columns 2, 3 and 4 split into 3 gives one cell per column, each with that column's
  // own width. Other rows need no change.
  if (s == k) {
    detail::ChangeBatch changes(doc);
    if (!changes.remove(cell))
      return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
    std::optional<Uid> first;
    for (std::uint64_t i = 0; i < k; ++i) {
      auto uid = changes.insert(
          row, follower,
          split_part_cell(target_props, true, (*widths)[g + i], false, 1, std::move(groups[i])));
      if (!uid) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
      // Only the first part's id is kept, as the caret goes there.
      if (!first) first = uid;
    }
    changes.commit();
    return detail::caret_in(doc, NodeRef::new_node(*first), caret);
  }
  // A span of 3 split into 2, for example, has no even match with the grid columns and is refused.
  if (s != 1) return std::unexpected(detail::table_error(TableEditErrorKind::InvalidRegion));

  const auto parts = split_width((*widths)[g], k);
  const auto records = table_grid_and_props(doc, table);
  // The erase and inserts at g below need column g to exist in this grid record too.
  if (!records || records->grid->cols.size() <= g)
    return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  // A cell of another row that lies over the split column. It is replaced by a wider copy, so its
  // place, following sibling and paragraphs are gathered before any change is made.
  struct Covering {
    NodeRef row;
    detail::CoveringCell cell;
    std::optional<NodeRef> follower;
    std::vector<WmlParagraph> paras;
  };
  std::vector<Covering> others;
  // Rows that leave the split column empty widen the empty stretch instead.
  std::vector<RowPatch> widened;
  for (const ChildRef& other : *rows) {
    if (other.ref == row) continue;
    const auto other_cells = row_cells_at(doc, other.ref);
    if (!other_cells) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
    const auto other_props = detail::current_row_props(doc, other);
    const std::uint64_t before = detail::grid_before(other_props);
    // cell_covering_column counts from the row's first cell, so the empty columns before it are
    // subtracted. When g lies inside that empty stretch, no cell can cover it.
    auto covering = g < before ? std::nullopt : detail::cell_covering_column(*other_cells, g - before);
    if (!covering) {
      // Finds where the row's cells end, to tell the empty stretch after them from a row that is
      // too short. With cells ending at column 3 and one empty column after, g = 3 is accepted and
      // g = 4 is malformed.
      std::uint64_t spanned = before;
      for (const ChildRef& c : *other_cells) spanned += c.cell ? velm_wml::grid_span(c.cell->tc_pr) : 1;
      const bool in_before = g < before;
      if (!in_before && g >= spanned + detail::grid_after(other_props))
        return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
      if (other.row && other.row->tbl_pr_ex)
        return std::unexpected(detail::table_error(TableEditErrorKind::InvalidRegion));
      // Only the stretch holding g grows, by the k - 1 added columns: an empty stretch of 2 with k
      // = 3 becomes 4.
      velm_wml::WmlTrPr props = other_props.value_or(velm_wml::WmlTrPr{});
      (in_before ? props.gridBefore : props.gridAfter) =
          std::to_string((in_before ? before : detail::grid_after(other_props)) + k - 1);
      widened.push_back(detail::row_props_patch(doc, other, std::move(props)));
      continue;
    }
    // The covering cell is about to be removed and rebuilt, so the rule against merged cells holds
    // for it as well.
    if (covering->tc_pr && covering->tc_pr->vMerge)
      return std::unexpected(detail::table_error(TableEditErrorKind::InvalidRegion));
    auto own = cell_paragraphs(doc, covering->ref);
    if (!own) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
    // Must come before the push_back, which moves the covering cell away.
    const auto next = after(*other_cells, covering->index);
    others.push_back({other.ref, std::move(*covering), next, std::move(*own)});
  }

  velm_wml::WmlTblGrid grid = *records->grid;
  // Column g gives way to the k parts at the same place, so the columns after it shift right by k
  // - 1.
  grid.cols.erase(grid.cols.begin() + static_cast<std::ptrdiff_t>(g));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    grid.cols.insert(grid.cols.begin() + static_cast<std::ptrdiff_t>(g + i),
                     velm_wml::WmlGridCol{0, std::to_string(parts[i])});
  }
  // The inserted columns came in with position 0 and the later ones have shifted, so all are
  // numbered again.
  for (std::size_t i = 0; i < grid.cols.size(); ++i) grid.cols[i].position = static_cast<std::uint32_t>(i);
  TablePatch patch = make_table_patch(doc, table, std::move(grid), *records->props);

  detail::ChangeBatch changes(doc);
  changes.patch(std::move(patch));
  for (RowPatch& widen : widened) changes.row_patch(std::move(widen));
  for (Covering& other : others) {
    if (!changes.remove(other.cell.ref))
      return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
    // The replacement spans the added columns: a span of 2 with k = 3 becomes 4. Its stored width
    // is left alone, since its outer edges do not move.
    if (!changes.insert(other.row, other.follower,
                        split_part_cell(other.cell.tc_pr, false, 0, true, other.cell.span + k - 1,
                                        std::move(other.paras)))) {
      return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
    }
  }
  if (!changes.remove(cell)) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  std::optional<Uid> first;
  for (std::uint64_t i = 0; i < k; ++i) {
    auto uid = changes.insert(row, follower,
                              split_part_cell(target_props, true, parts[i], false, 1, std::move(groups[i])));
    if (!uid) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
    if (!first) first = uid;
  }
  changes.commit();
  return detail::caret_in(doc, NodeRef::new_node(*first), caret);
}

// The target's paragraphs are shared between the original row and r - 1 new rows below it. The
// other cells must still look like one cell each, so they become vertical merges running through
// all r rows.
TableCmdResult split_rows(Doc& doc, NodeRef table, NodeRef row, NodeRef cell, std::uint64_t r) {
  const auto cells = row_cells_at(doc, row);
  if (!cells) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  const auto index = detail::index_of(*cells, cell);
  if (!index) return std::unexpected(detail::table_error(TableEditErrorKind::NotInCell));
  const ChildRef target = (*cells)[*index];
  if ((target.cell ? velm_wml::grid_span(target.cell->tc_pr) : 1) != 1)
    return std::unexpected(detail::table_error(TableEditErrorKind::InvalidRegion));
  // The row's other cells are given merges of their own below, which would clash with one already
  // running through the row.
  if (std::any_of(cells->begin(), cells->end(), has_vmerge))
    return std::unexpected(detail::table_error(TableEditErrorKind::InvalidRegion));
  auto paragraphs = cell_paragraphs(doc, cell);
  if (!paragraphs) return std::unexpected(detail::table_error(TableEditErrorKind::InvalidRegion));
  auto groups = distribute_paragraphs(std::move(*paragraphs), r);
  // What is needed to rebuild one cell of the row. The paragraph properties are those of its first
  // paragraph, used for the empty paragraphs in the new rows.
  struct Other {
    NodeRef ref;
    std::optional<velm_wml::WmlTcPr> tc_pr;  // copied: the records move when nodes are added
    std::optional<velm_wml::WmlPPr> ppr;
    std::vector<WmlParagraph> paras;
  };
  // Runs parallel to the row's cells, so *index picks out the target here too. The target's entry
  // has no paragraphs, because they are already in groups.
  std::vector<Other> others(cells->size());
  for (std::size_t i = 0; i < cells->size(); ++i) {
    others[i].ref = (*cells)[i].ref;
    others[i].tc_pr = tc_pr_of((*cells)[i]);
    if (i == *index) continue;
    auto own = cell_paragraphs(doc, (*cells)[i].ref);
    if (!own) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
    others[i].ppr = detail::first_para_props(doc, (*cells)[i].ref);
    others[i].paras = std::move(*own);
  }
  const std::size_t caret = first_para_of_node(doc, cell).value_or(0);

  detail::ChangeBatch changes(doc);
  std::optional<Uid> replacement;
  // Goes left to right, so the next cell's old ref is still in the row when it serves as the place
  // to insert.
  for (std::size_t i = 0; i < others.size(); ++i) {
    const std::optional<NodeRef> follower =
        i + 1 < others.size() ? std::optional(others[i + 1].ref) : std::nullopt;
    if (!changes.remove(others[i].ref))
      return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
    if (i == *index) {
      replacement = changes.insert(
          row, follower, split_part_cell(others[i].tc_pr, false, 0, false, 1, std::move(groups[0])));
      if (!replacement) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
    } else {
      // The copy must not claim the original's node. The cell keeps its whole content and opens
      // the merge that the new rows continue.
      velm_wml::WmlTcPr props = others[i].tc_pr.value_or(velm_wml::WmlTcPr{});
      props.node = velm_wml::kNoNode;
      props.vMerge = "restart";
      if (!changes.insert(row, follower,
                          detail::cell_with_blocks(std::move(props), std::move(others[i].paras))))
        return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
    }
  }
  const auto rows = table_rows_at(doc, table);
  if (!rows) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  const auto row_index = detail::index_of(*rows, row);
  if (!row_index) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  // Every new row is inserted in front of this one, which keeps them in the order they are made.
  const std::optional<NodeRef> next_row = after(*rows, *row_index);
  // The new rows keep the row's properties, so the grid columns it leaves
  // empty before and after its cells stay empty in them too.
  const auto row_props = detail::current_row_props(doc, (*rows)[*row_index]);
  // Starts at 1 because groups[0] stayed in the original row: with r = 3, two rows are added,
  // holding groups[1] and groups[2].
  for (std::uint64_t g = 1; g < r; ++g) {
    velm_wml::WmlRow fresh;
    fresh.tr_pr = row_props;
    for (std::size_t i = 0; i < others.size(); ++i) {
      velm_wml::WmlCell made;
      if (i == *index) {
        made = split_part_cell(others[i].tc_pr, false, 0, false, 1, std::move(groups[g]));
      } else {
        // The cell under a restart cell has no content of its own, only one empty paragraph styled
        // like the first one above.
        velm_wml::WmlTcPr props = others[i].tc_pr.value_or(velm_wml::WmlTcPr{});
        props.node = velm_wml::kNoNode;
        props.vMerge = std::string();
        made = detail::cell_with_blocks(std::move(props), {detail::empty_paragraph(others[i].ppr)});
      }
      fresh.cells.emplace_back(static_cast<std::uint32_t>(i), std::move(made));
    }
    if (!changes.insert(table, next_row, std::move(fresh)))
      return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  }
  changes.commit();
  return detail::caret_in(doc, NodeRef::new_node(*replacement), caret);
}

}  // namespace

// Builds a new cell from a copy of the old properties, without the old node. The width argument
// matters only with set_width, and otherwise the old width stays. A gridSpan is written only for a
// kept span above 1, and in every other case an old one is removed.
velm_wml::WmlCell split_part_cell(std::optional<velm_wml::WmlTcPr> tc_pr, bool set_width, std::uint32_t width,
                                  bool keep_span, std::uint64_t span, std::vector<WmlParagraph> paras) {
  velm_wml::WmlTcPr props = tc_pr.value_or(velm_wml::WmlTcPr{});
  props.node = velm_wml::kNoNode;
  if (set_width) props.tcW = velm_wml::WmlWidth{std::to_string(width), "dxa"};
  if (keep_span && span > 1) {
    props.gridSpan = std::to_string(span);
  } else {
    props.gridSpan.reset();
  }
  return detail::cell_with_blocks(std::move(props), std::move(paras));
}

// Splits in one direction per call. 1 by 3 goes to split_columns and 3 by 1 to split_rows, while a
// zero, 1 by 1 or 2 by 2 is refused.
TableCmdResult split_cell(Doc& doc, NodeRef table, NodeRef row, NodeRef cell, std::uint64_t rows,
                          std::uint64_t cols) {
  // Both counts are capped before the checks, so an oversized request is cut down to the limit and
  // not refused.
  const std::uint64_t r = std::min<std::uint64_t>(rows, kMaxTableColumns);
  const std::uint64_t k = std::min<std::uint64_t>(cols, kMaxTableColumns);
  if (r == 0 || k == 0 || (r == 1 && k == 1) || (r >= 2 && k >= 2))
    return std::unexpected(detail::table_error(TableEditErrorKind::InvalidRegion));
  if (k >= 2) return split_columns(doc, table, row, cell, k);
  return split_rows(doc, table, row, cell, r);
}

}  // namespace velm_doc
