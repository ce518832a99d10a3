/*
 * Supplies the grid tests with cell content and geometry they can set up in a few lines. A test
 * fills a source through its public maps or the text helper, pairs it with a uniform sheet, and
 * the painter reads both back through the source interface.
 */
#pragma once
// A cell source over maps and a small sheet fixture for the grid tests.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dozu_du/grid.hpp"

namespace dozu_du::testing {

// The three maps are independent, keyed by (column, row): a cell may have a fill or borders
// without text. Lookups use find because they are const and must not insert; a missing key yields
// nullopt.
class MapSource final : public CellSource {
 public:
  std::map<std::pair<std::uint32_t, std::uint32_t>, CellView> cells;
  std::map<std::pair<std::uint32_t, std::uint32_t>, CellBorders> borders;
  std::map<std::pair<std::uint32_t, std::uint32_t>, Rgba> fills;

  std::optional<CellView> cell_view(std::uint32_t col, std::uint32_t row) const override {
    const auto it = cells.find({col, row});
    if (it == cells.end()) return std::nullopt;
    return it->second;
  }
  std::optional<CellBorders> cell_borders(std::uint32_t col, std::uint32_t row) const override {
    const auto it = borders.find({col, row});
    if (it == borders.end()) return std::nullopt;
    return it->second;
  }
  std::optional<Rgba> cell_fill(std::uint32_t col, std::uint32_t row) const override {
    const auto it = fills.find({col, row});
    if (it == fills.end()) return std::nullopt;
    return it->second;
  }

  // A 12-point cell: with `FixedMeasure` each character is 8 px wide, a line
  // 19.2 px high with an ascent of 14.4.
  void put(std::uint32_t col, std::uint32_t row, std::string text, HAlign halign = HAlign::Left,
           VAlign valign = VAlign::Bottom, bool wrap = false) {
    CellView view;
    view.text = std::move(text);
    view.font = DocFont{"Body", 12.0f, false, false, false};
    view.halign = halign;
    view.valign = valign;
    view.wrap = wrap;
    // Assignment replaces any text already stored at this position.
    cells[{col, row}] = std::move(view);
  }
};

// Callers adjust the returned copy for frozen panes, scrolling, merges or single sizes.
inline GridGeometry small_sheet(float col_width, float row_height, std::uint32_t cols = kGridColumns,
                                std::uint32_t rows = kGridRows) {
  GridGeometry g;
  g.columns = GridAxis{{}, col_width, cols};
  g.rows = GridAxis{{}, row_height, rows};
  return g;
}

}  // namespace dozu_du::testing
