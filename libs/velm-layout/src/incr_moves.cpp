// Moving a block's old layout, whole or dealt row by row, instead of
// flowing it again.

#include "incr_moves.hpp"

#include <algorithm>
#include <span>

#include "layout_grid.hpp"
#include "mark_moves.hpp"
#include "para_flow.hpp"
#include "velm_layout/table_flow.hpp"

namespace velm_layout::relayout_detail {
namespace {

// The geometry of a page position other than where on the page it stands.
bool same_page_area(const PageGeometry& a, const PageGeometry& b) {
  return a.top == b.top && a.bottom == b.bottom && a.base_bottom == b.base_bottom &&
         a.reserved == b.reserved && a.carry == b.carry;
}

// Appends `count` old marks from `first` on to `to_list`, `dy` lower, in
// room a spare list gives when it has none left.
template <typename T>
void lowered_into(std::vector<T>& to_list, const std::vector<T>& from_list, std::uint64_t first,
                  std::uint64_t count, float dy, std::vector<std::vector<T>>& spares,
                  std::uint64_t placeholders) {
  room_for(to_list, to_list.size() + count, spares, from_list.size(), placeholders);
  append_lowered(to_list, from_list, first, count, dy);
}

// The old cell box `cell`, `dy` lower on page `page`, its keys moved with
// the paragraphs an edit added (`paras`).
CellBox moved_cell(CellBox cell, float dy, std::uint64_t page, std::int64_t paras) {
  cell.y0 += dy;
  cell.y1 += dy;
  cell.page = page;
  // A cell without line boxes has no paragraph keys to move.
  if (cell.has_lines != 0) {
    cell.first_para_key = shifted(cell.first_para_key, paras);
    cell.last_para_key = shifted(cell.last_para_key, paras);
  }
  cell.table_key = shifted(cell.table_key, paras);
  return cell;
}

// Moves the old line box `line` onto the cursor's lines, `dy` lower on page
// `page`; 1 when it holds a check box and those are counted.
std::uint64_t move_line(PageCursor& cursor, LineBox& line, float dy, std::uint64_t page, std::int64_t paras,
                        bool count_checkboxes) {
  const std::uint64_t checkbox = count_checkboxes && line_has_checkbox(line) ? 1 : 0;
  line.top += dy;
  line.page = page;
  line.para_key = shifted(line.para_key, paras);
  cursor.lines.push_back(std::move(line));
  return checkbox;
}

// What every move asks of the block (old checkpoints `a` before it, `b`
// after it) and of the cursor reaching it: neither a section switch before
// it nor its section's mark, the same page area, no float, border group or
// page break pending, and the cursor in the state `a` was in but for where
// it stands (list counters aside).
bool reached_alike(const PageCursor& cursor, const HfClaim& claim, std::uint64_t index, const BlockLayout& a,
                   const BlockLayout& b) {
  const std::uint64_t sections = claim.sections.size();
  if (cursor.section >= sections) return false;
  const std::uint64_t last = claim.sections[cursor.section].last_block;
  if (last == index || (cursor.section + 1 < sections && last < index)) return false;
  if (cursor.section != a.section || a.section != b.section) return false;
  if (!same_page_area(cursor.geometry, a.geometry) || !same_page_area(a.geometry, b.geometry)) return false;
  if (!cursor.floats.empty() || !a.floats.empty() || !b.floats.empty()) return false;
  if (cursor.border_group || a.border_group || b.border_group) return false;
  if (cursor.pending_mandatory || a.pending_mandatory || b.pending_mandatory) return false;
  return cursor.prev_style == a.prev_style && cursor.text_left == a.text_left &&
         cursor.text_width == a.text_width && cursor.placed_footnotes == a.placed_footnotes &&
         a.placed_footnotes == b.placed_footnotes;
}

// How far block `index` (old checkpoints `a` before it, `b` after it) can
// be moved, whole, instead of flowed again: a paragraph or table that lay
// on one page, below its top, with no float, paragraph border, footnote,
// picture or section end near it, that the cursor reaches in the state it
// was in then but for its height on the page (and for list counters it
// does not use), still below the top, and that still fits above the bottom. What such a block places is on
// the layout grid, so its old marks moved by the difference are exactly what flowing it again would place.
// The offset without the test that the block still fits above the bottom.
// With `to_next_page`, a paragraph that ran from its page onto the next one
// instead, nothing but its rows drawn on that page before them.
std::optional<float> move_offset(const PageCursor& cursor, const HfClaim& claim, std::uint64_t index,
                                 const LayoutBlock& block, const BlockLayout& a, const BlockLayout& b,
                                 const OldTail& tail, bool to_next_page = false) {
  if (block.kind != BlockKind::Paragraph && block.kind != BlockKind::Table) return std::nullopt;
  if (to_next_page && block.kind != BlockKind::Paragraph) return std::nullopt;
  const std::uint64_t spanned = to_next_page ? 1 : 0;
  const PageGeometry& g = cursor.geometry;
  if (!reached_alike(cursor, claim, index, a, b)) return std::nullopt;
  if (a.n_pages == 0 || b.n_pages != a.n_pages + spanned || a.geometry.page + 1 != a.n_pages ||
      b.geometry.page != a.geometry.page + spanned || cursor.pages.size() != g.page + 1 ||
      a.n_pages - 1 < tail.first_page || b.n_pages - 1 - tail.first_page >= tail.pages.size()) {
    return std::nullopt;
  }
  const LayoutPage& from = tail.pages[a.n_pages - 1 - tail.first_page];
  const LayoutPage& to_end = tail.pages[b.n_pages - 1 - tail.first_page];
  if (to_next_page ? (a.n_images != from.images.size() || a.n_shapes != from.shapes.size() ||
                      b.n_images != 0 || b.n_shapes != 0)
                   : (a.n_images != b.n_images || a.n_shapes != b.n_shapes)) {
    return std::nullopt;
  }
  if (block.kind == BlockKind::Paragraph && a.n_cells != b.n_cells) return std::nullopt;
  if (!(cursor.list_counters == a.list_counters) && !(a.list_counters == b.list_counters))
    return std::nullopt;
  if (!is_on_layout_grid(g.y) || !is_on_layout_grid(a.geometry.y) || !is_on_layout_grid(b.geometry.y)) {
    return std::nullopt;
  }
  if (!(g.y > g.top) || !(a.geometry.y > a.geometry.top)) return std::nullopt;
  const float dy = g.y - a.geometry.y;
  // On one page the block's marks lie between the checkpoints' counts; run
  // onto the next, from the first's count to its page's end and from that
  // page's start to the second's.
  const std::uint64_t first_glyph = to_next_page ? 0 : a.n_glyphs;
  const std::uint64_t first_rect = to_next_page ? 0 : a.n_rects;
  if (a.n_glyphs > from.glyphs.size() || a.n_rects > from.rects.size() || first_glyph > b.n_glyphs ||
      b.n_glyphs > to_end.glyphs.size() || first_rect > b.n_rects || b.n_rects > to_end.rects.size() ||
      a.n_lines < tail.first_line || a.n_lines > b.n_lines ||
      b.n_lines - tail.first_line > tail.lines.size() || a.n_markers < tail.first_marker ||
      a.n_markers > b.n_markers || b.n_markers - tail.first_marker > tail.markers.size() ||
      a.n_cells < tail.first_cell || a.n_cells > b.n_cells ||
      b.n_cells - tail.first_cell > tail.cells.size()) {
    return std::nullopt;
  }
  for (std::uint64_t l = a.n_lines; l < b.n_lines; ++l) {
    if (!is_on_layout_grid(tail.lines[l - tail.first_line].top)) return std::nullopt;
  }
  if (block.kind == BlockKind::Table) {
    // Rows placed whole are on the grid; anything else a table drew is
    // flowed again rather than trusted to move exactly.
    for (std::uint64_t k = a.n_glyphs; k < b.n_glyphs; ++k) {
      if (!is_on_layout_grid(from.glyphs[k].y)) return std::nullopt;
    }
    for (std::uint64_t k = a.n_rects; k < b.n_rects; ++k) {
      if (!is_on_layout_grid(from.rects[k].y)) return std::nullopt;
    }
    for (std::uint64_t k = a.n_cells; k < b.n_cells; ++k) {
      const CellBox& cell = tail.cells[k - tail.first_cell];
      if (!is_on_layout_grid(cell.y0) || !is_on_layout_grid(cell.y1)) return std::nullopt;
    }
  }
  return dy;
}

}  // namespace

std::optional<float> block_move(const PageCursor& cursor, const HfClaim& claim, std::uint64_t index,
                                const LayoutBlock& block, const BlockLayout& a, const BlockLayout& b,
                                const OldTail& tail) {
  const std::optional<float> dy = move_offset(cursor, claim, index, block, a, b, tail);
  if (!dy || !(b.geometry.y + *dy <= cursor.geometry.bottom)) return std::nullopt;
  return dy;
}

std::optional<DealtRows> dealt_rows(const PageCursor& cursor, const HfClaim& claim, std::uint64_t index,
                                    const LayoutBlock& block, const BlockLayout& a, const BlockLayout& b,
                                    const OldTail& tail, const KeptBreaks& kept) {
  if (block.kind != BlockKind::Paragraph || a.n_markers != b.n_markers) return std::nullopt;
  const ParaBreaks* breaks = kept.find(cursor.para_no);
  if (breaks == nullptr || breaks->rows.empty() || breaks->rows.size() != b.n_lines - a.n_lines) {
    return std::nullopt;
  }
  const bool to_next_page = b.n_pages == a.n_pages + 1;
  if (!move_offset(cursor, claim, index, block, a, b, tail, to_next_page)) return std::nullopt;
  if (!is_on_layout_grid(cursor.geometry.top)) return std::nullopt;
  const std::span<const LineBox> lines = tail.lines.subspan(a.n_lines - tail.first_line, breaks->rows.size());
  const LayoutPage& first_page = tail.pages[a.n_pages - 1 - tail.first_page];
  std::uint64_t page = a.geometry.page;
  std::uint64_t glyphs = 0;
  std::uint64_t rects = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const BrokenRow& row = breaks->rows[i];
    if (lines[i].page != page) {
      // The rows before filled their page to its end; this one went to the
      // top of the next.
      if (!to_next_page || page != a.geometry.page || lines[i].page != page + 1 ||
          lines[i].top != a.geometry.top || glyphs != first_page.glyphs.size() - a.n_glyphs ||
          rects != first_page.rects.size() - a.n_rects) {
        return std::nullopt;
      }
      page = lines[i].page;
      glyphs = 0;
      rects = 0;
    }
    const bool last_on_page = i + 1 == lines.size() || lines[i + 1].page != page;
    const float next_top = i + 1 < lines.size() ? lines[i + 1].top : b.geometry.y;
    if (lines[i].first_char != row.first_char || lines[i].end_char != row.end_char ||
        ((!last_on_page || i + 1 == lines.size()) && lines[i].top + row.advance != next_top) ||
        !is_on_layout_grid(row.advance)) {
      return std::nullopt;
    }
    glyphs += row.marks.glyphs;
    rects += row.marks.rects;
  }
  if (page != b.geometry.page || glyphs != b.n_glyphs - (to_next_page ? 0 : a.n_glyphs) ||
      rects != b.n_rects - (to_next_page ? 0 : a.n_rects)) {
    return std::nullopt;
  }
  float gap = lines.front().top - a.geometry.y;
  if (lines.front().page != a.geometry.page) {
    if (!breaks->gap || !(breaks->gap_after == cursor.prev_style)) return std::nullopt;
    gap = *breaks->gap;
  }
  if (!(gap >= 0) || !is_on_layout_grid(gap)) return std::nullopt;
  return DealtRows{breaks, gap};
}

