#pragma once
// The page cursor: the state one layout pass carries from block to block,
// the output lists being filled and the position on the current page.
// Table flow moves it row by row; paragraph flow and section switches use
// the same position and `new_page`.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <velm_numbering/state.hpp>

#include "viewer/layout/cell_box.hpp"
#include "viewer/layout/page_marks.hpp"

namespace viewer::layout {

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

// What paragraph flow keeps from the previous paragraph: its style, the
// space pending after it and its flags.
struct PrevParagraphStyle {
  std::optional<std::string> style;
  float pending_after = 0;
  std::array<std::uint8_t, 4> flags{};
  bool operator==(const PrevParagraphStyle&) const = default;
};

struct PageCursor {
  std::vector<LayoutPage> pages;
  std::vector<LineBox> lines;
  std::vector<std::uint64_t> section_first_pages;
  std::vector<CellBox> cell_boxes;
  PrevParagraphStyle prev_style;
  PageGeometry geometry;
  bool pending_mandatory = false;  // the pending space is added even at a page top
  velm_numbering::ListCounters list_counters;
  std::uint64_t para_no = 0;
  std::uint64_t section = 0;
  float text_left = 0;
  float text_width = 0;
};

// Moves to the next page (appending an empty one when the list ends there)
// and takes from it the carried space it can hold.
void new_page(PageGeometry& geometry, std::vector<LayoutPage>& pages);

}  // namespace viewer::layout
