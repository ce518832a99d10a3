/*
 * Turns the current selection into rectangles measured in twips and blends them over the page
 * pixels of the window. Control runs from paint_selection_highlight: visible_pages narrows the
 * work to a range of pages, the cell block callback or text_selection_rects yields the rectangles
 * on them, and fill_selection_rects maps those to pixels. Finding the pages and placing the
 * rectangles rely on the same pitch, page height times zoom plus gap, so a change to the stacking
 * must be made in both. Nothing is kept between calls.
 */
#include "viewer/render/selection_highlight.hpp"

#include <algorithm>
#include <cmath>

#include "velm_base/number.hpp"
#include "velm_layout/caret.hpp"

namespace viewer::render {

namespace {

// Where character offset c lies on the line (twips): in a gap between runs
// or past the end, at the right edge of the run before.
float offset_x(const SelectionState& state, const velm_layout::LineBox& line, std::uint32_t c) {
  if (line.runs.empty() || line.runs.front().first_char > c) return line.x0;
  for (std::size_t i = 0; i < line.runs.size(); ++i) {
    const velm_layout::RunBox& run = line.runs[i];
    // With runs 0-5 and 7-10, offsets 5 and 6 give the right edge of the first run, while 7 moves
    // on to the second. Where runs touch, the shared offset belongs to the later run.
    if (run.end_char <= c) {
      if (i + 1 == line.runs.size() || line.runs[i + 1].first_char > c) return run.x + run.width;
      continue;
    }
    if (state.fonts == nullptr) return run.x;
    const std::vector<float> stops = velm_layout::caret_stops(*state.fonts, line, run);
    // Cannot wrap below zero: the check at the top and the gap check above leave only runs that
    // start at or before c.
    const std::size_t index = c - run.first_char;
    return index < stops.size() ? stops[index] : run.x + run.width;
  }
  return line.x0;
}

}  // namespace

std::pair<std::uint64_t, std::uint64_t> visible_pages(std::uint64_t page_count, std::int32_t page_height,
                                                      const PageView& view, std::uint32_t viewport_height) {
  // Must come first, since page_count - 1 below would wrap around at zero.
  if (page_count == 0) return {0, 0};
  const float step = static_cast<float>(page_height) * view.zoom + view.gap;
  // Written as a negation so that a NaN step is caught along with zero and negative ones; every
  // page is then taken as visible.
  if (!(step > 0)) return {0, page_count - 1};
  // For pages 1000 px high, a gap of 20, a scroll of 2100 and a viewport of 800, the step is 1020:
  // a is 2 and first is 1, b is 3 and last is 4, if there are that many pages.
  const std::uint64_t a =
      velm_base::saturating_cast<std::uint64_t>(std::floor((view.scroll_y - view.gap) / step));
  const std::uint64_t first = std::min(a > 0 ? a - 1 : 0, page_count - 1);
  const std::uint64_t b = velm_base::saturating_cast<std::uint64_t>(
      std::ceil((static_cast<float>(viewport_height) + view.scroll_y) / step));
  // Adding one to a saturated b would wrap to 0 and cut the range down to the first page.
  const std::uint64_t last = std::min(b == UINT64_MAX ? b : b + 1, page_count - 1);
  return {first, last};
}

std::vector<SelectionRect> text_selection_rects(const SelectionState& state, std::uint64_t first,
                                                std::uint64_t last) {
  std::vector<SelectionRect> rects;
  if (!state.anchor || *state.anchor == state.caret) return rects;
  // The caret may stand before the anchor when selecting backwards; ordering by paragraph, then
  // offset, lets the rest ignore the direction.
  const TextPosition start = std::min(*state.anchor, state.caret);
  const TextPosition end = std::max(*state.anchor, state.caret);
  for (std::size_t i = 0; i < state.lines.size(); ++i) {
    const velm_layout::LineBox& line = state.lines[i];
    if (line.para_key < start.para || line.para_key > end.para || line.page < first || line.page > last)
      continue;
    const bool last_of_paragraph =
        i + 1 == state.lines.size() || state.lines[i + 1].para_key != line.para_key;
    const std::uint32_t s =
        line.para_key == start.para ? std::max(start.offset, line.first_char) : line.first_char;
    const std::uint32_t e = line.para_key == end.para ? std::min(end.offset, line.end_char) : line.end_char;
    // The selection goes on into a later paragraph, so the paragraph end itself is selected and
    // shown as an extra 120 twips.
    const bool extends = line.para_key < end.para && last_of_paragraph;
    if (s > e || (!extends && s == e)) continue;
    // Inside right-to-left text the end may stand left of the start.
    const float xs = std::min(offset_x(state, line, s), offset_x(state, line, e));
    const float xe = std::max(offset_x(state, line, s), offset_x(state, line, e));
    const float width = std::max(1.0f, (extends ? 120.0f : 0.0f) + xe - xs);
    rects.push_back(SelectionRect{line.page, xs, line.top, width, line.height});
  }
  return rects;
}

void fill_selection_rects(Pixmap& target, const SelectionState& state, const PageView& view,
                          std::uint32_t viewport_width, std::span<const SelectionRect> rects, RgbaF colour,
                          bool mapped) {
  const float page_w = static_cast<float>(state.page_width) * view.zoom;
  const float page_h = static_cast<float>(state.page_height) * view.zoom;
  // A page that fits is centred and ignores scroll_x; a wider one follows scroll_x and ignores
  // x_offset.
  const float x_origin = page_w <= static_cast<float>(viewport_width)
                             ? (static_cast<float>(viewport_width) - page_w) * 0.5f + view.x_offset
                             : -view.scroll_x;
  const CairoContext cr = target.context();
  cairo_set_operator(cr.get(), mapped ? CAIRO_OPERATOR_SCREEN : CAIRO_OPERATOR_MULTIPLY);
  set_source(cr.get(), colour);
  // std::max(v, 1.0f) would hand a NaN back, hence the separate test. The minimum keeps thin
  // selections visible at small zooms.
  const auto at_least_one = [](float v) { return std::isnan(v) ? 1.0f : std::max(v, 1.0f); };
  for (const SelectionRect& rect : rects) {
    const float x = x_origin + rect.x * view.zoom;
    const float y =
        (page_h + view.gap) * static_cast<float>(rect.page) + view.gap - view.scroll_y + rect.y * view.zoom;
    const float w = at_least_one(rect.width * view.zoom);
    const float h = at_least_one(rect.height * view.zoom);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) continue;
    // The edges are clamped, not the size, so a rectangle running out of range keeps its inner
    // edge in place. One wholly outside may collapse to nothing and is skipped below.
    const double left = clamp_coordinate(x);
    const double top = clamp_coordinate(y);
    const double right = clamp_coordinate(x + w);
    const double bottom = clamp_coordinate(y + h);
    if (!(right > left) || !(bottom > top)) continue;
    cairo_rectangle(cr.get(), left, top, right - left, bottom - top);
    cairo_fill(cr.get());
  }
}

void paint_selection_highlight(Pixmap& target, const SelectionState& state, const PageView& view,
                               std::uint32_t viewport_width, std::uint32_t viewport_height,
                               const SelectionColors& colours) {
  const auto [first, last] = visible_pages(state.page_count, state.page_height, view, viewport_height);
  // A selected cell block takes precedence; anchor and caret are then not consulted.
  const std::vector<SelectionRect> rects =
      state.cell_block ? state.cell_block(first, last) : text_selection_rects(state, first, last);
  if (rects.empty()) return;
  fill_selection_rects(target, state, view, viewport_width, rects, colours.selection, colours.mapped);
}

}  // namespace viewer::render