std::uint64_t deal_block(PageCursor& cursor, OldTail& tail, const BlockLayout& a, const BlockLayout& b,
                         const DealtRows& dealt, LineCache& lines_kept, bool count_checkboxes) {
  const std::span<const BrokenRow> rows = dealt.breaks->rows;
  const std::size_t n = rows.size();
  std::uint64_t from_page = a.geometry.page;
  PageGeometry& g = cursor.geometry;
  const auto paras = static_cast<std::int64_t>(cursor.para_no) - static_cast<std::int64_t>(a.para_no);
  std::uint64_t glyph = a.n_glyphs;
  std::uint64_t rect = a.n_rects;
  std::uint64_t checkbox_lines = 0;
  std::uint64_t first_row_page = g.page;
  const auto place = [&](std::size_t i, float top) {
    if (i == 0) first_row_page = g.page;
    LineBox& line = tail.lines[a.n_lines + i - tail.first_line];
    if (line.page != from_page) {
      // The old rows went on at the next page's start.
      from_page = line.page;
      glyph = 0;
      rect = 0;
    }
    LayoutPage& from = tail.pages[from_page - tail.first_page];
    const float dy = top - line.top;
    LayoutPage& to = cursor.pages[g.page];
    const auto [glyph_placeholders, rect_placeholders] = placeholders_on(tail, g.page);
    lowered_into(to.glyphs, from.glyphs, glyph, rows[i].marks.glyphs, dy, tail.spare->glyphs,
                 glyph_placeholders);
    lowered_into(to.rects, from.rects, rect, rows[i].marks.rects, dy, tail.spare->rects, rect_placeholders);
    glyph += rows[i].marks.glyphs;
    rect += rows[i].marks.rects;
    if (count_checkboxes && line_has_checkbox(line)) ++checkbox_lines;
    line.top = top;
    line.page = g.page;
    line.para_key = shifted(line.para_key, paras);
    cursor.lines.push_back(std::move(line));
  };

  // As paragraph flow: the space before, then rounds each dealing the rows
  // that fit onto the current page, widows and orphans kept together.
  if (dealt.gap > 0 && g.y > g.top) {
    if (g.y + dealt.gap <= g.bottom) {
      g.y += dealt.gap;
    } else {
      new_page(g, cursor.pages);
    }
  }
  std::size_t next = 0;
  for (std::size_t round = 0; round < 2 * n + 4 && next < n; ++round) {
    float y = g.y;
    std::size_t fitting = 0;
    for (std::size_t i = next; i < n; ++i) {
      if (y + rows[i].needed > g.bottom && y > g.top) break;
      y += rows[i].advance;
      ++fitting;
    }
    const std::optional<std::size_t> count =
        rows_for_this_page(g, cursor.pages, fitting, n - next, dealt.breaks->widow_control);
    if (!count) continue;
    for (std::size_t i = next; i < next + *count; ++i) {
      if (g.y + rows[i].needed > g.bottom && g.y > g.top) new_page(g, cursor.pages);
      const float top = g.y;
      g.y = top + rows[i].advance;
      place(i, top);
    }
    next += *count;
  }
  for (; next < n; ++next) {
    if (g.y > g.top) new_page(g, cursor.pages);
    place(next, g.y);
    g.y += rows[next].advance;
  }
  cursor.prev_style = b.prev_style;
  if (!(a.list_counters == b.list_counters)) cursor.list_counters = b.list_counters;
  if (g.page == first_row_page && !(g.bottom - g.y < kNearBreakLines * rows.back().advance)) {
    lines_kept.release(cursor.para_no);
  }
  return checkbox_lines;
}

