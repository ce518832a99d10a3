// Tables on pages and in boxes: model, measurement, fitting, then the rows
// laid out one by one and stacked, each moved whole to the next page when it
// does not fit, or split across pages when not even an empty page holds it.

#include "velm_layout/table_flow.hpp"

#include <algorithm>
#include <limits>
#include <span>
#include <utility>

#include "layout_grid.hpp"
#include "velm_layout/cursor_page.hpp"

namespace velm_layout {

namespace {

struct PreparedTable {
  velm_layout::TableModel model;
  velm_layout::PlacedTable placed;
};

PreparedTable prepare_table(const TableFlowEnv& env, const velm_wml::WmlTable& table, float x, float width) {
  PreparedTable prepared;
  prepared.model = velm_layout::build_table_model(table, &env.ctx.styles);
  if (!prepared.model.fixed) {
    prepared.model.content_widths = measure_column_content(env, table.rows, prepared.model.rows);
  }
  prepared.placed = velm_layout::autofit_columns(prepared.model, x, width);
  return prepared;
}

// The horizontal line thickness a row's height includes.
float row_border(const velm_layout::TableModel& model, std::size_t row) {
  return std::max(model.border_h, model.rows[row].border_h);
}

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

// Every placed cell's span in one list, row after row: a list per row was
// an allocation per row at every flow of the table.
struct MergeSpans {
  std::vector<MergeSpan> cells;
  std::vector<std::size_t> row_start;  // one per row, and the end

