// Table border lines: filled rectangles centred on the cell edges. The cell
// on the right of a vertical edge decides its line; every horizontal line of
// a row has one thickness. Cell fills lie under both the text and the lines.

#include <algorithm>

#include "velm_dml/theme.hpp"
#include "velm_layout/table_flow.hpp"

namespace velm_layout {

namespace {

void add_rect(LayoutPage& page, float x, float y, float w, float h) {
  page.rects.push_back(FillRect{.has_color = 0, .color = 0, .x = x, .y = y, .w = w, .h = h, .dark_adapt = 0});
}

}  // namespace

void emit_row_shading(LayoutPage& page, const velm_layout::TableModel& model,
                      const velm_layout::PlacedTable& placed, std::size_t row, float y, float h) {
  if (row >= placed.rows.size() || row >= model.rows.size()) return;
  const auto& cells = placed.rows[row];
  const auto& model_cells = model.rows[row].cells;
  for (std::size_t k = 0; k < cells.size() && k < model_cells.size(); ++k) {
    const auto& fill = model_cells[k].shading;
    if (!fill || !(cells[k].width > 0) || !(h > 0)) continue;
    const PackedRgb color = velm_dml::pack_rgb(*fill);
    // A backdrop: dark paper adapts the text drawn on it.
    page.rects.push_back(FillRect{.has_color = 1,
                                  .color = color,
                                  .x = cells[k].x,
                                  .y = y,
                                  .w = cells[k].width,
                                  .h = h,
                                  .dark_adapt = 1});
  }
}

void emit_row_borders(LayoutPage& page, const velm_layout::TableModel& model,
                      const velm_layout::PlacedTable& placed, std::size_t row, bool last_row, float y,
                      float h) {
  if (row >= placed.rows.size() || row >= model.rows.size()) return;
  const auto& cells = placed.rows[row];
  const auto& model_cells = model.rows[row].cells;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const auto& cell = cells[k];
    const std::optional<float> own = k < model_cells.size() ? model_cells[k].border_left : std::nullopt;
    const float w = own ? *own : (cell.col == 0 ? model.border_left : model.border_inside_v);
    if (w > 0) add_rect(page, cell.x - w / 2, y, w, h);
  }
  const float right_edge = cells.empty() ? placed.x + placed.width : cells.back().x + cells.back().width;
  const float b = model.border_right;
  if (b > 0) add_rect(page, right_edge - b / 2, y, b, h);
  const float t = std::max(model.border_h, model.rows[row].border_h);
  if (t > 0) {
    const float left = placed.x - model.border_left / 2;
    const float right = right_edge + b / 2;
    add_rect(page, left, y - t / 2, right - left, t);
    if (last_row) add_rect(page, left, y + h - t / 2, right - left, t);
  }
}

}  // namespace velm_layout
