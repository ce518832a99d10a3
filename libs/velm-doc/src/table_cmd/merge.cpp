// Merging a rectangular region of cells into one, and the shared pieces of
// merging and splitting.

#include <velm_doc/table_cmd.hpp>

#include <algorithm>
#include <limits>
#include <string>

#include <velm_base/number.hpp>
#include <velm_doc/insert.hpp>

#include "../model_access.hpp"
#include "caret.hpp"
#include "cells.hpp"
#include "common.hpp"

namespace velm_doc {

namespace {

using velm_wml::WmlBlock;
using velm_wml::WmlCell;
using velm_wml::WmlParagraph;

// Content of a loaded cell the replacement cells could not carry over.
bool holds_untyped_content(const WmlCell& cell) {
  // A nested table passes this check; it is `cell_paragraphs` that turns it away, when it meets a
  // block that is not of kind `Para`. Anything held in `kept` is enough to refuse the cell,
  // whatever its blocks are.
  if (!cell.kept.empty()) return true;
  return std::any_of(cell.blocks.begin(), cell.blocks.end(), [](const auto& entry) {
    const auto& value = detail::base(entry.second);
    return !std::holds_alternative<WmlParagraph>(value) && !std::holds_alternative<velm_wml::WmlTable>(value);
  });
}

// Walks the slots from the first and returns the first visible one lying in `block`, or null when
// there is none. The pointer goes into `doc.slots`, so it must be used before the slots change.
const Slot* slot_of_block(const Doc& doc, NodeRef block) {
  for (const Slot& slot : doc.slots) {
    if (!slot_is_visible(doc, slot)) continue;
    if (detail::slot_in_node(slot, block)) return &slot;
  }
  return nullptr;
}

// What `merge_cells` has to know about one row, read before any cell is removed. An empty `after`
// means the region reaches the end of the row, so the merged cell is put in last.
struct RegionRow {
  NodeRef row;
  std::vector<NodeRef> cells;
  std::optional<velm_wml::WmlTcPr> tc_pr;  // of the first region cell
  std::optional<NodeRef> after;            // the cell following the region
  std::optional<velm_wml::WmlPPr> ppr;     // of the first region cell's first paragraph
};

}  // namespace

namespace detail {

// Empty both when the cell has no first paragraph and when that paragraph has no properties of its
// own; callers cannot tell the two apart.
std::optional<velm_wml::WmlPPr> first_para_props(const Doc& doc, NodeRef cell) {
  const WmlParagraph* first = first_para_of_cell(doc.slots, cell);
  return first ? first->ppr : std::nullopt;
}

// The result runs parallel to `cells`: entry `c` belongs to `cells[c]`, and a cell that no slot
// names gets an empty entry, so callers may index it by cell.
std::vector<std::optional<velm_wml::WmlPPr>> first_para_props_of(const Doc& doc,
                                                                 std::span<const ChildRef> cells) {
  // One walk over the slots finds each cell's first slot, as a walk per
  // cell would: a row's cells lie side by side, so it stops soon after the
  // first is met, where a walk per cell passed every slot before the table
  // once per cell.
  std::vector<const WmlParagraph*> first(cells.size(), nullptr);
  std::vector<bool> met(cells.size(), false);
  std::size_t left = cells.size();
  for (const Slot& slot : doc.slots) {
    if (left == 0) break;
    if (slot.cell_uids.empty()) continue;
    // Only the last entry of `cell_uids` is compared, so a slot that lists a wanted cell further
    // out does not count for that cell.
    const NodeRef cell = slot.cell_uids.back().cell;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (met[c] || cells[c].ref != cell) continue;
      // `met` is kept apart from `first` because a cell's first slot may have no paragraphs. The
      // cell is then settled with a null pointer, and a later slot must not fill it in.
      met[c] = true;
      --left;
      first[c] = slot.paras.empty() ? nullptr : &slot.paras.front();
    }
  }
  std::vector<std::optional<velm_wml::WmlPPr>> props;
  props.reserve(cells.size());
  for (const WmlParagraph* paragraph : first)
    props.push_back(paragraph != nullptr ? paragraph->ppr : std::nullopt);
  return props;
}

// Blocks are numbered from 0 in the order of `paras`. The paragraphs are moved out of the list,
// which is taken by value.
WmlCell cell_with_blocks(std::optional<velm_wml::WmlTcPr> tc_pr, std::vector<WmlParagraph> paras) {
  WmlCell cell;
  cell.tc_pr = std::move(tc_pr);
  // An empty list still yields a cell with one empty paragraph, so the cell is never without a
  // block.
  if (paras.empty()) paras.emplace_back();
  std::uint32_t position = 0;
  // Each paragraph is moved into a block made in place: GCC 12 takes a moved
  // block temporary's table alternative as read before set.
  for (WmlParagraph& paragraph : paras) {
    auto& placed = cell.blocks.emplace_back();
    placed.first = position++;
    placed.second.emplace<WmlParagraph>(std::move(paragraph));
  }
  return cell;
}

WmlParagraph empty_paragraph(std::optional<velm_wml::WmlPPr> ppr) {
  WmlParagraph paragraph;
  paragraph.ppr = std::move(ppr);
  // The properties may be copied from a paragraph already in the document; clearing `node` keeps
  // the copy from naming the element of its source.
  if (paragraph.ppr) paragraph.ppr->node = velm_wml::kNoNode;
  return paragraph;
}

// Adds up the spans from the left and tests each cell as a half-open range. With spans 1, 2, 1,
// column 2 misses [0, 1) and falls in [1, 3), giving index 1 and span 2. Counting starts at the
// first cell, so columns skipped before it are not included, and a column past the last cell gives
// nothing.
std::optional<CoveringCell> cell_covering_column(const std::vector<ChildRef>& cells, std::uint64_t column) {
  std::uint64_t start = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // A cell without a model counts as one column wide and is returned without properties.
    const auto* tc_pr = cells[i].cell ? &cells[i].cell->tc_pr : nullptr;
    const std::uint64_t span = tc_pr ? velm_wml::grid_span(*tc_pr) : 1;
    if (column >= start && column < start + span) {
      return CoveringCell{cells[i].ref, i, span, tc_pr ? *tc_pr : std::nullopt};
    }
    start += span;
  }
  return std::nullopt;
}

