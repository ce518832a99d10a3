#include "velm_layout/line_reuse.hpp"

#include <algorithm>
#include <iterator>
#include <type_traits>
#include <utility>
#include <variant>

#include "layout_grid.hpp"
#include "mark_moves.hpp"
#include "velm_base/fatal.hpp"
#include "velm_layout/doc_layout.hpp"
#include "velm_text/reshape.hpp"

namespace velm_layout {
namespace {

// Keys past this are paragraphs of a document no one types in; they are
// laid out without keeping lines rather than growing the table.
constexpr std::uint64_t kMostKeptParagraphs = 1u << 20;

std::int64_t item_position(const InlineItem& item) {
  return std::visit(
      [](const auto& x) -> std::int64_t {
        if constexpr (std::is_same_v<std::decay_t<decltype(x)>, InlineFloatMarker>) {
          return 0;
        } else {
          return static_cast<std::int64_t>(x.position);
        }
      },
      item);
}

// The same item but for its position, `shift` further on in `now`.
bool equal_shifted(const InlineItem& old, const InlineItem& now, std::int64_t shift) {
  if (old.index() != now.index()) return false;
  return std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(now);
        if constexpr (std::is_same_v<T, InlineFloatMarker>) {
          return false;
        } else if constexpr (std::is_same_v<T, InlineText>) {
          return static_cast<std::int64_t>(x.position) + shift == static_cast<std::int64_t>(y.position) &&
                 x.space == y.space && x.text == y.text && x.props == y.props;
        } else {
          T moved = x;
          moved.position = static_cast<std::uint32_t>(static_cast<std::int64_t>(x.position) + shift);
          return moved == y;
        }
      },
      old);
}

bool is_break(const InlineItem& item) {
  return std::holds_alternative<InlineLineBreak>(item) || std::holds_alternative<InlinePageBreak>(item);
}

bool has_float_marker(std::span<const InlineItem> items) {
  return std::ranges::any_of(
      items, [](const InlineItem& item) { return std::holds_alternative<InlineFloatMarker>(item); });
}

// Whether a float could narrow any band of a paragraph starting on the
// frame's page (the test line bands make before cutting segments).
bool floats_reach(const LineFrame& frame) {
  if (frame.floats == nullptr) return false;
  return std::ranges::any_of(*frame.floats, [&](const FloatArea& area) {
    return area.side != WrapSide::None && area.page >= frame.page;
  });
}

}  // namespace

std::optional<CachedLines> LineCache::take(std::uint64_t para) {
  if (para >= by_para.size() || !by_para[para]) return std::nullopt;
  std::optional<CachedLines> out = std::move(by_para[para]);
  by_para[para].reset();
  --held;
  return out;
}

void LineCache::put(std::uint64_t para, CachedLines lines) {
  if (para >= kMostKeptParagraphs) return;
  if (para >= by_para.size()) by_para.resize(para + 1);
  if (!by_para[para]) ++held;
  by_para[para] = std::move(lines);
}

CachedLines* LineCache::entry(std::uint64_t para) {
  if (para >= kMostKeptParagraphs) return nullptr;
  if (para >= by_para.size()) by_para.resize(para + 1);
  if (!by_para[para]) {
    by_para[para].emplace();
    ++held;
  }
  return &*by_para[para];
}

void LineCache::forget(std::uint64_t para) {
  if (para >= by_para.size() || !by_para[para]) return;
  by_para[para].reset();
  --held;
}

void LineCache::release(std::uint64_t para) {
  if (held > held_after_full) forget(para);
}

void LineCache::shift(std::uint64_t at, std::int64_t delta) {
  if (delta == 0 || at >= by_para.size()) return;
  if (delta < 0) {
    // The entries of the paragraphs taken out go with them.
    const auto gone = std::min<std::uint64_t>(static_cast<std::uint64_t>(-delta), at);
    for (std::uint64_t k = at - gone; k < at; ++k) {
      if (by_para[k]) --held;
    }
  }
  const std::uint64_t gone = shift_para_keyed(by_para, at, delta);
  if (delta > 0) {
    for (std::uint64_t& key : kept_for_edit) {
      if (key >= at) key += static_cast<std::uint64_t>(delta);
    }
    return;
  }
  std::erase_if(kept_for_edit, [&](std::uint64_t key) { return key < at && key >= at - gone; });
  for (std::uint64_t& key : kept_for_edit) {
    if (key >= at) key -= gone;
  }
}