std::uint64_t move_block(PageCursor& cursor, OldTail& tail, const BlockLayout& a, const BlockLayout& b,
                         float dy, bool count_checkboxes) {
  LayoutPage& from = tail.pages[a.n_pages - 1 - tail.first_page];
  LayoutPage& to = cursor.pages.back();
  const auto [glyph_placeholders, rect_placeholders] = placeholders_on(tail, cursor.pages.size() - 1);
  lowered_into(to.glyphs, from.glyphs, a.n_glyphs, b.n_glyphs - a.n_glyphs, dy, tail.spare->glyphs,
               glyph_placeholders);
  lowered_into(to.rects, from.rects, a.n_rects, b.n_rects - a.n_rects, dy, tail.spare->rects,
               rect_placeholders);
  const std::uint64_t page = cursor.geometry.page;
  // Paragraph keys move with the paragraphs the edit added or took away.
  const auto paras = static_cast<std::int64_t>(cursor.para_no) - static_cast<std::int64_t>(a.para_no);
  std::uint64_t checkbox_lines = 0;
  for (std::uint64_t l = a.n_lines; l < b.n_lines; ++l) {
    checkbox_lines += move_line(cursor, tail.lines[l - tail.first_line], dy, page, paras, count_checkboxes);
  }
  for (std::uint64_t m = a.n_markers; m < b.n_markers; ++m) {
    ListMarkerBox& marker = tail.markers[m - tail.first_marker];
    marker.top += dy;
    marker.baseline += dy;
    marker.page = page;
    if (marker.para_key != kNoLastBlock) marker.para_key = shifted(marker.para_key, paras);
    cursor.list_markers.push_back(std::move(marker));
  }
  for (std::uint64_t k = a.n_cells; k < b.n_cells; ++k) {
    cursor.cell_boxes.push_back(moved_cell(tail.cells[k - tail.first_cell], dy, page, paras));
  }
  cursor.geometry.y = b.geometry.y + dy;
  cursor.prev_style = b.prev_style;
  // A block that left the counters as it found them (no list item in it)
  // leaves the cursor's own, which may differ from the old ones when an
  // edit before it added or removed list items.
  if (!(a.list_counters == b.list_counters)) cursor.list_counters = b.list_counters;
  return checkbox_lines;
}

