// The spreadsheet screen: its bands, the toolbar's overflow, Undo without
// history, and the grid's cells area given back for pointer routing.
#include <gtest/gtest.h>

#include <algorithm>

#include "../../ui/painter/tests/painter_fixture.hpp"
#include "sheet_fixture.hpp"
#include "viewer/sheet/screen.hpp"

namespace viewer::sheet {
namespace {

using dozu_du::Rect;
using dozu_du::WidgetId;
using testing::open_app;
using testing::workbook_bytes;

struct Painted {
  dozu_du::Frame frame;
  SheetScreenResult result;
};

Painted paint(const SheetGridModel& model, float width, float height) {
  const auto painter = ui::painter::testing::interface_painter();
  Painted out{dozu_du::frame_start(std::nullopt), {}};
  out.result = paint_sheet_screen(out.frame, SheetScreenInput{model, std::nullopt, std::nullopt, true},
                                  Rect{0, 0, width, height}, painter);
  return out;
}

std::optional<Rect> region_of(const dozu_du::Frame& frame, WidgetId id) {
  for (const dozu_du::HitRegion& region : frame.regions) {
    if (region.id == id) return region.rect;
  }
  return std::nullopt;
}

TEST(SheetScreen, BandsToolbarAndGrid) {
  SheetApp app = open_app(workbook_bytes({{"S", R"(<row r="1"><c r="A1"><v>1</v></c></row>)"}}));
  const SheetGridModel& model = *app.session->grid;
  const Painted wide = paint(model, 1800, 700);
  EXPECT_TRUE(wide.result.overflow.empty());
  ASSERT_TRUE(wide.result.grid_viewport);
  // Undo without history is drawn disabled but keeps its region.
  EXPECT_TRUE(region_of(wide.frame, WidgetId::tool(dozu_du::ToolId::SheetUndo)));
  EXPECT_TRUE(region_of(wide.frame, WidgetId::tool(dozu_du::ToolId::SheetHideToolbar)));
  EXPECT_FALSE(region_of(wide.frame, WidgetId::tool(dozu_du::ToolId::Overflow)));

  const Painted narrow = paint(model, 500, 700);
  ASSERT_FALSE(narrow.result.overflow.empty());
  EXPECT_EQ(narrow.result.overflow.back(), dozu_du::ToolId::SheetHideToolbar);
  EXPECT_TRUE(region_of(narrow.frame, WidgetId::tool(dozu_du::ToolId::Overflow)));
  EXPECT_FALSE(region_of(narrow.frame, WidgetId::tool(dozu_du::ToolId::SheetHideToolbar)));

  // Without the toolbar the formula bar moves up and the grid grows by the
  // toolbar's thickness (280/15 + 10 + 16 pixels at scale 1).
  SheetGridModel hidden = model;
  hidden.toolbar_hidden = true;
  const Painted bare = paint(hidden, 1800, 700);
  ASSERT_TRUE(bare.result.grid_viewport);
  EXPECT_TRUE(bare.result.overflow.empty());
  EXPECT_NEAR(wide.result.grid_viewport->y0 - bare.result.grid_viewport->y0, 280.0f / 15.0f + 26.0f, 0.01f);

  // Expanding the formula bar takes two more lines from the grid.
  SheetGridModel expanded = model;
  expanded.formula.expanded = true;
  const Painted tall = paint(expanded, 1800, 700);
  EXPECT_NEAR(tall.result.grid_viewport->y0 - wide.result.grid_viewport->y0, 2.0f * 280.0f / 15.0f, 0.01f);

  // The first sheet's tab and the cell A1 are under the pointer where drawn.
  EXPECT_TRUE(region_of(wide.frame, WidgetId::sheet_tab({dozu_du::SheetTabKind::Tab, 0})));
  const Rect cells = *wide.result.grid_viewport;
  const auto hit = dozu_du::grid_hit_test(model.geometry, cells, cells.x0 + 2, cells.y0 + 2);
  EXPECT_EQ(hit, (CellAddr{0, 0}));
}

}  // namespace
}  // namespace viewer::sheet
