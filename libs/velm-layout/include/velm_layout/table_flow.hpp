#pragma once
// Tables on pages: the model is built, the columns measured and fitted, the
// cell paragraphs flowed row by row into a buffer, and each row placed whole
// on the page where it fits. Only a row taller than an empty page splits: at
// line boundaries, each cell's content continuing in its own column on the
// following pages. Border lines are filled rectangles centred on the cell
// edges; every placed cell of a top-level table gets a CellBox (one per page
// a split row touches). A table inside a cell is laid out into a box and
// gives only its height.

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include <velm_layout/table.hpp>
#include <velm_numbering/state.hpp>
#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

#include "velm_layout/box_flow.hpp"
#include "velm_layout/cursor_page.hpp"
#include "velm_layout/layout_context.hpp"
#include "velm_layout/page_marks.hpp"

namespace velm_layout {

// Tables nested deeper than this inside cells are not laid out: the cell
// stays empty and one diagnostic line says so. The document reader keeps
// no deeper tables either.
inline constexpr std::uint64_t kMaxNestedTableDepth = velm_wml::kMaxOpenTables;

// The editing document's paragraphs in place of a cell paragraph: the key
// of the first, then one more for each; an empty list hides the paragraph.
// They are borrowed where the document keeps them, so they hold only until
// its next change, as the blocks laid out with them do: a table command
// then points the map again instead of copying every cell of the table.
// `stamp` changes whenever the paragraphs do (the slot's stamp), so a row
// laid out from the same stamps and keys can be kept.
struct CellParagraphReplacement {
  std::uint64_t first_key = 0;
  std::span<const velm_wml::WmlParagraph> paragraphs;
  std::uint64_t stamp = 0;
};

using CellParagraphMap = std::unordered_map<velm_xmltree::NodeId, CellParagraphReplacement>;

// Whether a cell's own paragraphs produced line boxes, and the smallest and
// largest paragraph key among them (meaningless without lines).
struct CellLines {
  bool has_lines = false;
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  bool operator==(const CellLines&) const = default;
};

// Where one cell's marks lie in its row's buffer, and how tall it is.
struct CellContent {
  std::size_t glyphs_begin = 0, glyphs_end = 0;
  std::size_t rects_begin = 0, rects_end = 0;
  std::size_t images_begin = 0, images_end = 0;
  std::size_t lines_begin = 0, lines_end = 0;
  std::size_t spans_begin = 0, spans_end = 0;
  float height = 0;  // content and both margins
};

// One laid-out row: x absolute, y from the row's top.
struct TableRowLayout {
  LayoutPage content;
  std::vector<LineBox> lines;
  std::vector<CellLines> cell_lines;      // one per placed cell
  std::vector<bool> cell_has_table;       // one per placed cell
  std::vector<CellContent> cell_content;  // one per placed cell
  std::vector<LineSpan> line_spans;       // every line of every cell, nested tables' included
  float height = 0;                       // the tallest laid-out cell, at least 0
};

// What one row's layout was made from besides the context, the document's
// tree and its placed cells' rules: each paragraph the map lent its cells
// (by node, stamp, first key and count, in order, with where each cell's
// end), each cell's box, and the list counters it started from. Only an
// incremental relayout keeps rows (the context's other inputs, styles and
// numbering, change only with a full layout, which drops them).
struct KeptRowParagraph {
  velm_xmltree::NodeId node;
  std::uint64_t stamp = 0;
  std::uint64_t first_key = 0;
  std::size_t count = 0;
  bool operator==(const KeptRowParagraph&) const = default;
};

struct KeptCellBox {
  float content_x = 0, content_width = 0, margin_top = 0, margin_bottom = 0;
  velm_layout::VMerge vmerge = velm_layout::VMerge::None;
  std::size_t paragraphs_end = 0;
  bool operator==(const KeptCellBox&) const = default;
};

struct KeptRow {
  std::vector<KeptRowParagraph> paragraphs;
  std::vector<KeptCellBox> cells;
  velm_numbering::ListCounters counters_in;
  velm_numbering::ListCounters counters_out;
  TableRowLayout layout;    // before vertical alignment
  std::uint64_t table = 0;  // the table flow that last used it
};

// A lent cell paragraph's widths as column measurement found them.
struct KeptWidths {
  std::uint64_t stamp = 0;
  std::size_t count = 0;
  velm_layout::ColumnContentWidths widths;
};

struct TableRowCache {
  std::unordered_map<velm_xmltree::NodeId, KeptRow> rows;       // by the first paragraph of the row
  std::unordered_map<velm_xmltree::NodeId, KeptWidths> widths;  // by the lent paragraph's node
  std::uint64_t tables = 0;                                     // table flows so far
  // The inputs of the last row found kept, their lists' storage lent to
  // the next row's: most rows of a relayout are kept, and each made and
  // freed its two lists.
  KeptRow spare;
};

// What the flows of one table share.
struct TableFlowEnv {
  LayoutContext& ctx;
  CellParagraphFlow& paragraphs;
  const velm_xmltree::XmlTree& tree;
  const CellParagraphMap* cell_map = nullptr;
  std::uint64_t depth = 0;  // tables around the one being laid out
};

// Before a body table: the space the paragraph before asked for after it,
// added (or a new page begun) as a table's first row takes it.
void settle_pending_space(PageCursor& cursor);
// Where a row `h` high (on the layout grid) placed whole goes: at the
// cursor, or at the top of the next page when it does not fit below a
// page's top; the cursor moves below it.
float whole_row_top(PageCursor& cursor, float h);

// The table step of block flow: lays `table` out onto the cursor's pages.
// Keeps the rows' heights and mark counts under `table_para_no` in the
// context's `table_breaks` when each row was placed whole.
void flow_table_on_page(PageCursor& cursor, const TableFlowEnv& env, const velm_wml::WmlTable& table,
                        std::uint64_t table_para_no);

// Lays `table` out into `out` from (0, 0) at `width`; returns its height.
// Unless `spans` is null, the extent of every line in it goes there.
float layout_nested_table(const TableFlowEnv& env, const velm_wml::WmlTable& table, LayoutPage& out,
                          std::vector<LineBox>& out_lines, float width,
                          velm_numbering::ListCounters& counters, std::vector<LineSpan>* spans = nullptr);

// Lays one row's cells out, paired with its placed cells by position.
TableRowLayout layout_table_row(const TableFlowEnv& env, const velm_wml::WmlRow& row,
                                const std::vector<velm_layout::PlacedCell>& placed,
                                velm_numbering::ListCounters& counters);

// The same for a row of a body-level table: in an incremental relayout a
// row laid out from the same inputs (`KeptRow`) is taken from the
// context's kept rows, and the counters set to what laying it out left;
// any other pass drops the kept rows. `table` numbers the table flow, so
// rows no flow used lately can be dropped. The layout is the kept one (to
// be read before the next row is asked for) or, for a row not kept, `own`.
const TableRowLayout& layout_or_keep_table_row(const TableFlowEnv& env, const velm_wml::WmlRow& row,
                                               const std::vector<velm_layout::PlacedCell>& placed,
                                               velm_numbering::ListCounters& counters, std::uint64_t table,
                                               TableRowLayout& own);

// The context's kept rows when `env` flows a body-level table in an
// incremental relayout; null otherwise.
TableRowCache* kept_rows_for(const TableFlowEnv& env);

// Starts the flow of a body-level table: the number `layout_or_keep_table_row`
// takes.
std::uint64_t start_kept_table(LayoutContext& ctx);

// Moves the content of the row's centre- and bottom-aligned cells down
// within `inner_height`, the row's height without its border line. Cells of
// a vertical merge stay on top: their height spans rows not yet placed.
void align_cells_vertically(TableRowLayout& row, const velm_layout::TableRowModel& model_row,
                            const std::vector<velm_layout::PlacedCell>& placed, float inner_height);

// Appends the fill rectangles of row `row`'s shaded cells (top `y`, height
// `h`); they go before the row's text and borders.
void emit_row_shading(LayoutPage& page, const velm_layout::TableModel& model,
                      const velm_layout::PlacedTable& placed, std::size_t row, float y, float h);

// Appends the border rectangles of row `row` (top `y`, height `h`).
void emit_row_borders(LayoutPage& page, const velm_layout::TableModel& model,
                      const velm_layout::PlacedTable& placed, std::size_t row, bool last_row, float y,
                      float h);

// Moves a line box and its runs by (dx, dy).
void move_line(LineBox& line, float dx, float dy);

// Appends the source's glyphs, rectangles and images moved by (dx, dy).
void append_page_content(LayoutPage& destination, const LayoutPage& source, float dx, float dy);

// Per grid column, the widest line of its unspanned cells' content laid out
// unbroken and the widest unbreakable piece, both without cell margins.
std::vector<velm_layout::ColumnContentWidths> measure_column_content(
    const TableFlowEnv& env, const std::vector<std::pair<std::uint32_t, velm_wml::WmlRow>>& rows,
    const std::vector<velm_layout::TableRowModel>& model_rows);

}  // namespace velm_layout
