// Incremental relayout: resume, converge, splice.

#include "viewer/layout/incr.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <span>
#include <type_traits>
#include <utility>

#include <velm_base/fatal.hpp>

#include "viewer/layout/block_flow.hpp"
#include "viewer/layout/cursor_page.hpp"
#include "viewer/layout/layout_grid.hpp"
#include "viewer/layout/line_reuse.hpp"
#include "viewer/layout/mark_moves.hpp"
#include "viewer/layout/pagination.hpp"
#include "viewer/layout/para_breaks.hpp"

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

// Of a pass's marks from `start` on, those already standing in the old
// list as they are: the first `head` at their own indices, and the last
// `tail`, which are the old ones just before `end`.
struct KeptEnds {
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
};

// `now` holds `old`'s marks up to `start` (moved out of it, so still in it:
// the marks are plain values) and then a pass's marks in place of `old`'s
// from `start` to `end`. Leaves the joined list in `now`, built in `old`'s
// storage: the marks after the pass's move once, with the pass's own that
// only moved with them (`kept.tail`); the ones before, and the pass's own
// that stand where they stood (`kept.head`), not at all. `now`'s storage is
// left in `old`.
template <typename T>
void put_in_place(std::vector<T>& old, std::uint64_t start, std::uint64_t end, std::vector<T>& now,
                  KeptEnds kept = {}) {
  static_assert(std::is_trivially_copyable_v<T>, "a moved-from mark must keep its value");
  const std::size_t common = std::min(now.size() - start, end - start);
  const std::size_t head = std::min<std::uint64_t>(kept.head, common);
  const std::size_t tail = std::min<std::uint64_t>(kept.tail, common - head);
  const auto now_at = [&](std::size_t i) { return now.begin() + static_cast<std::ptrdiff_t>(i); };
  const auto old_at = [&](std::size_t i) { return old.begin() + static_cast<std::ptrdiff_t>(i); };
#ifndef NDEBUG
  // What the pass claims it left in place must be there, or the join
  // would keep stale marks.
  if (!std::equal(now_at(start), now_at(start + head), old_at(start)) ||
      !std::equal(now_at(now.size() - tail), now.end(), old_at(end - tail))) {
    velm_base::fatal("marks a pass left in place differ from the old ones");
  }
#endif
  const std::size_t copy_from = start + head;
  const std::size_t now_end = now.size() - tail;
  const std::size_t old_end = end - tail;
  if (now_end > old_end) {
    std::copy(now_at(copy_from), now_at(old_end), old_at(copy_from));
    old.insert(old_at(old_end), now_at(old_end), now_at(now_end));
  } else {
    std::copy(now_at(copy_from), now_at(now_end), old_at(copy_from));
    old.erase(old_at(now_end), old_at(old_end));
  }
  now.swap(old);
}

std::uint64_t shifted(std::uint64_t value, std::int64_t delta) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(value) + delta);
}

std::uint64_t lines_with_checkbox(std::span<const LineBox> lines) {
  return static_cast<std::uint64_t>(std::ranges::count_if(lines, line_has_checkbox));
}

// The check-box lines of a pass: those it drops from the old layout and
// those among its own. Whether a line holds a check box is read from each
// of its run boxes, a walk over cold memory: each line is read at most
// once, and moved old lines not at all when the old layout has none (its
// count covers its lines, so a moved one has none either).
struct CheckBoxTally {
  // Of the old lines moved out of the old tail (their boxes go with them,
  // so the lines left there no longer show them), those with a check box.
  std::uint64_t moved_out = 0;
  // Of those, the ones block moves and deals appended to the pass's lines.
  std::uint64_t appended = 0;
  // Among the pass's lines before `read`, the ones it flowed itself.
  std::uint64_t flowed = 0;
  std::size_t read = 0;

  // Before a block move or deal appends old lines, the lines flowed since
  // the last one are read.
  void before_move(std::span<const LineBox> lines) { flowed += lines_with_checkbox(lines.subspan(read)); }
  void after_move(std::span<const LineBox> lines, std::uint64_t moved) {
    read = lines.size();
    moved_out += moved;
    appended += moved;
  }
  std::uint64_t among(std::span<const LineBox> lines) const {
    return flowed + appended + lines_with_checkbox(lines.subspan(read));
  }
  // The old count, less the check-box lines of the old lines `replaced`
  // and of those moved out of them, plus the pass's own `lines`; none
  // when the old count does not cover its lines (a layout not made by a
  // pass), so that the layout counts them whole.
  std::optional<std::uint64_t> after_pass(std::uint64_t before, std::span<const LineBox> replaced,
                                          std::span<const LineBox> lines) const {
    const std::uint64_t dropped = before == 0 ? 0 : lines_with_checkbox(replaced) + moved_out;
    if (dropped > before) return std::nullopt;
    return before - dropped + among(lines);
  }
};

