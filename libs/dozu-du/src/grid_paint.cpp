/*
 * Paints a whole grid into a frame as an ordered list of commands: cells first, then headers and
 * frozen-pane separators over them, then scrollbars. The entry point works out the cell area, the
 * visible columns and rows and the merges that meet them, and stores these in one painter that the
 * passes read. Passes look merges up in that stored list, so it must be filled before painting
 * starts. Later commands cover earlier ones, so the order of the passes is part of the result.
 * Small helpers name columns and cut grid lines where merges interrupt them.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "dozu_du/grid.hpp"
#include "grid_cell_rects.hpp"

namespace dozu_du {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// False for an inverted rectangle and for NaN edges, so it can follow a clip directly.
bool non_empty(const Rect& r) noexcept { return r.x0 < r.x1 && r.y0 < r.y1; }

// Rectangles that do not overlap come out inverted, not empty; test the result before drawing it.
Rect clip_to(const Rect& r, const Rect& bounds) noexcept {
  return {std::max(r.x0, bounds.x0), std::max(r.y0, bounds.y0), std::min(r.x1, bounds.x1),
          std::min(r.y1, bounds.y1)};
}

// Everything one call of `grid_paint` shares between its passes.
struct GridPainter {
  const GridPaintInput& in;
  Frame& frame;
  const TextMeasure& m;
  Rect grid;   // R
  // The grid without its headers and, with legacy scrollbars, without the room kept for them.
  Rect cells;  // V
  bool cells_valid;
  AxisView columns;
  AxisView rows;
  std::vector<std::uint32_t> visible_columns;
  std::vector<std::uint32_t> visible_rows;
  // Merges meeting the visible block, in list order, each with its visible rectangle.
  std::vector<MergeRegion> regions;

  float s(float v) const { return m.scale_px(v); }
  const GridGeometry& geometry() const { return in.geometry; }

  // A cell covered by a merge region it does not start.
  bool hidden_by_merge(std::uint32_t col, std::uint32_t row) const {
    const CellRange* merge = detail::region_merge(regions, col, row);
    return merge != nullptr && !(merge->c0 == col && merge->r0 == row);
  }

  void paint_grid_lines() {
    const float w = s(1.0f);
    for (const std::uint32_t c : visible_columns) {
      const auto span = axis_view_span(columns, c);
      if (!span) continue;
      for (const auto& [a, b] : grid_line_segments(regions, false, c, cells)) {
        // The line takes the last pixels inside the column, not the first of the next one. A
        // cell's left and top lines therefore belong to its neighbours, and its own fill covers
        // only its right and bottom lines.
        frame_push_fill(frame, {span->second - w, a, span->second, b}, ThemeToken::GridLine, 0.0f);
      }
    }
    for (const std::uint32_t r : visible_rows) {
      const auto span = axis_view_span(rows, r);
      if (!span) continue;
      for (const auto& [a, b] : grid_line_segments(regions, true, r, cells)) {
        frame_push_fill(frame, {a, span->second - w, b, span->second}, ThemeToken::GridLine, 0.0f);
      }
    }
  }

  void push_clipped_rgb(const Rect& band, const std::optional<Rgba>& colour) {
    const Rect clipped = clip_to(band, cells);
    if (non_empty(clipped)) frame.commands.emplace_back(cmd::DocRect{clipped, colour});
  }

  void paint_edge(const BorderEdge& edge, const Rect& band, bool horizontal) {
    if (edge.style != BorderClass::Double) {
      push_clipped_rgb(band, edge.colour);
      return;
    }
    // A double edge is two strips along the outer sides of its band with the middle left open: a
    // band from 10 to 13 with strips of 1 paints 10 to 11 and 12 to 13.
    const float w2 = std::max(1.0f, s(1.0f));
    if (horizontal) {
      push_clipped_rgb({band.x0, band.y0, band.x1, band.y0 + w2}, edge.colour);
      push_clipped_rgb({band.x0, band.y1 - w2, band.x1, band.y1}, edge.colour);
    } else {
      push_clipped_rgb({band.x0, band.y0, band.x0 + w2, band.y1}, edge.colour);
      push_clipped_rgb({band.x1 - w2, band.y0, band.x1, band.y1}, edge.colour);
    }
  }

  float edge_width(BorderClass style) const {
    static constexpr float kWeights[] = {1.0f, 2.0f, 3.0f, 3.0f};
    // The mask keeps the index inside the four weights, and the floor of 1 keeps an edge from
    // vanishing at small scales.
    return std::max(1.0f, s(kWeights[static_cast<std::size_t>(style) & 3u]));
  }

  // A filled cell hides its own grid lines; inside the selection the
  // selection's tint wins.
  void paint_fills(const std::optional<Rect>& selected) {
    for (const std::uint32_t r : visible_rows) {
      for (const std::uint32_t c : visible_columns) {
        // A merge is painted once, from the cell it starts at; the cells it covers are passed
        // over.
        if (hidden_by_merge(c, r)) continue;
        const auto fill = in.source.cell_fill(c, r);
        if (!fill) continue;
        const auto rect =
            detail::merged_cell_rect(geometry(), cells, c, r, detail::region_merge(regions, c, r));
        if (!rect) continue;
        // The selection's tint is already in the frame, so a fill drawn now would cover it. Only a
        // cell wholly inside the selected rectangle is skipped; one that sticks out keeps its
        // fill.
        if (selected && rect->x0 >= selected->x0 && rect->x1 <= selected->x1 && rect->y0 >= selected->y0 &&
            rect->y1 <= selected->y1) {
          continue;
        }
        push_clipped_rgb(*rect, fill);
      }
    }
  }

  void paint_borders() {
    for (const std::uint32_t r : visible_rows) {
      for (const std::uint32_t c : visible_columns) {
        if (hidden_by_merge(c, r)) continue;
        const auto borders = in.source.cell_borders(c, r);
        if (!borders) continue;
        const auto rect =
            detail::merged_cell_rect(geometry(), cells, c, r, detail::region_merge(regions, c, r));
        if (!rect) continue;
        const Rect& q = *rect;
        if (const auto& e = borders->top) {
          // Bands lie inside the cell's rectangle, so neighbours with borders on a shared side
          // draw them next to each other, not on top of one another. The left and right bands come
          // last and take the corners.
          paint_edge(*e, {q.x0, q.y0, q.x1, q.y0 + edge_width(e->style)}, true);
        }
        if (const auto& e = borders->bottom) {
          paint_edge(*e, {q.x0, q.y1 - edge_width(e->style), q.x1, q.y1}, true);
        }
        if (const auto& e = borders->left) {
          paint_edge(*e, {q.x0, q.y0, q.x0 + edge_width(e->style), q.y1}, false);
        }
        if (const auto& e = borders->right) {
          paint_edge(*e, {q.x1 - edge_width(e->style), q.y0, q.x1, q.y1}, false);
        }
      }
    }
  }

  std::optional<Rect> range_rect(const CellRange& range) const {
    return grid_range_rect(geometry(), cells, range.c0, range.r0, range.c1, range.r1);
  }

  void paint_highlights() {
    // The four strips lie inside the range's visible rectangle and overlap at the corners.
    const float t = s(1.5f);
    for (const RangeHighlight& highlight : in.highlights) {
      const auto rect = range_rect(highlight.range);
      if (!rect) continue;
      const Rect& q = *rect;
      frame_push_pattern(frame, {q.x0, q.y0, q.x1, q.y0 + t}, highlight.token);
      frame_push_pattern(frame, {q.x0, q.y1 - t, q.x1, q.y1}, highlight.token);
      frame_push_pattern(frame, {q.x0, q.y0, q.x0 + t, q.y1}, highlight.token);
      frame_push_pattern(frame, {q.x1 - t, q.y0, q.x1, q.y1}, highlight.token);
    }
  }

  void paint_active_cell() {
    const GridSelection& selection = in.selection;
    // The outline follows the visible part, but the handle needs the cell's true bottom right
    // corner. For a cell cut off at the edge, the corner of the visible part would be the wrong
    // place.
    const auto visible = grid_merged_cell_rect(geometry(), cells, selection.active_col, selection.active_row);
    const auto full = grid_cell_rect_merged(geometry(), cells, selection.active_col, selection.active_row);
    if (!visible || !full) return;
    frame_push_stroke(frame, *visible, ThemeToken::Accent, s(2.0f), 0.0f);
    const float k = std::max(0.0f, s(6.0f));
    const Rect handle{full->x1 - k / 2.0f, full->y1 - k / 2.0f, full->x1 + k / 2.0f, full->y1 + k / 2.0f};
    // The handle shows only when it fits whole. With a corner at 200 and a size of 6 it spans 197
    // to 203, so an area ending at 202 gets neither handle nor hit target. The negated form also
    // stops on NaN.
    if (!(handle.x0 >= cells.x0 && handle.x1 <= cells.x1 && handle.y0 >= cells.y0 && handle.y1 <= cells.y1)) {
      return;
    }
    frame_push_fill(frame, handle, ThemeToken::Accent, 0.0f);
    frame_push_stroke(frame, handle, ThemeToken::DocumentPage, s(1.0f), 0.0f);
    // The hit target is at least as large as the small label font, so it can be wider than the
    // drawn handle; it is clipped to the cells.
    const float side = std::max(k, m.ui_font_px(TextStyle::LabelSmall));
    const Rect target{full->x1 - side / 2.0f, full->y1 - side / 2.0f, full->x1 + side / 2.0f,
                      full->y1 + side / 2.0f};
    frame_push_hit(frame, clip_to(target, cells), WidgetId::grid({GridHitKind::FillHandle, 0}));
  }

  // The order is the layering: page, selection tint, grid lines, fills, borders, text, selection
  // outline, highlights, active cell. Lines stay visible over the tint, and the editor comes last
  // so that it covers the text of the cell beneath it.
  void paint_cells() {
    frame_push_scroll_area(frame, ScrollId::Grid, cells);
    frame_push_fill(frame, cells, ThemeToken::DocumentPage, 0.0f);
    frame_push_hit(frame, cells, WidgetId::grid({GridHitKind::Cell, 0}));
    const auto& selected = in.selection.range;
    const auto selected_rect = selected ? range_rect(*selected) : std::nullopt;
    if (selected_rect) frame_push_fill(frame, *selected_rect, ThemeToken::DocumentSelection, 0.0f);
    if (in.show_grid_lines) paint_grid_lines();
    paint_fills(selected_rect);
    paint_borders();
    grid_paint_cell_text({in, cells, visible_columns, visible_rows, regions}, frame, m);
    if (selected_rect) frame_push_stroke(frame, *selected_rect, ThemeToken::Accent, s(1.0f), 0.0f);
    paint_highlights();
    paint_active_cell();
    if (in.editor) grid_cell_editor_paint(in, frame, geometry(), cells, m);
  }

  void paint_header_cell(const Rect& h, bool highlighted, const std::string& label) {
    ThemeToken background = ThemeToken::GridHeader;
    if (highlighted) {
      frame_push_fill(frame, h, ThemeToken::ElementActive, 0.0f);
      background = ThemeToken::ElementActive;
    }
    // Below 9 px at a scale of 1 the header gets its background but no label. The 0.01 forgives
    // rounding in a height that should just reach the limit.
    if (!(h.height() + 0.01f >= 0.75f * s(12.0f))) return;
    const ThemeToken colour = token_foreground(background).value_or(ThemeToken::Text);
    const float tw = m.ui_text_width(label, TextStyle::LabelSmall);
    // A label that does not fit is left out whole; it is not shortened.
    if (!(tw <= h.width())) return;
    const float x = h.x0 + (h.width() - tw) * 0.5f;
    const float baseline = h.y0 + (h.height() - m.ui_font_px(TextStyle::LabelSmall)) * 0.5f +
                           m.ui_ascent_px(TextStyle::LabelSmall);
    frame.commands.emplace_back(cmd::Text{{x, baseline}, label, colour, TextStyle::LabelSmall});
  }

  // Grips reach across into the next header, so they are collected and pushed after the loop.
  // Pushed inside it, the next header's hit area would follow and overlap the grip. Rectangles
  // that are empty or not finite are dropped.
  void push_edge_hits(const std::vector<std::pair<Rect, WidgetId>>& grips) {
    for (const auto& [rect, id] : grips) {
      const bool finite = std::isfinite(rect.x0) && std::isfinite(rect.y0) && std::isfinite(rect.x1) &&
                          std::isfinite(rect.y1);
      if (finite && non_empty(rect)) frame_push_hit(frame, rect, id);
    }
  }

  bool in_selected_columns(std::uint32_t c) const {
    const auto& r = in.selection.range;
    // The corners of a selection may come in either order, so each test sorts them first. Without
    // a range nothing counts as selected.
    return r && std::min(r->c0, r->c1) <= c && c <= std::max(r->c0, r->c1);
  }
  bool in_selected_rows(std::uint32_t row) const {
    const auto& r = in.selection.range;
    return r && std::min(r->r0, r->r1) <= row && row <= std::max(r->r0, r->r1);
  }

  void paint_column_headers() {
    const Rect strip{cells.x0, grid.y0, grid.x1, cells.y0};
    if (!rect_is_valid(strip)) return;
    const float w = s(1.0f);
    const float e = s(3.0f);
    const float label_px = m.ui_font_px(TextStyle::LabelSmall);
    frame_push_fill(frame, strip, ThemeToken::GridHeader, 0.0f);
    const float bottom = std::max(cells.y0, grid.y0);
    std::vector<std::pair<Rect, WidgetId>> grips;
    for (const std::uint32_t c : visible_columns) {
      const auto span = axis_view_span(columns, c);
      if (!span) continue;
      const auto [lo, hi] = *span;
      const Rect h{lo, grid.y0, std::max(lo, hi), bottom};
      paint_header_cell(h, c == in.selection.active_col || in_selected_columns(c), in.source.column_label(c));
      frame_push_fill(frame, {hi - w, grid.y0, hi, bottom}, ThemeToken::BorderSubtle, 0.0f);
      // A column narrower than the label font gets no header hit area, but its resize grip is
      // still added below.
      if (rect_is_valid(h) && h.width() >= label_px && bottom - grid.y0 >= label_px) {
        frame_push_hit(frame, h, WidgetId::grid({GridHitKind::ColHeader, c}));
      }
      // The grip straddles the column's right edge: an edge at 180 with a reach of 3 gives 177 to
      // 183, held between the start of the cells and the end of the grid.
      const float grip_x0 = std::max(cells.x0, hi - e);
      grips.push_back({{grip_x0, grid.y0, std::max(grip_x0, std::min(grid.x1, hi + e)), bottom},
                       WidgetId::grid({GridHitKind::ColEdge, c})});
    }
    // Drawn after the header cells, whose highlight would otherwise cover this line at the bottom
    // of the strip.
    frame_push_fill(frame, {cells.x0, cells.y0 - w, std::max(grid.x1, cells.x0), cells.y0},
                    ThemeToken::BorderSubtle, 0.0f);
    push_edge_hits(grips);
  }

  void paint_row_headers() {
    const Rect strip{grid.x0, cells.y0, cells.x0, grid.y1};
    if (!rect_is_valid(strip)) return;
    const float w = s(1.0f);
    const float e = s(3.0f);
    frame_push_fill(frame, strip, ThemeToken::GridHeader, 0.0f);
    const float right = std::max(cells.x0, grid.x0);
    std::vector<std::pair<Rect, WidgetId>> grips;
    for (const std::uint32_t r : visible_rows) {
      const auto span = axis_view_span(rows, r);
      if (!span) continue;
      const auto [lo, hi] = *span;
      const Rect h{grid.x0, lo, right, std::max(lo, hi)};
      // Row labels count from 1. The 64-bit sum keeps the largest 32-bit row from wrapping round
      // to 0.
      paint_header_cell(h, r == in.selection.active_row || in_selected_rows(r), std::to_string(r + 1ull));
      frame_push_fill(frame, {grid.x0, hi - w, right, hi}, ThemeToken::BorderSubtle, 0.0f);
      // The same limit as for drawing the label, so a row too low for its number also gets no
      // header hit area. Keep the two in step.
      if (h.height() + 0.01f >= 0.75f * s(12.0f)) {
        frame_push_hit(frame, h, WidgetId::grid({GridHitKind::RowHeader, r}));
      }
      const float grip_y0 = std::max(cells.y0, hi - e);
      grips.push_back({{grid.x0, grip_y0, right, std::max(grip_y0, std::min(grid.y1, hi + e))},
                       WidgetId::grid({GridHitKind::RowEdge, r})});
    }
    frame_push_fill(frame, {cells.x0 - w, cells.y0, cells.x0, grid.y1}, ThemeToken::BorderSubtle, 0.0f);
    push_edge_hits(grips);
  }

  void paint_headers_and_separators() {
    const Rect corner{grid.x0, grid.y0, cells.x0, cells.y0};
    if (rect_is_valid(corner)) {
      frame_push_fill(frame, corner, ThemeToken::GridHeader, 0.0f);
      const float label_px = m.ui_font_px(TextStyle::LabelSmall);
      if (corner.width() >= label_px && corner.height() >= label_px) {
        frame_push_hit(frame, corner, WidgetId::grid({GridHitKind::Corner, 0}));
      }
    }
    paint_column_headers();
    paint_row_headers();
    const float w2 = s(2.0f);
    // Separators run the full grid, headers included, so they have to follow both header passes.
    if (const auto xb = axis_view_frozen_edge(columns)) {
      frame_push_fill(frame, {*xb - w2, grid.y0, *xb, grid.y1}, ThemeToken::Border, 0.0f);
    }
    if (const auto yb = axis_view_frozen_edge(rows)) {
      frame_push_fill(frame, {grid.x0, *yb - w2, grid.x1, *yb}, ThemeToken::Border, 0.0f);
    }
  }

  // The length that the scrollbar treats as content: the used part or the end of the current view,
  // whichever is further, but no more than the axis and no less than the pane. With a pane of 400,
  // 900 used and 100 of that frozen, scroll 0 gives 800 and scroll 700 gives 1100.
  static float scroll_extent(const AxisView& view, float used, float scroll) {
    const AxisMetrics metrics = axis_view_metrics(view);
    const float p = metrics.pane_length;
    // A scroll length that is zero, negative or not finite sets no upper limit.
    const float length = metrics.scroll_length > 0.0f && std::isfinite(metrics.scroll_length)
                             ? metrics.scroll_length
                             : kInfinity;
    const float position = std::isfinite(scroll) ? std::max(0.0f, scroll) + p : p;
    // Frozen entries do not scroll, so their extent is taken off the used size before it is
    // compared.
    const float used_rest = used - metrics.frozen_extent;
    const float used_part = std::isfinite(used_rest) ? std::max(0.0f, used_rest) : 0.0f;
    return std::max(p, std::min(length, std::max(position, used_part)));
  }

  void paint_scrollbar(const Rect& track, bool vertical, bool draw_track, float content, float view,
                       float offset, float minimum) {
    if (draw_track) frame_push_fill(frame, track, ThemeToken::SurfaceBackground, 0.0f);
    const float length = vertical ? track.height() : track.width();
    const float start = vertical ? track.y0 : track.x0;
    // Content that fits the view gets no thumb, though a requested track is already drawn. The
    // test also keeps the divisions below away from zero and from values that are not finite.
    if (!(std::isfinite(content) && std::isfinite(view) && std::isfinite(length) && view < content &&
          view > 0.0f && length > 0.0f)) {
      return;
    }
    float ratio = view / content * length;
    if (std::isnan(ratio)) ratio = minimum;
    // Lowering the minimum to the track length keeps the bounds of the clamp in order on a very
    // short track. A view of 400 in content of 1100 on a track of 300 gives a thumb of about 109.
    const float thumb = std::clamp(ratio, std::min(minimum, length), length);
    const float free = std::max(0.0f, length - thumb);
    const float f = std::isfinite(offset) ? std::clamp(offset / (content - view), 0.0f, 1.0f) : 0.0f;
    // The thumb moves over what it leaves free of the track: with 191 free and an offset of 350
    // out of 700, it starts about 95 in.
    const float from = start + free * f;
    const Rect rect = vertical ? Rect{track.x0, from, track.x1, from + thumb}
                               : Rect{from, track.y0, from + thumb, track.y1};
    frame_push_fill(frame, rect, ThemeToken::Border, std::min(rect.width(), rect.height()) / 2.0f);
    frame_push_scroll_viewport(frame, ScrollId::Grid,
                               vertical ? ScrollAxis::Vertical : ScrollAxis::Horizontal, rect);
  }

  void paint_scrolling() {
    const float column_extent = scroll_extent(columns, in.used_width, geometry().scroll_x);
    const float row_extent = scroll_extent(rows, in.used_height, geometry().scroll_y);
    // Recorded before the early return below, so the frame learns the content size even when no
    // scrollbar is shown.
    frame.content_widths.emplace_back(ScrollId::Grid, column_extent);
    frame.content_heights.emplace_back(ScrollId::Grid, row_extent);
    const float b = s(10.0f);
    const float minimum = s(18.0f);
    const float cx0 = cells.x0, cy0 = cells.y0, vx1 = cells.x1, vy1 = cells.y1;
    std::optional<Rect> vertical_track;
    std::optional<Rect> horizontal_track;
    if (in.legacy_scrollbars) {
      // Legacy bars lie just outside the cell area, where overlay bars lie inside it along the far
      // edges.
      const Rect corner{vx1, vy1, vx1 + b, vy1 + b};
      if (rect_is_valid(corner)) frame_push_fill(frame, corner, ThemeToken::SurfaceBackground, 0.0f);
      vertical_track = Rect{vx1, cy0, vx1 + b, vy1};
      horizontal_track = Rect{cx0, vy1, vx1, vy1 + b};
    } else {
      if (!in.overlay_visible) return;
      // The bar needs cells more than three times its own width: at 10 per bar, an area 25 wide
      // gets no vertical bar.
      if (3.0f * b < vx1 - cx0) vertical_track = Rect{vx1 - std::min(vx1 - cx0, b), cy0, vx1, vy1};
      if (3.0f * b < vy1 - cy0) horizontal_track = Rect{cx0, vy1 - std::min(vy1 - cy0, b), vx1, vy1};
      if (vertical_track && horizontal_track) {
        // With both bars present, each one stops short of the corner so that they do not cross.
        vertical_track->y1 = vy1 - b;
        horizontal_track->x1 = vx1 - b;
      }
    }
    if (vertical_track) {
      paint_scrollbar(*vertical_track, true, in.legacy_scrollbars, row_extent,
                      axis_view_metrics(rows).pane_length, geometry().scroll_y, minimum);
    }
    if (horizontal_track) {
      paint_scrollbar(*horizontal_track, false, in.legacy_scrollbars, column_extent,
                      axis_view_metrics(columns).pane_length, geometry().scroll_x, minimum);
    }
  }
};

// Headers take their size from the grid but at most the room there is, and a negative size counts
// as 0. A grid from 0 to 500 with a row header of 40 and legacy bars of 10 leaves cells from 40 to
// 490. The bar thickness here must match the one used when the bars are painted.
Rect cells_area_of(const GridPaintInput& in, const Rect& grid, const TextMeasure& m) {
  const auto header = [](float size, float room) {
    const float h = size > 0.0f ? size : 0.0f;  // NaN counts as 0
    return std::min(h, room);
  };
  const float cx0 = grid.x0 + header(in.row_header_width, grid.width());
  const float cy0 = grid.y0 + header(in.col_header_height, grid.height());
  float vx1 = grid.x1;
  float vy1 = grid.y1;
  if (in.legacy_scrollbars) {
    const float b = m.scale_px(10.0f);
    // Too little room for three bar widths, and the cells keep the space instead.
    if (3.0f * b < vx1 - cx0) vx1 = grid.x1 - std::min(vx1 - cx0, std::max(0.0f, b));
    if (3.0f * b < vy1 - cy0) vy1 = grid.y1 - std::min(vy1 - cy0, std::max(0.0f, b));
  }
  return {cx0, cy0, vx1, vy1};
}

}  // namespace

// Counts with digits from 1 to 26 and no zero, so 0 is A, 25 is Z and 26 is AA. For 27, n starts
// at 28 and gives B, then 1 gives A, and the reversal makes AB. The 64-bit n lets the largest
// column take the + 1.
std::string grid_column_letters(std::uint32_t col) {
  std::string letters;
  std::uint64_t n = static_cast<std::uint64_t>(col) + 1;
  while (n > 0) {
    letters.push_back(static_cast<char>('A' + (n - 1) % 26));
    n = (n - 1) / 26;
  }
  std::reverse(letters.begin(), letters.end());
  return letters;
}

// Returns the parts of lo..hi that no blocker covers. From 0 to 100 with blockers 20 to 40 and 30
// to 50, the cursor moves to 40, then 50, and the pieces are 0 to 20 and 50 to 100.
std::vector<std::pair<float, float>> span_gaps(std::vector<std::pair<float, float>> blockers, float lo,
                                               float hi) {
  std::vector<std::pair<float, float>> pieces;
  if (blockers.empty()) {
    pieces.emplace_back(lo, hi);
  } else {
    std::sort(blockers.begin(), blockers.end(),
              [](const auto& a, const auto& b) { return std::strong_order(a.first, b.first) < 0; });
    float cursor = lo;
    bool stopped = false;
    for (const auto& [a, b] : blockers) {
      if (cursor < a) pieces.emplace_back(cursor, std::min(hi, a));
      cursor = std::max(cursor, b);
      // A blocker reaching the end leaves no tail to add, and later ones start no earlier.
      if (hi <= cursor) {
        stopped = true;
        break;
      }
    }
    if (!stopped) pieces.emplace_back(cursor, hi);
  }
  // Removes empty and inverted pieces, and any with a NaN end.
  std::erase_if(pieces, [](const auto& piece) { return !(piece.first < piece.second); });
  return pieces;
}

std::vector<std::pair<float, float>> grid_line_segments(std::span<const MergeRegion> regions, bool horizontal,
                                                        std::uint32_t index, const Rect& cells_area) {
  std::vector<std::pair<float, float>> blockers;
  for (const MergeRegion& region : regions) {
    if (horizontal) {
      // The merge's last row is left out, as the line below it is the merge's own edge. A merge
      // over rows 2 to 4 interrupts the lines of rows 2 and 3, not that of row 4.
      if (region.range.r0 <= index && index < region.range.r1)
        blockers.emplace_back(region.rect.x0, region.rect.x1);
    } else if (region.range.c0 <= index && index < region.range.c1) {
      blockers.emplace_back(region.rect.y0, region.rect.y1);
    }
  }
  return horizontal ? span_gaps(std::move(blockers), cells_area.x0, cells_area.x1)
                    : span_gaps(std::move(blockers), cells_area.y0, cells_area.y1);
}

Rect grid_paint(const GridPaintInput& input, Frame& frame, const Rect& grid_rect,
                const TextMeasure& measure) {
  const Rect cells = cells_area_of(input, grid_rect, measure);
  GridPainter painter{input,
                      frame,
                      measure,
                      grid_rect,
                      cells,
                      rect_is_valid(cells),
                      grid_column_view(input.geometry, cells),
                      grid_row_view(input.geometry, cells),
                      {},
                      {},
                      {}};
  painter.visible_columns = axis_visible_indices(painter.columns);
  painter.visible_rows = axis_visible_indices(painter.rows);
  if (!painter.visible_columns.empty() && !painter.visible_rows.empty() && !input.geometry.merges.empty()) {
    // The visible block is asked for pane by pane: the entries scrolled away
    // under a frozen pane lie between its parts and hold nothing visible.
    const auto parts = [](const std::vector<std::uint32_t>& visible, std::uint32_t frozen) {
      std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
      const auto split =
          std::partition_point(visible.begin(), visible.end(), [&](std::uint32_t i) { return i < frozen; });
      if (split != visible.begin()) out.emplace_back(visible.front(), *(split - 1));
      if (split != visible.end()) out.emplace_back(*split, visible.back());
      return out;
    };
    std::vector<CellRange> blocks;
    // Up to two parts on each axis make up to four blocks. A merge crossing several still comes
    // back once, because the block query removes duplicates.
    for (const auto& [c0, c1] : parts(painter.visible_columns, painter.columns.frozen)) {
      for (const auto& [r0, r1] : parts(painter.visible_rows, painter.rows.frozen))
        blocks.push_back({c0, r0, c1, r1});
    }
    for (const CellRange& range : input.geometry.merges.in_blocks(blocks)) {
      if (const auto rect = grid_range_rect(input.geometry, cells, range.c0, range.r0, range.c1, range.r1)) {
        painter.regions.push_back({range, *rect});
      }
    }
  }
  if (painter.cells_valid) painter.paint_cells();
  // Runs even when no valid cell area is left, so headers that fill the grid are still drawn.
  painter.paint_headers_and_separators();
  if (painter.cells_valid) painter.paint_scrolling();
  return cells;
}

}  // namespace dozu_du
