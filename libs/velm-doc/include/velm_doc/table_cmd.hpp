#pragma once
// The table commands at the caret: rows and columns in and out, the whole
// table out, merging and splitting cells, column widths and row heights.
// Each accepted command is one step; a refused one changes nothing.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <velm_doc/doc.hpp>
#include <velm_doc/structure.hpp>

namespace velm_doc {

enum class RowSide : std::uint8_t { Above = 0, Below = 1 };
enum class ColSide : std::uint8_t { Left = 0, Right = 1 };
enum class HeightRule : std::uint8_t { AtLeast = 0, Exact = 1 };

// A grid position: row index, grid column index.
struct GridPos {
  std::uint64_t row = 0;
  std::uint64_t col = 0;
  friend bool operator==(const GridPos&, const GridPos&) = default;
};

namespace table_cmds {
struct InsertRow {
  RowSide side = RowSide::Below;
  friend bool operator==(const InsertRow&, const InsertRow&) = default;
};
struct InsertCol {
  ColSide side = ColSide::Right;
  friend bool operator==(const InsertCol&, const InsertCol&) = default;
};
struct DeleteRow {
  friend bool operator==(const DeleteRow&, const DeleteRow&) = default;
};
struct DeleteCol {
  friend bool operator==(const DeleteCol&, const DeleteCol&) = default;
};
struct DeleteTable {
  friend bool operator==(const DeleteTable&, const DeleteTable&) = default;
};
struct MergeCells {
  GridPos anchor;
  std::uint64_t rows = 0;
  std::uint64_t cols = 0;
  friend bool operator==(const MergeCells&, const MergeCells&) = default;
};
struct SplitCell {
  std::uint64_t rows = 0;
  std::uint64_t cols = 0;
  friend bool operator==(const SplitCell&, const SplitCell&) = default;
};
struct SetColWidth {
  std::uint64_t col = 0;
  std::uint32_t twips = 0;
  friend bool operator==(const SetColWidth&, const SetColWidth&) = default;
};
struct SetRowHeight {
  std::uint64_t row = 0;
  std::uint32_t twips = 0;
  HeightRule rule = HeightRule::AtLeast;
  friend bool operator==(const SetRowHeight&, const SetRowHeight&) = default;
};
}  // namespace table_cmds

using TableCmd = std::variant<table_cmds::InsertRow, table_cmds::InsertCol, table_cmds::DeleteRow,
                              table_cmds::DeleteCol, table_cmds::DeleteTable, table_cmds::MergeCells,
                              table_cmds::SplitCell, table_cmds::SetColWidth, table_cmds::SetRowHeight>;

// The message key the host shows for a refusal.
std::string_view message_key(const TableEditError& error);

using TableCmdResult = std::expected<std::size_t, TableEditError>;

// Applies `cmd` at the caret's paragraph; on success the global paragraph
// index the caret moves to.
TableCmdResult table_cmd(Doc& doc, std::size_t para, const TableCmd& cmd);
std::expected<void, TableEditError> check_no_merged_cells(const Doc& doc, NodeRef table);

enum class TableState : std::uint8_t { Ragged = 0, Rectangular = 1, NotInTable = 2 };
TableState table_state_at(const Doc& doc, std::size_t para);
// (rows, cols) of the Split Cell command for the caret's cell.
std::optional<std::pair<std::uint64_t, std::uint64_t>> merged_cell_span_at(const Doc& doc, std::size_t para);

// The commands themselves, given the caret's table, row and cell.
TableCmdResult insert_row(Doc& doc, NodeRef table, NodeRef row, RowSide side);
TableCmdResult delete_row(Doc& doc, NodeRef table, NodeRef row);
TableCmdResult insert_col(Doc& doc, NodeRef table, NodeRef row, NodeRef cell, ColSide side);
TableCmdResult delete_col(Doc& doc, NodeRef table, NodeRef row, NodeRef cell);
TableCmdResult delete_table(Doc& doc, NodeRef table, std::size_t para);
std::expected<std::vector<NodeRef>, TableEditError> table_siblings(const Doc& doc, NodeRef table,
                                                                   std::size_t para);
// The width between the margins of the document's last section.
std::uint32_t text_width(const Doc& doc);

TableCmdResult merge_cells(Doc& doc, NodeRef table, GridPos anchor, std::uint64_t rows, std::uint64_t cols);
TableCmdResult split_cell(Doc& doc, NodeRef table, NodeRef row, NodeRef cell, std::uint64_t rows,
                          std::uint64_t cols);
// Copies of the paragraphs of a cell holding only paragraphs; none when it
// holds anything else (a nested table, content the model keeps untyped) or
// cannot be listed.
std::optional<std::vector<velm_wml::WmlParagraph>> cell_paragraphs(const Doc& doc, NodeRef cell);
// One replacement cell of a merge: width over the region, `gridSpan` and
// `vMerge` for its extent, the given content.
velm_wml::WmlCell merged_cell(std::optional<velm_wml::WmlTcPr> tc_pr, std::uint32_t total_width,
                              std::uint64_t cols, std::uint64_t rows, bool first_row,
                              std::vector<velm_wml::WmlParagraph> paras);
// One cell a split makes: `tcW` set to `width` in dxa when `set_width`,
// `gridSpan` = `span` when `keep_span` and span > 1, else none.
velm_wml::WmlCell split_part_cell(std::optional<velm_wml::WmlTcPr> tc_pr, bool set_width, std::uint32_t width,
                                  bool keep_span, std::uint64_t span,
                                  std::vector<velm_wml::WmlParagraph> paras);
std::vector<std::vector<velm_wml::WmlParagraph>> distribute_paragraphs(
    std::vector<velm_wml::WmlParagraph> paras, std::uint64_t n);

TableCmdResult set_col_width(Doc& doc, NodeRef table, std::uint64_t col, std::uint32_t twips,
                             std::size_t para);
TableCmdResult set_row_height(Doc& doc, NodeRef table, std::uint64_t row, std::uint32_t twips,
                              HeightRule rule, std::size_t para);

// Property patches of tables and rows.
TablePatch make_table_patch(const Doc& doc, NodeRef table, velm_wml::WmlTblGrid grid,
                            velm_wml::WmlTblPr props);
struct ColumnInsert {
  std::uint32_t width = 0;
  std::size_t index = 0;
};
struct ColumnRemove {
  std::size_t index = 0;
};
using ColumnChange = std::variant<ColumnInsert, ColumnRemove>;
std::expected<TablePatch, TableEditError> column_grid_patch(const Doc& doc, NodeRef table,
                                                            const std::vector<std::uint32_t>& widths,
                                                            ColumnChange change, bool force_dxa);
void reapply_table_patch(Doc& doc, const TablePatch& patch);
void reapply_row_patch(Doc& doc, const RowPatch& patch);

}  // namespace velm_doc