  MergeSpan& of(std::size_t row, std::size_t k) { return cells[row_start[row] + k]; }
  const MergeSpan& of(std::size_t row, std::size_t k) const { return cells[row_start[row] + k]; }
};

// Two passes over the cells with one entry per grid column that holds a
// cell: down the rows each cell takes the open group of its column or
// opens one, then up the rows each group learns its last row. A column's
// group never comes back once another opened below it, so one entry per
// column is all either pass keeps.
MergeSpans merge_spans(const velm_layout::PlacedTable& placed) {
  std::vector<std::uint64_t> columns;
  for (const auto& row : placed.rows) {
    for (const auto& cell : row) columns.push_back(cell.col);
  }
  std::ranges::sort(columns);
  const auto unique = std::ranges::unique(columns);
  columns.erase(unique.begin(), unique.end());
  const auto column_of = [&columns](std::uint64_t col) {
    return static_cast<std::size_t>(std::ranges::lower_bound(columns, col) - columns.begin());
  };
  constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
  MergeSpans spans;
  spans.row_start.reserve(placed.rows.size() + 1);
  std::size_t cell_count = 0;
  for (const auto& row : placed.rows) {
    spans.row_start.push_back(cell_count);
    cell_count += row.size();
  }
  spans.row_start.push_back(cell_count);
  spans.cells.reserve(cell_count);
  std::vector<std::uint64_t> open(columns.size(), kNone);
  for (std::size_t r = 0; r < placed.rows.size(); ++r) {
    for (const auto& cell : placed.rows[r]) {
      std::uint64_t& start = open[column_of(cell.col)];
      if (cell.vmerge != velm_layout::VMerge::Continue || start == kNone) start = r;
      spans.cells.push_back(MergeSpan{start, 1});
    }
  }
  // Per column, the start of the group met last going up and its last row.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> below(columns.size(), {kNone, 0});
  for (std::size_t r = placed.rows.size(); r-- > 0;) {
    for (std::size_t k = 0; k < placed.rows[r].size(); ++k) {
      auto& [start, last] = below[column_of(placed.rows[r][k].col)];
      MergeSpan& span = spans.of(r, k);
      if (start != span.row) {
        start = span.row;
        last = r;
      }
      span.rows = last - span.row + 1;
    }
  }
  return spans;
}

// Whether `align_cells_vertically` may move any cell of the row.
bool aligns_a_cell(const velm_layout::TableRowModel& model_row,
                   const std::vector<velm_layout::PlacedCell>& placed) {
  for (std::size_t k = 0; k < placed.size() && k < model_row.cells.size(); ++k) {
    if (placed[k].vmerge == velm_layout::VMerge::None &&
        model_row.cells[k].valign != velm_layout::CellVAlign::Top) {
      return true;
    }
  }
  return false;
}

struct RowPlacement {
  const velm_layout::TableModel& model;
  const velm_layout::PlacedTable& placed;
  const MergeSpans& spans;
  std::size_t index = 0;
  bool last_row = false;
  std::uint64_t table_key = 0;
};

void add_cell_boxes(PageCursor& cursor, const RowPlacement& at, const TableRowLayout& row, float top,
                    float h) {
  const auto& cells = at.placed.rows[at.index];
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const auto& cell = cells[k];
    const CellLines lines = k < row.cell_lines.size() ? row.cell_lines[k] : CellLines{};
    cursor.cell_boxes.push_back(CellBox{
        .has_lines = lines.has_lines ? 1u : 0u,
        .first_para_key = lines.first,
        .last_para_key = lines.last,
        .table_key = at.table_key,
        .page = cursor.geometry.page,
        .row = at.spans.of(at.index, k).row,
        .col = cell.col,
        .col_span = std::max<std::uint64_t>(cell.span, 1),
        .row_span = at.spans.of(at.index, k).rows,
        .x0 = cell.x,
        .y0 = top,
        .x1 = cell.x + cell.width,
        .y1 = top + h,
        .has_table =
            static_cast<std::uint8_t>(k < row.cell_has_table.size() && row.cell_has_table[k] ? 1 : 0),
    });
  }
}

// The row at the cursor, whole: on this page when it fits or the page is
// still empty, otherwise on the next.
// The row's height and the y of its marks within it are on the layout
// grid, as a body paragraph's are: a table that lay whole on a page is the
// same, moved, wherever on the page it stands.
TableRowBreak place_whole_row(PageCursor& cursor, const RowPlacement& at, const TableRowLayout& row,
                              float h) {
  auto& g = cursor.geometry;
  h = on_layout_grid(h);
  const float top = whole_row_top(cursor, h);
  LayoutPage& page = cursor.pages[g.page];
  const TableRowBreak before{h,
                             static_cast<std::uint32_t>(page.glyphs.size()),
                             static_cast<std::uint32_t>(page.rects.size()),
                             static_cast<std::uint32_t>(page.images.size()),
                             static_cast<std::uint32_t>(page.shapes.size()),
                             static_cast<std::uint32_t>(cursor.lines.size()),
                             static_cast<std::uint32_t>(cursor.cell_boxes.size())};
  emit_row_shading(page, at.model, at.placed, at.index, top, h);
  const std::size_t glyphs = page.glyphs.size();
  const std::size_t rects = page.rects.size();
  const std::size_t images = page.images.size();
  append_page_content(page, row.content, 0, 0);
  for (std::size_t k = glyphs; k < page.glyphs.size(); ++k) {
    page.glyphs[k].y = top + on_layout_grid(page.glyphs[k].y);
  }
  for (std::size_t k = rects; k < page.rects.size(); ++k)
    page.rects[k].y = top + on_layout_grid(page.rects[k].y);
  for (std::size_t k = images; k < page.images.size(); ++k) {
    page.images[k].y = top + on_layout_grid(page.images[k].y);
  }
  add_cell_boxes(cursor, at, row, top, h);
  for (auto line : row.lines) {
    line.top = top + on_layout_grid(line.top);
    line.page = g.page;
    cursor.lines.push_back(std::move(line));
  }
  emit_row_borders(page, at.model, at.placed, at.index, at.last_row, top, h);
  const auto grown = [](std::size_t now, std::uint32_t was) { return static_cast<std::uint32_t>(now - was); };
  return TableRowBreak{h,
                       grown(page.glyphs.size(), before.glyphs),
                       grown(page.rects.size(), before.rects),
                       grown(page.images.size(), before.images),
                       grown(page.shapes.size(), before.shapes),
                       grown(cursor.lines.size(), before.lines),
                       grown(cursor.cell_boxes.size(), before.cells)};
}

constexpr float kUnbounded = std::numeric_limits<float>::infinity();

// Where one cell's content stops on a page whose room ends at `limit` (row
// y): the limit itself, or the top of the line it would cut, moved up until
// no line of the cell is cut. `from` when not even the first line fits.
float cell_cut(std::span<const LineSpan> spans, float from, float limit) {
  float cut = limit;
  for (bool moved = true; moved && cut > from;) {
    moved = false;
    for (const LineSpan& span : spans) {
      if (span.top < cut && cut < span.bottom) {
        cut = std::max(span.top, from);
        moved = true;
      }
    }
  }
  return cut;
}

// One page's piece of each cell: its content from `from` (exclusive of
// what an earlier page took) to `to`, in row y.
struct CellSlice {
  float from = -kUnbounded;
  float to = kUnbounded;
};

// Puts the slice of each cell's marks onto the page at `top`: glyphs by
// their baseline, pictures and line boxes by their top, rectangles cut at
// the slice's edges (a nested table's lines close and reopen with it).
void place_row_slice(PageCursor& cursor, const TableRowLayout& row, std::span<const CellSlice> slices,
                     std::span<const float> shifts) {
  LayoutPage& page = cursor.pages[cursor.geometry.page];
  for (std::size_t k = 0; k < row.cell_content.size() && k < slices.size(); ++k) {
    const CellContent& marks = row.cell_content[k];
    const CellSlice slice = slices[k];
    const float dy = shifts[k];
    for (std::size_t i = marks.glyphs_begin; i < marks.glyphs_end; ++i) {
      PositionedGlyph glyph = row.content.glyphs[i];
      if (!(glyph.y > slice.from && glyph.y <= slice.to)) continue;
      glyph.y += dy;
      page.glyphs.push_back(std::move(glyph));
    }
    for (std::size_t i = marks.rects_begin; i < marks.rects_end; ++i) {
      FillRect rect = row.content.rects[i];
      const float top = std::max(rect.y, slice.from);
      const float bottom = std::min(rect.y + rect.h, slice.to);
      const bool flat_inside = rect.h <= 0 && rect.y >= slice.from && rect.y < slice.to;
      if (!(bottom > top) && !flat_inside) continue;
      rect.y = top + dy;
      rect.h = flat_inside ? rect.h : bottom - top;
      page.rects.push_back(rect);
    }
    for (std::size_t i = marks.images_begin; i < marks.images_end; ++i) {
      PlacedImage image = row.content.images[i];
      if (!(image.y >= slice.from && image.y < slice.to)) continue;
      image.y += dy;
      page.images.push_back(image);
    }
    for (std::size_t i = marks.lines_begin; i < marks.lines_end; ++i) {
      const LineBox& source = row.lines[i];
      if (!(source.top >= slice.from && source.top < slice.to)) continue;
      LineBox line = source;
      line.top += dy;
      line.page = cursor.geometry.page;
      cursor.lines.push_back(std::move(line));
    }
  }
}

// A row taller than an empty page, cut into one piece per page. Each cell
// stops at its last whole line above the page's bottom and continues from
// there at the top of the next page; the row's borders close at the bottom
// of each page and reopen at the top of the next. The first piece goes
// where the cursor is unless some cell's first line would not fit there.
void place_split_row(PageCursor& cursor, const RowPlacement& at, const TableRowLayout& row, float h) {
  auto& g = cursor.geometry;
  const float border = row_border(at.model, at.index);
  const std::size_t cells = row.cell_content.size();
  std::vector<CellSlice> slices(cells);
  std::vector<float> shifts(cells, 0.0f);
  float placed_height = 0;  // of the row, on earlier pages
  for (bool first = true;; first = false) {
    const float top = g.y;
    const float room = g.bottom - top;
    float rest = h - placed_height;
    for (std::size_t k = 0; k < cells; ++k) {
      const float from = std::max(slices[k].from, 0.0f);
      rest = std::max(rest, row.cell_content[k].height + border - from);
    }
    // The last piece, or a page with no room at all (nothing could be cut
    // off to go on it): the rest goes here, as a row that never split does.
    const bool last = rest <= room || (!(room > 0) && g.y <= g.top);
    bool fits = true;
    for (std::size_t k = 0; k < cells && !last; ++k) {
      const CellContent& marks = row.cell_content[k];
      const float from = std::max(slices[k].from, 0.0f);
      const float limit = from + room;
      if (marks.height <= limit) {
        slices[k].to = kUnbounded;
        continue;
      }
      const std::span<const LineSpan> spans(row.line_spans.data() + marks.spans_begin,
                                            marks.spans_end - marks.spans_begin);
      float cut = cell_cut(spans, from, limit);
      if (!(cut > from)) {
        // Not one line fits: the row starts on the next page; a line taller
        // than a whole page is cut where the page ends.
        if (first && g.y > g.top) fits = false;
        cut = limit;
      }
      slices[k].to = cut;
    }
    if (!fits) {
      new_page(g, cursor.pages);
      continue;
    }
    const float piece = last ? rest : room;
    for (std::size_t k = 0; k < cells; ++k) {
      if (last) slices[k].to = kUnbounded;
      shifts[k] = top - std::max(slices[k].from, 0.0f);
    }
    LayoutPage& page = cursor.pages[g.page];
    emit_row_shading(page, at.model, at.placed, at.index, top, piece);
    place_row_slice(cursor, row, slices, shifts);
    add_cell_boxes(cursor, at, row, top, piece);
    emit_row_borders(cursor.pages[g.page], at.model, at.placed, at.index, last ? at.last_row : true, top,
                     piece);
    if (last) {
      g.y = top + piece;
      return;
    }
    placed_height += piece;
    for (CellSlice& slice : slices) slice.from = slice.to;
    new_page(g, cursor.pages);
  }
}

}  // namespace

