// Joining a pass's layout with the previous one.

#include "incr_splice.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "velm_layout/pagination.hpp"

namespace velm_layout::relayout_detail {
namespace {

// The ends of a pass's marks from `start` on that `unmoved` (begun at
// `unmoved_start`) says stand in the old list as they are, when the pass's
// list has `now_size` marks and replaced the old ones up to `end`.
KeptEnds kept_ends(const UnmovedMarks& unmoved, std::uint64_t unmoved_start, std::uint64_t start,
                   std::uint64_t end, std::uint64_t now_size) {
  KeptEnds kept;
  if (unmoved_start == start) kept.head = unmoved.head;
  if (unmoved.now_end == now_size && unmoved.old_end == end) kept.tail = unmoved.tail;
  return kept;
}

struct Shifts {
  std::int64_t pages = 0;
  std::int64_t paras = 0;
  std::int64_t lines = 0;
  std::int64_t markers = 0;
  std::int64_t cells = 0;
  std::int64_t glyphs = 0;
  std::int64_t rects = 0;
  std::int64_t images = 0;
  std::int64_t shapes = 0;
};

// Shifts the spliced checkpoints from `from` on. The four last-page counts
// move only in the checkpoints taken on the converged page, which come
// first (page counts never fall along a pass); when nothing else moved,
// the loop stops after them.
void shift_checkpoints(std::vector<BlockLayout>& blocks, std::size_t from, std::uint64_t c_page,
                       const Shifts& d) {
  const bool others_move = d.pages != 0 || d.paras != 0 || d.lines != 0 || d.markers != 0 || d.cells != 0;
  for (std::size_t k = from; k < blocks.size(); ++k) {
    BlockLayout& b = blocks[k];
    const bool same_page = b.n_pages == c_page;
    if (!same_page && !others_move) break;
    if (same_page) {
      b.n_glyphs = shifted(b.n_glyphs, d.glyphs);
      b.n_rects = shifted(b.n_rects, d.rects);
      b.n_images = shifted(b.n_images, d.images);
      b.n_shapes = shifted(b.n_shapes, d.shapes);
    }
    if (!others_move) continue;
    b.geometry.page = shifted(b.geometry.page, d.pages);
    b.n_pages = shifted(b.n_pages, d.pages);
    b.para_no = shifted(b.para_no, d.paras);
    b.n_lines = shifted(b.n_lines, d.lines);
    b.n_markers = shifted(b.n_markers, d.markers);
    b.n_cells = shifted(b.n_cells, d.cells);
    for (FloatArea& f : b.floats) f.page = shifted(f.page, d.pages);
  }
}

}  // namespace

DocLayout splice(PageCursor& cursor, OldTail& tail, DocLayout& old, std::size_t first, std::size_t j,
                 const HfClaim& claim, std::vector<BlockLayout>& fresh, std::uint64_t new_para_no,
                 std::uint64_t checkbox_lines_before, const CheckBoxTally& checkboxes) {
  const BlockLayout& c = old.blocks[j];
  const LayoutPage& last_now = cursor.pages.back();
  Shifts d;
  d.pages = static_cast<std::int64_t>(cursor.pages.size()) - static_cast<std::int64_t>(c.n_pages);
  d.paras = static_cast<std::int64_t>(new_para_no) - static_cast<std::int64_t>(c.para_no);
  d.lines = static_cast<std::int64_t>(cursor.first_line + cursor.lines.size()) -
            static_cast<std::int64_t>(c.n_lines);
  d.markers = static_cast<std::int64_t>(cursor.list_markers.size()) - static_cast<std::int64_t>(c.n_markers);
  d.cells = static_cast<std::int64_t>(cursor.cell_boxes.size()) - static_cast<std::int64_t>(c.n_cells);
  d.glyphs = static_cast<std::int64_t>(last_now.glyphs.size()) - static_cast<std::int64_t>(c.n_glyphs);
  d.rects = static_cast<std::int64_t>(last_now.rects.size()) - static_cast<std::int64_t>(c.n_rects);
  d.images = static_cast<std::int64_t>(last_now.images.size()) - static_cast<std::int64_t>(c.n_images);
  d.shapes = static_cast<std::int64_t>(last_now.shapes.size()) - static_cast<std::int64_t>(c.n_shapes);

  // Check-box lines: the old count, less the old lines of the re-flowed
  // blocks, plus the new ones.
  const std::optional<std::uint64_t> checkbox_lines = checkboxes.after_pass(
      checkbox_lines_before, tail.lines.first(c.n_lines - tail.first_line), cursor.lines);

  // The page C was taken on: its marks from C's counts on go onto the new
  // last page; the pages after it come whole.
  const std::uint64_t at = c.n_pages - 1 - tail.first_page;
  LayoutPage& from = tail.pages[at];
  LayoutPage& to = cursor.pages.back();
  const BlockLayout& resumed = old.blocks[first];
  if (at == 0 && resumed.n_pages == c.n_pages && cursor.pages.size() == c.n_pages &&
      tail.released_pages == 0) {
    // The pass began and ended on this page, so the old page already holds
    // the marks before and after what it placed: those go in place of the
    // old ones, and only the marks after them move, once.
    KeptEnds glyphs;
    KeptEnds rects;
    if (tail.unmoved) {
      glyphs = kept_ends(tail.unmoved->glyphs, tail.unmoved->start_glyphs, resumed.n_glyphs, c.n_glyphs,
                         to.glyphs.size());
      rects = kept_ends(tail.unmoved->rects, tail.unmoved->start_rects, resumed.n_rects, c.n_rects,
                        to.rects.size());
    }
    put_in_place(from.glyphs, resumed.n_glyphs, c.n_glyphs, to.glyphs, tail.spare->glyphs, glyphs);
    put_in_place(from.rects, resumed.n_rects, c.n_rects, to.rects, tail.spare->rects, rects);
    put_in_place(from.images, resumed.n_images, c.n_images, to.images);
    // The resumed page's own storage, made for this pass, serves the next.
    keep_spare(tail.spare->glyphs, from.glyphs);
    keep_spare(tail.spare->rects, from.rects);
    tail.head.reset();
  } else {
    take_head(cursor, tail);
    // The old page's marks after C join the new page in one step, in a
    // spare when the page has no room left, not by a doubling into fresh
    // memory.
    room_for(to.glyphs, to.glyphs.size() + (from.glyphs.size() - c.n_glyphs), tail.spare->glyphs);
    room_for(to.rects, to.rects.size() + (from.rects.size() - c.n_rects), tail.spare->rects);
    append_from(to.glyphs, from.glyphs, c.n_glyphs);
    append_from(to.rects, from.rects, c.n_rects);
    append_from(to.images, from.images, c.n_images);
    // The old page goes with the splice: its storage serves the next
    // pass's resumed page instead of one taken afresh.
    keep_spare(tail.spare->glyphs, from.glyphs);
    keep_spare(tail.spare->rects, from.rects);
  }
  append_from(to.shapes, from.shapes, c.n_shapes);
  if (tail.whole_list) {
    // The cursor's pages from the resumed one on take the place of the old
    // ones up to C's; the pages before and after stay where they are (the
    // later ones move only when the pass changed the count).
    replace_stretch(tail.page_list, tail.first_page, tail.first_page + at + 1, cursor.pages, tail.first_page);
    tail.pages = {};
    keep_emptied(tail.spare->pages, cursor.pages);
    cursor.pages = std::move(tail.page_list);
  } else {
    append_from(cursor.pages, tail.page_list, at + 1);
  }

  const bool keys_move = d.pages != 0 || d.paras != 0;
  tail.lines = {};
  // The old line boxes replaced keep their storage for the rows placed next.
  std::vector<LineBox>& storage = tail.spare->line_storage;
  for (std::size_t i = tail.first_line; i < c.n_lines && storage.size() < kSpareLineBoxes; ++i) {
    LineBox& line = tail.old_lines[i];
    if (line.runs.capacity() != 0) storage.push_back(std::move(line));
  }
  const std::size_t line_from = replace_stretch(tail.old_lines, tail.first_line, c.n_lines, cursor.lines);
  keep_emptied(tail.spare->lines, cursor.lines);
  cursor.lines = std::move(tail.old_lines);
  cursor.first_line = 0;
  for (std::size_t i = line_from; keys_move && i < cursor.lines.size(); ++i) {
    cursor.lines[i].page = shifted(cursor.lines[i].page, d.pages);
    cursor.lines[i].para_key = shifted(cursor.lines[i].para_key, d.paras);
  }
  const std::size_t marker_from = cursor.list_markers.size();
  append_from(cursor.list_markers, tail.markers, c.n_markers - tail.first_marker);
  for (std::size_t i = marker_from; keys_move && i < cursor.list_markers.size(); ++i) {
    ListMarkerBox& m = cursor.list_markers[i];
    m.page = shifted(m.page, d.pages);
    if (m.para_key != kNoLastBlock) m.para_key = shifted(m.para_key, d.paras);
  }
  const std::size_t cell_from = cursor.cell_boxes.size();
  append_from(cursor.cell_boxes, tail.cells, c.n_cells - tail.first_cell);
  for (std::size_t i = cell_from; keys_move && i < cursor.cell_boxes.size(); ++i) {
    CellBox& b = cursor.cell_boxes[i];
    b.page = shifted(b.page, d.pages);
    if (b.has_lines != 0) {
      b.first_para_key = shifted(b.first_para_key, d.paras);
      b.last_para_key = shifted(b.last_para_key, d.paras);
    }
    b.table_key = shifted(b.table_key, d.paras);
  }

  const std::uint64_t c_page = c.n_pages;
  const std::uint64_t c_section = c.section;
  const std::size_t tail_from = replace_stretch(old.blocks, first, j, fresh);
  shift_checkpoints(old.blocks, tail_from, c_page, d);
  for (std::size_t s = c_section + 1; s < old.section_first_pages.size(); ++s) {
    cursor.section_first_pages.push_back(shifted(old.section_first_pages[s], d.pages));
  }

  return take_layout(cursor, claim, std::move(old.blocks), checkbox_lines);
}

DocLayout finish_to_end(PageCursor& cursor, OldTail& tail, DocLayout& old, std::size_t resume,
                        const HfClaim& claim, std::vector<BlockLayout>& fresh,
                        std::uint64_t checkbox_lines_before, const CheckBoxTally& checkboxes) {
  take_head(cursor, tail);
  if (tail.whole_list) {
    std::move(tail.page_list.begin(), tail.page_list.begin() + static_cast<std::ptrdiff_t>(tail.first_page),
              cursor.pages.begin());
  }
  // Check-box lines counted as the splice counts them: the old lines from
  // the resume point on are all replaced, so only those and the pass's own
  // are read, not the whole document's.
  const std::optional<std::uint64_t> checkbox_lines =
      checkboxes.after_pass(checkbox_lines_before, tail.lines, cursor.lines);
  tail.lines = {};
  tail.old_lines.resize(tail.first_line);
  append_from(tail.old_lines, cursor.lines, 0);
  keep_emptied(tail.spare->lines, cursor.lines);
  cursor.lines = std::move(tail.old_lines);
  cursor.first_line = 0;
  std::vector<BlockLayout> checkpoints = std::move(old.blocks);
  checkpoints.erase(checkpoints.begin() + static_cast<std::ptrdiff_t>(resume), checkpoints.end());
  checkpoints.insert(checkpoints.end(), std::make_move_iterator(fresh.begin()),
                     std::make_move_iterator(fresh.end()));
  return finish_layout(cursor, claim, std::move(checkpoints), checkbox_lines);
}

}  // namespace velm_layout::relayout_detail