struct TakenHead {
  std::uint64_t glyphs = 0;
  std::uint64_t rects = 0;
  std::uint64_t images = 0;
};

// The previous layout's lists from the resume checkpoint on, held for the
// splice; `first_page` is the old index of the tail's first page.
struct OldTail {
  // The old pages from the checkpoint's on, in `page_list`: either the
  // previous layout's whole list, whose pages before these stay in it while
  // the cursor holds empty pages in their place (`whole_list`), or those
  // pages alone, taken out of it for the cursor to follow the ones before.
  std::vector<LayoutPage> page_list;
  bool whole_list = false;
  std::span<LayoutPage> pages;
  std::uint64_t first_page = 0;
  std::uint64_t released_pages = 0;  // pages before this one are freed
  // The counts of the resumed page's marks before the checkpoint while the
  // cursor's page holds placeholders for them.
  std::optional<TakenHead> head;
  // The old lines stay in their list, all of them: the pass reads those
  // from `first_line` on through `lines`, and the splice puts the new ones
  // in place of the re-flowed ones, so a keystroke moves no line after
  // them (nor the ones before).
  std::vector<LineBox> old_lines;
  std::span<LineBox> lines;
  std::uint64_t first_line = 0;
  std::vector<ListMarkerBox> markers;
  std::uint64_t first_marker = 0;
  std::vector<CellBox> cells;
  std::uint64_t first_cell = 0;
  // Storage of released old pages' glyph and rectangle lists, emptied,
  // for the pages this and later passes fill (`room_for`, `give_room`).
  SpareMarkLists* spare = nullptr;
  // What the latest paragraph flowed on the resumed page with its old
  // placement left of the old marks there, and where that paragraph began.
  struct Unmoved {
    UnmovedMarks glyphs;
    UnmovedMarks rects;
    std::uint64_t start_glyphs = 0;
    std::uint64_t start_rects = 0;
  };
  std::optional<Unmoved> unmoved;
};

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

// An empty page stands in for an old one about this many times as cheaply
// as that page is moved out of the old list and back.
constexpr std::uint64_t kStandInsPerMovedPage = 4;

// Room made at once for the checkpoints of the blocks a pass flows.
constexpr std::size_t kFreshCheckpoints = 64;

// Room made at once for the lines a pass places: about three pages' worth.
constexpr std::size_t kFreshLines = 160;

// Lists kept at most for their storage: a pass starts a page about as
// often as it releases one, so a few cover the gap between (and the next
// pass's resumed page).
constexpr std::size_t kSpareLists = 2;

// A spare keeps the marks it held: whoever takes it overwrites them
// (`room_for`) or lets them stand for marks not yet copied
// (`placeholders_for`), so emptying it would be a pass over nothing read.
// With as many spares as are kept, the smallest gives way to a larger
// list: a list taken for its room leaves its own storage among the spares,
// and that must not turn away a released page's larger one.
template <typename T>
void keep_spare(std::vector<std::vector<T>>& spares, std::vector<T>& list) {
  if (list.capacity() == 0) return;
  if (spares.size() < kSpareLists) {
    spares.push_back(std::move(list));
    return;
  }
  const auto smallest =
      std::ranges::min_element(spares, {}, [](const std::vector<T>& s) { return s.capacity(); });
  if (smallest->capacity() < list.capacity()) smallest->swap(list);
}

// Empties a list the pass collected into, once its elements are moved
// out, and keeps its storage for the next pass when it is the larger.
template <typename T>
void keep_emptied(std::vector<T>& spare, std::vector<T>& list) {
  list.clear();
  if (list.capacity() > spare.capacity()) spare = std::move(list);
}

// Keeps a released old page's largest lists for the pages the pass fills,
// and frees the rest of it.
void keep_spare(OldTail& tail, LayoutPage& page) {
  keep_spare(tail.spare->glyphs, page.glyphs);
  keep_spare(tail.spare->rects, page.rects);
  page = LayoutPage{};
}

// Moves `list`'s marks into `spare` and swaps the two, so `list` has the
// spare's room and the spare keeps `list`'s storage for a later page: the
// storage given up is not freed only to be asked for again. The first
// `placeholders` marks are never read before they are written (see
// `placeholders_for`): the spare's stale marks stand for them instead of a
// page of copies.
template <typename T>
void take_spare(std::vector<T>& list, std::vector<T>& spare, std::size_t placeholders) {
  const std::size_t unread = std::min(placeholders, list.size());
  if (spare.size() > unread) {
    spare.resize(unread);
  } else {
    spare.insert(spare.end(), list.begin() + static_cast<std::ptrdiff_t>(spare.size()),
                 list.begin() + static_cast<std::ptrdiff_t>(unread));
  }
  spare.insert(spare.end(), list.begin() + static_cast<std::ptrdiff_t>(unread), list.end());
  list.swap(spare);
}

