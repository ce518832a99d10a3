#pragma once
// The children of tables, rows and cells through the structure overlay, and
// the lookups of loaded tables, rows and cells in the model.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include <velm_doc/doc.hpp>

namespace velm_doc {

// Tables nest at most this deep in any walk; deeper content is not entered.
// The model reader already stops at fewer levels, so only hostile edits
// could reach it.
inline constexpr std::size_t kMaxTableNesting = 64;

// Child lists: the loaded children that are not removed, with the new
// children merged in before their anchors. None when the container does not
// exist. Valid until the overlay changes.
std::optional<std::vector<ChildRef>> table_rows_at(const Doc& doc, NodeRef table);
std::optional<std::vector<ChildRef>> row_cells_at(const Doc& doc, NodeRef row);
std::optional<std::vector<BlockRef>> cell_blocks_at(const Doc& doc, NodeRef cell);

// The same lists for a loaded container whose model value the caller holds.
std::vector<ChildRef> src_table_rows(const Doc& doc, const velm_wml::WmlTable& table);
std::vector<ChildRef> src_row_cells(const Doc& doc, const velm_wml::WmlRow& row);
std::vector<BlockRef> src_cell_blocks(const Doc& doc, const velm_wml::WmlCell& cell);

std::optional<NodeRef> parent_of_cell(const Doc& doc, NodeRef cell);
std::optional<NodeRef> parent_of_row(const Doc& doc, NodeRef row);

// In `removed`, or a table, row or cell inside a removed one.
bool uid_is_removed(const Doc& doc, Uid uid);
// Whether the table, one of its rows or cells, or a table nested in it has a
// Uid in `set`.
bool table_touches(const std::unordered_set<Uid>& set, const velm_wml::WmlTable& table);

// The new-node record with this Uid, or null.
const NewNode* find_new_node(const Doc& doc, Uid uid);

// Model searches: body tables, their rows and cells and nested tables, depth
// first in document order; removed nodes are found like the others.
const velm_wml::WmlTable* find_table(const Doc& doc, Uid uid);
const velm_wml::WmlRow* find_row(const Doc& doc, Uid uid);
const velm_wml::WmlCell* find_cell(const Doc& doc, Uid uid);
std::optional<NodeRef> find_cell_parent(const Doc& doc, Uid cell);
std::optional<NodeRef> find_row_parent(const Doc& doc, Uid row);
// 3 x nesting + 1 for a table, + 2 for a row, + 3 for a cell; none when the
// node is not found.
std::optional<std::size_t> node_level(const Doc& doc, Uid uid);
enum class RemovedAncestor : std::uint8_t { None = 0, Removed = 1, NotFound = 2 };
RemovedAncestor has_removed_ancestor(const Doc& doc, Uid uid);
bool table_contains(const velm_wml::WmlTable& table, Uid uid);

// The grid and properties records of a table (patched ones first).
const velm_wml::WmlTblGrid* table_grid_record(const Doc& doc, NodeRef table);
const velm_wml::WmlTblPr* table_props_record(const Doc& doc, NodeRef table);
struct TableRecords {
  const velm_wml::WmlTblGrid* grid = nullptr;
  const velm_wml::WmlTblPr* props = nullptr;
};
// Both records, or none when either is missing.
std::optional<TableRecords> table_grid_and_props(const Doc& doc, NodeRef table);
// One width per grid column in twips, at most 31680; none without a grid.
std::optional<std::vector<std::uint32_t>> grid_widths(const Doc& doc, NodeRef table);

enum class TableEditErrorKind : std::uint8_t {
  NotInCell = 0,
  MergedCells = 1,
  TooManyCols = 2,
  MalformedTable = 3,
  InvalidRegion = 4,
  ColumnTooNarrow = 5,
};
// Why a table command was refused.
struct TableEditError {
  TableEditErrorKind kind = TableEditErrorKind::NotInCell;
  std::uint64_t max_cols = 0;  // TooManyCols
  friend bool operator==(const TableEditError&, const TableEditError&) = default;
};

// A table whose every row has exactly one cell per grid column.
struct UniformTable {
  std::vector<std::uint32_t> widths;
  std::vector<NodeRef> rows;
  std::vector<std::vector<NodeRef>> cells;
};
std::expected<UniformTable, TableEditError> uniform_table(const Doc& doc, NodeRef table, std::size_t columns);

// The global index of the first paragraph of a node's slots.
std::optional<std::size_t> first_para_of_node(const Doc& doc, NodeRef node);
const velm_wml::WmlParagraph* first_para_of_cell(const std::vector<Slot>& slots, NodeRef cell);

}  // namespace velm_doc
