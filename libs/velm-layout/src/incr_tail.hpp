#pragma once
// What an incremental relayout pass holds of the previous layout: the old
// pages, lines, list markers and cells from its resume checkpoint on, read
// by the moves and put back by the splice, and the tally of check-box lines
// it replaces.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "incr_marks.hpp"
#include "velm_layout/cursor_page.hpp"
#include "velm_layout/doc_layout.hpp"
#include "velm_layout/line_reuse.hpp"
#include "velm_layout/page_marks.hpp"

namespace velm_layout::relayout_detail {

inline std::uint64_t shifted(std::uint64_t value, std::int64_t delta) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(value) + delta);
}

inline std::uint64_t lines_with_checkbox(std::span<const LineBox> lines) {
  return static_cast<std::uint64_t>(std::ranges::count_if(lines, line_has_checkbox));
}

// The check-box lines of a pass: those it drops from the old layout and
// those among its own. Whether a line holds a check box is read from each
// of its run boxes, a walk over cold memory: each line is read at most
// once, and moved old lines not at all when the old layout has none (its
// count covers its lines, so a moved one has none either).
struct CheckBoxTally {
  // Whether moved lines are read for check boxes at all: not when the old
  // layout has none.
  bool counting = false;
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

// An empty page stands in for an old one about this many times as cheaply
// as that page is moved out of the old list and back.
constexpr std::uint64_t kStandInsPerMovedPage = 4;

// Room made at once for the checkpoints of the blocks a pass flows.
constexpr std::size_t kFreshCheckpoints = 64;

// Room made at once for the lines a pass places: about three pages' worth.
constexpr std::size_t kFreshLines = 160;

// Keeps a released old page's largest lists for the pages the pass fills,
// and frees the rest of it.
void keep_spare(OldTail& tail, LayoutPage& page);

// The marks the cursor's page `page` holds as placeholders, of glyphs and
// of rectangles: the resumed page's before the checkpoint, until taken.
std::pair<std::uint64_t, std::uint64_t> placeholders_on(const OldTail& tail, std::uint64_t page);

// At a block's start: the cursor's page takes the largest spare lists when
// it has less room.
void give_room(PageCursor& cursor, OldTail& tail);

// Moves the previous layout's page, marker and cell lists into a cursor
// restored at `c`, the part past the checkpoint into `tail`, and its lines
// into `tail` whole (the cursor collects the pass's own after them); the
// checkpoints and section first pages stay in `old` for the splice.
PageCursor resume_cursor(DocLayout& old, const BlockLayout& c, OldTail& tail);

// Copies the resumed page's marks before the checkpoint from the old page
// onto the cursor's page, once, before the old page goes or the cursor's
// pages become the layout's.
void take_head(PageCursor& cursor, OldTail& tail);

// Frees the old pages before the one checkpoint `next` starts on: the pass
// reads old pages only from there on (moves and the splice), and what a
// line-gaining keystroke re-places is as large as the pages it frees, so
// the new pages grow into memory the old ones leave instead of memory the
// system must hand out (and fault in) afresh.
void release_pages_before(PageCursor& cursor, OldTail& tail, const BlockLayout& next);

}  // namespace velm_layout::relayout_detail
