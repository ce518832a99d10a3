// The previous layout's tail an incremental pass reads and hands back:
// resuming the cursor at a checkpoint, the resumed page's head, and the old
// pages released as the pass leaves them behind.

#include "incr_tail.hpp"

#include <algorithm>
#include <iterator>
#include <type_traits>

#include <velm_base/fatal.hpp>

namespace velm_layout::relayout_detail {

void keep_spare(OldTail& tail, LayoutPage& page) {
  keep_spare(tail.spare->glyphs, page.glyphs);
  keep_spare(tail.spare->rects, page.rects);
  page = LayoutPage{};
}

std::pair<std::uint64_t, std::uint64_t> placeholders_on(const OldTail& tail, std::uint64_t page) {
  if (!tail.head || page != tail.first_page) return {0, 0};
  return {tail.head->glyphs, tail.head->rects};
}

void give_room(PageCursor& cursor, OldTail& tail) {
  if (cursor.pages.empty()) return;
  const auto [glyphs, rects] = placeholders_on(tail, cursor.pages.size() - 1);
  give_room(cursor.pages.back().glyphs, tail.spare->glyphs, glyphs);
  give_room(cursor.pages.back().rects, tail.spare->rects, rects);
}

PageCursor resume_cursor(DocLayout& old, const BlockLayout& c, OldTail& tail) {
  PageCursor cursor;
  tail.first_page = c.n_pages == 0 ? 0 : c.n_pages - 1;
  const std::uint64_t old_pages = old.pages.size();
  tail.whole_list =
      tail.first_page < kStandInsPerMovedPage * (old_pages - std::min(tail.first_page, old_pages));
  if (tail.whole_list) {
    // A pass draws on the pages from the resumed one on, never before it:
    // the old pages before stay where they are, the cursor's empty ones
    // only keep its page numbers, and the splice moves none of them. The
    // pass will most likely make as many pages as there were: room for
    // them is made at once.
    cursor.pages = std::move(tail.spare->pages);
    cursor.pages.reserve(old_pages);
    cursor.pages.resize(tail.first_page);
    tail.page_list = std::move(old.pages);
    tail.pages = std::span<LayoutPage>(tail.page_list).subspan(tail.first_page);
  } else {
    tail.page_list = split_tail(old.pages, tail.first_page);
    tail.pages = tail.page_list;
    cursor.pages = std::move(old.pages);
  }
  if (c.n_pages > 0) {
    // The pass only appends to the resumed page and reads back only what it
    // placed, so the page's marks before the checkpoint are copied onto it
    // only when the old page is to go (`take_head`): a pass that ends on
    // this page puts its marks into the old page instead. The page will
    // most likely hold as many marks as before: room for them is made at
    // once, so the rows placed or moved onto it never copy the page's marks
    // to grow it. The shapes' marks are not plain values and move at once.
    LayoutPage& full = tail.pages.front();
    LayoutPage head;
    placeholders_for(head.glyphs, full.glyphs.size(), c.n_glyphs, tail.spare->glyphs);
    placeholders_for(head.rects, full.rects.size(), c.n_rects, tail.spare->rects);
    head.images.reserve(full.images.size());
    head.images.resize(c.n_images);
    head.shapes.reserve(full.shapes.size());
    head.shapes.insert(
        head.shapes.end(), std::make_move_iterator(full.shapes.begin()),
        std::make_move_iterator(full.shapes.begin() + static_cast<std::ptrdiff_t>(c.n_shapes)));
    cursor.pages.push_back(std::move(head));
    tail.head = TakenHead{c.n_glyphs, c.n_rects, c.n_images};
  }
  if (c.n_lines > old.lines.size()) velm_base::fatal("layout checkpoint past the lines it resumes");
  tail.first_line = c.n_lines;
  tail.old_lines = std::move(old.lines);
  tail.lines = std::span<LineBox>(tail.old_lines).subspan(c.n_lines);
  cursor.first_line = c.n_lines;
  // A pass flows the caret's page and a couple after it: room for their
  // lines at once, so the list is not moved block by block as it grows.
  cursor.lines = std::move(tail.spare->lines);
  cursor.lines.reserve(std::min<std::size_t>(tail.lines.size(), kFreshLines));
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

void take_head(PageCursor& cursor, OldTail& tail) {
  if (!tail.head) return;
  if (tail.released_pages > 0 || tail.pages.empty() || tail.first_page >= cursor.pages.size()) {
    velm_base::fatal("the resumed page's marks went before they were taken");
  }
  const LayoutPage& from = tail.pages.front();
  LayoutPage& to = cursor.pages[tail.first_page];
  const auto copied = [](auto& to_list, const auto& from_list, std::uint64_t count) {
    static_assert(
        std::is_trivially_copyable_v<typename std::remove_reference_t<decltype(to_list)>::value_type>,
        "a moved-from mark must keep its value");
    if (count > from_list.size() || count > to_list.size())
      velm_base::fatal("layout checkpoint past the marks it resumes");
    std::copy(from_list.begin(), from_list.begin() + static_cast<std::ptrdiff_t>(count), to_list.begin());
  };
  copied(to.glyphs, from.glyphs, tail.head->glyphs);
  copied(to.rects, from.rects, tail.head->rects);
  copied(to.images, from.images, tail.head->images);
  tail.head.reset();
}

void release_pages_before(PageCursor& cursor, OldTail& tail, const BlockLayout& next) {
  if (next.n_pages == 0 || next.n_pages - 1 <= tail.first_page) return;
  take_head(cursor, tail);
  const std::uint64_t end = std::min<std::uint64_t>(next.n_pages - 1 - tail.first_page, tail.pages.size());
  for (std::uint64_t k = tail.released_pages; k < end; ++k) keep_spare(tail, tail.pages[k]);
  tail.released_pages = std::max(tail.released_pages, end);
}

}  // namespace velm_layout::relayout_detail
