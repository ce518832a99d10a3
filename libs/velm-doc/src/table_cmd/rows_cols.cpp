// Rows, columns and whole tables in and out.

#include <velm_doc/table_cmd.hpp>

#include <algorithm>
#include <limits>

#include <velm_doc/insert.hpp>
#include <velm_doc/new_table.hpp>
#include <velm_doc/slots.hpp>

#include "../model_access.hpp"
#include "caret.hpp"
#include "cells.hpp"
#include "common.hpp"

namespace velm_doc {

namespace {

using velm_wml::WmlBlock;
using velm_wml::WmlCell;
using velm_wml::WmlParagraph;

// The slot where a row put in beside caret row `row` starts: the row's
// first slot above it, the slot after its last below it, as found from the
// caret's paragraph `para`; none when the caret's slot is not in the row.
std::optional<std::size_t> slot_beside_row(const Doc& doc, NodeRef row, RowSide side, std::size_t para) {
  // Grows outward from the caret's slot for as long as the neighbours name `row` in their last
  // cell entry. With the caret in slot 7 and the row in slots 5 to 8, `Above` gives 5 and `Below`
  // gives 9.
  const auto at = locate_para(doc, para);
  if (!at) return std::nullopt;
  const std::vector<Slot>& slots = doc.slots;
  const auto in_row = [&](std::size_t s) {
    return !slots[s].cell_uids.empty() && slots[s].cell_uids.back().row == row;
  };
  if (!in_row(at->slot)) return std::nullopt;
  std::size_t first = at->slot;
  while (first > 0 && in_row(first - 1)) --first;
  std::size_t end = at->slot + 1;
  while (end < slots.size() && in_row(end)) ++end;
  return side == RowSide::Above ? first : end;
}

// A row put in beside `row`; with the caret's paragraph, its paragraphs are
// looked for where it goes instead of in every slot from the first.
TableCmdResult put_in_row(Doc& doc, NodeRef table, NodeRef row, RowSide side,
                          std::optional<std::size_t> caret_para) {
  // Both ways of inserting a row end up here. The new row is modelled on `row`, and the result is
  // the first paragraph of the inserted row.
  const auto rows = table_rows_at(doc, table);
  if (!rows) return std::unexpected(detail::table_error(TableEditErrorKind::NotInCell));
  const auto i = detail::index_of(*rows, row);
  if (!i) return std::unexpected(detail::table_error(TableEditErrorKind::NotInCell));
  velm_wml::WmlRow fresh;
  // The new row keeps the grid columns the row leaves empty before and after
  // its cells, or the table turns ragged.
  fresh.tr_pr = detail::current_row_props(doc, (*rows)[*i]);
  const auto cells = row_cells_at(doc, row);
  if (!cells) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  std::vector<std::optional<velm_wml::WmlPPr>> props = detail::first_para_props_of(doc, *cells);
  // Each new cell takes over the cell properties of its model and holds one paragraph without
  // text, formatted like the first paragraph there. Spans are copied along, so the new row covers
  // the same grid columns.
  for (std::size_t c = 0; c < cells->size(); ++c) {
    const ChildRef& source = (*cells)[c];
    WmlCell cell;
    if (source.cell) cell.tc_pr = source.cell->tc_pr;
    WmlParagraph paragraph;
    // `props` has one entry for each cell in the same order, so `c` serves both, and each entry is
    // moved out once.
    paragraph.ppr = std::move(props[c]);
    cell.blocks.emplace_back(0, WmlBlock{std::move(paragraph)});
    fresh.cells.emplace_back(static_cast<std::uint32_t>(c), std::move(cell));
  }
  // Beside row 2 this gives 2 for `Above`, which pushes that row down, and 3 for `Below`.
  const std::size_t at = side == RowSide::Above ? *i : *i + 1;
  // The row goes before the row now at `at`, or last: the rows found above
  // still stand, so they are not searched for again.
  const std::optional<NodeRef> anchor = at < rows->size() ? std::optional((*rows)[at].ref) : std::nullopt;
  // Worked out before the insertion, while the slot indexes still describe the old row. The slot
  // found is the place where the new row's slots will begin.
  const std::optional<std::size_t> near =
      caret_para ? slot_beside_row(doc, row, side, *caret_para) : std::nullopt;
  // No caret was given, or its slot is not in the row: `insert_and_commit` then inserts, commits
  // and reports the span itself.
  if (!near) {
    const auto span = insert_and_commit(doc, table, anchor, std::move(fresh));
    if (!span) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
    return span->first;
  }
  auto inserted = insert_new_node(doc, table, anchor, std::move(fresh));
  if (!inserted) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  commit_step(doc, {}, std::move(inserted->changes));
  // The search for the new row's paragraphs starts at `near`, so it has to follow the insertion
  // that puts them there.
  return detail::span_from_slot(doc, inserted->top_uid, *near).first;
}

}  // namespace

TableCmdResult insert_row(Doc& doc, NodeRef table, NodeRef row, RowSide side) {
  return put_in_row(doc, table, row, side, std::nullopt);
}

namespace detail {

TableCmdResult insert_row_at_caret(Doc& doc, NodeRef table, NodeRef row, RowSide side, std::size_t para) {
  return put_in_row(doc, table, row, side, para);
}

}  // namespace detail

// Deleting the only row deletes the whole table. Otherwise the caret goes to the first cell of the
// row that takes the deleted row's place.
TableCmdResult delete_row(Doc& doc, NodeRef table, NodeRef row) {
  const auto rows = table_rows_at(doc, table);
  if (!rows) return std::unexpected(detail::table_error(TableEditErrorKind::NotInCell));
  const auto j = detail::index_of(*rows, row);
  if (!j) return std::unexpected(detail::table_error(TableEditErrorKind::NotInCell));
  if (rows->size() == 1) return delete_table(doc, table, first_para_of_node(doc, row).value_or(0));
  // Read while the row is still there; afterwards it serves as the fallback place for the caret.
  const std::size_t caret = first_para_of_node(doc, row).value_or(0);
  if (!remove_row_node(doc, row))
    return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  // The rows are read again because the earlier list still names the deleted one.
  const auto now = table_rows_at(doc, table);
  if (!now || now->empty()) return detail::caret_after_commit(doc, caret);
  // Index `j` now names the row that followed. When the last of three rows goes, `j` is 2 and two
  // rows are left, so it is held at 1, the new last row.
  const auto cells = row_cells_at(doc, (*now)[std::min(*j, now->size() - 1)].ref);
  if (!cells || cells->empty()) return detail::caret_after_commit(doc, caret);
  return detail::caret_in(doc, cells->front().ref, caret);
}

// Adds one cell to each row and one column to the grid, committed as a single batch. The caret
// ends up in the new cell of the caret's row.
TableCmdResult insert_col(Doc& doc, NodeRef table, NodeRef row, NodeRef cell, ColSide side) {
  const auto cells = row_cells_at(doc, row);
  if (!cells) return std::unexpected(detail::table_error(TableEditErrorKind::NotInCell));
  const auto j = detail::index_of(*cells, cell);
  if (!j) return std::unexpected(detail::table_error(TableEditErrorKind::NotInCell));
  const std::size_t n = cells->size();
  // The table may not grow past `kMaxTableColumns`, so one already at the limit is refused; the
  // limit goes along in the error.
  if (n >= kMaxTableColumns)
    return std::unexpected(TableEditError{TableEditErrorKind::TooManyCols, kMaxTableColumns});
  // The same column index is used in each row below, so a table that does not pass this check with
  // `n` columns is refused.
  const auto uniform = uniform_table(doc, table, n);
  if (!uniform) return std::unexpected(uniform.error());
  const std::size_t at = side == ColSide::Left ? *j : *j + 1;
  const auto& widths = uniform->widths;
  // The new column copies the width of the one now at its place; to the right of the last column
  // it copies that last one. With widths 1000, 2000, 3000 and `j` = 1, `Left` gives 2000 and
  // `Right` gives 3000.
  const std::uint32_t width =
      side == ColSide::Left ? widths[*j] : (*j + 1 < widths.size() ? widths[*j + 1] : widths[*j]);
  const std::size_t caret = first_para_of_node(doc, cell).value_or(0);

  detail::ChangeBatch changes(doc);
  std::optional<Uid> caret_cell;
  for (std::size_t r = 0; r < uniform->rows.size(); ++r) {
    const auto& row_cells = uniform->cells[r];
    // No cell at `at` means the new one goes to the end of the row.
    const std::optional<NodeRef> anchor = at < row_cells.size() ? std::optional(row_cells[at]) : std::nullopt;
    const auto inserted = changes.insert(uniform->rows[r], anchor, new_table_cell(width));
    if (!inserted) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
    if (uniform->rows[r] == row) caret_cell = inserted;
  }
  // `row` was not among the rows of `table`, so there is no cell to put the caret in.
  if (!caret_cell) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  std::vector<std::uint32_t> new_widths = widths;
  new_widths.insert(new_widths.begin() + static_cast<std::ptrdiff_t>(at), width);
  // Compares the total before the insertion. A table already as wide as the text gets its width
  // written in "dxa" whatever type it had.
  const bool force_dxa = detail::saturating_sum(widths) >= text_width(doc);
  // `at` is the same index in the rows, in `new_widths` and in the grid, which keeps the three in
  // step.
  auto patch = column_grid_patch(doc, table, new_widths, ColumnInsert{width, at}, force_dxa);
  if (!patch) return std::unexpected(patch.error());
  changes.patch(std::move(*patch));
  changes.commit();
  return detail::caret_in(doc, NodeRef::new_node(*caret_cell), caret);
}

// Takes the cell at the caret's column out of each row and the column out of the grid, in one
// batch. The remaining columns keep their widths.
TableCmdResult delete_col(Doc& doc, NodeRef table, NodeRef row, NodeRef cell) {
  const auto cells = row_cells_at(doc, row);
  if (!cells) return std::unexpected(detail::table_error(TableEditErrorKind::NotInCell));
  const auto j = detail::index_of(*cells, cell);
  if (!j) return std::unexpected(detail::table_error(TableEditErrorKind::NotInCell));
  const auto uniform = uniform_table(doc, table, cells->size());
  if (!uniform) return std::unexpected(uniform.error());
  if (*j >= uniform->widths.size())
    return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  const std::size_t caret = first_para_of_node(doc, cell).value_or(0);
  // The only column takes the table with it. `caret` lies in the deleted cell, which lets
  // `delete_table` tell whether the table is nested.
  if (cells->size() == 1) return delete_table(doc, table, caret);

  detail::ChangeBatch changes(doc);
  for (const auto& row_cells : uniform->cells) {
    // `*j` can index each row because `uniform_table` was asked for the same number of columns as
    // the caret's row has.
    if (!changes.remove(row_cells[*j]))
      return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  }
  std::vector<std::uint32_t> new_widths = uniform->widths;
  new_widths.erase(new_widths.begin() + static_cast<std::ptrdiff_t>(*j));
  // Nothing is forced here: the table width follows the new sum only if it was in "dxa" already.
  auto patch = column_grid_patch(doc, table, new_widths, ColumnRemove{*j}, false);
  if (!patch) return std::unexpected(patch.error());
  changes.patch(std::move(*patch));
  changes.commit();
  const auto now = row_cells_at(doc, row);
  if (!now || now->empty()) return detail::caret_after_commit(doc, caret);
  // The caret moves to the cell now at the same index, or to the last one when the last column was
  // deleted.
  return detail::caret_in(doc, (*now)[std::min(*j, now->size() - 1)].ref, caret);
}

// Lists the blocks of the container that `table` sits in, in order. `para` decides which
// container: the enclosing cell only if the innermost table around it is `table` and there is a
// level outside it, else the body.
std::expected<std::vector<NodeRef>, TableEditError> table_siblings(const Doc& doc, NodeRef table,
                                                                   std::size_t para) {
  const auto levels = cell_of_para(doc, para);
  if (levels && levels->size() >= 2 && levels->back().table == table) {
    // The level just outside the table; its row and column are positions, so they are checked
    // against the current rows and cells before use.
    const CellAt& outer = (*levels)[levels->size() - 2];
    const auto rows = table_rows_at(doc, outer.table);
    if (!rows || outer.row >= rows->size())
      return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
    const auto cells = row_cells_at(doc, (*rows)[outer.row].ref);
    if (!cells || outer.col >= cells->size())
      return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
    const auto blocks = cell_blocks_at(doc, (*cells)[outer.col].ref);
    if (!blocks) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
    std::vector<NodeRef> out;
    for (const BlockRef& block : *blocks) out.push_back(block.ref);
    return out;
  }
  std::vector<NodeRef> out;
  if (const auto list = body_uid_list(doc)) {
    for (const BodySpan& span : *list) out.push_back(span.node);
  }
  return out;
}

// `para` should lie in the table when it is nested. Otherwise `table_siblings` lists the body, the
// table is not found there, and the call is refused.
TableCmdResult delete_table(Doc& doc, NodeRef table, std::size_t para) {
  const auto siblings = table_siblings(doc, table, para);
  if (!siblings) return std::unexpected(siblings.error());
  const auto found = std::find(siblings->begin(), siblings->end(), table);
  // A table that is the only block of its container is not deleted, as that would leave the
  // container empty.
  if (found == siblings->end() || siblings->size() == 1)
    return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  // The table's place among its siblings, kept to choose the block for the caret after the
  // removal.
  const auto i = static_cast<std::size_t>(found - siblings->begin());
  // Read before the removal: the caret paragraph may lie in the table.
  const auto levels = cell_of_para(doc, para);
  const bool nested = levels && levels->size() >= 2 && levels->back().table == table;
  if (!remove_table_node(doc, table))
    return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  std::vector<NodeRef> now;
  if (nested) {
    // The table was nested: its container is the enclosing cell, found again
    // by its position.
    const CellAt& outer = (*levels)[levels->size() - 2];
    // Removing the inner table shifts no row or cell of the outer one, so the saved positions
    // still hold. If a lookup fails, `now` stays empty and the caret is placed by
    // `caret_after_commit`.
    if (const auto rows = table_rows_at(doc, outer.table); rows && outer.row < rows->size()) {
      if (const auto cells = row_cells_at(doc, (*rows)[outer.row].ref); cells && outer.col < cells->size()) {
        if (const auto blocks = cell_blocks_at(doc, (*cells)[outer.col].ref)) {
          for (const BlockRef& block : *blocks) now.push_back(block.ref);
        }
      }
    }
  } else if (const auto list = body_uid_list(doc)) {
    for (const BodySpan& span : *list) now.push_back(span.node);
  }
  if (now.empty()) return detail::caret_after_commit(doc, para);
  // Index `i` now names the block that followed the table. If the table was the last of three
  // blocks, `i` is 2 and is held at 1, the block before it.
  return detail::caret_in(doc, now[std::min(i, now.size() - 1)], para);
}

}  // namespace velm_doc
