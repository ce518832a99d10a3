// Tables on pages and in boxes: model, measurement, fitting, then the rows
// laid out one by one and stacked, each moved whole to the next page when it
// does not fit.

#include "viewer/layout/table_flow.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "viewer/layout/cursor_page.hpp"

namespace viewer::layout {

namespace {

// Both halves are indexed by the same row number, so model.rows[i] and placed.rows[i] must go on
// describing the same row.
struct PreparedTable {
  velm_layout::TableModel model;
  velm_layout::PlacedTable placed;
};

// Measuring has to come before fitting, because the measured widths reach autofit_columns inside
// the model. A fixed table skips the measuring and is fitted without them.
PreparedTable prepare_table(const TableFlowEnv& env, const velm_wml::WmlTable& table, float x, float width) {
  PreparedTable prepared;
  prepared.model = velm_layout::build_table_model(env.tree, table, &env.ctx.styles);
  if (!prepared.model.fixed) {
    prepared.model.content_widths = measure_column_content(env, table.rows, prepared.model.rows);
  }
  prepared.placed = velm_layout::autofit_columns(prepared.model, x, width);
  return prepared;
}

// The horizontal line thickness a row's height includes.
float row_border(const velm_layout::TableModel& model, std::size_t row) {
  // The thicker of the two lines counts, not their sum: 10 for the table and 15 for the row make
  // 15.
  return std::max(model.border_h, model.rows[row].border_h);
}

// The height rule bears on the content alone and the border is added after it. With content 300
// and border 10, "at least 400" gives 410, while "exactly 200" gives 210 and the content is taller
// than its row.
float row_height(const velm_layout::TableModel& model, std::size_t row, float content_height) {
  const auto& row_model = model.rows[row];
  float h = content_height;
  switch (row_model.height_rule) {
    case velm_layout::HeightRule::Auto:
      break;
    case velm_layout::HeightRule::AtLeast:
      h = std::max(row_model.height, content_height);
      break;
    case velm_layout::HeightRule::Exact:
      h = row_model.height;
      break;
  }
  return h + row_border(model, row);
}

// Per placed cell, the first row of its vertical merge group and the
// group's row count.
struct MergeSpan {
  std::uint64_t row = 0;
  std::uint64_t rows = 1;
};

// Works in two passes, since a group's last row is known only once the rows below have been seen:
// the first notes each cell's start row and each group's last row, the second turns them into
// counts. Groups are keyed by column and start row, so one column can hold several.
std::vector<std::vector<MergeSpan>> merge_spans(const velm_layout::PlacedTable& placed) {
  std::map<std::uint64_t, std::uint64_t> start_by_column;
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> last_by_group;
  std::vector<std::vector<std::uint64_t>> starts(placed.rows.size());
  for (std::size_t r = 0; r < placed.rows.size(); ++r) {
    for (const auto& cell : placed.rows[r]) {
      std::uint64_t start = r;
      // A continuing cell with no start above it in its column opens a group itself, and
      // continuing cells further down join that one.
      if (cell.vmerge == velm_layout::VMerge::Continue) {
        const auto found = start_by_column.find(cell.col);
        if (found != start_by_column.end()) {
          start = found->second;
        } else {
          start_by_column[cell.col] = r;
        }
      } else {
        start_by_column[cell.col] = r;
      }
      starts[r].push_back(start);
      auto& last = last_by_group[{cell.col, start}];
      last = std::max<std::uint64_t>(last, r);
    }
  }
  std::vector<std::vector<MergeSpan>> spans(placed.rows.size());
  for (std::size_t r = 0; r < placed.rows.size(); ++r) {
    for (std::size_t k = 0; k < placed.rows[r].size(); ++k) {
      const std::uint64_t start = starts[r][k];
      const std::uint64_t last = last_by_group[{placed.rows[r][k].col, start}];
      // Each cell of a group gets the same span: a group over rows 2 to 4 gives row 2 and 4 - 2 +
      // 1 = 3 rows.
      spans[r].push_back(MergeSpan{start, last - start + 1});
    }
  }
  return spans;
}

// Spends the space owed after the previous paragraph, then zeroes it so that it cannot be added a
// second time.
void settle_pending_space(PageCursor& cursor) {
  auto& g = cursor.geometry;
  const float pending = cursor.prev_style.space_after;
  // Mandatory space is added even at a page top and without checking the bottom; ordinary space is
  // dropped at a page top.
  if (cursor.pending_mandatory) {
    cursor.pending_mandatory = false;
    if (pending > 0) g.y += pending;
  } else if (pending > 0 && g.y > g.top) {
    // Space that would cross the bottom is used up by the page break and not repeated on the new
    // page.
    if (g.y + pending > g.bottom) {
      new_page(g, cursor.pages);
    } else {
      g.y += pending;
    }
  }
  cursor.prev_style.space_after = 0;
}

}  // namespace

void flow_table_on_page(PageCursor& cursor, const TableFlowEnv& env, const velm_wml::WmlTable& table,
                        std::uint64_t table_para_no) {
  // Rows are drawn into pages[g.page], so a page has to exist before the first one.
  if (cursor.pages.empty()) cursor.pages.emplace_back();
  settle_pending_space(cursor);
  const auto prepared = prepare_table(env, table, cursor.text_left, cursor.text_width);
  const auto& model = prepared.model;
  const auto& placed = prepared.placed;
  const auto spans = merge_spans(placed);
  auto& g = cursor.geometry;
  const std::size_t rows = std::min(table.rows.size(), placed.rows.size());
  for (std::size_t i = 0; i < rows; ++i) {
    const auto& cells = placed.rows[i];
    // The row is laid out as if its top were 0, because its page and top can be chosen only once
    // its height is known.
    auto row = layout_table_row(env, table.rows[i].second, cells, cursor.list_counters);
    const float h = row_height(model, i, row.height);
    align_cells_vertically(row, model.rows[i], cells, h - row_border(model, i));
    // A row that does not fit moves to the next page, unless it already
    // starts at a page top: then it stays and runs past the bottom.
    if (g.y + h > g.bottom && g.y > g.top) new_page(g, cursor.pages);
    const float top = g.y;
    g.y += h;
    // Looked up after the possible page change, so that the row's shading, content and borders all
    // land on the page it moved to.
    LayoutPage& page = cursor.pages[g.page];
    emit_row_shading(page, model, placed, i, top, h);
    append_page_content(page, row.content, 0, top);
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const auto& cell = cells[k];
      const CellLines lines = k < row.cell_lines.size() ? row.cell_lines[k] : CellLines{};
      // The box covers this row's part of the cell only, from top to top + h. A merged cell gives
      // one box per row, and the shared row and row_span tie them together.
      cursor.cell_boxes.push_back(CellBox{
          .has_lines = lines.has_lines ? 1u : 0u,
          .first_para_key = lines.first,
          .last_para_key = lines.last,
          .table_key = table_para_no,
          .page = g.page,
          .row = spans[i][k].row,
          .col = cell.col,
          .col_span = std::max<std::uint64_t>(cell.span, 1),
          .row_span = spans[i][k].rows,
          .x0 = cell.x,
          .y0 = top,
          .x1 = cell.x + cell.width,
          .y1 = top + h,
          .has_table =
              static_cast<std::uint8_t>(k < row.cell_has_table.size() && row.cell_has_table[k] ? 1 : 0),
      });
    }
    for (auto line : row.lines) {
      line.top += top;
      line.page = g.page;
      cursor.lines.push_back(std::move(line));
    }
    emit_row_borders(page, model, placed, i, i + 1 == table.rows.size(), top, h);
  }
  cursor.prev_style.space_after = 0;
}