namespace {

// Whether a row built again is the old row of its index. With
// `last_piece_moved`, the new row's last piece was moved over from the old
// one, which is left without it: the rest of the two rows decides.
bool same_row_again(LineRow& now, LineRow& old, bool last_piece_moved) {
  if (!last_piece_moved) return now == old;
  if (now.pieces.size() != old.pieces.size() || now.pieces.empty()) return false;
  RowPiece moved = std::move(now.pieces.back());
  now.pieces.pop_back();
  old.pieces.pop_back();
  const bool same = now == old;
  now.pieces.push_back(std::move(moved));
  return same;
}

// What resuming needs of comparing the old items with the new: the first
// index where they differ (the shorter length when one starts the other),
// how many at the end are the old ones `shift` further on, and the old
// item at the change, `changed_shift` further on than it was.
struct ItemsDiff {
  std::size_t old_size = 0;
  std::size_t changed = 0;
  std::size_t tail = 0;
  std::int64_t shift = 0;
  const InlineItem* old_changed = nullptr;
  std::int64_t changed_shift = 0;
};

// `old_item(i)` gives old item i as an item and how far it was moved since
// (it is that item moved back).
template <class OldItem>
ItemsDiff diff_items(std::size_t old_size, std::span<const InlineItem> now, std::size_t changed,
                     const OldItem& old_item,
                     std::optional<std::pair<std::size_t, std::int64_t>> known_tail) {
  ItemsDiff diff;
  diff.old_size = old_size;
  const std::size_t common = std::min(old_size, now.size());
  changed = std::min(changed, common);
  while (changed < common) {
    const auto [item, moved] = old_item(changed);
    if (!equal_shifted(*item, now[changed], moved)) break;
    ++changed;
  }
  diff.changed = changed;
  if (changed < common) {
    const auto [item, moved] = old_item(changed);
    diff.old_changed = item;
    diff.changed_shift = moved;
    const auto [last, last_moved] = old_item(old_size - 1);
    diff.shift = item_position(now.back()) - (item_position(*last) + last_moved);
    const std::size_t most = common - changed;
    std::size_t tail = 0;
    if (known_tail && known_tail->second == diff.shift) tail = std::min(known_tail->first, most);
    while (tail < most) {
      const auto [was, was_moved] = old_item(old_size - 1 - tail);
      if (!equal_shifted(*was, now[now.size() - 1 - tail], diff.shift + was_moved)) break;
      ++tail;
    }
    diff.tail = tail;
  }
  return diff;
}

ItemsDiff diff_items(std::span<const InlineItem> before, std::span<const InlineItem> now) {
  return diff_items(
      before.size(), now, 0,
      [before](std::size_t i) {
        return std::pair<const InlineItem*, std::int64_t>{&before[i], 0};
      },
      std::nullopt);
}

// Old item i where `edit` left it: the same item before the edit, the
// replaced ones, then the new tail (moved on by the edit's shift).
auto old_items_of(const ItemsEdit& edit, std::span<const InlineItem> now) {
  return [&edit, now](std::size_t i) -> std::pair<const InlineItem*, std::int64_t> {
    if (i < edit.head) return {&now[i], 0};
    if (i < edit.old_tail) return {&edit.replaced[i - edit.head], 0};
    return {&now[i - edit.old_tail + edit.new_tail], -edit.shift};
  };
}

ItemsDiff diff_items(const ItemsEdit& edit, std::span<const InlineItem> now) {
  return diff_items(edit.old_size, now, edit.head, old_items_of(edit, now),
                    std::pair<std::size_t, std::int64_t>{now.size() - edit.new_tail, edit.shift});
}

template <class OldItem>
std::optional<LineResume> resume_from(CachedLines& old, std::span<const InlineItem> now,
                                      const ItemsDiff& diff, const OldItem& old_item) {
  const std::vector<RowStart>& starts = old.lines.starts;
  if (old.lines.rows.empty() || starts.size() != old.lines.rows.size()) return std::nullopt;
  std::size_t changed = diff.changed;
  LineResume resume;
  if (diff.old_changed != nullptr) {
    // A word typed into: the old building's cuts before the edit hold.
    const auto* old_word = std::get_if<InlineText>(diff.old_changed);
    const auto* new_word = std::get_if<InlineText>(&now[changed]);
    if (old_word != nullptr && new_word != nullptr &&
        static_cast<std::int64_t>(old_word->position) + diff.changed_shift ==
            static_cast<std::int64_t>(new_word->position) &&
        old_word->space == new_word->space && old_word->props == new_word->props) {
      resume.edited_word = changed;
      resume.edited_word_kept_bytes = velm_text::shared_ends(old_word->text, new_word->text).start;
    }
  }
  // A tab is placed by what follows it up to the next tab or break, so the
  // nearest tab before the change counts as changed.
  for (std::size_t k = changed; k-- > 0;) {
    const InlineItem& before = *old_item(k).first;
    if (is_break(before)) break;
    if (std::holds_alternative<InlineTab>(before)) {
      changed = k;
      break;
    }
  }
  // The row holding the first changed item. A row ends before the first
  // item that did not fit on it, so the row before changes only when that
  // item changed (a word the edit shortened may go up) or the row began
  // inside a cut word.
  const auto holding = std::upper_bound(starts.begin(), starts.end(), changed,
                                        [](std::size_t value, const RowStart& s) { return value < s.item; });
  std::size_t row = holding == starts.begin() ? 0 : static_cast<std::size_t>(holding - starts.begin()) - 1;
  while (row > 0 && (!starts[row].clean || starts[row].item >= changed)) --row;
  resume.old = std::move(old.lines);
  resume.from_row = row;
  resume.old_tail_item = diff.old_size - diff.tail;
  resume.new_tail_item = now.size() - diff.tail;
  resume.char_shift = diff.shift;
  return resume;
}

}  // namespace

