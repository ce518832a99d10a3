// Incremental relayout: resume, converge, splice.

#include "viewer/layout/incr.hpp"

#include <algorithm>
#include <iterator>

#include "viewer/layout/block_flow.hpp"
#include "viewer/layout/cursor_page.hpp"
#include "viewer/layout/pagination.hpp"

namespace viewer::layout {
namespace {

bool same_geometry_apart_from_page(const PageGeometry& a, const PageGeometry& b) {
  return a.y == b.y && a.top == b.top && a.bottom == b.bottom && a.base_bottom == b.base_bottom &&
         a.reserved == b.reserved && a.carry == b.carry;
}

// The gaps follow from the rectangles and take no part.
bool float_geometry_eq(const FloatArea& a, const FloatArea& b) {
  return a.polygon == b.polygon && a.wrap_rect == b.wrap_rect && a.key == b.key && a.tree == b.tree &&
         a.box_rect == b.box_rect && a.carried == b.carried && a.side == b.side;
}

// The new sections must be the old ones, with the blocks after the edit
// shifted by the blocks it added.
bool sections_unchanged(const std::vector<SectionLayout>& now, const std::vector<SectionLayout>& old,
                        const ChangedBlocks& range) {
  if (now.size() != old.size()) return false;
  const auto shift = static_cast<std::int64_t>(range.new_count) - static_cast<std::int64_t>(range.old_count);
  for (std::size_t i = 0; i < now.size(); ++i) {
    SectionLayout expected = old[i];
    if (old[i].last_block != kNoLastBlock && old[i].last_block >= range.first) {
      if (old[i].last_block < range.first + range.old_count) return false;
      expected.last_block = static_cast<std::uint64_t>(static_cast<std::int64_t>(old[i].last_block) + shift);
    }
    if (!(now[i] == expected)) return false;
  }
  return true;
}

bool converged(const PageCursor& cursor, const BlockLayout& old, std::size_t old_section_pages) {
  return same_geometry_apart_from_page(cursor.geometry, old.geometry) &&
         cursor.pending_mandatory == old.pending_mandatory && cursor.prev_style == old.prev_style &&
         cursor.border_group == old.border_group && cursor.section == old.section &&
         cursor.text_left == old.text_left && cursor.text_width == old.text_width &&
         cursor.placed_footnotes == old.placed_footnotes && cursor.list_counters == old.list_counters &&
         float_areas_eq(cursor.floats, cursor.geometry.page, old.floats, old.geometry.page) &&
         old.section < old_section_pages;
}

template <typename T>
std::vector<T> split_tail(std::vector<T>& list, std::uint64_t at) {
  std::vector<T> tail(std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(at)),
                      std::make_move_iterator(list.end()));
  list.resize(at);
  return tail;
}

template <typename T>
void append_from(std::vector<T>& to, std::vector<T>& from, std::uint64_t at) {
  to.insert(to.end(), std::make_move_iterator(from.begin() + static_cast<std::ptrdiff_t>(at)),
            std::make_move_iterator(from.end()));
}

std::uint64_t shifted(std::uint64_t value, std::int64_t delta) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(value) + delta);
}

std::uint64_t lines_with_checkbox(std::vector<LineBox>::const_iterator from,
                                  std::vector<LineBox>::const_iterator to) {
  return static_cast<std::uint64_t>(std::count_if(from, to, line_has_checkbox));
}

// The previous layout's lists from the resume checkpoint on, held for the
// splice; `first_page` is the old index of the tail's first page.
struct OldTail {
  std::vector<LayoutPage> pages;
  std::uint64_t first_page = 0;
  std::vector<LineBox> lines;
  std::uint64_t first_line = 0;
  std::vector<ListMarkerBox> markers;
  std::uint64_t first_marker = 0;
  std::vector<CellBox> cells;
  std::uint64_t first_cell = 0;
};

// Moves the previous layout's page, line, marker and cell lists into a
// cursor restored at `c`, the part past the checkpoint into `tail`; the
// checkpoints and section first pages stay in `old` for the splice.
PageCursor resume_cursor(DocLayout& old, const BlockLayout& c, OldTail& tail) {
  PageCursor cursor;
  tail.first_page = c.n_pages == 0 ? 0 : c.n_pages - 1;
  tail.pages = split_tail(old.pages, tail.first_page);
  cursor.pages = std::move(old.pages);
  if (c.n_pages > 0) {
    const LayoutPage& full = tail.pages.front();
    LayoutPage head;
    head.glyphs.assign(full.glyphs.begin(), full.glyphs.begin() + static_cast<std::ptrdiff_t>(c.n_glyphs));
    head.rects.assign(full.rects.begin(), full.rects.begin() + static_cast<std::ptrdiff_t>(c.n_rects));
    head.images.assign(full.images.begin(), full.images.begin() + static_cast<std::ptrdiff_t>(c.n_images));
    head.shapes.assign(full.shapes.begin(), full.shapes.begin() + static_cast<std::ptrdiff_t>(c.n_shapes));
    cursor.pages.push_back(std::move(head));
  }
  tail.first_line = c.n_lines;
  tail.lines = split_tail(old.lines, c.n_lines);
  cursor.lines = std::move(old.lines);
  tail.first_marker = c.n_markers;
  tail.markers = split_tail(old.list_markers, c.n_markers);
  cursor.list_markers = std::move(old.list_markers);
  tail.first_cell = c.n_cells;
  tail.cells = split_tail(old.cell_boxes, c.n_cells);
  cursor.cell_boxes = std::move(old.cell_boxes);
  cursor.section_first_pages.assign(
      old.section_first_pages.begin(),
      old.section_first_pages.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(
                                            c.section + 1, old.section_first_pages.size())));
  // The lists are already at the checkpoint's lengths; this copies the state.
  restore_checkpoint(cursor, c);
  return cursor;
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

