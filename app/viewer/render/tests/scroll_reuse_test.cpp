// Frames painted into the kept pixmap of the previous frame equal frames
// painted whole into a cleared one, step after step: scrolls down, up, by
// a part of a row, sideways, further than the area, a moved selection, a
// menu opening and closing, nothing changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "render_fixture.hpp"
#include "viewer/render/scroll_reuse.hpp"

namespace viewer::render {
namespace {

using dozu_du::Rect;
using dozu_du::TextStyle;
using dozu_du::ThemeToken;
namespace cmd = dozu_du::cmd;

constexpr float kAreaX0 = 48.0f;
constexpr float kAreaY0 = 64.0f;
constexpr float kAreaX1 = 1200.0f;
constexpr float kAreaY1 = 740.0f;
constexpr float kRow = 20.0f;
constexpr float kColumn = 90.0f;

// Everything a frame depends on: equal views give equal command lists. The scrolls are in pixels,
// and the selected row counts from the top of the sheet, not of the area.
struct View {
  float scroll_x = 0.0f;
  float scroll_y = 0.0f;
  int selected_row = 2;
  bool menu = false;
};

// A grid as the spreadsheet screen draws one: cells, rules, then the
// headers over them, a scroll bar, a selection and a status line.
std::vector<dozu_du::DrawCmd> grid_frame(const View& v) {
  std::vector<dozu_du::DrawCmd> out;
  out.push_back(cmd::Rect{{0.0f, 0.0f, 1280.0f, 800.0f}, ThemeToken::PanelBackground, 0.0f});
  out.push_back(cmd::Text{{12.0f, 30.0f}, "Bảng tính", ThemeToken::Text, TextStyle::TitleSmall});
  out.push_back(cmd::DocRect{{kAreaX0, kAreaY0, kAreaX1, kAreaY1}, dozu_du::Rgba{255, 255, 255}});
  // Truncation picks the row cut by the area's top edge. At scroll 47 it is row 2, whose y is 64 +
  // 40 - 47 = 57, so 7 pixels stick out above the area until the header covers them.
  const int first_row = static_cast<int>(v.scroll_y / kRow);
  const int first_col = static_cast<int>(v.scroll_x / kColumn);
  // The area is 676 high, so 35 rows can show when the first is cut, and 36 cover it. Across, 1152
  // pixels and a cut first column need the 14 columns drawn below.
  for (int r = first_row; r < first_row + 36; ++r) {
    const float y = kAreaY0 + static_cast<float>(r) * kRow - v.scroll_y;
    for (int c = first_col; c < first_col + 14; ++c) {
      const float x = kAreaX0 + static_cast<float>(c) * kColumn - v.scroll_x;
      // Fill, text and font follow the absolute row and column, not the place on screen. A cell
      // therefore looks the same after a scroll, while its neighbours differ enough to betray
      // pixels moved by a wrong distance.
      if (c == 1 && r % 5 == 0)
        out.push_back(cmd::DocRect{{x, y, x + kColumn, y + kRow}, dozu_du::Rgba{255, 230, 150}});
      out.push_back(cmd::DocText{{x + 3.0f, y + 15.0f},
                                 fmt::format("R{}C{}{}", r, c, r % 3 == 0 ? " 1 234,5" : ""),
                                 dozu_du::DocFont{"Inter 18pt", r % 4 == 0 ? 12.0f : 11.0f, r % 7 == 0},
                                 std::nullopt,
                                 r % 11 == 0});
    }
    out.push_back(cmd::DocRect{{kAreaX0, y + kRow - 1.0f, kAreaX1, y + kRow}, dozu_du::Rgba{220, 220, 220}});
  }
  for (int c = first_col; c < first_col + 14; ++c) {
    const float x = kAreaX0 + static_cast<float>(c) * kColumn - v.scroll_x;
    out.push_back(
        cmd::DocRect{{x + kColumn - 1.0f, kAreaY0, x + kColumn, kAreaY1}, dozu_du::Rgba{220, 220, 220}});
  }
  // May lie far off the frame: row 2 at scroll 4047 gives -3943. Row 205 gives 117 there, and 57
  // at scroll 4107, where the header hides its top 7 pixels.
  const float sy = kAreaY0 + static_cast<float>(v.selected_row) * kRow - v.scroll_y;
  out.push_back(
      cmd::Border{{kAreaX0 + kColumn - v.scroll_x, sy, kAreaX0 + 2 * kColumn - v.scroll_x, sy + kRow},
                  ThemeToken::Accent,
                  2.0f,
                  0.0f});
  // Headers over the cells.
  out.push_back(cmd::Rect{{0.0f, kAreaY0 - 20.0f, 1280.0f, kAreaY0}, ThemeToken::ToolbarBackground, 0.0f});
  // Must come after the cells: at a sideways scroll of 35 the first column starts at x 13, inside
  // this strip.
  out.push_back(cmd::Rect{{0.0f, kAreaY0, kAreaX0, kAreaY1}, ThemeToken::ToolbarBackground, 0.0f});
  for (int r = first_row; r < first_row + 36; ++r) {
    const float y = kAreaY0 + static_cast<float>(r) * kRow - v.scroll_y;
    // Labels are drawn over the header strips, so rows wholly outside the area are skipped here. A
    // label reaching below the area is covered by the panel that follows.
    if (y >= kAreaY0 - kRow && y < kAreaY1)
      out.push_back(
          cmd::Text{{6.0f, y + 14.0f}, std::to_string(r + 1), ThemeToken::TextMuted, TextStyle::LabelSmall});
  }
  out.push_back(cmd::Rect{{0.0f, kAreaY1, 1280.0f, 800.0f}, ThemeToken::PanelBackground, 0.0f});
  // The scroll bar beside the area, its thumb following the scroll.
  out.push_back(
      cmd::Rect{{kAreaX1 + 8.0f, kAreaY0, kAreaX1 + 20.0f, kAreaY1}, ThemeToken::BorderSubtle, 6.0f});
  // Moves one pixel for 20 of scroll, so 60 puts it at 67. It lies outside the scrolled area, so
  // moving the area's pixels alone would leave it stale.
  const float thumb = kAreaY0 + v.scroll_y / 20.0f;
  out.push_back(
      cmd::Rect{{kAreaX1 + 8.0f, thumb, kAreaX1 + 20.0f, thumb + 40.0f}, ThemeToken::TextMuted, 6.0f});
  // Changes with the selection only, from 6 for row 2 to 615 for row 205, which puts a difference
  // far from the moved border.
  out.push_back(cmd::Text{{12.0f, 786.0f},
                          "Sum: " + std::to_string(v.selected_row * 3) + " Count: 1",
                          ThemeToken::Text,
                          TextStyle::BodyMedium});
  // The menu lies inside the area but stays put when the grid scrolls. Pixels moved by a scroll
  // carry a copy of it along, which has to be painted over.
  if (v.menu) {
    out.push_back(cmd::Shadow{{200.0f, 150.0f, 380.0f, 260.0f}, 8.0f});
    out.push_back(cmd::Rect{{200.0f, 150.0f, 380.0f, 260.0f}, ThemeToken::ElevatedSurfaceBackground, 8.0f});
    out.push_back(cmd::StateLayer{
        {204.0f, 180.0f, 376.0f, 204.0f}, ThemeToken::Text, dozu_du::InteractionState::Hover, 4.0f});
    out.push_back(cmd::Text{{216.0f, 196.0f}, "Sao chép", ThemeToken::Text, TextStyle::BodyMedium});
    out.push_back(cmd::FocusRing{{204.0f, 210.0f, 376.0f, 234.0f}});
  }
  return out;
}

TEST(ReusedFrame, EachStepEqualsAWholePaint) {
  const ui::painter::Painter painter = testing::interface_painter(1.0f);
  struct Step {
    const char* what;
    View view;
    double most_painted;  // share of the frame a step may repaint: a scroll keeps much of it
  };
  // Order matters, as each step starts from the pixels the one before left. The area alone is
  // 778752 of 1024000 pixels, about 0.76, so the limits 0.5 and 0.75 fail if all of it is
  // repainted. The jump by 4000 exceeds its height of 676, leaving nothing to keep, hence 1.0.
  const Step steps[] = {
      {"first frame", {0.0f, 0.0f, 2, false}, 1.0},
      {"three rows down", {0.0f, 60.0f, 2, false}, 0.5},
      {"one row up", {0.0f, 40.0f, 2, false}, 0.5},
      {"part of a row", {0.0f, 47.0f, 2, false}, 0.5},
      {"sideways", {90.0f, 47.0f, 2, false}, 0.75},
      {"back sideways by part of a column", {35.0f, 47.0f, 2, false}, 0.75},
      {"further than the area", {35.0f, 4047.0f, 2, false}, 1.0},
      {"selection moved", {35.0f, 4047.0f, 205, false}, 1.0},
      {"menu opened", {35.0f, 4047.0f, 205, true}, 1.0},
      {"scrolled under the menu", {35.0f, 4107.0f, 205, true}, 1.0},
      {"menu closed", {35.0f, 4107.0f, 205, false}, 1.0},
  };
  // Outlives the loop because it holds the frame that each later step reuses.
  ReusedFrame reused;
  View before{};
  bool first = true;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const std::vector<dozu_du::DrawCmd> commands = grid_frame(step.view);
    // Stays empty for the first step, which has no earlier frame to scroll from.
    std::optional<ScrolledArea> area;
    if (!first) {
      area = scrolled_area({kAreaX0, kAreaY0, kAreaX1, kAreaY1}, before.scroll_x, before.scroll_y,
                           step.view.scroll_x, step.view.scroll_y);
    }
    FramePixmap* kept = reused.paint(commands, 1280, 800, painter, area);
    ASSERT_NE(kept, nullptr);
    FramePixmap whole = testing::frame(1280, 800);
    // The reference takes the same commands in a new frame, so a difference can only come from
    // reuse.
    paint_frame_cpu(commands, whole, painter);
    const std::vector<std::uint32_t>& a = kept->words();
    const std::vector<std::uint32_t>& b = whole.words();
    ASSERT_EQ(a.size(), b.size());
    std::size_t differing = 0;
    // Counted rather than asserted pixel by pixel, so a bad step reports one number and not up to
    // a million failures. No tolerance is allowed.
    for (std::size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u);
    EXPECT_LE(static_cast<double>(reused.last_painted_pixels()),
              step.most_painted * static_cast<double>(a.size()));
    before = step.view;
    first = false;
  }
  // The same commands again repaint nothing.
  reused.paint(grid_frame(before), 1280, 800, painter, std::nullopt);
  // The list was built anew and no area was given, so the repeat has to be recognised from the
  // commands' contents.
  EXPECT_EQ(reused.last_painted_pixels(), 0u);
}

TEST(ReusedFrame, AScrollIsWholePixelsOfAnAreaHoldingPixels) {
  struct Case {
    Rect content;
    float from_y;
    float to_y;
    bool some;
    std::int32_t dy;
  };
  // Edges round inward to pixels wholly covered: 10.5 to 300.5 becomes 11 to 300. The refused
  // cases are a shift of half a pixel, a width from 10 to 10.4 that holds no whole pixel, and an
  // endless scroll. dy is the new scroll minus the old, so 90 to 30 gives -60.
  const Case cases[] = {
      {{10.5f, 20.5f, 300.5f, 400.5f}, 0.0f, 45.0f, true, 45},
      {{10.5f, 20.5f, 300.5f, 400.5f}, 90.0f, 30.0f, true, -60},
      {{10.0f, 20.0f, 300.0f, 400.0f}, 0.0f, 0.5f, false, 0},
      {{10.0f, 20.0f, 10.4f, 400.0f}, 0.0f, 20.0f, false, 0},
      {{10.0f, 20.0f, 300.0f, 400.0f}, 0.0f, std::numeric_limits<float>::infinity(), false, 0},
  };
  for (const Case& c : cases) {
    const std::optional<ScrolledArea> area = scrolled_area(c.content, 0.0f, c.from_y, 0.0f, c.to_y);
    ASSERT_EQ(area.has_value(), c.some) << c.to_y;
    // The edges checked below are constants because both cases that yield an area share one
    // rectangle.
    if (!area) continue;
    EXPECT_EQ(area->dy, c.dy);
    EXPECT_EQ(area->x0, 11);
    EXPECT_EQ(area->y0, 21);
    EXPECT_EQ(area->x1, 300);
    EXPECT_EQ(area->y1, 400);
  }
}

}  // namespace
}  // namespace viewer::render