std::optional<LineResume> resume_after_edit(CachedLines& old, std::span<const InlineItem> now) {
  const std::vector<InlineItem>& before = old.items;
  if (old.lines.rows.empty() || old.lines.starts.size() != old.lines.rows.size()) return std::nullopt;
  if (has_float_marker(before)) return std::nullopt;
  return resume_from(old, now, diff_items(before, now), [&before](std::size_t i) {
    return std::pair<const InlineItem*, std::int64_t>{&before[i], 0};
  });
}

std::optional<LineResume> resume_after_edit(CachedLines& old, std::span<const InlineItem> now,
                                            const ItemsEdit& edit) {
  // Items made by an edit come from paragraphs without float markers.
  return resume_from(old, now, diff_items(edit, now), old_items_of(edit, now));
}

ParagraphLines paragraph_lines(LineCache& cache, std::uint64_t para, LineContext ctx,
                               const LineParagraph& paragraph, const LineFrame& frame,
                               const std::optional<float>& line,
                               const std::optional<velm_wml::WmlLineRule>& rule,
                               std::vector<FloatAnchorPos>& anchors, const ItemsEdit* edit) {
  // Items made by an edit come from paragraphs without float markers: only
  // others are looked through for one.
#ifndef NDEBUG
  if (edit != nullptr && has_float_marker(paragraph.items)) {
    velm_base::fatal("items made by an edit hold a float marker");
  }
#endif
  if (floats_reach(frame) || (edit == nullptr && has_float_marker(paragraph.items)) || cut_counting() ||
      para >= kMostKeptParagraphs) {
    cache.forget(para);
    return ParagraphLines{build_lines_from(ctx, paragraph, frame, anchors), std::nullopt};
  }
  LineInputs inputs{paragraph.defaults,
                    paragraph.tab_origin,
                    paragraph.tab_limit,
                    std::vector<TabStop>(paragraph.tabs.begin(), paragraph.tabs.end()),
                    paragraph.squeeze,
                    line,
                    rule,
                    frame.width,
                    frame.first_width,
                    frame.first_offset,
                    ctx.default_tab_stop};
  // The entry is read in place; what this takes out of it is left empty.
  CachedLines* old = cache.reuse ? cache.lend(para) : nullptr;
  const bool held = old != nullptr && old->inputs == inputs;
  // Rows taken out by an earlier lending are not there to reuse.
  if (held && !old->lines.rows.empty()) {
    const std::size_t old_rows = old->lines.rows.size();
    // Items made from the kept ones by an edit are compared only where
    // it cut them again.
    std::optional<ItemsDiff> diff;
    if (edit != nullptr) diff = diff_items(*edit, paragraph.items);
    const bool same_items = diff ? diff->changed == diff->old_size && diff->old_size == paragraph.items.size()
                                 : std::ranges::equal(old->items, paragraph.items);
    if (same_items && old_rows == old->lines.starts.size()) {
      return ParagraphLines{.lines = std::move(old->lines),
                            .inputs = std::move(inputs),
                            .old = OldRows{std::move(old->marks), old->jc, old_rows, old_rows, old_rows, 0},
                            .inputs_held = true};
    }
    std::optional<LineResume> resume =
        diff ? resume_from(*old, paragraph.items, *diff, old_items_of(*edit, paragraph.items))
             : resume_after_edit(*old, paragraph.items);
    if (resume) {
      resume->storage = std::move(cache.storage);
      BuiltLines lines = build_lines_from(ctx, paragraph, frame, anchors, &*resume);
      cache.storage.open = std::move(resume->storage.open);
      OldRows kept{std::move(old->marks), old->jc,  resume->from_row,
                   lines.rows.size(),     old_rows, resume->char_shift};
      if (resume->joined_row) {
        kept.tail = *resume->joined_row;
        kept.old_tail = resume->joined_old_row;
      }
      // Rows built again as they were are kept rows too; the old rows not
      // joined or taken over are still there to compare with.
      const std::size_t comparable = std::min(kept.tail, kept.old_tail);
      const auto taken = [&](std::size_t row) { return row >= resume->taken_from && row < resume->taken_to; };
      while (kept.head < comparable &&
             (taken(kept.head) || same_row_again(lines.rows[kept.head], resume->old.rows[kept.head],
                                                 resume->moved_last_piece == kept.head))) {
        ++kept.head;
      }
      // The old rows left are no longer read: their lists serve the next key.
      resume->old.rows.clear();
      resume->old.starts.clear();
      cache.storage.rows = std::move(resume->old.rows);
      cache.storage.starts = std::move(resume->old.starts);
      return ParagraphLines{.lines = std::move(lines),
                            .inputs = std::move(inputs),
                            .old = std::move(kept),
                            .inputs_held = true};
    }
  }
  return ParagraphLines{.lines = build_lines_from(ctx, paragraph, frame, anchors),
                        .inputs = std::move(inputs),
                        .inputs_held = held};
}

