/*
 * Places and draws the text editor that sits over a grid cell. The layout function turns the cell,
 * the edited text and the caret into a box, a horizontal scroll and a caret rectangle; the paint
 * function runs it first and draws nothing when it yields no layout. Both measure text through the
 * same prefix helper, so the selection, the preedit bar and the caret share one horizontal scale.
 * Scrolling goes by whole characters, so drawing can begin at a character boundary.
 */
#include "dozu_du/grid_editor.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "dedi_rareravu/cluster.hpp"
#include "dedi_rareravu/line_edit.hpp"
#include "dozu_du/grid.hpp"

namespace dozu_du {
namespace {

// Width of the first `chars` characters of the edited text.
struct PrefixWidth {
  std::string_view text;
  const DocFont& font;
  const TextMeasure& measure;
  float operator()(std::uint32_t chars) const {
    if (chars == 0) return 0.0f;
    return measure.doc_text_width(text.substr(0, dedi_rareravu::textline_byte_offset(text, chars)), font);
  }
};

}  // namespace

std::optional<CellEditorLayout> grid_cell_editor_layout(const CellEditorView& view,
                                                        const GridGeometry& geometry, const Rect& cells_area,
                                                        const TextMeasure& measure) {
  // Starts from the unclipped cell, so the widening below counts from the cell's true left edge
  // even when that edge is scrolled out of the area.
  const auto cell = grid_cell_rect_merged(geometry, cells_area, view.col, view.row);
  if (!cell) return std::nullopt;
  const Rect& f = *cell;
  const Rect& v = cells_area;
  const std::string_view text = view.line_edit.text;
  const PrefixWidth prefix{text, view.font, measure};
  const float pad = measure.scale_px(4.0f);
  const float line_height = measure.doc_line_height(view.font);
  const float text_width = measure.doc_text_width(text, view.font);

  Rect box;
  box.x0 = std::max(v.x0, f.x0);
  box.y0 = std::max(v.y0, f.y0);
  // Grows rightwards with the text but stops at the area's edge. A cell from 100 to 150 with a pad
  // of 4, 80 of text and 1 for the caret ends at 100 + 8 + 80 + 1 = 189.
  box.x1 = std::max(box.x0,
                    std::min(v.x1, std::max(f.x1, f.x0 + 2.0f * pad + text_width + measure.scale_px(1.0f))));
  box.y1 = std::max(box.y0, std::min(v.y1, f.y1));
  if (!rect_is_valid(box)) return std::nullopt;

  CellEditorLayout layout;
  layout.rect = box;
  layout.text_x = box.x0 + pad;
  layout.avail = std::max(0.0f, box.x1 - pad - layout.text_x);
  const float caret_px = prefix(view.line_edit.caret);
  // The smallest scroll in whole characters that keeps the caret in view.
  if (caret_px > layout.avail) {
    // With room for 50 and the caret at 80, 30 must scroll away. If characters are 8 wide, 3 give
    // 24 and 4 give 32, so the search stops at 4 and the caret shows at 48.
    const float needed = caret_px - layout.avail;
    const std::uint32_t count = dedi_rareravu::textline_char_count(text);
    // Prefix widths grow with the prefix: halve for the first that reaches.
    std::uint32_t lo = 0;
    std::uint32_t hi = count;
    while (lo < hi) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      if (prefix(mid) >= needed) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    std::uint32_t first = lo;
    // The search can end on the full count without having measured it. If even that prefix is too
    // short, scrolling to the caret itself puts it at the left of the text room.
    if (first == count && !(prefix(count) >= needed)) first = view.line_edit.caret;
    layout.first_char = first;
  }
  layout.scroll_px = prefix(layout.first_char);
  layout.text_top = box.y0 + std::max(0.0f, (box.height() - line_height) * 0.5f);
  layout.baseline = layout.text_top + measure.doc_ascent(view.font);
  layout.text_bottom = std::min(box.y1, layout.text_top + line_height);
  const float w = measure.scale_px(1.0f);
  float x =
      std::clamp(layout.text_x + caret_px - layout.scroll_px, layout.text_x, layout.text_x + layout.avail);
  // Pulls the caret back so its whole width fits in the box; in a box narrower than the caret, the
  // left edge wins.
  x = std::max(box.x0, std::min(x, box.x1 - w));
  layout.caret_rect = {x, layout.text_top, std::max(x, x + w), std::max(layout.text_top, layout.text_bottom)};
  return layout;
}

void grid_cell_editor_paint(const GridPaintInput& input, Frame& frame, const GridGeometry& geometry,
                            const Rect& cells_area, const TextMeasure& measure) {
  if (!input.editor) return;
  const CellEditorView& view = *input.editor;
  const auto found = grid_cell_editor_layout(view, geometry, cells_area, measure);
  if (!found) return;
  const CellEditorLayout& l = *found;
  const dedi_rareravu::LineEdit& edit = view.line_edit;
  const PrefixWidth prefix{edit.text, view.font, measure};
  // Clamping folds a scrolled-off end onto the nearest side of the text room, so a selection
  // wholly off one side becomes an empty band and is skipped.
  const auto x_of = [&](std::uint32_t chars) {
    return std::clamp(l.text_x + prefix(chars) - l.scroll_px, l.text_x, l.text_x + l.avail);
  };
  frame_push_fill(frame, l.rect, ThemeToken::DocumentPage, 0.0f);
  frame_push_stroke(frame, l.rect, ThemeToken::Accent, measure.scale_px(2.0f), 0.0f);
  if (edit.anchor != edit.caret) {
    const Rect band{x_of(std::min(edit.anchor, edit.caret)), l.text_top,
                    x_of(std::max(edit.anchor, edit.caret)), l.text_bottom};
    if (band.x0 < band.x1 && band.y0 < band.y1)
      frame_push_fill(frame, band, ThemeToken::DocumentSelection, 0.0f);
  }
  if (l.avail > 0.0f) {
    const std::string_view text = edit.text;
    std::string shown(
        text.substr(std::min(text.size(), dedi_rareravu::textline_byte_offset(text, l.first_char))));
    if (!shown.empty()) {
      frame.commands.emplace_back(cmd::DocText{
          {l.text_x, l.baseline}, std::move(shown), view.font, std::nullopt, view.font.underline});
    }
  }
  if (edit.preedit) {
    const float h = measure.scale_px(1.5f);
    const Rect bar{x_of(edit.preedit->start), std::max(l.text_top, l.text_bottom - h),
                   x_of(edit.preedit->end), l.text_bottom};
    if (bar.x0 < bar.x1 && bar.y0 < bar.y1) frame_push_fill(frame, bar, ThemeToken::Accent, 0.0f);
  }
  if (view.caret_on && l.caret_rect.x0 < l.caret_rect.x1 && l.caret_rect.y0 < l.caret_rect.y1) {
    frame_push_fill(frame, l.caret_rect, ThemeToken::Accent, 0.0f);
  }
}

}  // namespace dozu_du