namespace {

std::uint64_t skipped_columns(const std::optional<std::string>& text) {
  if (!text) return 0;
  // Text that does not parse counts as 0, and larger numbers are held at 63, so "100" gives 63.
  return std::min<std::uint64_t>(velm_base::parse_unsigned_u64(*text).value_or(0), 63);
}

}  // namespace

std::uint64_t grid_before(const std::optional<velm_wml::WmlTrPr>& tr_pr) {
  return tr_pr ? skipped_columns(tr_pr->gridBefore) : 0;
}

std::uint64_t grid_after(const std::optional<velm_wml::WmlTrPr>& tr_pr) {
  return tr_pr ? skipped_columns(tr_pr->gridAfter) : 0;
}

}  // namespace detail

// All or nothing: one block that cannot be represented as paragraphs refuses the whole cell, so
// that a merge never drops content silently. The paragraphs are copied and the document stays as
// it is.
std::optional<std::vector<WmlParagraph>> cell_paragraphs(const Doc& doc, NodeRef cell) {
  if (cell.is_src()) {
    const WmlCell* model = find_cell(doc, cell.uid);
    if (!model || holds_untyped_content(*model)) return std::nullopt;
  }
  const auto blocks = cell_blocks_at(doc, cell);
  if (!blocks) return std::nullopt;
  std::vector<WmlParagraph> out;
  for (const BlockRef& block : *blocks) {
    if (block.kind != BlockKind::Para) return std::nullopt;
    const Slot* slot = slot_of_block(doc, block.ref);
    if (!slot) return std::nullopt;
    out.insert(out.end(), slot->paras.begin(), slot->paras.end());
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// Keeps the order and gives the first `r` groups one paragraph more. Seven paragraphs in three
// groups give q = 2 and r = 1, so 3, 2 and 2; two in three groups give 1, 1 and 0, so a group may
// be empty.
std::vector<std::vector<WmlParagraph>> distribute_paragraphs(std::vector<WmlParagraph> paras,
                                                             std::uint64_t n) {
  std::vector<std::vector<WmlParagraph>> groups(n);
  // Has to come before the division by `n`.
  if (n == 0) return groups;
  const std::uint64_t q = paras.size() / n;
  const std::uint64_t r = paras.size() % n;
  std::size_t next = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t take = q + (i < r ? 1 : 0);
    for (std::uint64_t k = 0; k < take; ++k) groups[i].push_back(std::move(paras[next++]));
  }
  return groups;
}

// The region is given in grid columns, not cell indexes. Everything is read and checked first, and
// the cells are exchanged afterwards in one batch.
TableCmdResult merge_cells(Doc& doc, NodeRef table, GridPos anchor, std::uint64_t nr, std::uint64_t nc) {
  if (nr == 0 || nc == 0 || (nr == 1 && nc == 1))
    return std::unexpected(detail::table_error(TableEditErrorKind::InvalidRegion));
  const auto widths = grid_widths(doc, table);
  if (!widths) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  const std::uint64_t c0 = anchor.col;
  const std::uint64_t r0 = anchor.row;
  // Compared by subtraction so that a huge `nc` cannot overflow `c0 + nc`; the first test keeps
  // the subtraction itself from wrapping. The row check below works the same way.
  if (c0 > widths->size() || nc > widths->size() - c0)
    return std::unexpected(detail::table_error(TableEditErrorKind::InvalidRegion));
  const auto rows = table_rows_at(doc, table);
  if (!rows) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  if (r0 > rows->size() || nr > rows->size() - r0)
    return std::unexpected(detail::table_error(TableEditErrorKind::InvalidRegion));

  std::vector<RegionRow> region;
  std::vector<WmlParagraph> paragraphs;
  for (std::uint64_t r = r0; r < r0 + nr; ++r) {
    const auto cells = row_cells_at(doc, (*rows)[r].ref);
    if (!cells) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
    RegionRow entry;
    entry.row = (*rows)[r].ref;
    bool starts = false;
    bool ends = false;
    std::uint64_t start = 0;
    for (std::size_t i = 0; i < cells->size(); ++i) {
      const ChildRef& cell = (*cells)[i];
      const std::uint64_t span = cell.cell ? velm_wml::grid_span(cell.cell->tc_pr) : 1;
      const std::uint64_t end = start + span;
      // True for a cell that overlaps the region at all, even one that sticks out of it; `starts`
      // and `ends` sort those out.
      if (end > c0 && start < c0 + nc) {
        if (cell.cell && cell.cell->tc_pr && cell.cell->tc_pr->vMerge)
          return std::unexpected(detail::table_error(TableEditErrorKind::InvalidRegion));
        if (entry.cells.empty()) entry.tc_pr = cell.cell ? cell.cell->tc_pr : std::nullopt;
        entry.cells.push_back(cell.ref);
        // The region's edges must fall on cell edges in each row. With spans 2 and 1, a region at
        // column 1 of width 2 overlaps the first cell, but that cell starts at 0, so `starts`
        // stays false and the merge is refused.
        starts = starts || start == c0;
        ends = ends || end == c0 + nc;
      } else if (start >= c0 + nc && !entry.after) {
        entry.after = cell.ref;
      }
      start = end;
    }
    if (entry.cells.empty() || !starts || !ends)
      return std::unexpected(detail::table_error(TableEditErrorKind::InvalidRegion));
    region.push_back(std::move(entry));
  }
  // Paragraphs are gathered row by row and from left to right, which becomes their order in the
  // merged cell.
  for (RegionRow& entry : region) {
    entry.ppr = detail::first_para_props(doc, entry.cells.front());
    for (const NodeRef cell : entry.cells) {
      auto own = cell_paragraphs(doc, cell);
      if (!own) return std::unexpected(detail::table_error(TableEditErrorKind::InvalidRegion));
      for (WmlParagraph& paragraph : *own) paragraphs.push_back(std::move(paragraph));
    }
  }
  // Summed in 64 bits and then held at the 32-bit maximum, so many wide columns cannot wrap to a
  // small width.
  std::uint64_t total = 0;
  for (std::uint64_t c = c0; c < c0 + nc; ++c) total += (*widths)[c];
  const auto total_width =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(total, std::numeric_limits<std::uint32_t>::max()));

  // Each check that answers `InvalidRegion` lies above this point; from here on the cells are
  // changed.
  detail::ChangeBatch changes(doc);
  const auto malformed = std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  // `after` lies outside the region, so it still stands as the anchor once the region's cells are
  // gone.
  for (const RegionRow& entry : region) {
    for (const NodeRef cell : entry.cells) {
      if (!changes.remove(cell)) return malformed;
    }
  }
  std::optional<Uid> caret_cell;
  // Each row gets one cell. A region of 2 rows and 3 columns becomes two cells with `gridSpan` 3:
  // the upper one holds all the text, the lower one an empty paragraph with the properties of that
  // row's first region cell.
  for (std::size_t i = 0; i < region.size(); ++i) {
    RegionRow& entry = region[i];
    const bool first_row = i == 0;
    std::vector<WmlParagraph> content;
    if (first_row) {
      content = std::move(paragraphs);
    } else {
      content.push_back(detail::empty_paragraph(entry.ppr));
    }
    const auto inserted = changes.insert(
        entry.row, entry.after, merged_cell(entry.tc_pr, total_width, nc, nr, first_row, std::move(content)));
    if (!inserted) return malformed;
    if (first_row) caret_cell = inserted;
  }
  changes.commit();
  // `caret_cell` is set here because `nr` is at least 1, so the first pass of the loop has run.
  return detail::caret_in(doc, NodeRef::new_node(*caret_cell), first_para_of_node(doc, table).value_or(0));
}

// Starts from the copied properties, so whatever is not overwritten below, such as other
// formatting, carries over to the merged cell.
WmlCell merged_cell(std::optional<velm_wml::WmlTcPr> tc_pr, std::uint32_t total_width, std::uint64_t cols,
                    std::uint64_t rows, bool first_row, std::vector<WmlParagraph> paras) {
  velm_wml::WmlTcPr props = tc_pr.value_or(velm_wml::WmlTcPr{});
  props.node = velm_wml::kNoNode;
  props.tcW = velm_wml::WmlWidth{std::to_string(total_width), "dxa"};
  // A single column drops a copied `gridSpan` instead of writing "1".
  if (cols >= 2) {
    props.gridSpan = std::to_string(cols);
  } else {
    props.gridSpan.reset();
  }
  if (rows >= 2) {
    // In WordprocessingML "restart" opens a vertical merge, and a `vMerge` without a value
    // continues the one above.
    props.vMerge = first_row ? std::string("restart") : std::string();
  } else {
    props.vMerge.reset();
  }
  return detail::cell_with_blocks(std::move(props), std::move(paras));
}

}  // namespace velm_doc
