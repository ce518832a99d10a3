#pragma once
// The in-memory workbook: sheets of stored cells in row-major order, the
// string pool, the styles, the opened package and the undo history.
//
// Every cell read from a worksheet part remembers where its `c` element lies
// in the part's bytes, so unedited cells (and whole unedited sheets) are
// written back byte for byte.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "velm_opc/raw.hpp"
#include "velm_xmltree/tree.hpp"
#include "zuzi_dez/addr.hpp"
#include "zuzi_dez/cell_store.hpp"
#include "zuzi_dez/errors.hpp"
#include "zuzi_dez/pool_texts.hpp"
#include "zuzi_dez/styles.hpp"
#include "zuzi_dez/theme.hpp"
#include "zuzi_dez/value.hpp"

namespace zuzi_dez {

using velm_xmltree::NodeId;

inline constexpr std::size_t kMaxPoolTexts = 2000000;
inline constexpr std::size_t kMaxInternedTextBytes = 131072;
inline constexpr std::size_t kMaxCellsPerSheet = 4000000;
inline constexpr std::size_t kMaxSheets = 4096;

// Every text held by a cell. The first `sst_count` entries are the shared
// strings of the file in file order, duplicates included; later texts are
// appended once each. Never shrinks while the workbook is open.
struct StringPool {
  PoolTexts texts;
  TextIndex index;  // first position of each text in `texts`
  std::uint32_t sst_count = 0;

  [[nodiscard]] std::optional<std::uint32_t> find(std::string_view text) const noexcept {
    return index.find(texts, text);
  }
};

struct SheetFormat {
  std::optional<double> default_column_width;
  std::optional<std::uint32_t> base_column_width;  // never 0
  std::optional<double> default_row_height;
  bool custom_height = false;
  bool zero_height = false;
};

struct ColumnInfo {
  std::optional<double> width;
  std::optional<std::uint32_t> style;
  std::uint32_t first = 0;  // zero-based, first <= last
  std::uint32_t last = 0;
  bool hidden = false;
};

struct RowInfo {
  std::optional<double> height;  // points
  std::optional<std::uint32_t> style;
  bool hidden = false;
};

struct SheetPane {
  double x_split = 0;
  double y_split = 0;
  std::optional<CellKey> top_left;
  std::string state = "split";
};

struct Worksheet {
  std::string name;
  std::string part_name;  // without a leading '/'
  // The part's bytes as read; the cells and rows of `sheetData` are spans of
  // them. Sheets that name the same part share them; never changed once read.
  std::shared_ptr<const std::string> part;
  // The part without the content of `sheetData` (its elements outside the
  // rows), parsed; saving writes it with a new `sheetData`.
  std::shared_ptr<const velm_xmltree::XmlTree> tree;
  std::optional<NodeId> sheet_data;
  std::string sheet_data_prefix;  // "x:" or empty; generated elements use it
  std::optional<std::string> dimension;
  SheetFormat format;
  std::vector<ColumnInfo> cols;
  std::vector<std::pair<CellKey, CellKey>> merges;
  bool show_grid_lines = true;
  std::optional<SheetPane> pane;
  // The cells, and the `row` elements read (by row index).
  CellStore cells;
  std::map<std::uint32_t, RowInfo> rows;
  // Cells without a source element; the sheet is rewritten on save exactly
  // when this is not zero.
  std::uint64_t unsourced_cells = 0;
  // Every address changed since loading (edits, undo and redo); never shrinks.
  std::set<CellKey> dirty_cells;
};

struct CellUndoEntry {
  std::optional<StoredCell> previous;  // none: the address holds no cell
  std::uint32_t row = 0;
  std::uint32_t col = 0;
};

struct CellUndoStep {
  std::vector<CellUndoEntry> entries;  // in the order they were changed
  std::size_t sheet = 0;
};

struct Workbook {
  std::vector<Worksheet> sheets;
  StringPool pool;
  WorkbookStyles styles;
  ThemeColors theme_colors = default_theme_colors();
  // The package as opened; every part that is not rewritten is copied from it.
  velm_opc::ZipArchive package;
  // The workbook part as read, parsed once: saving edited sheets writes it
  // again with the recalculation flag. None for a workbook not loaded from a
  // package.
  std::shared_ptr<const velm_xmltree::XmlTree> workbook_part;
  std::vector<CellUndoStep> undo;
  std::vector<CellUndoStep> redo;
  std::uint64_t generation = 0;
};

[[nodiscard]] std::optional<StoredCell> cell_at(const Worksheet& sheet, std::uint32_t row, std::uint32_t col);

struct UsedRange {
  std::uint32_t first_row = 0;
  std::uint32_t first_col = 0;
  std::uint32_t last_row = 0;
  std::uint32_t last_col = 0;

  friend bool operator==(const UsedRange&, const UsedRange&) = default;
};

// The rectangle of every stored cell, styled blanks included.
[[nodiscard]] std::optional<UsedRange> used_range(const Worksheet& sheet);

// The value a cell holds. A shared-string index outside the pool is this
// program's fault (loading and editing only store indexes the pool holds):
// `Internal`, so that no made-up text stands in for the cell's own.
[[nodiscard]] std::expected<CellValue, WorkbookError> resolve_stored_value(const StoredValue& value,
                                                                           const StringPool& pool);

// The pool index of the text, adding it when new; none for a text over
// 131072 bytes or a new text when the pool is full.
[[nodiscard]] std::optional<std::uint32_t> intern_text(StringPool& pool, std::string_view text);
// The same with the text's hash taken ahead (`TextIndex::hash_ahead`).
[[nodiscard]] std::optional<std::uint32_t> intern_text(StringPool& pool, std::string_view text,
                                                       TextIndex::Hash hash);

// The one mutation of a cell map: stores `cell` (or removes the address) and
// returns what was there, keeping `unsourced_cells` and `dirty_cells`.
std::optional<StoredCell> set_cell(Worksheet& sheet, std::uint32_t row, std::uint32_t col,
                                   std::optional<StoredCell> cell);

}  // namespace zuzi_dez