// A page the pass fills grows its lists by doubling, each step a new
// block, and rows moved onto it fill most of a page at once: blocks that
// large the allocator takes afresh from the system and gives back after
// the pass, so every pass would touch new memory page by page. Before a
// list grows past its room, the smallest released list with room for
// `need` takes its elements instead (all but the first `placeholders`).
template <typename T>
void room_for(std::vector<T>& list, std::size_t need, std::vector<std::vector<T>>& spares,
              std::size_t hint = 0, std::size_t placeholders = 0) {
  if (need <= list.capacity()) return;
  auto best = spares.end();
  for (auto it = spares.begin(); it != spares.end(); ++it) {
    if (it->capacity() >= need && (best == spares.end() || it->capacity() < best->capacity())) best = it;
  }
  if (best == spares.end()) {
    // A page the pass started takes about as many marks as the old page
    // they come from: room for those at once instead of block by block.
    list.reserve(std::max({need, 2 * list.capacity(), list.empty() ? hint : 0}));
    return;
  }
  take_spare(list, *best, placeholders);
  if (best->capacity() == 0) spares.erase(best);
}

// Makes `list` (empty) `count` marks long with room for `need`, in a spare
// where one has the room. The marks are placeholders, never read: the
// resumed page's marks before its checkpoint, copied in only if the old
// page goes first (`take_head`). A spare's stale marks serve as they are,
// so a page of them is not written over with zeros at every pass. Without
// a spare of that room, the largest that holds the placeholders serves:
// a keystroke grows its page a glyph at a time, so the spare the last pass
// left is a glyph short of `need`, and storage taken afresh instead would
// be written over with zeros at every key.
template <typename T>
void placeholders_for(std::vector<T>& list, std::size_t need, std::size_t count,
                      std::vector<std::vector<T>>& spares) {
  auto best = spares.end();
  for (auto it = spares.begin(); it != spares.end(); ++it) {
    if (it->capacity() >= need && (best == spares.end() || it->capacity() < best->capacity())) best = it;
  }
  if (best == spares.end()) {
    for (auto it = spares.begin(); it != spares.end(); ++it) {
      if (it->capacity() >= count && (best == spares.end() || it->capacity() > best->capacity())) best = it;
    }
  }
  if (best == spares.end()) {
    list.reserve(need);
  } else {
    list.swap(*best);
    spares.erase(best);
  }
  list.resize(count);
}

// `put_in_place` for lists the pass keeps spare storage of: when the
// joined list would outgrow the old page's storage, a growing insert would
// copy it into memory taken afresh; it is joined in the pass's storage (or
// a spare with room) instead, the marks before the pass's copied too, and
// the old page's storage is left in `old`.
template <typename T>
void put_in_place(std::vector<T>& old, std::uint64_t start, std::uint64_t end, std::vector<T>& now,
                  std::vector<std::vector<T>>& spares, KeptEnds kept) {
  const std::size_t size = old.size() - (end - start) + (now.size() - start);
  if (size <= old.capacity()) {
    put_in_place(old, start, end, now, kept);
    return;
  }
  // The marks before `start` are copied from `old` next.
  room_for(now, size, spares, 0, start);
  std::copy(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(start), now.begin());
  now.insert(now.end(), old.begin() + static_cast<std::ptrdiff_t>(end), old.end());
}

// At a block's start: the page being filled takes the largest released
// list when it has less room, so the rows a paragraph places never grow
// it block by block.
template <typename T>
void give_room(std::vector<T>& list, std::vector<std::vector<T>>& spares, std::size_t placeholders) {
  if (spares.empty()) return;
  const auto largest =
      std::ranges::max_element(spares, {}, [](const std::vector<T>& s) { return s.capacity(); });
  if (largest->capacity() <= list.capacity()) return;
  room_for(list, largest->capacity(), spares, 0, placeholders);
}

// The marks the cursor's page `page` holds as placeholders, of glyphs and
// of rectangles: the resumed page's before the checkpoint, until taken.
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

// Moves the previous layout's page, marker and cell lists into a cursor
// restored at `c`, the part past the checkpoint into `tail`, and its lines
// into `tail` whole (the cursor collects the pass's own after them); the
// checkpoints and section first pages stay in `old` for the splice.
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

// Copies the resumed page's marks before the checkpoint from the old page
// onto the cursor's page, once, before the old page goes or the cursor's
// pages become the layout's.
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

