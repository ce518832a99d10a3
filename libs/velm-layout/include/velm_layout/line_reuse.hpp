#pragma once
// A body paragraph's lines kept from one layout to the next of an edited
// document: a paragraph the edit did not touch that only moved (down a
// page, across a page break) is placed again from its old rows, and the
// edited one is broken again only from the row before the change until a
// row ends where an old one ended. Lines are kept only where no float can
// reach them, and every reuse is checked against everything the rows are
// made of, so reused rows are the rows building would give.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <velm_style/para_props.hpp>

#include "velm_layout/inline_items.hpp"
#include "velm_layout/line.hpp"
#include "velm_layout/page_marks.hpp"
#include "velm_layout/run_props.hpp"
#include "velm_layout/tab_stop.hpp"

namespace velm_layout {

// What a paragraph's rows are made of besides its items and the context's
// fonts.
struct LineInputs {
  RunProps defaults;
  float tab_origin = 0;
  float tab_limit = 0;
  std::vector<TabStop> tabs;
  bool squeeze = false;
  std::optional<float> line;  // the line rule
  std::optional<velm_wml::WmlLineRule> rule;
  float width = 0;
  float first_width = 0;
  float first_offset = 0;
  float default_tab_stop = 0;
  bool operator==(const LineInputs&) const = default;
};

// The marks placing one body row appended to its page. They depend on the
// row alone, not on where it stands.
struct RowMarks {
  std::uint32_t glyphs = 0;
  std::uint32_t rects = 0;
  bool operator==(const RowMarks&) const = default;
};

struct CachedLines {
  LineInputs inputs;
  std::vector<InlineItem> items;
  BuiltLines lines;
  std::vector<RowMarks> marks;  // one per row when the rows were placed; else empty
  velm_style::ParaJustify jc = velm_style::ParaJustify::Start;  // the alignment they were placed with
  ItemSources sources;  // what `items` were cut from, so the next collection cuts only what changed
};

// The rows of a paragraph's cached building that its new rows took over
// unchanged but for their characters' positions, and what placing the old
// rows appended: new rows before `head` are (or equal) the old rows of the
// same index, new rows from `tail` on are the old rows from `old_tail` on
// with their characters `char_shift` further on; the rows between were
// built again and differ.
struct OldRows {
  std::vector<RowMarks> marks;  // one per old row; empty when they were not placed
  velm_style::ParaJustify jc = velm_style::ParaJustify::Start;
  std::size_t head = 0;
  std::size_t tail = 0;
  std::size_t old_tail = 0;
  std::int64_t char_shift = 0;
};

// Marks that row moves left as they stood, in one list of the page a
// paragraph's checkpoint was taken on, when the new layout puts that page
// at the old one's index: those from the checkpoint's count on at their
// old indices (`head` of them), and the latest stretch moved whole without
// a shift, which ends at `now_end` in the new list and at `old_end` in the
// old one (`tail` of them). What is placed after such a stretch ends it,
// so a reader checks that it still ends the list.
struct UnmovedMarks {
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  std::uint64_t now_end = 0;
  std::uint64_t old_end = 0;
};

// Where the previous layout put one unchanged body paragraph, lent by the
// incremental relayout for the length of that paragraph's flow: its old
// pages (the one its checkpoint was taken on, and the next) and line boxes,
// and the mark counts of its checkpoint and the next one. A paragraph whose
// rows come whole from the kept lines can then move each row's old marks to
// where the row goes now instead of placing the row again; what a page break
// splits differently is only which rows move to which page.
struct OldPlacement {
  std::uint64_t para = 0;          // the paragraph's key now
  std::uint64_t page = 0;          // old index of the page its checkpoint was taken on
  std::span<LayoutPage> pages;     // old pages from `page` on, one or two
  std::uint64_t start_glyphs = 0;  // the checkpoint's counts on `page`
  std::uint64_t start_rects = 0;
  std::uint64_t end_page = 0;    // old index of the next checkpoint's page
  std::uint64_t end_glyphs = 0;  // its counts there
  std::uint64_t end_rects = 0;
  std::span<LineBox> lines;  // the paragraph's old line boxes
  float text_left = 0;       // the text area it was laid out in
  float text_width = 0;
  std::uint64_t moved_rows = 0;            // out: rows moved rather than placed
  std::uint64_t moved_checkbox_lines = 0;  // out: check-box lines among them
  UnmovedMarks unmoved_glyphs;             // out: what the moves left in place
  UnmovedMarks unmoved_rects;
};

// Moves what is kept per paragraph key along with the paragraphs: an edit
// added `delta` paragraphs at `at`, or took `-delta` out just before it.
// Returns how many entries went.
template <class T>
std::uint64_t shift_para_keyed(std::vector<std::optional<T>>& by_para, std::uint64_t at, std::int64_t delta) {
  if (delta == 0 || at >= by_para.size()) return 0;
  const auto from = by_para.begin() + static_cast<std::ptrdiff_t>(at);
  if (delta > 0) {
    by_para.insert(from, static_cast<std::size_t>(delta), std::nullopt);
    return 0;
  }
  const auto gone = std::min<std::uint64_t>(static_cast<std::uint64_t>(-delta), at);
  by_para.erase(from - static_cast<std::ptrdiff_t>(gone), from);
  return gone;
}

// Body paragraphs' lines by paragraph key, as last laid out. Filled by
// every layout, read only while `reuse` is on (an incremental relayout),
// so a full layout never depends on what an earlier one left.
struct LineCache {
  bool reuse = false;
  std::vector<std::optional<CachedLines>> by_para;
  // The old placement of the paragraph being flowed, when the relayout has
  // one to lend; read only while `reuse` is on.
  OldPlacement* old_placement = nullptr;
  // The keys of the paragraphs the edit being laid out changed, from
  // `edited_first` up to `edited_end`; read only while `reuse` is on.
  std::uint64_t edited_first = 0;
  std::uint64_t edited_end = 0;
  // The paragraphs kept only because an edit changed them (not near a page
  // break): dropped once an edit changes other paragraphs.
  std::vector<std::uint64_t> kept_for_edit;
  // For the next resumed building (`LineResume::storage`).
  BuildStorage storage;
  // How many paragraphs' lines are held, and how many the last full layout
  // left (those near a page break): see `release`.
  std::size_t held = 0;
  std::size_t held_after_full = 0;

