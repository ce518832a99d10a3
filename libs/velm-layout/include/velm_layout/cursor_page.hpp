#pragma once
// The page cursor: the state one layout pass carries from block to block,
// the output lists being filled and the position on the current page.
// Paragraph flow, table flow and section switches move it; a checkpoint
// copies what a block can change of it.

#include <cstdint>
#include <optional>
#include <vector>

#include <velm_numbering/state.hpp>

#include "velm_layout/border_group.hpp"
#include "velm_layout/cell_box.hpp"
#include "velm_layout/doc_layout.hpp"
#include "velm_layout/float_area.hpp"
#include "velm_layout/page_marks.hpp"
#include "velm_layout/prev_para_spacing.hpp"

namespace velm_layout {

struct PageCursor {
  std::vector<LayoutPage> pages;
  std::vector<LineBox> lines;
  // The index `lines` starts at: a resumed pass collects its own lines
  // while the ones before stay in the old layout's list.
  std::uint64_t first_line = 0;
  std::vector<std::uint64_t> section_first_pages;
  std::vector<ListMarkerBox> list_markers;
  std::vector<CellBox> cell_boxes;
  std::vector<FloatArea> floats;  // floats that take space away from text
  PrevParaSpacing prev_style;
  std::optional<BorderGroup> border_group;
  PageGeometry geometry;
  bool pending_mandatory = false;  // the pending space is added even at a page top
  FootnoteIds placed_footnotes;    // footnotes whose space is already reserved
  velm_numbering::ListCounters list_counters;
  std::uint64_t para_no = 0;
  std::uint64_t section = 0;
  float text_left = 0;
  float text_width = 0;
};

// Moves to the next page (appending an empty one when the list ends there)
// and takes from it the carried space it can hold.
void new_page(PageGeometry& geometry, std::vector<LayoutPage>& pages);

// The cursor's checkpoint before a block.
BlockLayout take_checkpoint(const PageCursor& cursor);

// Copies the checkpoint's state back into the cursor and truncates the
// output lists to the checkpoint's lengths.
void restore_checkpoint(PageCursor& cursor, const BlockLayout& checkpoint);

}  // namespace velm_layout