void keep_paragraph_lines(LineCache& cache, std::uint64_t para, ParagraphLines&& lines,
                          std::vector<InlineItem> items, bool near_page_break, ItemSources sources) {
  const bool edited = cache.reuse && para >= cache.edited_first && para < cache.edited_end;
  std::erase(cache.kept_for_edit, para);
  if (!lines.inputs || (!near_page_break && !edited)) {
    cache.forget(para);
    return;
  }
  if (edited) {
    // The paragraphs an earlier edit changed are laid out like any other
    // from now on.
    std::erase_if(cache.kept_for_edit, [&](std::uint64_t key) {
      if (key >= cache.edited_first && key < cache.edited_end) return false;
      cache.forget(key);
      return true;
    });
    if (!near_page_break) cache.kept_for_edit.push_back(para);
  }
  // A row's pieces grew one by one, up to twice what they hold. Kept for a
  // page break, the rows may stay for many layouts: they are held to their
  // size. The paragraph being typed in is kept again at every key, its new
  // rows a few among the old, and is one.
  if (!edited) {
    for (LineRow& row : lines.lines.rows) {
      if (row.pieces.capacity() > row.pieces.size()) row.pieces.shrink_to_fit();
    }
  }
  // Filled in place: the entry lent to the paragraph's flow mostly holds
  // the same inputs, and moving whole entries in and out costs more than
  // the few lists that change.
  CachedLines* kept = cache.entry(para);
  if (kept == nullptr) return;
  if (!lines.inputs_held) kept->inputs = std::move(*lines.inputs);
  kept->items = std::move(items);
  kept->lines = std::move(lines.lines);
  if (lines.marks.size() == kept->lines.rows.size()) {
    kept->marks = std::move(lines.marks);
  } else {
    kept->marks.clear();
  }
  kept->jc = lines.jc;
  kept->sources = std::move(sources);
}

