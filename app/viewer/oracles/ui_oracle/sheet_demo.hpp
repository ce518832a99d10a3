#pragma once
// The monthly revenue table the spreadsheet demonstrations show: nine rows
// of four columns, in Calibri 11 pt, the first and last rows bold.

#include <cstdint>
#include <optional>

#include "dozu_du/grid.hpp"

namespace viewer::ui_oracle {

inline constexpr std::uint32_t kSheetDemoRows = 9;
inline constexpr std::uint32_t kSheetDemoCols = 4;

// The cell (0-based), or none outside the table or where it is empty.
std::optional<dozu_du::CellView> clone_sheet_demo_cell(std::uint32_t col, std::uint32_t row);

class SheetDemoCells final : public dozu_du::CellSource {
 public:
  std::optional<dozu_du::CellView> cell_view(std::uint32_t col, std::uint32_t row) const override {
    return clone_sheet_demo_cell(col, row);
  }
  std::optional<dozu_du::CellBorders> cell_borders(std::uint32_t, std::uint32_t) const override {
    return std::nullopt;
  }
};

}  // namespace viewer::ui_oracle
