// The spreadsheet screen with the inspector open, a floating chart and the
// number-format menu, painted and written as a PNG file to the test
// temporary folder for looking at.
#include <gtest/gtest.h>

#include "../../render/tests/render_fixture.hpp"
#include "sheet_fixture.hpp"
#include "viewer/sheet/screen.hpp"

namespace viewer::sheet {
namespace {

TEST(SheetScreenPicture, InspectorChartAndMenu) {
  const testing::LangScope lang(i18n::Lang::Vi);
  SheetApp app = testing::open_app(testing::workbook_bytes(
      {{"Doanh thu",
        R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Quý</t></is></c><c r="B1"><v>1250.5</v></c></row>)"
        R"(<row r="2"><c r="A2" t="b"><v>1</v></c><c r="B2"><f>B1*2</f><v>0</v></c></row>)"},
       {"Chi phí", ""}}));
  SheetGridModel model = *app.session->grid;
  model.inspector_open = true;
  model.series = {"B2:B9", "C2:C9"};
  model.data_range = "A1:C9";
  model.x_axis = "A2:A9";
  model.chart_title = "Doanh thu theo quý";
  model.chart_anchor = CellAddr{3, 3};
  model.chart_width = 320.0f;
  model.chart_height = 220.0f;
  model.chart_selected = true;
  model.chart_bars = {{0.4f, "Q1"}, {0.7f, "Q2"}, {1.7f, "Q3"}, {0.2f, "Q4"}};
  model.number_menu_open = true;
  model.number_preset = 2;

  const auto painter = render::testing::interface_painter();
  dozu_du::Frame frame = dozu_du::frame_start(std::nullopt);
  const SheetScreenResult result = paint_sheet_screen(
      frame, SheetScreenInput{model, std::nullopt, std::nullopt, false}, {0, 0, 1280, 800}, painter);
  ASSERT_TRUE(result.grid_viewport);
  render::FramePixmap target = render::testing::frame(1280, 800);
  render::paint_frame_cpu(frame.commands, target, painter);
  // The panel is painted over its whole height at the right.
  EXPECT_EQ(render::testing::alpha(render::testing::pixel(target, 1275, 400)), 255u);
  render::testing::write_png(target, "sheet_screen.png");
}

}  // namespace
}  // namespace viewer::sheet