RowsHold rows_hold(std::span<const LineRow> rows) {
  RowsHold hold;
  for (const LineRow& row : rows) {
    for (const RowPiece& piece : row.pieces) {
      if (piece.image() != nullptr) hold.images = true;
      if (piece.check_box() != nullptr) hold.check_boxes = true;
    }
  }
  return hold;
}

std::optional<KeptRows> KeptRows::find(OldPlacement& old, std::span<const LineRow> rows, const OldRows& from,
                                       velm_style::ParaJustify jc, RowsHold hold) {
  const std::size_t n = rows.size();
  const std::size_t old_n = from.marks.size();
  if (n == 0 || old_n == 0 || from.jc != jc || old.lines.size() != old_n || old.pages.empty()) {
    return std::nullopt;
  }
  if (from.head > from.tail || from.tail > n || from.head > from.old_tail || from.old_tail > old_n ||
      n - from.tail != old_n - from.old_tail) {
    return std::nullopt;
  }
  // Where each old row's marks begin, walking the old line boxes; the new
  // row an old one stands for (the same index before the rebuilt stretch,
  // shifted after it) takes them as the walk passes.
  std::vector<Source> sources(n);
  bool any = false;
  std::size_t page = 0;
  bool open = false;  // a row was found on `page`
  std::size_t glyph = 0;
  std::size_t rect = 0;
  for (std::size_t m = 0; m < old_n; ++m) {
    const LineBox& line = old.lines[m];
    if (!is_on_layout_grid(line.top) || line.page < old.page || line.page - old.page >= old.pages.size()) {
      return std::nullopt;
    }
    const auto at = static_cast<std::size_t>(line.page - old.page);
    if (!open || at != page) {
      if (open) {
        // The rows on the page before fill it to its end.
        if (at != page + 1 || glyph != old.pages[page].glyphs.size() ||
            rect != old.pages[page].rects.size()) {
          return std::nullopt;
        }
      }
      page = at;
      open = true;
      glyph = page == 0 ? old.start_glyphs : 0;
      rect = page == 0 ? old.start_rects : 0;
    }
    const std::size_t row_glyph = glyph;
    const std::size_t row_rect = rect;
    glyph += from.marks[m].glyphs;
    rect += from.marks[m].rects;
    const bool in_head = m < from.head;
    if (!in_head && m < from.old_tail) continue;
    const std::size_t i = in_head ? m : m - from.old_tail + from.tail;
    const LineRow& row = rows[i];
    // Rows sharing a band take their heights from each other.
    if (row.same_band_next || (i > 0 && rows[i - 1].same_band_next)) continue;
    // Pictures are placed beside the glyphs and rectangles: such rows are placed.
    if (hold.images &&
        std::ranges::any_of(row.pieces, [](const RowPiece& piece) { return piece.image() != nullptr; })) {
      continue;
    }
    const std::int64_t shift = in_head ? 0 : from.char_shift;
    if (static_cast<std::int64_t>(line.first_char) + shift != row.first_char ||
        static_cast<std::int64_t>(line.end_char) + shift != row.end_char) {
      continue;
    }
    // Filled in place: most rows are kept, and a whole record built aside
    // and copied over costs a block copy each.
    Source& source = sources[i];
    source.page = page;
    source.glyph = row_glyph;
    source.rect = row_rect;
    source.marks = from.marks[m];
    source.old_row = m;
    source.char_shift = shift;
    source.kept = true;
    any = true;
  }
  // The rows on the last page end where the next checkpoint was taken.
  if (old.page + page != old.end_page || glyph != old.end_glyphs || rect != old.end_rects ||
      glyph > old.pages[page].glyphs.size() || rect > old.pages[page].rects.size()) {
    return std::nullopt;
  }
  if (!any) return std::nullopt;
  return KeptRows(old, std::move(sources), hold.check_boxes);
}

