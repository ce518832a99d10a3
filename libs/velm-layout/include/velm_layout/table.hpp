#pragma once
// A table as layout sees it: the numbers table layout needs, read from one
// WordprocessingML table, converted to twips and defaulted; and column
// fitting, which places every cell of every row for a given available width.
// Both are built afresh for every layout of a table.

#include <cstdint>
#include <optional>
#include <vector>

#include <velm_base/colour.hpp>
#include <velm_style/style_sheet.hpp>
#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

namespace velm_layout {

// Lengths read from a file are clamped to this many twips either way before
// any arithmetic: far beyond any page, and still exact in whole twips in a
// 32-bit float, so sums over thousands of columns stay finite.
inline constexpr float kMaxTableLengthTwips = 16777216.0f;

// The widest span a cell may claim.
inline constexpr std::uint32_t kMaxGridSpan = 63;

// Cell margins used when neither the cell nor the table gives one.
inline constexpr float kDefaultCellMarginLeftRight = 10.0f;

struct CellMargins {
  std::optional<float> left;
  std::optional<float> right;
  std::optional<float> top;
  std::optional<float> bottom;
  friend bool operator==(const CellMargins&, const CellMargins&) = default;
};

// Per grid column: the width of its content laid on lines broken only at
// explicit breaks, and the width of its widest unbreakable piece; both
// without cell margins.
struct ColumnContentWidths {
  float max = 0.0f;
  float min = 0.0f;
  friend bool operator==(const ColumnContentWidths&, const ColumnContentWidths&) = default;
};

enum class TableWidthKind : std::uint8_t { Dxa = 0, Pct = 1, Auto = 2 };
// Where a table sits between the margins: the model's `jc`, where a table
// has no justified form ("both" starts it, as an unknown word or none does).
using TableJc = velm_wml::Justify;
enum class HeightRule : std::uint8_t { Auto = 0, AtLeast = 1, Exact = 2 };
enum class VMerge : std::uint8_t { None = 0, Restart = 1, Continue = 2 };
// Where a cell's content sits when its row is taller than the content.
enum class CellVAlign : std::uint8_t { Top = 0, Center = 1, Bottom = 2 };

struct TableCellModel {
  std::optional<float> pref_width;  // present only when above 0
  CellMargins margins;
  std::optional<float> border_left;  // present even when the line is 0 wide
  std::uint32_t grid_span = 1;       // 1 to kMaxGridSpan
  VMerge vmerge = VMerge::None;
  CellVAlign valign = CellVAlign::Top;
  std::optional<velm_base::Rgba> shading;  // the background fill; absent without a fill or with "auto"
  friend bool operator==(const TableCellModel&, const TableCellModel&) = default;
};

struct TableRowModel {
  std::vector<TableCellModel> cells;
  float height = 0.0f;
  float border_h = 0.0f;  // thickest top or bottom border of the row's cells
  HeightRule height_rule = HeightRule::Auto;
  friend bool operator==(const TableRowModel&, const TableRowModel&) = default;
};

struct TableModel {
  std::vector<float> grid;
  std::vector<TableRowModel> rows;
  // Filled by table flow before fitting; never by `build_table_model`.
  std::optional<std::vector<ColumnContentWidths>> content_widths;
  CellMargins cell_margins;
  TableWidthKind width_kind = TableWidthKind::Auto;
  float width = 0.0f;  // twips for Dxa, fiftieths of a percent for Pct
  float indent = 0.0f;
  float border_left = 0.0f;
  float border_right = 0.0f;
  float border_inside_v = 0.0f;
  float border_h = 0.0f;  // every horizontal line: the thickest of top, bottom, insideH
  bool fixed = false;
  TableJc jc = TableJc::Start;
  friend bool operator==(const TableModel&, const TableModel&) = default;
};

// Reads the table's typed properties first, then the values the document
// model read from the children of tblPr, tblGrid, trPr and tcPr it keeps for
// the writer. Never fails: malformed or missing values fall back to the
// defaults above.
TableModel build_table_model(const velm_wml::WmlTable& table, const velm_style::StyleSheet* styles);

// ---------------------------------------------------------------------------
// Column fitting

struct PlacedCell {
  std::uint64_t col = 0;   // first grid column covered
  std::uint64_t span = 1;  // grid columns covered, at least 1
  float x = 0.0f;
  float width = 0.0f;
  float content_x = 0.0f;
  float content_width = 0.0f;  // never below 0
  float margin_top = 0.0f;     // never below 0
  float margin_bottom = 0.0f;  // never below 0
  VMerge vmerge = VMerge::None;
  friend bool operator==(const PlacedCell&, const PlacedCell&) = default;
};

struct PlacedTable {
  std::vector<std::vector<PlacedCell>> rows;  // one list per model row, one cell per model cell
  float x = 0.0f;                             // after justification and half the left border
  float width = 0.0f;                         // the first row's cell widths summed
  friend bool operator==(const PlacedTable&, const PlacedTable&) = default;
};

// Places the cells of a table that starts at `x` and may use
// `available_width`. The grid rules when it gives the columns any width;
// otherwise columns are fitted to `content_widths` and the preferred table
// width. Never fails.
PlacedTable autofit_columns(const TableModel& model, float x, float available_width);

}  // namespace velm_layout
