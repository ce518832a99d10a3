#pragma once
// A laid-out document: pages with what is painted on them, the line, run,
// list-marker and cell boxes the caret and hit tests read, the section
// geometry, and one checkpoint per body block from which a later relayout
// resumes.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <velm_numbering/state.hpp>
#include <velm_wml/page_defaults.hpp>

#include "velm_layout/border_group.hpp"
#include "velm_layout/cell_box.hpp"
#include "velm_layout/float_area.hpp"
#include "velm_layout/page_marks.hpp"
#include "velm_layout/prev_para_spacing.hpp"

namespace velm_layout {

// The number or bullet drawn at a paragraph's start.
struct ListMarkerBox {
  std::uint64_t para_key = 0;
  std::uint64_t page = 0;
  std::string text;
  std::string font;
  std::optional<PackedRgb> highlight;
  float x0 = 0;
  float x1 = 0;
  float text_start = 0;  // x where the paragraph's text starts after the marker
  float top = 0;         // of the paragraph's first line
  float baseline = 0;
  bool operator==(const ListMarkerBox&) const = default;
};

// `last_block` of the one default section of a body without section properties.
inline constexpr std::uint64_t kNoLastBlock = std::numeric_limits<std::uint64_t>::max();

struct SectionLayout {
  std::uint64_t last_block = kNoLastBlock;  // the block carrying the section's properties
  std::optional<std::string> header_rel;    // default header relationship id
  std::optional<std::string> footer_rel;
  float page_w = 11906;
  float page_h = 16838;
  float margin_top = velm_wml::kDefaultPageMargin;
  float margin_right = velm_wml::kDefaultPageMargin;
  float margin_bottom = velm_wml::kDefaultPageMargin;
  float margin_left = velm_wml::kDefaultPageMargin;
  float header_dist = 720;
  float footer_dist = 720;
  bool continuous = false;  // begins on the page where the previous section ended
  bool operator==(const SectionLayout&) const = default;
};

// The page position of the cursor.
struct PageGeometry {
  std::uint64_t page = 0;  // index of the current page
  float y = 0;             // where the next content goes
  float top = 0;           // body top of the current page
  float bottom = 0;        // usable body bottom
  float base_bottom = 0;   // body bottom before reservations
  float reserved = 0;      // taken from this page's bottom for content carried over
  float carry = 0;         // still to be taken on following pages
  bool operator==(const PageGeometry&) const = default;
};

using FootnoteIds = std::set<std::int64_t>;

// The checkpoint of one block, taken just before it is laid out: what a
// block can change of the cursor, and the lengths of the output lists.
struct BlockLayout {
  std::vector<FloatArea> floats;
  PrevParaSpacing prev_style;
  std::optional<BorderGroup> border_group;
  PageGeometry geometry;
  bool pending_mandatory = false;
  FootnoteIds placed_footnotes;
  velm_numbering::ListCounters list_counters;
  std::uint64_t para_no = 0;
  std::uint64_t section = 0;
  std::uint64_t n_pages = 0;
  std::uint64_t n_glyphs = 0;  // the four lists of the last page
  std::uint64_t n_rects = 0;
  std::uint64_t n_images = 0;
  std::uint64_t n_shapes = 0;
  std::uint64_t n_lines = 0;
  std::uint64_t n_markers = 0;
  std::uint64_t n_cells = 0;
  float text_left = 0;
  float text_width = 0;
  bool operator==(const BlockLayout&) const = default;
};

// A block an incremental relayout stopped at, leaving the pages after it
// as an earlier layout placed them: its checkpoint in the layout (`here`,
// where the pages before it end) and the one its own marks were placed
// from (`placed`), whose list lengths are `here`'s.
struct StaleCheckpoint {
  std::size_t block = 0;
  BlockLayout here;
  BlockLayout placed;
};

struct DocLayout {
  std::vector<LayoutPage> pages;  // never empty
  std::vector<LineBox> lines;     // document order
  std::vector<ListMarkerBox> list_markers;
  std::vector<BlockLayout> blocks;  // one per body block
  std::vector<SectionLayout> sections;
  std::vector<std::uint64_t> section_first_pages;  // parallel to `sections`
  std::vector<CellBox> cell_boxes;
  std::int32_t page_width = 0;  // of the first section
  std::int32_t page_height = 0;
  bool has_checkboxes = false;
  std::uint64_t checkbox_lines = 0;  // lines with a check box; kept so a relayout need not count them all
  bool operator==(const DocLayout&) const = default;
};

// A page length as the layout reports it: truncated towards zero, NaN 0,
// beyond the 32-bit range saturated.
std::int32_t page_length_i32(float twips);

// True when some run box of some line is a check box.
bool any_checkbox(const std::vector<LineBox>& lines);
bool line_has_checkbox(const LineBox& line);

}  // namespace velm_layout