namespace {

// Counts `count` marks moved unshifted from old index `from` to new index
// `to` of the same page's list, whose paragraph begins at `start`.
void note_unmoved(UnmovedMarks& unmoved, std::uint64_t start, std::uint64_t to, std::uint64_t from,
                  std::uint64_t count) {
  if (count == 0) return;
  if (to == from && to == start + unmoved.head) unmoved.head += count;
  if (unmoved.tail == 0 || unmoved.now_end != to || unmoved.old_end != from) unmoved.tail = 0;
  unmoved.tail += count;
  unmoved.now_end = to + count;
  unmoved.old_end = from + count;
}

// Appends `count` marks of `from` from index `first`. A kept row's glyphs
// go by the dozen and are trivial values: the range insert copies them as
// one block straight into place, where making room first would write each
// twice.
template <class Mark>
void append_marks(std::vector<Mark>& to, const std::vector<Mark>& from, std::size_t first,
                  std::size_t count) {
  static_assert(std::is_trivial_v<Mark>, "kept marks are copied as bytes");
  const Mark* begin = from.data() + first;
  to.insert(to.end(), begin, begin + count);
}

}  // namespace

bool KeptRows::move_row(std::size_t row, float top, LayoutPage& page, std::uint64_t page_index,
                        std::uint64_t para, std::vector<LineBox>& lines) {
  Source& source = sources_[row];
  if (!source.kept || source.moved || !is_on_layout_grid(top)) return false;
  source.moved = true;
  LineBox& line = old_->lines[source.old_row];
  const float dy = top - line.top;
  const LayoutPage& from = old_->pages[source.page];
  // A row that stands where it stood (those before the edit, mostly) takes
  // its marks as they were; on the page it came from, the relayout's splice
  // need not write them back.
  const bool same_page = source.page == 0 && page_index == old_->page;
  const auto moved_in = [dy, same_page](auto& to_list, const auto& from_list, std::size_t first,
                                        std::size_t count, std::uint64_t start, UnmovedMarks& unmoved) {
    // A row that moved writes each mark once, moved as it is copied.
    if (dy != 0) {
      append_lowered(to_list, from_list, first, count, dy);
      return;
    }
    const std::size_t at = to_list.size();
    append_marks(to_list, from_list, first, count);
    if (same_page) note_unmoved(unmoved, start, at, first, count);
  };
  moved_in(page.glyphs, from.glyphs, source.glyph, source.marks.glyphs, old_->start_glyphs,
           old_->unmoved_glyphs);
  moved_in(page.rects, from.rects, source.rect, source.marks.rects, old_->start_rects, old_->unmoved_rects);
  // A kept row is its old row, pieces and all, so without a check box
  // among the rows its old line box holds none.
  if (check_boxes_) {
    if (line_has_checkbox(line)) ++old_->moved_checkbox_lines;
  } else {
#ifndef NDEBUG
    if (line_has_checkbox(line)) velm_base::fatal("a kept row's line box holds a check box its rows lack");
#endif
  }
  ++old_->moved_rows;
  line.top = top;
  line.page = page_index;
  line.para_key = para;
  if (source.char_shift != 0) {
    const auto moved = [shift = source.char_shift](std::uint32_t& value) {
      value = static_cast<std::uint32_t>(static_cast<std::int64_t>(value) + shift);
    };
    moved(line.first_char);
    moved(line.end_char);
    for (RunBox& run : line.runs) {
      moved(run.first_char);
      moved(run.end_char);
    }
  }
  lines.push_back(std::move(line));
  return true;
}

}  // namespace velm_layout
