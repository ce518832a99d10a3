#pragma once
// Blocks an incremental pass moves instead of flowing them again: a block
// that stood whole on one page moved up or down it, and a paragraph whose
// rows are dealt again onto the pages from their kept heights and marks.

#include <cstdint>
#include <optional>

#include "incr_tail.hpp"
#include "velm_layout/block_list.hpp"
#include "velm_layout/cursor_page.hpp"
#include "velm_layout/hf_space.hpp"
#include "velm_layout/line_reuse.hpp"
#include "velm_layout/para_breaks.hpp"

namespace velm_layout::relayout_detail {

// How far block `index` (old checkpoints `a` before and `b` after it) can
// be moved whole to where the cursor stands, when it still fits there.
std::optional<float> block_move(const PageCursor& cursor, const HfClaim& claim, std::uint64_t index,
                                const LayoutBlock& block, const BlockLayout& a, const BlockLayout& b,
                                const OldTail& tail);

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
                                    const OldTail& tail, const KeptBreaks& kept);

// Deals the rows onto the pages as paragraph flow deals rows it places
// where they are dealt, and moves each row's old marks and line box there.
// Returns the check-box lines it moved, counted only with
// `count_checkboxes`. Releases the paragraph's kept lines when it ends away
// from a page break (`LineCache::release`): the rows it is dealt from stay,
// and lines kept for every paragraph a break once touched would only grow
// the memory held.
std::uint64_t deal_block(PageCursor& cursor, OldTail& tail, const BlockLayout& a, const BlockLayout& b,
                         const DealtRows& dealt, LineCache& lines_kept, bool count_checkboxes);

// Where each row of table block `index` (old checkpoints `a`, `b`) stood
// when every row was placed whole: the old page, top and first marks of
// each, read from the rows kept at the table's last flow and checked
// against the old layout between the checkpoints. Made only when the
// cursor reaches the table as it was reached then but for where on its
// pages (nothing else drawn in its stretch: no float, border group,
// picture, list label or section switch), so that flowing it again would
// lay out the same rows and place each whole where `deal_table` puts it.
struct TableRowSource {
  std::uint64_t page = 0;  // old page index
  float top = 0;
  std::uint64_t glyph = 0;
  std::uint64_t rect = 0;
  std::uint64_t line = 0;  // old line index
  std::uint64_t cell = 0;  // old cell box index
};
struct DealtTable {
  const TableBreaks* rows = nullptr;
  std::vector<TableRowSource> sources;
};
std::optional<DealtTable> dealt_table(const PageCursor& cursor, const HfClaim& claim, std::uint64_t index,
                                      const LayoutBlock& block, const BlockLayout& a, const BlockLayout& b,
                                      const OldTail& tail, const KeptTableBreaks& kept);

// Places the rows as the table's flow places rows whole, after the space
// pending before it, and moves each row's old marks, lines and cell boxes
// there. Returns the check-box lines it moved, counted only with
// `count_checkboxes`.
std::uint64_t deal_table(PageCursor& cursor, OldTail& tail, const BlockLayout& a, const BlockLayout& b,
                         const DealtTable& dealt, bool count_checkboxes);

// Moves the old marks, lines and list markers of the block between the
// checkpoints `a` and `b` onto the cursor's page, `dy` lower, and leaves the
// cursor where `b` was, as moved. Returns the check-box lines it moved,
// counted only with `count_checkboxes`.
std::uint64_t move_block(PageCursor& cursor, OldTail& tail, const BlockLayout& a, const BlockLayout& b,
                         float dy, bool count_checkboxes);

}  // namespace velm_layout::relayout_detail
