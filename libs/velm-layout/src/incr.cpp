// Incremental relayout: resume, converge, splice.

#include "velm_layout/incr.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <span>
#include <type_traits>
#include <utility>

#include <velm_base/fatal.hpp>

#include "block_flow.hpp"
#include "incr_moves.hpp"
#include "incr_splice.hpp"
#include "incr_tail.hpp"
#include "velm_layout/cursor_page.hpp"
#include "velm_layout/line_reuse.hpp"
#include "velm_layout/pagination.hpp"

namespace velm_layout {

using namespace relayout_detail;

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

// Moves block `i`'s old layout (old checkpoints `a` and `b`) to where the
// cursor stands, whole or its rows dealt again onto the pages, when that
// places exactly what flowing it would. Returns the rows dealt (none for a
// block moved whole), or nothing when the block must be flowed.
std::optional<std::uint64_t> move_old_block(PageCursor& cursor, OldTail& tail, LayoutContext& ctx,
                                            const HfClaim& claim, std::size_t i, const LayoutBlock& block,
                                            const BlockLayout& a, const BlockLayout& b,
                                            CheckBoxTally& checkboxes) {
  const bool count_checkboxes = checkboxes.counting;
  if (const auto dy = block_move(cursor, claim, i, block, a, b, tail)) {
    checkboxes.before_move(cursor.lines);
    checkboxes.after_move(cursor.lines, move_block(cursor, tail, a, b, *dy, count_checkboxes));
    return 0;
  }
  if (const auto dealt = dealt_rows(cursor, claim, i, block, a, b, tail, ctx.breaks)) {
    checkboxes.before_move(cursor.lines);
    checkboxes.after_move(cursor.lines,
                          deal_block(cursor, tail, a, b, *dealt, ctx.line_cache, count_checkboxes));
    return dealt->breaks->rows.size();
  }
  if (const auto dealt = dealt_table(cursor, claim, i, block, a, b, tail, ctx.table_breaks)) {
    checkboxes.before_move(cursor.lines);
    checkboxes.after_move(cursor.lines, deal_table(cursor, tail, a, b, *dealt, count_checkboxes));
    return dealt->rows->rows.size();
  }
  return std::nullopt;
}

// A paragraph edited in place (one block for one, the same paragraph key):
// the rows its building kept before the edit and joined again after it can
// move their old marks too.
bool edited_in_place(const ChangedBlocks& r, std::size_t i, const std::vector<BlockLayout>& old,
                     const std::vector<LayoutBlock>& blocks, bool stale) {
  return i == r.first && r.old_count == 1 && r.new_count == 1 && i + 1 < old.size() && !stale &&
         old[i].para_no == blocks[i].para_no;
}

// What a splice shifts of a checkpoint: its list lengths, page and key.
bool same_lengths(const BlockLayout& a, const BlockLayout& b) {
  return a.n_pages == b.n_pages && a.geometry.page == b.geometry.page && a.para_no == b.para_no &&
         a.n_glyphs == b.n_glyphs && a.n_rects == b.n_rects && a.n_images == b.n_images &&
         a.n_shapes == b.n_shapes && a.n_lines == b.n_lines && a.n_markers == b.n_markers &&
         a.n_cells == b.n_cells;
}

void take_lengths(BlockLayout& to, const BlockLayout& from) {
  to.geometry.page = from.geometry.page;
  to.para_no = from.para_no;
  to.n_pages = from.n_pages;
  to.n_glyphs = from.n_glyphs;
  to.n_rects = from.n_rects;
  to.n_images = from.n_images;
  to.n_shapes = from.n_shapes;
  to.n_lines = from.n_lines;
  to.n_markers = from.n_markers;
  to.n_cells = from.n_cells;
}

// The checkpoint stale block `k` of `previous` was placed from, when the
// last pass recorded it and the block's checkpoint is still the one it
// recorded with it.
const BlockLayout* stale_placement(const std::vector<StaleCheckpoint>& kept, const DocLayout& previous,
                                   std::size_t k) {
  for (const StaleCheckpoint& entry : kept) {
    if (entry.block == k && k < previous.blocks.size() && entry.here == previous.blocks[k]) {
      return &entry.placed;
    }
  }
  return nullptr;
}

// The stale blocks' placements a pass that joined the old layout at old
// block `j` carries on to `layout`: those of the blocks still stale after
// `j`, numbered and shifted as the splice shifted their checkpoints.
template <class IsStale>
std::vector<StaleCheckpoint> carried_placements(std::vector<StaleCheckpoint> kept, std::size_t j,
                                                std::int64_t db, const DocLayout& layout,
                                                const IsStale& is_stale) {
  std::erase_if(kept, [&](StaleCheckpoint& entry) {
    if (entry.block <= j || !is_stale(entry.block)) return true;
    const auto now = static_cast<std::size_t>(shifted(entry.block, db));
    if (now >= layout.blocks.size()) return true;
    // Once it takes the shifted lengths, the recorded checkpoint must be
    // the layout's: compared in place, as every pass does this, so a key
    // copies no checkpoint.
    take_lengths(entry.here, layout.blocks[now]);
    if (!(entry.here == layout.blocks[now])) return true;
    entry.block = now;
    take_lengths(entry.placed, entry.here);
    return false;
  });
  return kept;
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
                                    const LayoutParts& parts, const FootnotesPart& footnotes,
                                    RelayoutReach reach) {
  if (!changed) return RelayoutResult{std::move(previous), true, 0, 0, 0, reach.stale_blocks};
  ctx.media = parts.media;
  std::vector<StaleCheckpoint> kept_stale = std::move(ctx.stale_checkpoints);
  ctx.stale_checkpoints.clear();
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
    ctx.table_breaks.shift(at, delta);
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
  checkboxes.counting = checkbox_lines_before != 0;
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
        ctx.stale_checkpoints =
            carried_placements(std::move(kept_stale), *old_index, db, result.layout, is_stale);
        return counted(std::move(result));
      }
      if (old_index && cursor.geometry.page >= reach.page_limit &&
          can_stop_at(cursor, previous.blocks[*old_index], old_section_count)) {
        // The old layout from here on stays in place, shifted as if the
        // pass had joined it, and this block's checkpoint becomes the
        // cursor's: the state a later pass resumes from.
        BlockLayout here = take_checkpoint(cursor);
        const BlockLayout* recorded =
            is_stale(*old_index) ? stale_placement(kept_stale, previous, *old_index) : nullptr;
        RelayoutResult result{splice(cursor, tail, previous, resume, *old_index, claim, fresh,
                                     blocks[i].para_no, checkbox_lines_before, checkboxes),
                              true};
        // The old checkpoint, shifted, says where this block's marks stand,
        // unless it was stale itself: then the one recorded with it does.
        std::optional<BlockLayout> placed;
        if (!is_stale(*old_index)) {
          placed = std::move(result.layout.blocks[i]);
        } else if (recorded != nullptr) {
          placed = *recorded;
          take_lengths(*placed, result.layout.blocks[i]);
        }
        result.layout.blocks[i] = std::move(here);
        result.stale_blocks = stale_after(*old_index);
        result.stale_blocks.insert(result.stale_blocks.begin(), i);
        ctx.stale_checkpoints =
            carried_placements(std::move(kept_stale), *old_index, db, result.layout, is_stale);
        if (placed && same_lengths(*placed, result.layout.blocks[i])) {
          ctx.stale_checkpoints.insert(ctx.stale_checkpoints.begin(),
                                       StaleCheckpoint{i, result.layout.blocks[i], std::move(*placed)});
        }
        return counted(std::move(result));
      }
    }
    fresh.push_back(take_checkpoint(cursor));
    // An unchanged paragraph the edit only moved up or down its page keeps
    // its old layout, moved; one that now breaks elsewhere is flowed again.
    // The stale block's old checkpoint was replaced by a new one, so its old
    // marks do not stand where that checkpoint says.
    const bool old_usable = old_index && *old_index + 1 < previous.blocks.size() && !is_stale(*old_index);
    // A stale block whose marks stand where a recorded checkpoint says
    // moves from there like any other (a pass over the stale stretch
    // alone counts its first block as changed; it changed nothing).
    const std::optional<std::size_t> stale_index =
        old_index ? old_index
                  : (reach.stale_only && i == r.first ? std::optional<std::size_t>(i) : std::nullopt);
    if (!old_usable && stale_index && *stale_index + 1 < previous.blocks.size() && is_stale(*stale_index)) {
      if (const BlockLayout* placed = stale_placement(kept_stale, previous, *stale_index)) {
        const BlockLayout& b = previous.blocks[*stale_index + 1];
        if (const auto rows =
                move_old_block(cursor, tail, ctx, claim, i, blocks[i], *placed, b, checkboxes)) {
          ++moved;
          moved_rows += *rows;
          release_pages_before(cursor, tail, b);
          continue;
        }
      }
    }
    if (old_usable) {
      const BlockLayout& b = previous.blocks[*old_index + 1];
      if (const auto rows = move_old_block(cursor, tail, ctx, claim, i, blocks[i],
                                           previous.blocks[*old_index], b, checkboxes)) {
        ++moved;
        moved_rows += *rows;
        release_pages_before(cursor, tail, b);
        continue;
      }
    }
    ++flowed;
    // A block flowed places its rows onto the page: the page takes the
    // largest released list first when it has less room. A block moved
    // takes a spare only when its marks do not fit (`room_for`): given
    // before every block, the page was copied into each larger list that
    // came free as the pass released old pages, often twice a page.
    give_room(cursor, tail);
    std::optional<OldPlacement> placement;
    if (old_usable) {
      placement =
          old_placement_of(tail, blocks[i], previous.blocks[*old_index], previous.blocks[*old_index + 1]);
    } else if (edited_in_place(r, i, previous.blocks, blocks, is_stale(i))) {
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
  return counted(RelayoutResult{
      finish_to_end(cursor, tail, previous, resume, claim, fresh, checkbox_lines_before, checkboxes), true});
}

}  // namespace velm_layout
