// Page cursor operations: next page, checkpoint and restore.

#include "velm_layout/cursor_page.hpp"

#include <algorithm>
#include <cmath>

#include <velm_base/fatal.hpp>

namespace velm_layout {

// Moves a page cursor to its next page, and saves and restores cursor state so that layout can be
// rolled back. A checkpoint copies the small state whole but notes the growing lists by length
// alone, so restoring cuts them back and relies on the kept part being unchanged since. The
// remaining helpers turn lengths into integers and find check boxes in lines.
void new_page(PageGeometry& geometry, std::vector<LayoutPage>& pages) {
  geometry.page += 1;
  while (geometry.page >= pages.size()) pages.emplace_back();
  geometry.y = geometry.top;
  geometry.reserved = 0;
  geometry.bottom = geometry.base_bottom;
  // Carried height is reserved at the foot of the new page, up to its whole body, and the rest
  // waits for a later page: with a body of 1000 and a carry of 1300, this page reserves 1000 and
  // 300 stays.
  if (geometry.carry > 0) {
    const float take = std::min(geometry.carry, std::max(geometry.bottom - geometry.top, 0.0f));
    geometry.bottom -= take;
    geometry.reserved = take;
    geometry.carry -= take;
  }
}

BlockLayout take_checkpoint(const PageCursor& cursor) {
  BlockLayout c;
  c.floats = cursor.floats;
  c.prev_style = cursor.prev_style;
  c.border_group = cursor.border_group;
  c.geometry = cursor.geometry;
  c.pending_mandatory = cursor.pending_mandatory;
  c.placed_footnotes = cursor.placed_footnotes;
  c.list_counters = cursor.list_counters;
  c.para_no = cursor.para_no;
  c.section = cursor.section;
  c.n_pages = cursor.pages.size();
  if (!cursor.pages.empty()) {
    const LayoutPage& last = cursor.pages.back();
    c.n_glyphs = last.glyphs.size();
    c.n_rects = last.rects.size();
    c.n_images = last.images.size();
    c.n_shapes = last.shapes.size();
  }
  // Counts the `first_line` lines that precede those held in `cursor.lines`; restoring subtracts
  // the current offset again.
  c.n_lines = cursor.first_line + cursor.lines.size();
  c.n_markers = cursor.list_markers.size();
  c.n_cells = cursor.cell_boxes.size();
  c.text_left = cursor.text_left;
  c.text_width = cursor.text_width;
  return c;
}

namespace {

template <typename T>
void truncate_to(std::vector<T>& list, std::uint64_t length) {
  // Without this check `resize` would pad the list with default-made elements.
  if (length > list.size()) velm_base::fatal("layout checkpoint longer than the list it restores");
  list.resize(length);
}

}  // namespace

void restore_checkpoint(PageCursor& cursor, const BlockLayout& c) {
  // Pages are cut first, so that `back()` is the page whose list lengths the checkpoint noted.
  truncate_to(cursor.pages, c.n_pages);
  if (!cursor.pages.empty()) {
    LayoutPage& last = cursor.pages.back();
    truncate_to(last.glyphs, c.n_glyphs);
    truncate_to(last.rects, c.n_rects);
    truncate_to(last.images, c.n_images);
    truncate_to(last.shapes, c.n_shapes);
  }
  if (c.n_lines < cursor.first_line) velm_base::fatal("layout checkpoint before the lines a pass holds");
  truncate_to(cursor.lines, c.n_lines - cursor.first_line);
  truncate_to(cursor.list_markers, c.n_markers);
  truncate_to(cursor.cell_boxes, c.n_cells);
  // Keeps the entries up to and including the checkpoint's section. The list may be shorter than
  // that, which `truncate_to` would treat as fatal, hence the minimum.
  truncate_to(cursor.section_first_pages,
              std::min<std::uint64_t>(c.section + 1, cursor.section_first_pages.size()));
  cursor.floats = c.floats;
  cursor.prev_style = c.prev_style;
  cursor.border_group = c.border_group;
  cursor.geometry = c.geometry;
  cursor.pending_mandatory = c.pending_mandatory;
  cursor.placed_footnotes = c.placed_footnotes;
  cursor.list_counters = c.list_counters;
  cursor.para_no = c.para_no;
  cursor.section = c.section;
  cursor.text_left = c.text_left;
  cursor.text_width = c.text_width;
}

std::int32_t page_length_i32(float twips) {
  // NaN fails both comparisons below and would reach the cast, where the result is undefined.
  if (std::isnan(twips)) return 0;
  if (twips >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (twips <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(twips);
}

bool line_has_checkbox(const LineBox& line) {
#ifndef NDEBUG
  // Row placement and `LineBox::add_run` note check boxes as they write runs.
  if (static_cast<bool>(line.holds_checkbox) != std::ranges::any_of(line.runs, [](const RunBox& run) {
        return run.checkbox != CheckBoxState::NotACheckBox;
      })) {
    velm_base::fatal("a line box's check-box note differs from its runs");
  }
#endif
  return static_cast<bool>(line.holds_checkbox);
}

bool any_checkbox(const std::vector<LineBox>& lines) { return std::ranges::any_of(lines, line_has_checkbox); }

}  // namespace velm_layout
