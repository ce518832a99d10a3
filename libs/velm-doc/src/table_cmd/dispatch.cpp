// The table command entry: finds the caret's cell, row and table and hands
// the command to its routine; the read-only queries of the table menu.

#include <velm_doc/table_cmd.hpp>

#include <algorithm>

#include <velm_doc/dirty.hpp>
#include <velm_doc/new_table.hpp>

#include "../model_access.hpp"
#include "common.hpp"

namespace velm_doc {

namespace {

struct CaretCell {
  NodeRef table;
  NodeRef row;
  NodeRef cell;
};

// The slot of the paragraph `para` when it sits in a table cell.
const Slot* cell_slot(const Doc& doc, std::size_t para) {
  const auto at = locate_para(doc, para);
  if (!at) return nullptr;
  const Slot& slot = doc.slots[at->slot];
  return slot.cell_uids.empty() ? nullptr : &slot;
}

std::optional<CaretCell> caret_cell(const Doc& doc, std::size_t para) {
  const Slot* slot = cell_slot(doc, para);
  if (!slot) return std::nullopt;
  const NodeRef cell = slot->cell_uids.back().cell;
  const auto row = parent_of_cell(doc, cell);
  if (!row) return std::nullopt;
  const auto table = parent_of_row(doc, *row);
  if (!table) return std::nullopt;
  return CaretCell{*table, *row, cell};
}

bool structural(const TableCmd& cmd) { return cmd.index() <= 4; }

// The body-level table holding the caret, as the change record keys it.
struct OuterTable {
  BlockKey key;
  NodeRef table;
};

std::optional<OuterTable> outer_table(const Doc& doc, std::size_t para) {
  const Slot* slot = cell_slot(doc, para);
  if (!slot) return std::nullopt;
  return OuterTable{BlockKey{slot->elem, slot->kind}, slot->cell_uids.front().table};
}

// A table command changes nothing outside its body-level table, which stays
// one layout block (or, a loaded table deleted, none: its removal is in the
// record already). So the record's range is that block and the relayout
// flows the table and moves what follows, instead of the whole document.
// A new table deleted shifts the keys of the new blocks beside it: that
// case keeps the full relayout the structure step asked for.
// The step the command recorded (the newest, when one was pushed) carries
// the key too, for its undo and redo.
void narrow_to_table(Doc& doc, const OuterTable& outer, const Step* newest_before) {
  if (outer.table.is_new()) {
    const bool kept = std::any_of(doc.new_nodes.begin(), doc.new_nodes.end(),
                                  [&](const NewNode& node) { return node.uid == outer.table.uid; });
    if (!kept) return;
  }
  mark_block_dirty(doc, outer.key, 1, std::nullopt);
  doc.needs_full_relayout = false;
  if (!doc.undo.empty() && &doc.undo.back() != newest_before) doc.undo.back().table_block = outer.key;
}

}  // namespace

std::string_view message_key(const TableEditError& error) {
  switch (error.kind) {
    case TableEditErrorKind::NotInCell:
      return "refused_not_in_cell";
    case TableEditErrorKind::MergedCells:
      return "refused_merged_cells";
    case TableEditErrorKind::TooManyCols:
      return "refused_too_many_cols";
    case TableEditErrorKind::MalformedTable:
      return "refused_malformed";
    case TableEditErrorKind::InvalidRegion:
      return "refused_invalid_region";
    case TableEditErrorKind::ColumnTooNarrow:
      return "refused_column_too_narrow";
  }
  return "refused_malformed";
}

namespace {

bool asks_to_merge(const velm_wml::WmlCell& cell) {
  return cell.tc_pr && (cell.tc_pr->gridSpan || cell.tc_pr->vMerge);
}

// Whether no cell loaded table `table`'s rows can hold asks to merge: every
// cell its rows hold is one of its loaded rows' (taken out or not) or one
// an edit made, in a row of its own or a loaded one. Looking at all of
// those is a fraction of finding each row's cells through the edits, which
// a table grown row by row paid at every row command.
bool no_cell_merges(const Doc& doc, NodeRef table) {
  if (!table.is_src()) return false;
  const velm_wml::WmlTable* found = find_table(doc, table.uid);
  if (found == nullptr) return false;
  for (const auto& [row_position, row] : found->rows) {
    for (const auto& [cell_position, cell] : row.cells) {
      if (asks_to_merge(cell)) return false;
    }
  }
  return std::ranges::none_of(doc.new_nodes, [](const NewNode& record) {
    const auto* made = record.body ? std::get_if<NewCell>(record.body.get()) : nullptr;
    return made != nullptr && asks_to_merge(made->cell);
  });
}

}  // namespace

std::expected<void, TableEditError> check_no_merged_cells(const Doc& doc, NodeRef table) {
  if (no_cell_merges(doc, table)) return {};
  const auto rows = table_rows_at(doc, table);
  if (!rows) return {};
  // The rows carry their model rows: finding each again by its Uid searched
  // the document once per row. Each row's new cells are looked up in one
  // index rather than in every record of the document.
  const detail::NewChildIndex index(doc);
  std::vector<ChildRef> cells;
  for (const ChildRef& row : *rows) {
    // A loaded row without a node was never found by that search: skipped.
    if (row.ref.is_src() && (!row.row || row.row->node.is_none())) continue;
    detail::cells_into(doc, row, &index, cells);
    for (const ChildRef& cell : cells) {
      if (cell.cell && asks_to_merge(*cell.cell))
        return std::unexpected(TableEditError{TableEditErrorKind::MergedCells, 0});
    }
  }
  return {};
}

TableCmdResult table_cmd(Doc& doc, std::size_t para, const TableCmd& cmd) {
  const auto at = caret_cell(doc, para);
  if (!at) return std::unexpected(TableEditError{TableEditErrorKind::NotInCell, 0});
  if (structural(cmd)) {
    if (auto checked = check_no_merged_cells(doc, at->table); !checked)
      return std::unexpected(checked.error());
  }
  const std::optional<OuterTable> outer = outer_table(doc, para);
  const bool full_before = doc.needs_full_relayout;
  const Step* newest_before = doc.undo.empty() ? nullptr : &doc.undo.back();
  TableCmdResult result = std::visit(
      [&](const auto& value) -> TableCmdResult {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, table_cmds::InsertRow>) {
          return detail::insert_row_at_caret(doc, at->table, at->row, value.side, para);
        } else if constexpr (std::is_same_v<T, table_cmds::InsertCol>) {
          return insert_col(doc, at->table, at->row, at->cell, value.side);
        } else if constexpr (std::is_same_v<T, table_cmds::DeleteRow>) {
          return delete_row(doc, at->table, at->row);
        } else if constexpr (std::is_same_v<T, table_cmds::DeleteCol>) {
          return delete_col(doc, at->table, at->row, at->cell);
        } else if constexpr (std::is_same_v<T, table_cmds::DeleteTable>) {
          return delete_table(doc, at->table, para);
        } else if constexpr (std::is_same_v<T, table_cmds::MergeCells>) {
          return merge_cells(doc, at->table, value.anchor, value.rows, value.cols);
        } else if constexpr (std::is_same_v<T, table_cmds::SplitCell>) {
          return split_cell(doc, at->table, at->row, at->cell, value.rows, value.cols);
        } else if constexpr (std::is_same_v<T, table_cmds::SetColWidth>) {
          return set_col_width(doc, at->table, value.col, value.twips, para);
        } else {
          return set_row_height(doc, at->table, value.row, value.twips, value.rule, para);
        }
      },
      cmd);
  if (result && outer && !full_before && doc.needs_full_relayout) narrow_to_table(doc, *outer, newest_before);
  return result;
}

