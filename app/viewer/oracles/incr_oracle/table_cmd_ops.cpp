// The table cases of the edit script: a table of its own inserted and
// edited, then table commands on a table of the document without merged
// cells and on a nested one. After each command the caret's table must still
// have as many cells in every row as grid columns.

#include <algorithm>

#include <fmt/format.h>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/insert.hpp>
#include <velm_doc/new_table.hpp>
#include <velm_doc/slots.hpp>
#include <velm_doc/table_cmd.hpp>

#include "viewer/oracles/incr_oracle/edit_script.hpp"
#include "viewer/oracles/oracle_runner/doc_helpers.hpp"

namespace viewer::oracles {

namespace {

using velm_doc::Doc;
using velm_doc::TableCmd;
namespace cmds = velm_doc::table_cmds;

using Cell = std::optional<std::size_t> ScriptState::*;

// Leaves a message instead of refusing, because the command has already changed the document. The
// driver reports it as a failure of this edit and still compares the layouts.
void check_cell_identity(const Doc& doc, std::size_t para, std::string_view op, ScriptState& state) {
  if (velm_doc::table_state_at(doc, para) == velm_doc::TableState::Ragged) {
    state.message = fmt::format("danh tính ô LỆCH sau [{}] (số ô một hàng ≠ số gridCol)", op);
  }
}

// The common steps: refused without a position or on a command error; the
// caret paragraph becomes the position and is checked.
bool run_command(Doc& doc, ScriptState& state, Cell cell, std::string_view op, const TableCmd& cmd) {
  // A reference into the state, so the assignment below moves the cell itself and the next command
  // on the same cell starts at the caret this one returned. A refused command leaves the position
  // as it was.
  std::optional<std::size_t>& position = state.*cell;
  if (!position) return false;
  const velm_doc::TableCmdResult result = velm_doc::table_cmd(doc, *position, cmd);
  if (!result) return false;
  position = *result;
  check_cell_identity(doc, *result, op, state);
  return true;
}

// The name is held as a view, both in the op and in the closure, so it must refer to text that
// outlives the script, such as a string literal.
ScriptOp command_op(std::string_view name, Cell cell, TableCmd cmd) {
  return {name, [name, cell, cmd](Doc& d, ScriptState& s) { return run_command(d, s, cell, name, cmd); }};
}

// The cases on the inserted table take their first position from it.
ScriptOp new_table_op(std::string_view name, TableCmd cmd) {
  return {name, [name, cmd](Doc& d, ScriptState& s) {
            // Filled once, at the first case that runs after the table was inserted; later cases
            // go on from the caret stored by run_command. Without an inserted table each of these
            // cases is refused.
            if (!s.new_table_pos) {
              if (!s.new_table) return false;
              s.new_table_pos = s.new_table->first;
            }
            return run_command(d, s, &ScriptState::new_table_pos, name, cmd);
          }};
}

// After undo or redo of a column insert the source table is located again.
bool relocate_source(Doc& doc, ScriptState& state, std::string_view op) {
  // Undo and redo report only success and no paragraph, so the position has to be searched for. If
  // no table is found the cell is emptied and later commands on it are refused. The result is true
  // even then: the document has changed, and a refusal would make the driver skip the relayout.
  const TablePick pick = find_unmerged_table(doc);
  state.source_a = pick.found ? std::optional<std::size_t>(pick.para) : std::nullopt;
  if (pick.found) check_cell_identity(doc, pick.para, op, state);
  return true;
}

}  // namespace

// The report looks accepted edits up here by exact name, so a renamed op drops out of the table
// summary unless this list follows. "undo-ins-row" is not listed and is counted only in the
// overall figures.
const std::vector<std::string_view>& table_command_names() {
  static const std::vector<std::string_view> names{"ins-table",
                                                   "type-in-new-cell",
                                                   "ins-row-in-new-table",
                                                   "ins-row-above-src",
                                                   "ins-row-below-src",
                                                   "ins-col-right-src",
                                                   "ins-col-left-src",
                                                   "undo-col-src",
                                                   "redo-col-src",
                                                   "del-col-src",
                                                   "del-row-src",
                                                   "ins-row-above-nested",
                                                   "ins-col-right-nested",
                                                   "del-row-nested",
                                                   "del-col-nested",
                                                   "del-table-nested",
                                                   "ins-row-above",
                                                   "ins-row-below",
                                                   "ins-col-right",
                                                   "ins-col-left",
                                                   "del-col",
                                                   "del-row",
                                                   "del-table-via-last-row",
                                                   "merge-cells-src",
                                                   "split-cell-src",
                                                   "set-col-width-src",
                                                   "set-row-height-src",
                                                   "type-after-row-height",
                                                   "undo-after-type-after-row-height"};
  return names;
}

std::vector<ScriptOp> table_command_ops() {
  using velm_doc::ColSide;
  using velm_doc::RowSide;
  // Append order is execution order, and the cases build on one another through the document, its
  // undo history and the state cells. Moving one changes what the later ones act on.
  std::vector<ScriptOp> ops;
  ops.push_back({"ins-table", [](Doc& d, ScriptState& s) {
                   velm_doc::NewTableSpec request{2, 2, 9071, has_table_grid_style(d)};
                   const auto span =
                       velm_doc::insert_table_block(d, s.body_count / 2, velm_doc::build_new_table(request));
                   // On failure `new_table` stays empty, and the cases that need the inserted
                   // table then refuse in turn.
                   if (!span) return false;
                   s.new_table = std::pair{span->first, span->count};
                   return true;
                 }});
  ops.push_back({"type-in-new-cell", [](Doc& d, ScriptState& s) {
                   // The zero test protects the subtraction below, which would wrap around for an
                   // empty span.
                   if (!s.new_table || s.new_table->second == 0) return false;
                   // Aims at the fourth paragraph, or the last one if there are fewer: a count of
                   // 4 gives min(3, 3) = 3, a count of 2 gives min(1, 3) = 1.
                   const std::size_t para =
                       s.new_table->first + std::min<std::size_t>(s.new_table->second - 1, 3);
                   return velm_doc::insert_text(d, para, 0, "c");
                 }});
  ops.push_back({"ins-row-in-new-table", [](Doc& d, ScriptState& s) {
                   if (!s.new_table) return false;
                   const auto path = velm_doc::cell_of_para(d, s.new_table->first);
                   if (!path || path->empty()) return false;
                   // The row is built by hand and needs one cell for each of the table's 2 columns
                   // to keep the grid regular. 4535 is half of the 9071 passed to NewTableSpec,
                   // rounded down.
                   velm_wml::WmlRow row;
                   row.cells.emplace_back(0, velm_doc::new_table_cell(4535));
                   row.cells.emplace_back(1, velm_doc::new_table_cell(4535));
                   return velm_doc::insert_row_node(d, path->front().table, 1, std::move(row)).has_value();
                 }});
  // Undo takes back the latest step, so this has to follow the row insert directly. It brings the
  // new table back to 2 rows, on which the counts below rest.
  ops.push_back({"undo-ins-row", [](Doc& d, ScriptState&) { return velm_doc::doc_undo(d); }});
  ops.push_back(new_table_op("ins-row-above", cmds::InsertRow{RowSide::Above}));
  ops.push_back(new_table_op("ins-row-below", cmds::InsertRow{RowSide::Below}));
  ops.push_back(new_table_op("ins-col-right", cmds::InsertCol{ColSide::Right}));
  ops.push_back(new_table_op("ins-col-left", cmds::InsertCol{ColSide::Left}));
  // If every command is accepted, the 2 by 2 table has grown to 4 rows and 4 columns by now. Three
  // column deletions leave 1 column and three row deletions leave 1 row, so the DeleteRow after
  // them meets the last row.
  for (int i = 0; i < 3; ++i) ops.push_back(new_table_op("del-col", cmds::DeleteCol{}));
  for (int i = 0; i < 3; ++i) ops.push_back(new_table_op("del-row", cmds::DeleteRow{}));
  ops.push_back(new_table_op("del-table-via-last-row", cmds::DeleteRow{}));

  const Cell a = &ScriptState::source_a;
  ops.push_back(command_op("ins-row-above-src", a, cmds::InsertRow{RowSide::Above}));
  ops.push_back(command_op("ins-row-below-src", a, cmds::InsertRow{RowSide::Below}));
  for (const auto& [name, side] : {std::pair<std::string_view, ColSide>{"ins-col-right-src", ColSide::Right},
                                   std::pair<std::string_view, ColSide>{"ins-col-left-src", ColSide::Left}}) {
    ops.push_back({name, [name, side, a](Doc& d, ScriptState& s) {
                     const bool accepted = run_command(d, s, a, name, cmds::InsertCol{side});
                     // Set when either column insert succeeds. It is the condition under which the
                     // undo case may run.
                     if (accepted) s.column_inserted = true;
                     return accepted;
                   }});
  }
  ops.push_back({"undo-col-src", [](Doc& d, ScriptState& s) {
                   // The flag is tested before the undo is tried. With both inserts refused, the
                   // undo would take back some earlier, unrelated step.
                   if (!s.column_inserted || !velm_doc::doc_undo(d)) return false;
                   return relocate_source(d, s, "undo-col-src");
                 }});
  ops.push_back({"redo-col-src", [](Doc& d, ScriptState& s) {
                   // Needs no flag of its own: when nothing was undone there is nothing to redo,
                   // and doc_redo's false result becomes the refusal.
                   if (!velm_doc::doc_redo(d)) return false;
                   return relocate_source(d, s, "redo-col-src");
                 }});
  // Two rows and two columns were added above, and the undo and redo cancel out, so with all
  // commands accepted the table ends one row and one column larger than it began.
  ops.push_back(command_op("del-col-src", a, cmds::DeleteCol{}));
  ops.push_back(command_op("del-row-src", a, cmds::DeleteRow{}));

  // Each insert is matched by a delete, so if all are accepted the nested table has its row and
  // column counts back when DeleteTable removes it.
  const Cell nested = &ScriptState::nested;
  ops.push_back(command_op("ins-row-above-nested", nested, cmds::InsertRow{RowSide::Above}));
  ops.push_back(command_op("ins-col-right-nested", nested, cmds::InsertCol{ColSide::Right}));
  ops.push_back(command_op("del-row-nested", nested, cmds::DeleteRow{}));
  ops.push_back(command_op("del-col-nested", nested, cmds::DeleteCol{}));
  ops.push_back(command_op("del-table-nested", nested, cmds::DeleteTable{}));

  const Cell b = &ScriptState::source_b;
  ops.push_back(command_op("merge-cells-src", b, cmds::MergeCells{{0, 0}, 1, 2}));
  // Starts from the caret that the merge returned and uses the same 1 and 2, so the cell just
  // joined can be divided again.
  ops.push_back(command_op("split-cell-src", b, cmds::SplitCell{1, 2}));
  ops.push_back(command_op("set-col-width-src", b, cmds::SetColWidth{0, 1200}));
  ops.push_back(
      command_op("set-row-height-src", b, cmds::SetRowHeight{0, 600, velm_doc::HeightRule::AtLeast}));
  // Typing goes straight to insert_text and not through run_command: `source_b` keeps its position
  // and no cell count check follows. The edit shows whether a text change relays out correctly in
  // a table whose row height was just set.
  ops.push_back({"type-after-row-height", [](Doc& d, ScriptState& s) {
                   if (!s.source_b) return false;
                   return velm_doc::insert_text(d, *s.source_b, 0, "z");
                 }});
  // Uses the same guard as the typing case, so it is refused whenever there was no position to
  // type at. It must come right after that case for the undo to reach the typed "z".
  ops.push_back({"undo-after-type-after-row-height", [](Doc& d, ScriptState& s) {
                   if (!s.source_b) return false;
                   return velm_doc::doc_undo(d);
                 }});
  return ops;
}

}  // namespace viewer::oracles