// Stacks the rows from 0 down without page breaks or cell boxes and returns their total height:
// rows of 200 and 300 stand at 0 and 200 and give 500. The lines keep their page number unset
// here.
float layout_nested_table(const TableFlowEnv& env, const velm_wml::WmlTable& table, LayoutPage& out,
                          std::vector<LineBox>& out_lines, float width,
                          velm_numbering::ListCounters& counters) {
  const auto prepared = prepare_table(env, table, 0, width);
  const std::size_t rows = std::min(table.rows.size(), prepared.placed.rows.size());
  float y = 0;
  for (std::size_t i = 0; i < rows; ++i) {
    auto row = layout_table_row(env, table.rows[i].second, prepared.placed.rows[i], counters);
    const float h = row_height(prepared.model, i, row.height);
    align_cells_vertically(row, prepared.model.rows[i], prepared.placed.rows[i],
                           h - row_border(prepared.model, i));
    emit_row_shading(out, prepared.model, prepared.placed, i, y, h);
    append_page_content(out, row.content, 0, y);
    for (auto line : row.lines) {
      line.top += y;
      out_lines.push_back(std::move(line));
    }
    emit_row_borders(out, prepared.model, prepared.placed, i, i + 1 == table.rows.size(), y, h);
    y += h;
  }
  return y;
}

}  // namespace viewer::layout
