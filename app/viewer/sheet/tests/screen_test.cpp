// The spreadsheet screen: its bands, the toolbar's overflow, Undo without
// history, and the grid's cells area given back for pointer routing.
#include <gtest/gtest.h>

#include <algorithm>

#include "../../ui/painter/tests/painter_fixture.hpp"
#include "sheet_fixture.hpp"
#include "viewer/sheet/screen.hpp"
#include "viewer/ui/chrome/ui_state.hpp"

namespace viewer::sheet {
namespace {

using dozu_du::Rect;
using dozu_du::WidgetId;
using testing::open_app;
using testing::workbook_bytes;

// Keeps the frame with the screen's own result, since a test often checks one against the other,
// such as a tool missing from the regions but listed in the overflow.
struct Painted {
  dozu_du::Frame frame;
  SheetScreenResult result;
};

// Paints into a new frame with the window's corner at 0, 0 and no chrome state, so there is no
// menu bar. Frames from two calls can therefore be compared directly.
Painted paint(const SheetGridModel& model, float width, float height) {
  const auto painter = ui::painter::testing::interface_painter();
  Painted out{dozu_du::frame_start(std::nullopt), {}};
  out.result = paint_sheet_screen(out.frame, SheetScreenInput{model, std::nullopt, std::nullopt, true},
                                  Rect{0, 0, width, height}, painter);
  return out;
}

// Gives the first region with this id. An empty result means that the widget takes no pointer
// input in this frame, which is how the tests see that something was cut off, hidden or moved to
// the overflow.
std::optional<Rect> region_of(const dozu_du::Frame& frame, WidgetId id) {
  for (const dozu_du::HitRegion& region : frame.regions) {
    if (region.id == id) return region.rect;
  }
  return std::nullopt;
}

// Compares paints of one model at different widths and settings. The differences in the grid's top
// edge show how much height each band takes.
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
  // Every text face is drawn, the number-format button's "123" beside its chevron too.
  const auto number_button = region_of(wide.frame, WidgetId::tool(dozu_du::ToolId::SheetNumberFormat));
  ASSERT_TRUE(number_button);
  bool number_text = false;
  for (const dozu_du::DrawCmd& command : wide.frame.commands) {
    const auto* text = std::get_if<dozu_du::cmd::Text>(&command);
    if (text != nullptr && text->s == "123") number_text = true;
  }
  EXPECT_TRUE(number_text) << "the \"123\" button lost its text";

  // At 500 pixels the toolbar no longer fits. A tool that moves to the overflow list gives up its
  // own region, and the overflow button appears in its place.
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
  // The expected shift is 18.67 + 26 = 44.67 pixels. The wide screen's value comes first because
  // its grid starts lower down.
  EXPECT_NEAR(wide.result.grid_viewport->y0 - bare.result.grid_viewport->y0, 280.0f / 15.0f + 26.0f, 0.01f);

  // Expanding the formula bar takes two more lines from the grid.
  SheetGridModel expanded = model;
  expanded.formula.expanded = true;
  const Painted tall = paint(expanded, 1800, 700);
  EXPECT_NEAR(tall.result.grid_viewport->y0 - wide.result.grid_viewport->y0, 2.0f * 280.0f / 15.0f, 0.01f);