// Frees the old pages before the one checkpoint `next` starts on: the pass
// reads old pages only from there on (moves and the splice), and what a
// line-gaining keystroke re-places is as large as the pages it frees, so
// the new pages grow into memory the old ones leave instead of memory the
// system must hand out (and fault in) afresh.
void release_pages_before(PageCursor& cursor, OldTail& tail, const BlockLayout& next) {
  if (next.n_pages == 0 || next.n_pages - 1 <= tail.first_page) return;
  take_head(cursor, tail);
  const std::uint64_t end = std::min<std::uint64_t>(next.n_pages - 1 - tail.first_page, tail.pages.size());
  for (std::uint64_t k = tail.released_pages; k < end; ++k) keep_spare(tail, tail.pages[k]);
  tail.released_pages = std::max(tail.released_pages, end);
}

// The geometry of a page position other than where on the page it stands.
bool same_page_area(const PageGeometry& a, const PageGeometry& b) {
  return a.top == b.top && a.bottom == b.bottom && a.base_bottom == b.base_bottom &&
         a.reserved == b.reserved && a.carry == b.carry;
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
  // Neither a section switch before it nor its section's mark.
  const std::uint64_t sections = claim.sections.size();
  if (cursor.section >= sections) return std::nullopt;
  const std::uint64_t last = claim.sections[cursor.section].last_block;
  if (last == index || (cursor.section + 1 < sections && last < index)) return std::nullopt;
  if (cursor.section != a.section || a.section != b.section) return std::nullopt;
  if (a.n_pages == 0 || b.n_pages != a.n_pages + spanned || a.geometry.page + 1 != a.n_pages ||
      b.geometry.page != a.geometry.page + spanned || cursor.pages.size() != g.page + 1 ||
      a.n_pages - 1 < tail.first_page || b.n_pages - 1 - tail.first_page >= tail.pages.size()) {
    return std::nullopt;
  }
  if (!same_page_area(g, a.geometry) || !same_page_area(a.geometry, b.geometry)) return std::nullopt;
  if (!cursor.floats.empty() || !a.floats.empty() || !b.floats.empty()) return std::nullopt;
  if (cursor.border_group || a.border_group || b.border_group) return std::nullopt;
  if (cursor.pending_mandatory || a.pending_mandatory || b.pending_mandatory) return std::nullopt;
  const LayoutPage& from = tail.pages[a.n_pages - 1 - tail.first_page];
  const LayoutPage& to_end = tail.pages[b.n_pages - 1 - tail.first_page];
  if (to_next_page ? (a.n_images != from.images.size() || a.n_shapes != from.shapes.size() ||
                      b.n_images != 0 || b.n_shapes != 0)
                   : (a.n_images != b.n_images || a.n_shapes != b.n_shapes)) {
    return std::nullopt;
  }
  if (block.kind == BlockKind::Paragraph && a.n_cells != b.n_cells) return std::nullopt;
  if (!(cursor.prev_style == a.prev_style) || cursor.text_left != a.text_left ||
      cursor.text_width != a.text_width || cursor.placed_footnotes != a.placed_footnotes ||
      a.placed_footnotes != b.placed_footnotes ||
      (!(cursor.list_counters == a.list_counters) && !(a.list_counters == b.list_counters))) {
    return std::nullopt;
  }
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

std::optional<float> block_move(const PageCursor& cursor, const HfClaim& claim, std::uint64_t index,
                                const LayoutBlock& block, const BlockLayout& a, const BlockLayout& b,
                                const OldTail& tail) {
  const std::optional<float> dy = move_offset(cursor, claim, index, block, a, b, tail);
  if (!dy || !(b.geometry.y + *dy <= cursor.geometry.bottom)) return std::nullopt;
  return dy;
}

// Where paragraph block `index` (old checkpoints `a`, `b`) stood, whole on
// one page or run from it onto the next, that `block_move` cannot put
// whole where it goes now: its rows as last flowed, when they are the old
// line boxes between the checkpoints (same characters, tops as far apart
// as the rows advance but where a page break took the next row to the top
// of the next page, the marks between the checkpoints theirs), and the
// space before its first row. A paragraph a page break split is dealt
// again rather than broken into lines again when the break moves.
struct DealtRows {
  const ParaBreaks* breaks = nullptr;
  float gap = 0;
};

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

// Deals the rows onto the pages as paragraph flow deals rows it places
// where they are dealt, and moves each row's old marks and line box there.
// Returns the check-box lines it moved, counted only with
// `count_checkboxes`. As flowing it would, drops the
// paragraph's kept lines when it ends away from a page break: the rows it
// is dealt from stay, and lines kept for every paragraph a break once
// touched would only grow the memory held.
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
    const auto moved_in = [dy](auto& to_list, auto& from_list, std::uint64_t first, std::uint64_t count,
                               auto& spares, std::uint64_t placeholders) {
      room_for(to_list, to_list.size() + count, spares, from_list.size(), placeholders);
      append_lowered(to_list, from_list, first, count, dy);
    };
    moved_in(to.glyphs, from.glyphs, glyph, rows[i].marks.glyphs, tail.spare->glyphs, glyph_placeholders);
    moved_in(to.rects, from.rects, rect, rows[i].marks.rects, tail.spare->rects, rect_placeholders);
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
    bool page_first = false;
    std::size_t count = lines_to_place(fitting, n - next, dealt.breaks->widow_control, page_first);
    if (page_first) {
      if (g.y > g.top) {
        new_page(g, cursor.pages);
        continue;
      }
      count = std::max<std::size_t>(count, 1);
    }
    for (std::size_t i = next; i < next + count; ++i) {
      if (g.y + rows[i].needed > g.bottom && g.y > g.top) new_page(g, cursor.pages);
      const float top = g.y;
      g.y = top + rows[i].advance;
      place(i, top);
    }
    next += count;
  }
  for (; next < n; ++next) {
    if (g.y > g.top) new_page(g, cursor.pages);
    place(next, g.y);
    g.y += rows[next].advance;
  }
  cursor.prev_style = b.prev_style;
  if (!(a.list_counters == b.list_counters)) cursor.list_counters = b.list_counters;
  if (g.page == first_row_page && !(g.bottom - g.y < kNearBreakLines * rows.back().advance)) {
    lines_kept.forget(cursor.para_no);
  }
  return checkbox_lines;
}

