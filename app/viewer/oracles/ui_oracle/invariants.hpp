#pragma once
// The rules every painted interface state obeys, checked on one sweep case:
// everything stays inside the window, every region is reachable by the
// pointer and by Tab, open panels hold what they register, menus and lists
// show the rows their model allows, toolbar buttons work and explain
// themselves, floating panels carry their shadow, scrollbars follow the
// standard geometry, the sheet-tab strip agrees with the workbook, and every
// point of the window is either content or chrome.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dozu_du/frame.hpp"
#include "viewer/oracles/ui_oracle/sweep_case.hpp"
#include "viewer/ui/painter/painter.hpp"

namespace viewer::ui_oracle {

// What the checks counted over a run; a count of zero on an axis means the
// axis measured nothing.
struct UiCounters {
  std::uint64_t sample_points = 0;
  std::uint64_t document_thumbs = 0;
  std::uint64_t grid_thumbs = 0;
  std::uint64_t sheet_screens = 0;
  std::uint64_t overflow_strips = 0;
  std::uint64_t full_sheet_lists = 0;
  std::uint64_t panels = 0;
  std::uint64_t menu_rows_cut = 0;
  std::uint64_t home_rows_cut = 0;
  std::uint64_t format_states = 0;
  std::uint64_t toggles_on = 0;
  std::uint64_t toggles_mixed = 0;
  std::uint64_t picker_rows = 0;
  std::uint64_t enabled_buttons = 0;
  std::uint64_t tooltip_texts = 0;
  std::uint64_t tooltip_boxes = 0;
  std::uint64_t floating_panels = 0;
  std::uint64_t renderer_rows = 0;
  std::uint64_t context_menus = 0;
  std::uint64_t tab_stops = 0;
  std::uint64_t tab_walks = 0;
  std::uint64_t focus_rings = 0;
  std::uint64_t focused_widgets = 0;
  std::uint64_t roleless_clickables = 0;
};

// The frame a redraw would build for the state: the spreadsheet screen when
// the state carries one, else the document chrome.
dozu_du::Frame paint_case_frame(const ui::UiState& state, const dozu_du::Rect& window,
                                const ui::painter::Painter& painter);

// Paints the case and returns its failure lines, each "{name}: {message}".
// With `mutant` the content rectangle loses 3 pixels at its bottom before
// the checks; VELM_UI_ORACLE_FOCUS_MUTANT=1 leaves the first focusable
// region out of the Tab order.
std::vector<std::string> ui_invariants(const UiCase& c, bool mutant, UiCounters& counters,
                                       const ui::painter::Painter& painter);

// One test point per cell that the rectangles' edges cut the window into.
std::vector<dozu_du::WindowPx> sample_cells(const dozu_du::Rect& window,
                                            std::span<const dozu_du::Rect> rects);

// The sweep's geometry words: inclusive containment and positive-area
// overlap over non-empty rectangles.
bool rect_nonempty(const dozu_du::Rect& r) noexcept;
bool rect_inside(const dozu_du::Rect& inner, const dozu_du::Rect& outer) noexcept;
bool rect_overlaps(const dozu_du::Rect& a, const dozu_du::Rect& b) noexcept;
bool rect_holds(const dozu_du::Rect& r, float x, float y) noexcept;

// The last region holding the point, or none.
std::optional<dozu_du::WidgetId> hit_at(std::span<const dozu_du::HitRegion> regions, float x, float y);

// "Some(Tool(Bold))" or "None".
std::string optional_id_text(const std::optional<dozu_du::WidgetId>& id);

}  // namespace viewer::ui_oracle