std::optional<DealtTable> dealt_table(const PageCursor& cursor, const HfClaim& claim, std::uint64_t index,
                                      const LayoutBlock& block, const BlockLayout& a, const BlockLayout& b,
                                      const OldTail& tail, const KeptTableBreaks& kept) {
  if (block.kind != BlockKind::Table || !reached_alike(cursor, claim, index, a, b)) return std::nullopt;
  const TableBreaks* rows = kept.find(cursor.para_no);
  if (rows == nullptr || rows->rows.empty()) return std::nullopt;
  const PageGeometry& g = cursor.geometry;
  // Rows in the same list counters come out the same; no carried space
  // makes a later page's area differ from this one's.
  if (!(cursor.list_counters == a.list_counters) || g.carry != 0 || a.geometry.carry != 0 ||
      b.geometry.carry != 0) {
    return std::nullopt;
  }
  if (a.n_pages == 0 || a.geometry.page + 1 != a.n_pages || b.geometry.page + 1 != b.n_pages ||
      b.n_pages < a.n_pages || cursor.pages.size() != g.page + 1 ||
      a.n_pages - 1 < tail.first_page + tail.released_pages ||
      b.n_pages - 1 - tail.first_page >= tail.pages.size()) {
    return std::nullopt;
  }
  if (!is_on_layout_grid(g.y) || !is_on_layout_grid(g.top) || a.n_markers != b.n_markers) return std::nullopt;
  if (a.n_lines < tail.first_line || a.n_lines > b.n_lines ||
      b.n_lines - tail.first_line > tail.lines.size() || a.n_cells < tail.first_cell ||
      a.n_cells > b.n_cells || b.n_cells - tail.first_cell > tail.cells.size()) {
    return std::nullopt;
  }
  // No picture or shape in the table: on one page the counts stay, across
  // pages the first page's end with it and the last page has none before.
  const LayoutPage& first_page = tail.pages[a.n_pages - 1 - tail.first_page];
  if (a.n_pages == b.n_pages
          ? (a.n_images != b.n_images || a.n_shapes != b.n_shapes)
          : (a.n_images != first_page.images.size() || a.n_shapes != first_page.shapes.size() ||
             b.n_images != 0 || b.n_shapes != 0)) {
    return std::nullopt;
  }
  DealtTable dealt{rows, {}};
  dealt.sources.reserve(rows->rows.size());
  std::uint64_t page = a.n_pages - 1;
  std::uint64_t glyph = a.n_glyphs;
  std::uint64_t rect = a.n_rects;
  std::uint64_t line = a.n_lines;
  std::uint64_t cell = a.n_cells;
  for (const TableRowBreak& row : rows->rows) {
    if (row.images != 0 || row.shapes != 0 || row.cells == 0 || !is_on_layout_grid(row.height) ||
        cell + row.cells > b.n_cells || line + row.lines > b.n_lines) {
      return std::nullopt;
    }
    const CellBox& first_cell = tail.cells[cell - tail.first_cell];
    if (first_cell.page != page) {
      // The rows before ended their page's marks; this one began the next.
      const LayoutPage& left = tail.pages[page - tail.first_page];
      if (first_cell.page != page + 1 || page + 1 >= b.n_pages || glyph != left.glyphs.size() ||
          rect != left.rects.size()) {
        return std::nullopt;
      }
      page = first_cell.page;
      glyph = 0;
      rect = 0;
    }
    const LayoutPage& on = tail.pages[page - tail.first_page];
    if (glyph + row.glyphs > on.glyphs.size() || rect + row.rects > on.rects.size() ||
        !is_on_layout_grid(first_cell.y0)) {
      return std::nullopt;
    }
    // What moves by a step on the grid lands exactly where placing it
    // there would.
    for (std::uint64_t k = glyph; k < glyph + row.glyphs; ++k) {
      if (!is_on_layout_grid(on.glyphs[k].y)) return std::nullopt;
    }
    for (std::uint64_t k = rect; k < rect + row.rects; ++k) {
      if (!is_on_layout_grid(on.rects[k].y)) return std::nullopt;
    }
    for (std::uint64_t k = cell; k < cell + row.cells; ++k) {
      const CellBox& box = tail.cells[k - tail.first_cell];
      if (box.page != page || !is_on_layout_grid(box.y0) || !is_on_layout_grid(box.y1)) return std::nullopt;
    }
    for (std::uint64_t l = line; l < line + row.lines; ++l) {
      const LineBox& box = tail.lines[l - tail.first_line];
      if (box.page != page || !is_on_layout_grid(box.top)) return std::nullopt;
    }
    dealt.sources.push_back(TableRowSource{page, first_cell.y0, glyph, rect, line, cell});
    glyph += row.glyphs;
    rect += row.rects;
    line += row.lines;
    cell += row.cells;
  }
  if (page != b.n_pages - 1 || glyph != b.n_glyphs || rect != b.n_rects || line != b.n_lines ||
      cell != b.n_cells) {
    return std::nullopt;
  }
  return dealt;
}