// Puts the checkpoints of the re-flowed blocks in place of the old ones
// from `first` to `converged` (exclusive), moving elements rather than
// copying them; returns where the old tail now starts.
std::size_t replace_checkpoints(std::vector<BlockLayout>& blocks, std::size_t first, std::size_t converged,
                                std::vector<BlockLayout>& fresh) {
  const std::size_t old_span = converged - first;
  const std::size_t common = std::min(old_span, fresh.size());
  std::move(fresh.begin(), fresh.begin() + static_cast<std::ptrdiff_t>(common),
            blocks.begin() + static_cast<std::ptrdiff_t>(first));
  const auto at = blocks.begin() + static_cast<std::ptrdiff_t>(first + common);
  if (fresh.size() > old_span) {
    blocks.insert(at, std::make_move_iterator(fresh.begin() + static_cast<std::ptrdiff_t>(common)),
                  std::make_move_iterator(fresh.end()));
  } else if (old_span > fresh.size()) {
    blocks.erase(at, at + static_cast<std::ptrdiff_t>(old_span - fresh.size()));
  }
  return first + fresh.size();
}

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

// `old` holds the previous layout's checkpoints and section first pages
// (its other lists are in the cursor and `tail`); `j` is the old block the
// cursor converged on, `fresh` the checkpoints of the re-flowed blocks.
DocLayout splice(PageCursor& cursor, OldTail& tail, DocLayout& old, std::size_t first, std::size_t j,
                 const HfClaim& claim, std::vector<BlockLayout>& fresh, std::uint64_t new_para_no,
                 std::uint64_t checkbox_lines_before) {
  const BlockLayout& c = old.blocks[j];
  const LayoutPage& last_now = cursor.pages.back();
  Shifts d;
  d.pages = static_cast<std::int64_t>(cursor.pages.size()) - static_cast<std::int64_t>(c.n_pages);
  d.paras = static_cast<std::int64_t>(new_para_no) - static_cast<std::int64_t>(c.para_no);
  d.lines = static_cast<std::int64_t>(cursor.lines.size()) - static_cast<std::int64_t>(c.n_lines);
  d.markers = static_cast<std::int64_t>(cursor.list_markers.size()) - static_cast<std::int64_t>(c.n_markers);
  d.cells = static_cast<std::int64_t>(cursor.cell_boxes.size()) - static_cast<std::int64_t>(c.n_cells);
  d.glyphs = static_cast<std::int64_t>(last_now.glyphs.size()) - static_cast<std::int64_t>(c.n_glyphs);
  d.rects = static_cast<std::int64_t>(last_now.rects.size()) - static_cast<std::int64_t>(c.n_rects);
  d.images = static_cast<std::int64_t>(last_now.images.size()) - static_cast<std::int64_t>(c.n_images);
  d.shapes = static_cast<std::int64_t>(last_now.shapes.size()) - static_cast<std::int64_t>(c.n_shapes);

  // Check-box lines: the old count, less the old lines of the re-flowed
  // blocks, plus the new ones.
  const auto old_from = tail.lines.cbegin();
  const auto old_to = tail.lines.cbegin() + static_cast<std::ptrdiff_t>(c.n_lines - tail.first_line);
  // A previous layout whose count does not cover its lines (one not made
  // by a pass) is counted whole instead.
  const std::uint64_t dropped = lines_with_checkbox(old_from, old_to);
  std::optional<std::uint64_t> checkbox_lines;
  if (dropped <= checkbox_lines_before) {
    checkbox_lines = checkbox_lines_before - dropped +
                     lines_with_checkbox(cursor.lines.cbegin() + static_cast<std::ptrdiff_t>(tail.first_line),
                                         cursor.lines.cend());
  }

  // The page C was taken on: its marks from C's counts on go onto the new
  // last page; the pages after it come whole.
  const std::uint64_t at = c.n_pages - 1 - tail.first_page;
  LayoutPage& from = tail.pages[at];
  LayoutPage& to = cursor.pages.back();
  append_from(to.glyphs, from.glyphs, c.n_glyphs);
  append_from(to.rects, from.rects, c.n_rects);
  append_from(to.images, from.images, c.n_images);
  append_from(to.shapes, from.shapes, c.n_shapes);
  append_from(cursor.pages, tail.pages, at + 1);

  const bool keys_move = d.pages != 0 || d.paras != 0;
  const std::size_t line_from = cursor.lines.size();
  append_from(cursor.lines, tail.lines, c.n_lines - tail.first_line);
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
    b.first_para_key = shifted(b.first_para_key, d.paras);
    b.last_para_key = shifted(b.last_para_key, d.paras);
    b.table_key = shifted(b.table_key, d.paras);
  }

  const std::uint64_t c_page = c.n_pages;
  const std::uint64_t c_section = c.section;
  const std::size_t tail_from = replace_checkpoints(old.blocks, first, j, fresh);
  shift_checkpoints(old.blocks, tail_from, c_page, d);
  for (std::size_t s = c_section + 1; s < old.section_first_pages.size(); ++s) {
    cursor.section_first_pages.push_back(shifted(old.section_first_pages[s], d.pages));
  }

  return take_layout(cursor, claim, std::move(old.blocks), checkbox_lines);
}

}  // namespace

