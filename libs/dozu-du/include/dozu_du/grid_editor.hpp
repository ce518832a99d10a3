#pragma once
// The in-cell editor: while a cell is edited, its text is shown in a box over
// the cell that grows to the right to hold the text, scrolled by whole
// characters so that the caret stays visible. The edit value is the host's;
// this only lays it out and draws it, recomputed every frame.

#include <cstdint>
#include <optional>

#include "dozu_du/frame.hpp"
#include "dozu_du/grid_geometry.hpp"

namespace dedi_rareravu {
struct LineEdit;
}

namespace dozu_du {

struct GridPaintInput;

struct CellEditorView {
  const dedi_rareravu::LineEdit& line_edit;
  const DocFont& font;
  std::uint32_t col = 0;
  std::uint32_t row = 0;
  bool caret_on = true;  // the caret's visible blink phase
};

struct CellEditorLayout {
  Rect rect;        // the editor box
  Rect caret_rect;  // the caret bar
  float text_x = 0.0f;
  float baseline = 0.0f;
  std::uint32_t first_char = 0;  // first character shown
  float text_top = 0.0f;
  float text_bottom = 0.0f;
  float avail = 0.0f;      // width available for text
  float scroll_px = 0.0f;  // width of the characters scrolled out on the left
  bool operator==(const CellEditorLayout&) const = default;
};

// None when the cell is not visible or the box is empty. The window shell
// also asks it where to put the input-method window.
std::optional<CellEditorLayout> grid_cell_editor_layout(const CellEditorView& view,
                                                        const GridGeometry& geometry, const Rect& cells_area,
                                                        const TextMeasure& measure);
void grid_cell_editor_paint(const GridPaintInput& input, Frame& frame, const GridGeometry& geometry,
                            const Rect& cells_area, const TextMeasure& measure);

}  // namespace dozu_du