std::uint64_t deal_table(PageCursor& cursor, OldTail& tail, const BlockLayout& a, const BlockLayout& b,
                         const DealtTable& dealt, bool count_checkboxes) {
  const auto paras = static_cast<std::int64_t>(cursor.para_no) - static_cast<std::int64_t>(a.para_no);
  std::uint64_t checkbox_lines = 0;
  settle_pending_space(cursor);
  const std::span<const TableRowBreak> rows = dealt.rows->rows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TableRowBreak& row = rows[i];
    const TableRowSource& from_row = dealt.sources[i];
    const float top = whole_row_top(cursor, row.height);
    const std::uint64_t page = cursor.geometry.page;
    const float dy = top - from_row.top;
    const LayoutPage& from = tail.pages[from_row.page - tail.first_page];
    LayoutPage& to = cursor.pages[page];
    const auto [glyph_placeholders, rect_placeholders] = placeholders_on(tail, page);
    lowered_into(to.glyphs, from.glyphs, from_row.glyph, row.glyphs, dy, tail.spare->glyphs,
                 glyph_placeholders);
    lowered_into(to.rects, from.rects, from_row.rect, row.rects, dy, tail.spare->rects, rect_placeholders);
    for (std::uint64_t k = from_row.cell; k < from_row.cell + row.cells; ++k) {
      cursor.cell_boxes.push_back(moved_cell(tail.cells[k - tail.first_cell], dy, page, paras));
    }
    for (std::uint64_t l = from_row.line; l < from_row.line + row.lines; ++l) {
      checkbox_lines += move_line(cursor, tail.lines[l - tail.first_line], dy, page, paras, count_checkboxes);
    }
  }
  if (!(a.list_counters == b.list_counters)) cursor.list_counters = b.list_counters;
  // As block flow leaves a table.
  cursor.geometry.y = on_layout_grid(cursor.geometry.y);
  return checkbox_lines;
}

}  // namespace velm_layout::relayout_detail