void settle_pending_space(PageCursor& cursor) {
  auto& g = cursor.geometry;
  const float pending = on_layout_grid(cursor.prev_style.space_after);
  if (cursor.pending_mandatory) {
    cursor.pending_mandatory = false;
    if (pending > 0) g.y += pending;
  } else if (pending > 0 && g.y > g.top) {
    if (g.y + pending > g.bottom) {
      new_page(g, cursor.pages);
    } else {
      g.y += pending;
    }
  }
  cursor.prev_style.space_after = 0;
}

float whole_row_top(PageCursor& cursor, float h) {
  auto& g = cursor.geometry;
  if (g.y + h > g.bottom && g.y > g.top) new_page(g, cursor.pages);
  const float top = g.y;
  g.y += h;
  return top;
}

void flow_table_on_page(PageCursor& cursor, const TableFlowEnv& env, const velm_wml::WmlTable& table,
                        std::uint64_t table_para_no) {
  if (cursor.pages.empty()) cursor.pages.emplace_back();
  settle_pending_space(cursor);
  const std::uint64_t kept = start_kept_table(env.ctx);
  const auto prepared = prepare_table(env, table, cursor.text_left, cursor.text_width);
  const auto& model = prepared.model;
  const auto& placed = prepared.placed;
  const auto spans = merge_spans(placed);
  const auto& g = cursor.geometry;
  const std::size_t rows = std::min(table.rows.size(), placed.rows.size());
  TableRowLayout own;
  TableRowLayout aligned;
  // The rows as placed, for a relayout to deal them again; none once one
  // is split.
  TableBreaks* kept_breaks = &env.ctx.table_breaks.fill(table_para_no);
  for (std::size_t i = 0; i < rows; ++i) {
    const auto& cells = placed.rows[i];
    const TableRowLayout& row =
        layout_or_keep_table_row(env, table.rows[i].second, cells, cursor.list_counters, kept, own);
    const float h = row_height(model, i, row.height);
    const RowPlacement at{model, placed, spans, i, i + 1 == table.rows.size(), table_para_no};
    // Only a row no empty page could hold is split; its content runs from
    // the top of each piece, so it is not aligned within the whole height.
    if (h > g.base_bottom - g.top) {
      place_split_row(cursor, at, row, h);
      kept_breaks = nullptr;
      continue;
    }
    const TableRowLayout* placed_row = &row;
    if (aligns_a_cell(model.rows[i], cells)) {
      // A kept row stays as it was laid out: it is aligned in a copy.
      aligned = row;
      align_cells_vertically(aligned, model.rows[i], cells, h - row_border(model, i));
      placed_row = &aligned;
    }
    const TableRowBreak placed_break = place_whole_row(cursor, at, *placed_row, h);
    if (kept_breaks != nullptr) kept_breaks->rows.push_back(placed_break);
  }
  if (kept_breaks == nullptr) env.ctx.table_breaks.forget(table_para_no);
  cursor.prev_style.space_after = 0;
}

float layout_nested_table(const TableFlowEnv& env, const velm_wml::WmlTable& table, LayoutPage& out,
                          std::vector<LineBox>& out_lines, float width,
                          velm_numbering::ListCounters& counters, std::vector<LineSpan>* spans) {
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
    if (spans != nullptr) {
      for (const LineSpan& span : row.line_spans) spans->push_back({span.top + y, span.bottom + y});
    }
    emit_row_borders(out, prepared.model, prepared.placed, i, i + 1 == table.rows.size(), y, h);
    y += h;
  }
  return y;
}

}  // namespace velm_layout
