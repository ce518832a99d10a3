// Side-panel widths, the tab row and the splitter handle, as the commands
// and hit regions they record.
#include <gtest/gtest.h>

#include <cmath>

#include "dozu_du/frame.hpp"
#include "viewer/ui/painter/panel_chrome.hpp"

namespace viewer::ui::painter {
namespace {

using dozu_du::Frame;
using dozu_du::Rect;
using dozu_du::ThemeToken;
using dozu_du::WidgetId;

TEST(PanelWidths, KeepTheDocumentColumn) {
  struct Case {
    StoredPanelWidths stored;
    float window;
    float scale;
    PanelWidths want;
  };
  // In the first row 1200 - 260 - 300 leaves 640, so nothing shrinks. At scale 2 the stored 50 is
  // 100 device pixels and rises to the minimum of 400. The 900 is cut to 40 % of 1200. In the last
  // row 520 - 200 is exactly 320, which still counts as enough for the column.
  const Case cases[] = {
      {{260, 300}, 1200.0f, 1.0f, {260.0f, 300.0f}},
      // 40 % is 280; then both shrink to 200 and the right one goes.
      {{260, 300}, 700.0f, 1.0f, {200.0f, 0.0f}},
      {{260, 300}, 400.0f, 1.0f, {0.0f, 0.0f}},
      {{50, std::nullopt}, 2000.0f, 2.0f, {400.0f, 0.0f}},
      {{std::nullopt, 900}, 1200.0f, 1.0f, {0.0f, 480.0f}},
      {{std::nullopt, std::nullopt}, 300.0f, 1.0f, {0.0f, 0.0f}},
      // 40 % below the minimum: the minimum holds.
      {{10, std::nullopt}, 450.0f, 1.0f, {0.0f, 0.0f}},
      {{10, std::nullopt}, 520.0f, 1.0f, {200.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clamp_panel_width(c.stored, c.window, c.scale), c.want) << c.window << " " << c.scale;
  }
  // Comparisons with NaN are false, so no panel is shrunk or hidden; the right side is 0 because
  // no width is stored for it.
  const PanelWidths nan = clamp_panel_width({260, std::nullopt}, std::nanf(""), 1.0f);
  EXPECT_EQ(nan.right, 0.0f);
}

TEST(TabRow, TakesItsRowAndSeparator) {
  const dozu_du::FixedMeasure measure(1.0f);
  const TabItem items[] = {{WidgetId::sidebar_tab(dozu_du::SidebarTabId::Outline), "O"},
                           {WidgetId::sidebar_tab(dozu_du::SidebarTabId::Pages), "P"},
                           {WidgetId::sidebar_tab(dozu_du::SidebarTabId::Find), "F"}};
  Frame frame = dozu_du::frame_start(std::nullopt);
  Rect cursor{0.0f, 100.0f, 100.0f, 160.0f};
  PanelPointerState state;
  state.hovered = items[2].id;
  paint_tab_row(frame, cursor, items, 1, state, measure);
  // The row takes 34 px and the separator 1, so the top moves from 100 to 135.
  EXPECT_EQ(cursor.y0, 135.0f);
  // The tab row pushes no region itself; these three come from painting the controls, one per tab.
  ASSERT_EQ(frame.regions.size(), 3u);
  EXPECT_EQ(frame.regions[0].rect, (Rect{0.0f, 100.0f, 100.0f / 3.0f, 134.0f}));
  // Exact equality holds because the last tab ends at the row's own edge instead of a sum of
  // thirds.
  EXPECT_EQ(frame.regions[2].rect.x1, 100.0f);
  EXPECT_FLOAT_EQ(frame.regions[1].rect.x0, 100.0f / 3.0f);
  // Background first, separator last; the selected tab's underline in Accent.
  const auto* background = std::get_if<dozu_du::cmd::Rect>(&frame.commands.front());
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->r, (Rect{0.0f, 100.0f, 100.0f, 134.0f}));
  EXPECT_EQ(background->fill, ThemeToken::PanelBackground);
  const auto* separator = std::get_if<dozu_du::cmd::Rect>(&frame.commands.back());
  ASSERT_NE(separator, nullptr);
  EXPECT_EQ(separator->r, (Rect{0.0f, 134.0f, 100.0f, 135.0f}));
  EXPECT_EQ(separator->fill, ThemeToken::BorderSubtle);
  // The underline is the only Accent rectangle expected, 2 px high and ending at the tab's bottom,
  // hence 132 to 134. The label in Accent is a text command and is checked apart.
  int underlines = 0;
  bool accent_text = false;
  for (const dozu_du::DrawCmd& command : frame.commands) {
    if (const auto* fill = std::get_if<dozu_du::cmd::Rect>(&command);
        fill && fill->fill == ThemeToken::Accent) {
      ++underlines;
      EXPECT_EQ(fill->r.y0, 132.0f);
      EXPECT_EQ(fill->r.y1, 134.0f);
    }
    if (const auto* text = std::get_if<dozu_du::cmd::Text>(&command); text && text->s == "P") {
      accent_text = text->col == ThemeToken::Accent;
    }
  }
  EXPECT_EQ(underlines, 1);
  EXPECT_TRUE(accent_text);

  Frame small = dozu_du::frame_start(std::nullopt);
  // Exactly as high as the tabs, which leaves nothing for the separator, so the row is refused: no
  // command is recorded and the cursor stays put.
  Rect tight{0.0f, 0.0f, 100.0f, 34.0f};
  paint_tab_row(small, tight, items, 0, {}, measure);
  EXPECT_TRUE(small.commands.empty());
  EXPECT_EQ(tight.y0, 0.0f);
}

TEST(SplitterHandle, WashesWhenHoveredOrDragged) {
  const dozu_du::FixedMeasure measure(1.0f);
  const Rect rect{200.0f, 0.0f, 206.0f, 500.0f};
  struct Case {
    PanelPointerState state;
    dozu_du::Side side;
    bool active;
  };
  // The last two rows hover or drag the opposite splitter, which must not light this one.
  const Case cases[] = {
      {{WidgetId::splitter(dozu_du::Side::Left), std::nullopt}, dozu_du::Side::Left, true},
      {{std::nullopt, dozu_du::Side::Right}, dozu_du::Side::Right, true},
      {{std::nullopt, dozu_du::Side::Right}, dozu_du::Side::Left, false},
      {{WidgetId::splitter(dozu_du::Side::Right), std::nullopt}, dozu_du::Side::Left, false},
  };
  for (const Case& c : cases) {
    Frame frame = dozu_du::frame_start(std::nullopt);
    paint_splitter_handle(frame, rect, c.side, c.state, measure);
    // The wash comes first and the line last, so an active handle has two commands and an idle one
    // has only the line.
    ASSERT_EQ(frame.commands.size(), c.active ? 2u : 1u);
    const auto* line = std::get_if<dozu_du::cmd::Rect>(&frame.commands.back());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->fill, c.active ? ThemeToken::Border : ThemeToken::BorderSubtle);
    // The 1 px line lies on the right edge of a Left handle and on the left edge of a Right one.
    EXPECT_EQ(line->r, c.side == dozu_du::Side::Left ? (Rect{205.0f, 0.0f, 206.0f, 500.0f})
                                                     : (Rect{200.0f, 0.0f, 201.0f, 500.0f}));
    if (c.active) {
      const auto* wash = std::get_if<dozu_du::cmd::StateLayer>(&frame.commands.front());
      ASSERT_NE(wash, nullptr);
      EXPECT_EQ(wash->on, ThemeToken::Text);
      EXPECT_EQ(wash->state, dozu_du::InteractionState::Dragged);
    }
    // The handle can be hit whether or not it is active.
    ASSERT_EQ(frame.regions.size(), 1u);
    EXPECT_EQ(frame.regions[0].id, WidgetId::splitter(c.side));
  }
  Frame frame = dozu_du::frame_start(std::nullopt);
  // Zero width: neither a command nor a hit region may appear.
  paint_splitter_handle(frame, {10.0f, 0.0f, 10.0f, 5.0f}, dozu_du::Side::Left, {}, measure);
  EXPECT_TRUE(frame.commands.empty());
  EXPECT_TRUE(frame.regions.empty());
}

}  // namespace
}  // namespace viewer::ui::painter