  std::optional<CachedLines> take(std::uint64_t para);
  void put(std::uint64_t para, CachedLines lines);
  // The lines held for `para`, left in place for the one flowing it to
  // read and take apart: whatever it takes out (the rows, their starts and
  // marks) is left empty, so lending the entry again gives nothing to
  // reuse, and the flow puts its new lines into the same entry (see
  // `keep_paragraph_lines`) rather than moving the whole entry out and
  // back at every key.
  CachedLines* lend(std::uint64_t para) {
    return para < by_para.size() && by_para[para] ? &*by_para[para] : nullptr;
  }
  // The entry for `para`, made empty when none is held; none for a key
  // past those kept.
  CachedLines* entry(std::uint64_t para);
  void forget(std::uint64_t para);
  // Forgets the lines of a paragraph moved away from a page break without
  // being flowed, only while more are held than the last full layout left.
  // Moving adds no lines, so the memory held stays within what a full
  // layout holds, and the lines of paragraphs laid out long ago are not
  // taken apart (cold in memory, they cost a moved block more than its
  // move) at every pass that moves them.
  void release(std::uint64_t para);
  // Marks the end of a full layout: what it left is the bound `release`
  // keeps to.
  void full_layout_done() { held_after_full = held; }
  // Keys from `at` on move by `delta`: the paragraphs an edit added (or,
  // below 0, removed) before them.
  void shift(std::uint64_t at, std::int64_t delta);
};

// Where an edit changed `now` against the items of `old`: the old rows up
// to the row before the change are kept and the rows after it are joined
// again where they can be. None when nothing can be kept.
std::optional<LineResume> resume_after_edit(CachedLines& old, std::span<const InlineItem> now);
// The same when the new items were made from `old`'s by `edit` (its items
// taken): the comparison walks only the stretch the edit cut again, and
// gives what comparing the whole lists would.
std::optional<LineResume> resume_after_edit(CachedLines& old, std::span<const InlineItem> now,
                                            const ItemsEdit& edit);

// A paragraph's rows and row starts; `inputs` set when they may be kept.
// `old`: which rows came from the cache, and what the cached rows placed.
// Paragraph flow sets `marks` and `jc` to what it placed before keeping
// the lines.
struct ParagraphLines {
  BuiltLines lines;
  std::optional<LineInputs> inputs;
  OldRows old;
  std::vector<RowMarks> marks;
  velm_style::ParaJustify jc = velm_style::ParaJustify::Start;
  // The cache's entry for the paragraph holds `inputs` already.
  bool inputs_held = false;
};

// The rows of body paragraph `para` in `frame`, from the cache where it
// holds them (read from the entry in place, what is taken left empty),
// built (again) otherwise.
// `edit`: the paragraph's items were made from the kept entry's by it.
ParagraphLines paragraph_lines(LineCache& cache, std::uint64_t para, LineContext ctx,
                               const LineParagraph& paragraph, const LineFrame& frame,
                               const std::optional<float>& line,
                               const std::optional<velm_wml::WmlLineRule>& rule,
                               std::vector<FloatAnchorPos>& anchors, const ItemsEdit* edit = nullptr);

// A paragraph ending within this many of its lines above the page bottom
// is one a gained line pushes across the break.
constexpr float kNearBreakLines = 3.0f;

// Keeps the rows `paragraph_lines` gave, with the items they were built
// from, for the paragraphs `near_page_break` (those a line gained or lost
// before them moves across a page break) and, in an incremental relayout,
// the ones its edit changed: the next key most likely goes to the same
// paragraph; those of an earlier edit are dropped when a later one changes
// other paragraphs. Any other paragraph's lines are dropped, in an
// incremental relayout as in a full one: keeping every paragraph a relayout
// flows (a stretch left stale by earlier edits is a page of them) would
// grow the memory held by ~90 KB a paragraph for lines seldom used again.
void keep_paragraph_lines(LineCache& cache, std::uint64_t para, ParagraphLines&& lines,
                          std::vector<InlineItem> items, bool near_page_break, ItemSources sources = {});

// Which of the rare piece kinds a paragraph's rows hold: most hold neither,
// and one walk over the pieces says so for every later question.
struct RowsHold {
  bool images = false;
  bool check_boxes = false;
  bool operator==(const RowsHold&) const = default;
};
RowsHold rows_hold(std::span<const LineRow> rows);

// The old marks of a paragraph's rows that came from its cached building,
// found in its old placement. Made only when the old rows were placed with
// alignment `jc`, their line boxes are one per old row, on the grid, on at
// most two pages, and their mark counts fill exactly the stretch of each
// page the paragraph's checkpoints bound; a row is taken over only when its
// old line box has its character range (shifted) and it stands in a band
// of its own.
class KeptRows {
 public:
  // `hold`: what `rows_hold` says of `rows`.
  static std::optional<KeptRows> find(OldPlacement& old, std::span<const LineRow> rows, const OldRows& from,
                                      velm_style::ParaJustify jc, RowsHold hold);

  // Appends row `row`'s old marks to `page` and its line box to `lines`, all
  // moved so the row's top is `top` and its characters where they are now:
  // exactly what placing the row there appends when `top` is on the layout
  // grid. False, nothing appended, when it is not or the row was built
  // again. Each row is moved at most once.
  bool move_row(std::size_t row, float top, LayoutPage& page, std::uint64_t page_index, std::uint64_t para,
                std::vector<LineBox>& lines);

  // What row `row` appends, once moved.
  RowMarks marks(std::size_t row) const { return sources_[row].marks; }

 private:
  struct Source {
    std::size_t page = 0;  // into the old placement's pages
    std::size_t glyph = 0;
    std::size_t rect = 0;
    RowMarks marks;
    std::size_t old_row = 0;
    std::int64_t char_shift = 0;
    bool kept = false;  // an old row's marks stand for it
    bool moved = false;
  };
  KeptRows(OldPlacement& old, std::vector<Source> sources, bool check_boxes)
      : old_(&old), sources_(std::move(sources)), check_boxes_(check_boxes) {}
  OldPlacement* old_;
  std::vector<Source> sources_;
  bool check_boxes_ = true;  // whether a moved row's line box may hold one
};

}  // namespace velm_layout
