// A wheel step on the spreadsheet screen painted into the previous frame's
// pixels, as the window presents it: the pixels equal a whole repaint, and
// what is repainted is the strip that came into view, the row headers, the
// scroll bar's thumb and the rows whose text came or went at the edges,
// not tiles of the grid that only moved. The last frame is written as a PNG
// file to the test temporary folder for looking at.
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "../../render/tests/render_fixture.hpp"
#include "sheet_fixture.hpp"
#include "viewer/render/scroll_reuse.hpp"
#include "viewer/sheet/screen.hpp"

namespace viewer::sheet {
namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 800;

// Rows of three numbers and two texts, as the million-cell benchmark's.
std::string numbers_and_texts(int rows) {
  std::string data;
  for (int r = 1; r <= rows; ++r) {
    data +=
        fmt::format(R"(<row r="{0}"><c r="A{0}"><v>{1}</v></c><c r="B{0}"><v>{2}</v></c>)"
                    R"(<c r="C{0}"><v>{3}</v></c><c r="D{0}" t="inlineStr"><is><t>text {0}-3</t></is></c>)"
                    R"(<c r="E{0}" t="inlineStr"><is><t>text {0}-4</t></is></c></row>)",
                    r, r * 0.25, r * 0.25 + 1.0, r * 0.25 + 2.0);
  }
  return data;
}

struct Step {
  render::FramePixmap* shown = nullptr;
  dozu_du::Rect viewport;
  std::size_t differing = 0;
};

// One frame as the window paints it after a wheel step.
Step paint_step(SheetApp& app, render::ReusedFrame& reused, const ui::painter::Painter& painter,
                bool recently_scrolled, std::optional<dozu_du::Rect>& viewport, float& scroll_y) {
  dozu_du::Frame frame = dozu_du::frame_start(std::nullopt);
  const SheetScreenInput input{*app.session->grid, std::nullopt, std::nullopt, true, true, false,
                               recently_scrolled};
  const SheetScreenResult result = paint_sheet_screen(frame, input, {0, 0, kWidth, kHeight}, painter);
  EXPECT_TRUE(result.grid_viewport);
  std::optional<render::ScrolledArea> area;
  if (viewport && result.grid_viewport && *viewport == *result.grid_viewport) {
    area = render::scrolled_area(*result.grid_viewport, app.session->view.scroll_x, scroll_y,
                                 app.session->view.scroll_x, app.session->view.scroll_y);
  }
  Step step;
  step.shown = reused.paint(frame.commands, kWidth, kHeight, painter, area);
  render::FramePixmap whole = render::testing::frame(kWidth, kHeight);
  render::paint_frame_cpu(frame.commands, whole, painter);
  if (step.shown != nullptr) {
    const std::vector<std::uint32_t>& a = step.shown->words();
    const std::vector<std::uint32_t>& b = whole.words();
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) step.differing += a[i] != b[i] ? 1 : 0;
  }
  step.viewport = result.grid_viewport.value_or(dozu_du::Rect{});
  viewport = result.grid_viewport;
  scroll_y = app.session->view.scroll_y;
  app.last_frame.regions = std::move(frame.regions);
  app.last_frame.grid_viewport = result.grid_viewport;
  return step;
}

TEST(SheetScrollRepaint, AWheelStepRepaintsWhatCameIntoViewAndWhatChanged) {
  testing::RecordingHost host;
  const auto painter = render::testing::interface_painter();
  for (const bool thumb : {false, true}) {
    SCOPED_TRACE(thumb ? "scroll bar shown" : "scroll bar hidden");
    SheetApp app = testing::open_styled_book(numbers_and_texts(400));
    render::ReusedFrame reused;
    std::optional<dozu_du::Rect> viewport;
    float scroll_y = 0.0f;
    paint_step(app, reused, painter, thumb, viewport, scroll_y);
    // Three lines down, three more, then back up.
    for (const float lines : {-3.0f, -3.0f, -3.0f, 3.0f}) {
      const float before = app.session->view.scroll_y;
      sheet_wheel_scroll(app, host, 0.0f, lines, false);
      const float moved = app.session->view.scroll_y - before;
      ASSERT_NE(moved, 0.0f);
      const Step step = paint_step(app, reused, painter, thumb, viewport, scroll_y);
      SCOPED_TRACE(fmt::format("to {} px", app.session->view.scroll_y));
      ASSERT_NE(step.shown, nullptr);
      EXPECT_EQ(step.differing, 0u);

      // What may be repainted: the strip that came into view, the row
      // headers beside the cells, and at the strip's inner edge and at the
      // far edge a row's text that came or went, each within a band of two
      // rows and the text's reach above and below (four lines of 15 px).
      const dozu_du::Rect& v = step.viewport;
      const double cells_width = v.x1 - v.x0;
      const double strip = cells_width * std::abs(moved);
      const double headers = v.x0 * (v.y1 - v.y0);
      const double edge_rows = 2.0 * cells_width * 4.0 * 15.0;
      const double thumb_boxes = thumb ? 2.0 * 64.0 * 40.0 : 0.0;
      const double painted = static_cast<double>(reused.last_painted_pixels());
      EXPECT_GE(painted, strip);
      EXPECT_LE(painted, strip + headers + edge_rows + thumb_boxes)
          << "repainted " << 100.0 * painted / (kWidth * kHeight) << " % of the frame";
      // Above and below the cells, only where a changed row's text could
      // reach (two ems and 4 px of an 11 pt text from its baseline): the
      // toolbar, the formula bar and the bottom bar stay.
      constexpr std::int32_t kTextReach = 34;
      for (const render::PixelBox& box : reused.last_painted_boxes()) {
        EXPECT_GE(box.y0, static_cast<std::int32_t>(v.y0) - kTextReach);
        EXPECT_LE(box.y1, static_cast<std::int32_t>(v.y1) + kTextReach);
      }
    }
    // The last reused frame, for looking at.
    if (thumb) {
      const Step last = paint_step(app, reused, painter, thumb, viewport, scroll_y);
      if (last.shown != nullptr) render::testing::write_png(*last.shown, "sheet_scrolled.png");
    }
  }
}

}  // namespace
}  // namespace viewer::sheet
