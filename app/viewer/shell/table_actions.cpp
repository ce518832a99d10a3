/*
 * Runs table commands at the caret and tells what the caret's place allows. run_table_action hands
 * the edit to velm_doc, moves the caret to the paragraph that comes back and then lays out again;
 * a refusal becomes a toast and skips the layout. table_status_at_caret answers from a single
 * cached entry until its key changes.
 */
#include "viewer/shell/table_actions.hpp"

#include <fmt/format.h>
#include <velm_doc/new_table.hpp>
#include <velm_doc/slots.hpp>
#include <velm_doc/view.hpp>

#include "viewer/doc_state/cell_block.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/i18n/format.hpp"
#include "viewer/i18n/string_fields.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/shell/relayout.hpp"
#include "viewer/shell/table_theme.hpp"

namespace viewer::shell {

namespace {

// The text of a table refusal's message key.
std::string table_refusal_text(std::string_view key, std::uint64_t max_cols) {
  const i18n::Table& table = i18n::strings_for(i18n::current_lang()).cmd.table;
#define VELM_TABLE_TEXT(name) \
  if (key == #name) return i18n::fill_template(table.name, {{"max", fmt::format("{}", max_cols)}});
#define VELM_TABLE_PLURAL(name)
  // Expands to one comparison per singular field, so a key finds the text of the field with the
  // same name. Plural fields expand to nothing, and an unknown key is returned as it is.
  VELM_I18N_TABLE_FIELDS(VELM_TABLE_TEXT, VELM_TABLE_PLURAL)
#undef VELM_TABLE_TEXT
#undef VELM_TABLE_PLURAL
  return std::string(key);
}

// Null for no document and for one that cannot be edited, so the commands need one test. The
// session keeps ownership.
DocState* editable_doc(DocSession& session) {
  if (!session.doc || !session.doc->editable()) return nullptr;
  return session.doc.get();
}

// The caret starts over at the start of `para`: no selection, no column to
// keep for the next line move.
void put_caret_at(DocState& doc, std::size_t para) {
  doc.caret = velm_doc::TextPos{para, 0};
  doc.selection = doc_state::TextSelection{};
  doc.caret_line = {};
  doc.remembered_x = {};
}

// The row and column counts of the top-level table holding `para`, from the
// document's view of its body.
std::optional<std::pair<std::uint64_t, std::uint64_t>> top_level_table_counts(const velm_doc::Doc& doc,
                                                                              std::size_t para) {
  const velm_doc::DocView view = velm_doc::build_view(doc);
  const velm_wml::WmlTable* table = nullptr;
  for (const velm_doc::ViewItem& item : view.items) {
    // Relies on the items being in paragraph order: with items at 0, 4 and 9, paragraph 6 stops
    // the loop with the one at 4.
    if (item.para > para) break;
    const bool is_table =
        item.kind == velm_doc::ViewItemKind::TableRef || item.kind == velm_doc::ViewItemKind::TableOwned;
    // An item that is no table resets the pointer, so text after a table is not counted as inside
    // it.
    table = is_table ? item.table : nullptr;
  }
  if (table == nullptr || !table->grid) return std::nullopt;
  return std::make_pair(std::uint64_t{table->rows.size()}, std::uint64_t{table->grid->cols.size()});
}

TableStatus compute_table_status(const velm_doc::Doc& doc, std::size_t para) {
  TableStatus status;
  const std::optional<std::vector<velm_doc::CellAt>> path = velm_doc::cell_of_para(doc, para);
  status.caret_in_table = path.has_value() && !path->empty();
  status.can_insert_table = !status.caret_in_table;
  if (!status.caret_in_table) return status;
  // The last entry is the innermost cell, so in a nested table the row and column are those of the
  // inner one.
  const velm_doc::CellAt& cell = path->back();
  status.kind = TableStatusKind::CountsUnknown;
  // Positions count from 0 and the status from 1: the first cell is row 1, column 1.
  status.row = cell.row + 1;
  status.col = cell.col + 1;
  // Totals are given only for a rectangular table that is not nested; otherwise the kind stays
  // CountsUnknown while row and column are still filled.
  if (path->size() == 1 && velm_doc::table_state_at(doc, para) == velm_doc::TableState::Rectangular) {
    if (const auto counts = top_level_table_counts(doc, para)) {
      status.kind = TableStatusKind::Counted;
      status.rows = counts->first;
      status.cols = counts->second;
    }
  }
  status.can_split_cell = velm_doc::merged_cell_span_at(doc, para).has_value();
  return status;
}

}  // namespace

TableStatus table_status_at_caret(const DocSession& session) {
  if (!session.doc || !session.doc->editable()) return TableStatus{};
  const DocState& doc = *session.doc;
  // The document number keeps two documents with equal revision and caret apart; without a view it
  // is 0.
  const TableStatusKey key{session.doc_view ? session.doc_view->document_number : 0, doc.revision(),
                           doc.caret.para, doc.caret.offset};
  if (session.table_status_cache && session.table_status_cache->key == key)
    return session.table_status_cache->status;
  const TableStatus status = compute_table_status(*doc.doc, doc.caret.para);
  session.table_status_cache = TableStatusCache{key, status};
  return status;
}

// Does not lay out again, so on true the caller has to. On a refusal the caret stays where it was.
bool run_table_command(AppState& app, const velm_doc::TableCmd& command, bool move_caret, Instant now) {
  DocState* doc = editable_doc(app.session);
  if (doc == nullptr) return false;
  const velm_doc::TableCmdResult result = velm_doc::table_cmd(*doc->doc, doc->caret.para, command);
  if (!result) {
    show_error_toast(app.frame, app.chrome,
                     table_refusal_text(velm_doc::message_key(result.error()), result.error().max_cols), now);
    return false;
  }
  if (move_caret) put_caret_at(*doc, *result);
  return true;
}

void run_table_action(AppState& app, const keys::TableAction& action, Instant now) {
  DocState* doc = editable_doc(app.session);
  if (doc == nullptr) return;
  switch (action.kind) {
    case keys::TableActionKind::InsertNew: {
      const velm_doc::NewTableSpec request = new_table_spec(*doc, action.rows, action.cols);
      const auto inserted = velm_doc::insert_table_at(*doc->doc, doc->caret.para, doc->caret.offset,
                                                      doc_state::text_range(*doc).has_value(), request);
      if (!inserted) {
        show_error_toast(app.frame, app.chrome,
                         table_refusal_text(velm_doc::message_key(inserted.error()), 0), now);
        return;
      }
      put_caret_at(*doc, *inserted);
      relayout_and_refresh(app);
      return;
    }
    case keys::TableActionKind::Cmd:
      if (run_table_command(app, action.cmd, true, now)) relayout_and_refresh(app);
      return;
    case keys::TableActionKind::MergeCells: {
      const auto* block = std::get_if<doc_state::CellBlock>(&doc->selection);
      // A block of a single cell has nothing to merge and ends without a message.
      if (block == nullptr || (block->row0 == block->row1 && block->col0 == block->col1)) return;
      const auto cells = doc_state::cells_in_rect(doc->layout.cell_boxes, *block);
      if (cells.empty()) {
        show_error_toast(app.frame, app.chrome, table_refusal_text("refused_invalid_region", 0), now);
        return;
      }
      // `block` points into doc->selection, which is overwritten two lines below, so the rectangle
      // is copied while it is still there.
      const doc_state::CellBlock kept = *block;
      // The command finds its table through the caret's paragraph, so the caret moves into the
      // block's first cell beforehand.
      doc->caret = velm_doc::TextPos{cells.front().first, 0};
      doc->selection = doc_state::TextSelection{};
      // Both ends of the block are inclusive: rows 1 to 3 give 3 - 1 + 1 = 3 rows.
      const velm_doc::table_cmds::MergeCells merge{velm_doc::GridPos{kept.row0, kept.col0},
                                                   kept.row1 - kept.row0 + 1, kept.col1 - kept.col0 + 1};
      if (run_table_command(app, merge, true, now)) {
        relayout_and_refresh(app);
      } else {
        // A refused merge gives the cell selection back.
        doc->selection = kept;
      }
      return;
    }
    case keys::TableActionKind::SplitCell: {
      const auto span = velm_doc::merged_cell_span_at(*doc->doc, doc->caret.para);
      // A cell that is not merged is left alone without a message.
      if (!span) return;
      // The merged cell's own span is passed on as the split's two numbers.
      if (run_table_command(app, velm_doc::table_cmds::SplitCell{span->first, span->second}, true, now))
        relayout_and_refresh(app);
      return;
    }
  }
}

}  // namespace viewer::shell