TableState table_state_at(const Doc& doc, std::size_t para) {
  const auto at = caret_cell(doc, para);
  if (!at) return TableState::NotInTable;
  const auto widths = grid_widths(doc, at->table);
  if (!widths) return TableState::NotInTable;
  const auto rows = table_rows_at(doc, at->table);
  if (!rows) return TableState::Ragged;
  for (const ChildRef& row : *rows) {
    const auto cells = row_cells_at(doc, row.ref);
    if (!cells) return TableState::Ragged;
    std::uint64_t sum = 0;
    for (const ChildRef& cell : *cells)
      sum += velm_wml::grid_span(cell.cell ? cell.cell->tc_pr : std::nullopt);
    if (sum != widths->size()) return TableState::Ragged;
  }
  return TableState::Rectangular;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> merged_cell_span_at(const Doc& doc, std::size_t para) {
  const auto at = caret_cell(doc, para);
  if (!at) return std::nullopt;
  const auto cells = row_cells_at(doc, at->row);
  if (!cells) return std::nullopt;
  for (const ChildRef& cell : *cells) {
    if (cell.ref != at->cell) continue;
    if (!cell.cell || !cell.cell->tc_pr || cell.cell->tc_pr->vMerge) return std::nullopt;
    const std::uint64_t span = velm_wml::grid_span(cell.cell->tc_pr);
    if (span < 2) return std::nullopt;
    return std::make_pair(std::uint64_t{1}, span);
  }
  return std::nullopt;
}

}  // namespace velm_doc