bool float_areas_eq(const std::vector<FloatArea>& now, std::uint64_t now_page,
                    const std::vector<FloatArea>& old, std::uint64_t old_page) {
  if (now.size() != old.size()) return false;
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (!float_geometry_eq(now[i], old[i])) return false;
    if (static_cast<std::int64_t>(now_page - now[i].page) !=
        static_cast<std::int64_t>(old_page - old[i].page)) {
      return false;
    }
  }
  return true;
}

RelayoutResult relayout_incremental(LayoutContext& ctx, const velm_xmltree::XmlTree& tree,
                                    const std::vector<LayoutBlock>& blocks,
                                    const CellParagraphMap* cell_paragraphs,
                                    std::optional<ChangedBlocks> changed, DocLayout previous,
                                    const LayoutParts& parts, std::optional<std::string_view> footnotes) {
  if (!changed) return RelayoutResult{std::move(previous), true};
  ctx.media = parts.media;
  const auto full = [&] {
    return RelayoutResult{paginate_blocks(ctx, tree, blocks, cell_paragraphs, parts, footnotes), false};
  };
  const ChangedBlocks r = *changed;
  const std::uint64_t old_count = previous.blocks.size();
  if (old_count + r.new_count != blocks.size() + r.old_count) return full();
  if (r.first >= old_count || r.first + r.new_count > blocks.size() || r.first + r.old_count > old_count) {
    return full();
  }
  const HfClaim claim = claim_header_footer_space(ctx, tree, blocks, cell_paragraphs, parts, footnotes,
                                                  /*measure_footnotes=*/false);
  if (!sections_unchanged(claim.sections, previous.sections, r)) return full();

  const BlockLayout start = previous.blocks[r.first];
  if (std::ranges::any_of(start.floats, [](const FloatArea& f) { return f.carried != 0; })) return full();

  OldTail tail;
  const std::uint64_t checkbox_lines_before = previous.checkbox_lines;
  PageCursor cursor = resume_cursor(previous, start, tail);
  const std::size_t old_section_count = previous.section_first_pages.size();
  // Checkpoints of the re-flowed blocks; the old ones stay in `previous`
  // for the convergence test and the splice.
  std::vector<BlockLayout> fresh;

  const auto db = static_cast<std::int64_t>(r.new_count) - static_cast<std::int64_t>(r.old_count);
  for (std::size_t i = r.first; i < blocks.size(); ++i) {
    cursor.para_no = blocks[i].para_no;
    if (i >= r.first + r.new_count) {
      const auto j = static_cast<std::int64_t>(i) - db;
      if (j >= 0 && static_cast<std::size_t>(j) < previous.blocks.size() &&
          converged(cursor, previous.blocks[static_cast<std::size_t>(j)], old_section_count)) {
        return RelayoutResult{splice(cursor, tail, previous, r.first, static_cast<std::size_t>(j), claim,
                                     fresh, blocks[i].para_no, checkbox_lines_before),
                              true};
      }
    }
    fresh.push_back(take_checkpoint(cursor));
    if (flow_block_on_page(cursor, ctx, tree, claim, i, blocks[i])) return full();
  }
  std::vector<BlockLayout> checkpoints = std::move(previous.blocks);
  checkpoints.erase(checkpoints.begin() + static_cast<std::ptrdiff_t>(r.first), checkpoints.end());
  checkpoints.insert(checkpoints.end(), std::make_move_iterator(fresh.begin()),
                     std::make_move_iterator(fresh.end()));
  return RelayoutResult{finish_layout(cursor, claim, std::move(checkpoints)), true};
}

}  // namespace viewer::layout