  // The first sheet's tab and the cell A1 are under the pointer where drawn.
  EXPECT_TRUE(region_of(wide.frame, WidgetId::sheet_tab({dozu_du::SheetTabKind::Tab, 0})));
  const Rect cells = *wide.result.grid_viewport;
  // Two pixels inside the viewport's corner must already be A1. Were the row or column headers
  // part of the returned rectangle, this point would not fall on the first cell.
  const auto hit = dozu_du::grid_hit_test(model.geometry, cells, cells.x0 + 2, cells.y0 + 2);
  EXPECT_EQ(hit, (CellAddr{0, 0}));
}

std::size_t count_kind(const dozu_du::Frame& frame, dozu_du::WidgetKind kind) {
  return static_cast<std::size_t>(
      std::count_if(frame.regions.begin(), frame.regions.end(),
                    [&](const dozu_du::HitRegion& r) { return r.id.kind() == kind; }));
}

std::size_t count_of(const dozu_du::Frame& frame, dozu_du::WidgetKind kind) {
  return static_cast<std::size_t>(
      std::count_if(frame.regions.begin(), frame.regions.end(),
                    [&](const dozu_du::HitRegion& r) { return r.id.kind() == kind; }));
}

// With the window's chrome state the screen starts with the spreadsheet's
// eight menus, the toolbar below them; an open menu lies over the grid, in
// the frame's overlay.
// The colour buttons carry the model's colours in the strip under their
// icons, and an empty strip without one.
TEST(SheetScreen, TheColourButtonsShowTheirColours) {
  SheetApp app = open_app(workbook_bytes({{"S", R"(<row r="1"><c r="A1"><v>1</v></c></row>)"}}));
  // Looks for a strip lying wholly within the button's region. An empty result means no strip at
  // all, whereas a strip without a colour comes back with an empty rgb; the test needs that
  // difference.
  const auto swatch_in = [](const dozu_du::Frame& frame,
                            dozu_du::ToolId slot) -> std::optional<dozu_du::cmd::Swatch> {
    const auto button = region_of(frame, WidgetId::tool(slot));
    if (!button) return std::nullopt;
    for (const dozu_du::DrawCmd& command : frame.commands) {
      const auto* swatch = std::get_if<dozu_du::cmd::Swatch>(&command);
      if (swatch != nullptr && swatch->r.x0 >= button->x0 && swatch->r.x1 <= button->x1 &&
          swatch->r.y0 >= button->y0 && swatch->r.y1 <= button->y1)
        return *swatch;
    }
    return std::nullopt;
  };
  struct Case {
    const char* name;
    std::optional<velm_base::Rgba> text;
    std::optional<velm_base::Rgba> fill;
  };
  const std::vector<Case> cases = {
      {"both", velm_base::Rgba{0xC0, 0x00, 0x00}, velm_base::Rgba{0xFF, 0xF2, 0xCC}},
      {"text only", velm_base::Rgba{0x00, 0x70, 0xC0}, std::nullopt},
      {"neither", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy of the grid model, so a colour set by the case before
    // cannot show through.
    SheetGridModel model = *app.session->grid;
    model.text_color = c.text;
    model.fill_color = c.fill;
    const Painted painted = paint(model, 1800, 700);
    const auto text = swatch_in(painted.frame, dozu_du::ToolId::SheetTextColor);
    const auto fill = swatch_in(painted.frame, dozu_du::ToolId::SheetFillColor);
    ASSERT_TRUE(text && fill) << c.name << ": both buttons have a strip";
    // Both sides are optional, so in the "neither" case this checks that the strip is there but
    // empty, not that some default colour was used.
    EXPECT_EQ(text->rgb, c.text) << c.name;
    EXPECT_EQ(fill->rgb, c.fill) << c.name;
    EXPECT_FALSE(swatch_in(painted.frame, dozu_du::ToolId::SheetBold))
        << c.name << ": other buttons have none";
  }
}

TEST(SheetScreen, MenuBarAndItsOpenMenu) {
  SheetApp app = open_app(workbook_bytes({{"S", R"(<row r="1"><c r="A1"><v>1</v></c></row>)"}}));
  const SheetGridModel& model = *app.session->grid;
  const auto painter = ui::painter::testing::interface_painter();
  ui::UiState chrome;
  chrome.workbook_open = true;
  chrome.chrome.home_screen = false;
  chrome.lang = i18n::Lang::En;

  const Painted bare = paint(model, 1800, 700);
  EXPECT_EQ(count_of(bare.frame, dozu_du::WidgetKind::MenuTop), 0u);

  dozu_du::Frame frame = dozu_du::frame_start(std::nullopt);
  SheetScreenInput input{model, std::nullopt, std::nullopt, true};
  // The input holds a pointer, so chrome must outlive both paints, and the menu opened in it
  // further down is seen through this same input.
  input.chrome = &chrome;
  const SheetScreenResult with_menus = paint_sheet_screen(frame, input, Rect{0, 0, 1800, 700}, painter);
  EXPECT_EQ(count_of(frame, dozu_du::WidgetKind::MenuTop), 8u);
  EXPECT_EQ(count_of(frame, dozu_du::WidgetKind::MenuItem), 0u);
  ASSERT_TRUE(with_menus.grid_viewport && bare.result.grid_viewport);
  const auto undo = region_of(frame, WidgetId::tool(dozu_du::ToolId::SheetUndo));
  const auto file = region_of(frame, WidgetId::indexed(dozu_du::WidgetKind::MenuTop, 0));
  ASSERT_TRUE(undo && file);
  EXPECT_GE(undo->y0, file->y1);
  // The bar takes its height from the grid.
  EXPECT_NEAR(with_menus.grid_viewport->y0 - bare.result.grid_viewport->y0, file->y1 - file->y0, 12.0f);
  EXPECT_GT(with_menus.grid_viewport->y0, bare.result.grid_viewport->y0);

  // Opens the menu with index 1, the second one counting from zero, with no submenu path chosen
  // beyond zeros.
  chrome.chrome.menu.open = dozu_du::MenuPath{1, {0, 0, 0, 0}};
  dozu_du::Frame opened = dozu_du::frame_start(std::nullopt);
  paint_sheet_screen(opened, input, Rect{0, 0, 1800, 700}, painter);
  EXPECT_GT(count_of(opened, dozu_du::WidgetKind::MenuItem), 3u);
  ASSERT_TRUE(opened.overlay_mark);
  // Overlay regions lie above the rest of the screen. A grid region among them would take clicks
  // meant for the open menu.
  for (const dozu_du::HitRegion& region : dozu_du::frame_overlay_regions(opened)) {
    EXPECT_NE(region.id.kind(), dozu_du::WidgetKind::Grid);
  }
}

TEST(ChartInspector, OpenClosedNarrowAndTabs) {
  SheetApp app = open_app(workbook_bytes({{"S", ""}}));
  SheetGridModel model = *app.session->grid;
  using dozu_du::InspectorKind;
  EXPECT_EQ(count_kind(paint(model, 1400, 900).frame, dozu_du::WidgetKind::Inspector), 0u);  // closed

  model.inspector_open = true;
  // Three series rows come after two other fields, so the field indexes run from 0 to 4 and index
  // 4 is the last series.
  model.series = {"B2:B9", "C2:C9", "D2:D9"};
  const Painted open = paint(model, 1400, 900);
  for (std::uint8_t i = 0; i < 5; ++i) {
    EXPECT_TRUE(region_of(open.frame, WidgetId::inspector({InspectorKind::Field, i}))) << int(i);
  }
  EXPECT_FALSE(region_of(open.frame, WidgetId::inspector({InspectorKind::Field, 5})));
  const auto last_series = region_of(open.frame, WidgetId::inspector({InspectorKind::Field, 4}));
  const auto add = region_of(open.frame, WidgetId::inspector({InspectorKind::AddSeries, 0}));
  ASSERT_TRUE(last_series && add);
  // The add button follows the list, so it has to move down as series are added and must not
  // overlap the last one.
  EXPECT_GT(add->y0, last_series->y1);
  EXPECT_TRUE(region_of(open.frame, WidgetId::inspector({InspectorKind::Swatch, 4})));
  EXPECT_TRUE(region_of(open.frame, WidgetId::inspector({InspectorKind::Close, 0})));
  // The panel takes its width from the grid.
  EXPECT_LT(open.result.grid_viewport->x1, 1400.0f - 200.0f);

  // Too narrow for 320 px of grid and a 200 px panel: no inspector.
  EXPECT_EQ(count_kind(paint(model, 500, 900).frame, dozu_du::WidgetKind::Inspector), 0u);

  // A short window cuts the form: the rows below have no regions.
  const Painted short_window = paint(model, 1400, 330);
  EXPECT_TRUE(region_of(short_window.frame, WidgetId::inspector({InspectorKind::Tab, 1})));
  EXPECT_FALSE(region_of(short_window.frame, WidgetId::inspector({InspectorKind::Swatch, 0})));

  // The second tab replaces the form, so its fields and swatches must lose their regions, while
  // the first tab keeps its own so that the user can go back.
  model.inspector_tab = 1;
  const Painted customize = paint(model, 1400, 900);
  EXPECT_TRUE(region_of(customize.frame, WidgetId::inspector({InspectorKind::Tab, 0})));
  EXPECT_FALSE(region_of(customize.frame, WidgetId::inspector({InspectorKind::Field, 0})));
  EXPECT_FALSE(region_of(customize.frame, WidgetId::inspector({InspectorKind::Swatch, 0})));
}

TEST(SheetPopups, NumberFormatMenuAndSheetList) {
  SheetApp app = open_app(workbook_bytes({{"Một", ""}, {"Hai", ""}, {"Ba", ""}}));
  SheetGridModel model = *app.session->grid;
  // The flags are set straight on the model, past the toggles, so that one frame can be checked
  // for both pop-ups.
  model.number_menu_open = true;
  model.sheet_list_open = true;
  const Painted both = paint(model, 1800, 900);
  EXPECT_EQ(count_kind(both.frame, dozu_du::WidgetKind::ComboItem), 12u);  // 13 rows less the separator
  EXPECT_TRUE(both.frame.overlay_mark);
  for (std::uint16_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(region_of(both.frame, WidgetId::sheet_tab({dozu_du::SheetTabKind::ListItem, i}))) << i;
  }
  // Without its anchor (the toolbar hidden) the menu is not drawn.
  model.toolbar_hidden = true;
  EXPECT_EQ(count_kind(paint(model, 1800, 900).frame, dozu_du::WidgetKind::ComboItem), 0u);
  // In the overflow list it has no anchor either.
  model.toolbar_hidden = false;
  // At 420 pixels the number-format button is among the tools in the overflow, so the menu has no
  // place to open from even with the toolbar shown.
  EXPECT_EQ(count_kind(paint(model, 420, 900).frame, dozu_du::WidgetKind::ComboItem), 0u);
}

// The single bar has the value 1.7, above the full height of 1, so it must be cut to the plot. Its
// expected edges are worked out from the card's region, the title line and the label line.
TEST(FloatingChart, BarsClampAndAnchorOutOfView) {
  SheetApp app = open_app(workbook_bytes({{"S", ""}}));
  SheetGridModel model = *app.session->grid;
  model.chart_title = "Doanh thu";
  model.chart_anchor = CellAddr{1, 1};
  model.chart_width = 300.0f;
  model.chart_height = 200.0f;
  model.chart_bars = {{1.7f, "Q1"}};
  const Painted painted = paint(model, 1400, 900);
  const auto card = region_of(painted.frame, WidgetId::indexed(dozu_du::WidgetKind::Floating, 0));
  ASSERT_TRUE(card);
  EXPECT_FLOAT_EQ(card->width(), 300.0f);
  // One bar: as wide as the plot less 2·6, as tall as the plot (1.7 → 1).
  const float plot_top = card->y0 + 10.0f + 280.0f / 15.0f + 6.0f;
  const float plot_bottom = card->y1 - 10.0f - (4.0f + 252.0f / 15.0f);
  bool found = false;
  for (const dozu_du::DrawCmd& command : painted.frame.commands) {
    const auto* rect = std::get_if<dozu_du::cmd::Rect>(&command);
    // Bars are told apart by the accent colour and by lying inside the card, as accent rectangles
    // may occur elsewhere on the screen.
    if (rect == nullptr || rect->fill != dozu_du::ThemeToken::Accent || rect->r.x0 < card->x0 ||
        rect->r.y0 < card->y0 || rect->r.x1 > card->x1 || rect->r.y1 > card->y1) {
      continue;
    }
    found = true;
    // 300 less 24 for the card's two sides and 12 for the bar's own margins gives 264.
    EXPECT_FLOAT_EQ(rect->r.width(), 300.0f - 24.0f - 12.0f);
    EXPECT_NEAR(rect->r.y0, plot_top, 0.01f);
    EXPECT_NEAR(rect->r.y1, plot_bottom, 0.01f);
  }
  // Without this the test would pass when no bar was drawn at all. An uncut bar, about 229 pixels
  // tall, would leave the card, be skipped by the filter and fail here.
  EXPECT_TRUE(found);

  // The chart is tied to cell B2, so it goes away with its anchor row and must not stay behind as
  // a clickable card.
  model.geometry.scroll_y = 5000.0f;  // the anchor row scrolled out of view
  EXPECT_FALSE(region_of(paint(model, 1400, 900).frame, WidgetId::indexed(dozu_du::WidgetKind::Floating, 0)));
}

TEST(SheetScreen, ToolbarStatesDrawPressedAndHalfPressedButtons) {
  SheetApp app = open_app(workbook_bytes({{"S", R"(<row r="1"><c r="A1"><v>1</v></c></row>)"}}));
  SheetGridModel model = *app.session->grid;
  model.tool_states = {{dozu_du::ToolId::SheetCurrency, dozu_du::ControlState::On},
                       {dozu_du::ToolId::SheetBold, dozu_du::ControlState::Outlined}};
  const Painted painted = paint(model, 1800, 700);
  // What is drawn inside a button's region: a filled background, an outline.
  const auto look = [&](dozu_du::ToolId tool) {
    const auto region = region_of(painted.frame, WidgetId::tool(tool));
    EXPECT_TRUE(region) << static_cast<int>(tool);
    std::pair<std::optional<dozu_du::ThemeToken>, bool> found{std::nullopt, false};
    if (!region) return found;
    const auto inside = [&](const Rect& r) {
      // A hundredth of a pixel allows for rounding, and the demand for over 90% of the button's
      // width leaves out small shapes drawn within it.
      return r.x0 >= region->x0 - 0.01f && r.x1 <= region->x1 + 0.01f && r.y0 >= region->y0 - 0.01f &&
             r.y1 <= region->y1 + 0.01f && r.width() > region->width() * 0.9f;
    };
    for (const dozu_du::DrawCmd& command : painted.frame.commands) {
      if (const auto* rect = std::get_if<dozu_du::cmd::Rect>(&command); rect && inside(rect->r))
        found.first = rect->fill;
      if (const auto* border = std::get_if<dozu_du::cmd::Border>(&command); border && inside(border->r))
        found.second = true;
    }
    return found;
  };
  EXPECT_EQ(look(dozu_du::ToolId::SheetCurrency).first, dozu_du::ThemeToken::ElementActive);
  EXPECT_TRUE(look(dozu_du::ToolId::SheetBold).second);
  // Half-pressed must look different from pressed: an outline without the active fill.
  EXPECT_NE(look(dozu_du::ToolId::SheetBold).first, dozu_du::ThemeToken::ElementActive);
  // A slot not listed stays plain.
  EXPECT_EQ(look(dozu_du::ToolId::SheetItalic), (std::pair<std::optional<dozu_du::ThemeToken>, bool>{}));
}

}  // namespace
}  // namespace viewer::sheet