// Moves the old marks, lines and list markers of the block between the
// checkpoints `a` and `b` onto the cursor's page, `dy` lower, and leaves the
// cursor where `b` was, as moved. Returns the check-box lines it moved,
// counted only with `count_checkboxes`.
std::uint64_t move_block(PageCursor& cursor, OldTail& tail, const BlockLayout& a, const BlockLayout& b,
                         float dy, bool count_checkboxes) {
  LayoutPage& from = tail.pages[a.n_pages - 1 - tail.first_page];
  LayoutPage& to = cursor.pages.back();
  const auto [glyph_placeholders, rect_placeholders] = placeholders_on(tail, cursor.pages.size() - 1);
  const auto moved_in = [dy](auto& to_list, auto& from_list, std::uint64_t first, std::uint64_t end,
                             auto& spares, std::uint64_t placeholders) {
    room_for(to_list, to_list.size() + (end - first), spares, from_list.size(), placeholders);
    append_lowered(to_list, from_list, first, end - first, dy);
  };
  moved_in(to.glyphs, from.glyphs, a.n_glyphs, b.n_glyphs, tail.spare->glyphs, glyph_placeholders);
  moved_in(to.rects, from.rects, a.n_rects, b.n_rects, tail.spare->rects, rect_placeholders);
  const std::uint64_t page = cursor.geometry.page;
  // Paragraph keys move with the paragraphs the edit added or took away.
  const auto paras = static_cast<std::int64_t>(cursor.para_no) - static_cast<std::int64_t>(a.para_no);
  std::uint64_t checkbox_lines = 0;
  for (std::uint64_t l = a.n_lines; l < b.n_lines; ++l) {
    LineBox& line = tail.lines[l - tail.first_line];
    if (count_checkboxes && line_has_checkbox(line)) ++checkbox_lines;
    line.top += dy;
    line.page = page;
    line.para_key = shifted(line.para_key, paras);
    cursor.lines.push_back(std::move(line));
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
    CellBox cell = tail.cells[k - tail.first_cell];
    cell.y0 += dy;
    cell.y1 += dy;
    cell.page = page;
    // A cell without line boxes has no paragraph keys to move.
    if (cell.has_lines != 0) {
      cell.first_para_key = shifted(cell.first_para_key, paras);
      cell.last_para_key = shifted(cell.last_para_key, paras);
    }
    cell.table_key = shifted(cell.table_key, paras);
    cursor.cell_boxes.push_back(cell);
  }
  cursor.geometry.y = b.geometry.y + dy;
  cursor.prev_style = b.prev_style;
  // A block that left the counters as it found them (no list item in it)
  // leaves the cursor's own, which may differ from the old ones when an
  // edit before it added or removed list items.
  if (!(a.list_counters == b.list_counters)) cursor.list_counters = b.list_counters;
  return checkbox_lines;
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

// Puts what the pass made for the re-flowed blocks (checkpoints, lines) in
// place of the old entries from `first` to `converged` (exclusive), moving
// elements rather than copying them; returns where the old tail now starts.
// `fresh`'s entries before `fresh_from` are not the pass's and stay.
template <typename T>
std::size_t replace_stretch(std::vector<T>& list, std::size_t first, std::size_t converged,
                            std::vector<T>& fresh, std::size_t fresh_from = 0) {
  const std::size_t old_span = converged - first;
  const std::size_t count = fresh.size() - fresh_from;
  const std::size_t common = std::min(old_span, count);
  const auto from = fresh.begin() + static_cast<std::ptrdiff_t>(fresh_from);
  std::move(from, from + static_cast<std::ptrdiff_t>(common),
            list.begin() + static_cast<std::ptrdiff_t>(first));
  const auto at = list.begin() + static_cast<std::ptrdiff_t>(first + common);
  if (count > old_span) {
    list.insert(at, std::make_move_iterator(from + static_cast<std::ptrdiff_t>(common)),
                std::make_move_iterator(fresh.end()));
  } else if (old_span > count) {
    list.erase(at, at + static_cast<std::ptrdiff_t>(old_span - count));
  }
  return first + count;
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

// The old placement of paragraph block `block` between its old checkpoints
// `a` and `b`, when the old layout still holds it whole (its pages not
// released, its lines not moved) and nothing but its rows can have drawn in
// its stretch of those pages: no float, border group, list label, cell or
// picture, and no section switch before it.
std::optional<OldPlacement> old_placement_of(OldTail& tail, const LayoutBlock& block, const BlockLayout& a,
                                             const BlockLayout& b) {
  if (block.kind != BlockKind::Paragraph) return std::nullopt;
  if (a.n_pages == 0 || b.n_pages < a.n_pages || b.n_pages - a.n_pages > 1 || a.section != b.section) {
    return std::nullopt;
  }
  if (!a.floats.empty() || !b.floats.empty() || a.border_group || b.border_group) return std::nullopt;
  if (a.n_markers != b.n_markers || a.n_cells != b.n_cells) return std::nullopt;
  if (a.n_pages == b.n_pages ? (a.n_images != b.n_images || a.n_shapes != b.n_shapes)
                             : (b.n_images != 0 || b.n_shapes != 0)) {
    return std::nullopt;
  }
  const std::uint64_t page = a.n_pages - 1;
  if (page < tail.first_page + tail.released_pages || b.n_pages - 1 - tail.first_page >= tail.pages.size()) {
    return std::nullopt;
  }
  if (a.n_lines < tail.first_line || a.n_lines > b.n_lines ||
      b.n_lines - tail.first_line > tail.lines.size()) {
    return std::nullopt;
  }
  OldPlacement old;
  old.para = block.para_no;
  old.page = page;
  const std::uint64_t at = page - tail.first_page;
  old.pages = std::span<LayoutPage>(tail.pages).subspan(at, b.n_pages - a.n_pages + 1);
  old.start_glyphs = a.n_glyphs;
  old.start_rects = a.n_rects;
  old.end_page = b.n_pages - 1;
  old.end_glyphs = b.n_glyphs;
  old.end_rects = b.n_rects;
  old.lines = std::span<LineBox>(tail.lines).subspan(a.n_lines - tail.first_line, b.n_lines - a.n_lines);
  old.text_left = a.text_left;
  old.text_width = a.text_width;
  return old;
}

// Lends paragraph flow one paragraph's old placement while it is flowed.
class LentPlacement {
 public:
  LentPlacement(LineCache& cache, OldPlacement* old) : cache_(cache) { cache_.old_placement = old; }
  ~LentPlacement() { cache_.old_placement = nullptr; }
  LentPlacement(const LentPlacement&) = delete;
  LentPlacement& operator=(const LentPlacement&) = delete;

 private:
  LineCache& cache_;
};

// Lets paragraph flow read the kept lines for the length of one pass, and
// tells it which paragraphs the edit changed.
class ReusedLines {
 public:
  ReusedLines(LineCache& cache, std::uint64_t edited_first, std::uint64_t edited_end) : cache_(cache) {
    cache_.reuse = true;
    cache_.edited_first = edited_first;
    cache_.edited_end = edited_end;
  }
  ~ReusedLines() {
    cache_.reuse = false;
    cache_.edited_first = 0;
    cache_.edited_end = 0;
  }
  ReusedLines(const ReusedLines&) = delete;
  ReusedLines& operator=(const ReusedLines&) = delete;

 private:
  LineCache& cache_;
};

// A pass may stop before the block of old checkpoint `old` when the old
// layout after it can stay as it is, shifted: the same section, and nothing
// open that a later pass would draw on the pages before (a border group) or
// that the resumed pass could not carry (floats).
bool can_stop_at(const PageCursor& cursor, const BlockLayout& old, std::size_t old_section_pages) {
  return cursor.section == old.section && old.section < old_section_pages && !cursor.border_group &&
         !old.border_group && cursor.floats.empty() && old.floats.empty();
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
                                    const LayoutParts& parts, std::optional<std::string_view> footnotes,
                                    RelayoutReach reach) {
  if (!changed) return RelayoutResult{std::move(previous), true, 0, 0, 0, reach.stale_blocks};
  ctx.media = parts.media;
  const auto full = [&] {
    ctx.line_cache.reuse = false;
    return RelayoutResult{paginate_blocks(ctx, tree, blocks, cell_paragraphs, parts, footnotes), false};
  };
  const ChangedBlocks r = *changed;
  const std::uint64_t old_count = previous.blocks.size();
  const std::vector<std::size_t>& stale = reach.stale_blocks;
  if (!stale.empty() && stale.back() >= old_count) return full();
  const auto is_stale = [&](std::size_t j) { return std::ranges::binary_search(stale, j); };
  // Checkpoints past the stale block are an earlier layout's: a change after
  // it is laid out from there, where the new layout still holds. The blocks
  // in between did not change, so they may still be moved like any block
  // after the change, but the pass cannot join the old layout before the
  // change.
  const std::size_t resume = !stale.empty() && r.first > stale.front() ? stale.front() : r.first;
  if (old_count + r.new_count != blocks.size() + r.old_count) return full();
  if (r.first >= old_count || r.first + r.new_count > blocks.size() || r.first + r.old_count > old_count) {
    return full();
  }
  const HfClaim claim =
      claim_after_edit(ctx, blocks, cell_paragraphs, parts, footnotes, previous.sections, r);
  if (!sections_unchanged(claim.sections, previous.sections, r)) return full();

  const BlockLayout start = previous.blocks[resume];
  if (std::ranges::any_of(start.floats, [](const FloatArea& f) { return f.carried != 0; })) return full();

  // Lines the last layout kept follow their paragraphs' keys, and this
  // pass may reuse them.
  const std::uint64_t old_end = r.first + r.old_count;
  const std::uint64_t new_end = r.first + r.new_count;
  if (old_end < previous.blocks.size() && new_end < blocks.size()) {
    const std::uint64_t at = previous.blocks[old_end].para_no;
    const auto delta = static_cast<std::int64_t>(blocks[new_end].para_no) - static_cast<std::int64_t>(at);
    ctx.line_cache.shift(at, delta);
    ctx.breaks.shift(at, delta);
  }
  // Paragraph keys grow block by block, so the edited paragraphs are the
  // keys from the first new block's up to the next block's.
  const bool edited = r.new_count != 0 && !reach.stale_only;
  const std::uint64_t edited_first = edited ? blocks[r.first].para_no : 0;
  const std::uint64_t edited_end = !edited                   ? 0
                                   : new_end < blocks.size() ? blocks[new_end].para_no
                                                             : std::numeric_limits<std::uint64_t>::max();
  const ReusedLines reusing(ctx.line_cache, edited_first, edited_end);

  OldTail tail;
  tail.spare = &ctx.spare_marks;
  const std::uint64_t checkbox_lines_before = previous.checkbox_lines;
  PageCursor cursor = resume_cursor(previous, start, tail);
  const std::size_t old_section_count = previous.section_first_pages.size();
  // Checkpoints of the re-flowed blocks; the old ones stay in `previous`
  // for the convergence test and the splice.
  std::vector<BlockLayout> fresh;
  // Most passes join the old layout within a few blocks: room for every
  // block left, taken anew by each pass, was a block the allocator often
  // had to fetch from the system. A pass that flows on grows the list by
  // doubling, moving the checkpoints (each a few small lists) a few times.
  fresh.reserve(std::min<std::size_t>(blocks.size() - resume, kFreshCheckpoints));

  const auto db = static_cast<std::int64_t>(r.new_count) - static_cast<std::int64_t>(r.old_count);
  // The stale blocks after old block `j`, as the new layout numbers them;
  // those before it the pass has flowed over.
  const auto stale_after = [&](std::size_t j) {
    std::vector<std::size_t> later;
    for (const std::size_t k : stale) {
      if (k > j) later.push_back(static_cast<std::size_t>(shifted(k, db)));
    }
    return later;
  };
  CheckBoxTally checkboxes;
  const bool count_checkboxes = checkbox_lines_before != 0;
  std::uint64_t flowed = 0;
  std::uint64_t moved = 0;
  std::uint64_t moved_rows = 0;
  const auto counted = [&](RelayoutResult result) {
    result.flowed_blocks = flowed;
    result.moved_blocks = moved;
    result.moved_rows = moved_rows;
    return result;
  };
  for (std::size_t i = resume; i < blocks.size(); ++i) {
    cursor.para_no = blocks[i].para_no;
    std::optional<std::size_t> old_index;
    if (i < r.first) old_index = i;
    if (i >= r.first + r.new_count) {
      const auto j = static_cast<std::int64_t>(i) - db;
      if (j >= 0 && static_cast<std::size_t>(j) < previous.blocks.size()) {
        old_index = static_cast<std::size_t>(j);
      }
      // Joined before a stale block, the pass leaves it stale, moved by the
      // blocks the edit added; at one, its checkpoint says nothing about the
      // old pages after it.
      if (old_index && !is_stale(*old_index) &&
          converged(cursor, previous.blocks[*old_index], old_section_count)) {
        RelayoutResult result{splice(cursor, tail, previous, resume, *old_index, claim, fresh,
                                     blocks[i].para_no, checkbox_lines_before, checkboxes),
                              true};
        result.stale_blocks = stale_after(*old_index);
        return counted(std::move(result));
      }
      if (old_index && cursor.geometry.page >= reach.page_limit &&
          can_stop_at(cursor, previous.blocks[*old_index], old_section_count)) {
        // The old layout from here on stays in place, shifted as if the
        // pass had joined it, and this block's checkpoint becomes the
        // cursor's: the state a later pass resumes from.
        BlockLayout here = take_checkpoint(cursor);
        RelayoutResult result{splice(cursor, tail, previous, resume, *old_index, claim, fresh,
                                     blocks[i].para_no, checkbox_lines_before, checkboxes),
                              true};
        result.layout.blocks[i] = std::move(here);
        result.stale_blocks = stale_after(*old_index);
        result.stale_blocks.insert(result.stale_blocks.begin(), i);
        return counted(std::move(result));
      }
    }
    fresh.push_back(take_checkpoint(cursor));
    give_room(cursor, tail);
    // An unchanged paragraph the edit only moved up or down its page keeps
    // its old layout, moved; one that now breaks elsewhere is flowed again.
    // The stale block's old checkpoint was replaced by a new one, so its old
    // marks do not stand where that checkpoint says.
    const bool old_usable = old_index && *old_index + 1 < previous.blocks.size() && !is_stale(*old_index);
    if (old_usable) {
      const BlockLayout& a = previous.blocks[*old_index];
      const BlockLayout& b = previous.blocks[*old_index + 1];
      if (const auto dy = block_move(cursor, claim, i, blocks[i], a, b, tail)) {
        checkboxes.before_move(cursor.lines);
        checkboxes.after_move(cursor.lines, move_block(cursor, tail, a, b, *dy, count_checkboxes));
        ++moved;
        release_pages_before(cursor, tail, b);
        continue;
      }
      if (const auto dealt = dealt_rows(cursor, claim, i, blocks[i], a, b, tail, ctx.breaks)) {
        checkboxes.before_move(cursor.lines);
        checkboxes.after_move(cursor.lines,
                              deal_block(cursor, tail, a, b, *dealt, ctx.line_cache, count_checkboxes));
        ++moved;
        moved_rows += dealt->breaks->rows.size();
        release_pages_before(cursor, tail, b);
        continue;
      }
    }
    ++flowed;
    std::optional<OldPlacement> placement;
    if (old_usable) {
      placement =
          old_placement_of(tail, blocks[i], previous.blocks[*old_index], previous.blocks[*old_index + 1]);
    } else if (i == r.first && r.old_count == 1 && r.new_count == 1 && i + 1 < previous.blocks.size() &&
               !is_stale(i) && previous.blocks[i].para_no == blocks[i].para_no) {
      // A paragraph edited in place: the rows its building kept before the
      // edit and joined again after it can move their old marks too.
      placement = old_placement_of(tail, blocks[i], previous.blocks[i], previous.blocks[i + 1]);
    }
    {
      const LentPlacement lent(ctx.line_cache, placement ? &*placement : nullptr);
      if (flow_block_on_page(cursor, ctx, tree, claim, i, blocks[i])) return full();
    }
    if (placement) {
      // Its moved rows' lines are among the pass's own, read as flowed.
      checkboxes.moved_out += placement->moved_checkbox_lines;
      moved_rows += placement->moved_rows;
      if (placement->page == tail.first_page) {
        tail.unmoved = OldTail::Unmoved{placement->unmoved_glyphs, placement->unmoved_rects,
                                        placement->start_glyphs, placement->start_rects};
      }
    }
    if (old_index && *old_index + 1 < previous.blocks.size())
      release_pages_before(cursor, tail, previous.blocks[*old_index + 1]);
  }
  // Flowed to the end: the pass's lines follow the old ones before it, and
  // its pages the old ones.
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
  std::vector<BlockLayout> checkpoints = std::move(previous.blocks);
  checkpoints.erase(checkpoints.begin() + static_cast<std::ptrdiff_t>(resume), checkpoints.end());
  checkpoints.insert(checkpoints.end(), std::make_move_iterator(fresh.begin()),
                     std::make_move_iterator(fresh.end()));
  return counted(RelayoutResult{finish_layout(cursor, claim, std::move(checkpoints), checkbox_lines), true});
}

}  // namespace viewer::layout
