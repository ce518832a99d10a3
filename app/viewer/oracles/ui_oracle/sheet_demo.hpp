#pragma once
// The monthly revenue table the spreadsheet demonstrations show: nine rows
// of four columns, in Calibri 11 pt, the first and last rows bold.

#include <cstdint>
#include <optional>
#include <string_view>

#include "dozu_du/grid.hpp"
#include "dozu_du/sheet_tabs.hpp"
#include "viewer/sheet/session.hpp"

namespace viewer::ui_oracle {

inline constexpr std::uint32_t kSheetDemoRows = 9;
inline constexpr std::uint32_t kSheetDemoCols = 4;

// The cell (0-based), or none outside the table or where it is empty.
std::optional<dozu_du::CellView> clone_sheet_demo_cell(std::uint32_t col, std::uint32_t row);

// The demonstration names, in the order the refusal message lists them.
inline constexpr std::string_view kSheetDemoNames =
    "editing|cell-editing|cell-ime|numbermenu|chart|frozen|renaming|toolbar-hidden|tabs-overflow|sheet-list";

// The spreadsheet screen of a demonstration over the revenue table (D8
// active, the formula bar picking B8 for "=C8*"); none for a name not in
// `kSheetDemoNames` (compared exactly; the caller reports it).
std::optional<sheet::SheetGridModel> sheet_demo_session(std::string_view name);

// Twelve long-named tabs, the fifth active, for the overflowing strip.
dozu_du::SheetTabsState overflow_sheet_tabs();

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
