// The sheet's pop-ups: the "123" number-format menu sets a preset on the
// selection, and the statistics chooser picks what the bottom bar shows.
#include <gtest/gtest.h>

#include <algorithm>

#include "../../ui/painter/tests/painter_fixture.hpp"
#include "sheet_fixture.hpp"
#include "viewer/sheet/menus.hpp"
#include "viewer/sheet/screen.hpp"

namespace viewer::sheet {
namespace {

using testing::open_app;
using testing::RecordingHost;

// A1 2, A2 3.5, A3 "x".
constexpr std::string_view kMenuRows = R"(<row r="1"><c r="A1"><v>2</v></c></row>)"
                                       R"(<row r="2"><c r="A2"><v>3.5</v></c></row>)"
                                       R"(<row r="3"><c r="A3" t="inlineStr"><is><t>x</t></is></c></row>)";

// Each call loads a new workbook, so a test or table case can format cells without marking another
// one's. The two numbers and one text in column A let the statistics tell a sum or an average (A1
// and A2) from a count (all three).
SheetApp book() { return testing::open_styled_book(kMenuRows); }

using Choice = NumberMenuChoice::Kind;

// Rows 0 to 9 are presets whose number equals the row, 10 and 11 are the two entries that lead
// elsewhere, and from 12 on there is no choice. The table probes both sides of each boundary plus
// a far-off row.
TEST(NumberMenu, EachPaintedRowStandsForItsChoice) {
  struct Case {
    std::uint32_t row;
    std::optional<std::pair<Choice, std::uint8_t>> want;
  };
  const std::vector<Case> cases = {
      {0, {{Choice::Preset, 0}}},
      {1, {{Choice::Preset, 1}}},
      {3, {{Choice::Preset, 3}}},
      {9, {{Choice::Preset, 9}}},
      {10, {{Choice::MoreCurrencies, 0}}},
      {11, {{Choice::Custom, 0}}},
      {12, std::nullopt},
      {1000, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<NumberMenuChoice> got = number_menu_choice(c.row);
    // This has to stop the test on a mismatch, because the lines below dereference both optionals.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.row;
    if (!got) continue;
    EXPECT_EQ(got->kind, c.want->first) << c.row;
    EXPECT_EQ(got->preset, c.want->second) << c.row;
  }
}

// Row 3 on A1:A2 must leave preset 3 on both cells and 0 on A3. Rows 10 and 11 count as presses
// and close the menu too, but they only raise a notice, so the presets stay 0 and there is nothing
// to undo.
TEST(NumberMenu, APresetRowFormatsTheSelectionAndCloses) {
  struct Case {
    std::uint32_t row;
    std::uint8_t preset_after;  // of A1 and A2
    bool not_in_build;
  };
  const std::vector<Case> cases = {
      {3, 3, false},  // Percent
      {2, 2, false},  // Number
      {9, 9, false},  // Date time
      {1, 1, false},  // Plain text
      {10, 0, true},  // More currencies: no dialog in this build
      {11, 0, true},  // Custom: likewise
  };
  for (const Case& c : cases) {
    // A new app and host for each case keep the undo state and the notice count from carrying
    // over.
    SheetApp app = book();
    RecordingHost host;
    // The selection starts at A1 and grows to column 0, row 1, which makes it A1:A2. Cell
    // addresses in this test are column first, so {0, 2} below is A3.
    extend_selection(app, 0, 1);
    toggle_number_menu(app, host);
    ASSERT_TRUE(app.session->grid->number_menu_open) << c.row;
    ASSERT_TRUE(press_sheet_menu_row(app, host, c.row)) << c.row;
    EXPECT_FALSE(app.session->grid->number_menu_open) << "a pick closes the menu, row " << c.row;
    const zuzi_dez::Workbook& workbook = *app.session->load.workbook;
    EXPECT_EQ(number_preset_of(workbook, 0, {0, 0}), c.preset_after) << c.row;
    EXPECT_EQ(number_preset_of(workbook, 0, {0, 1}), c.preset_after) << "the whole range, row " << c.row;
    EXPECT_EQ(number_preset_of(workbook, 0, {0, 2}), 0) << "outside the range, row " << c.row;
    EXPECT_EQ(host.not_in_build.size(), c.not_in_build ? 1u : 0u) << c.row;
    EXPECT_EQ(app.session->grid->can_undo, !c.not_in_build) << c.row;
  }
}

TEST(NumberMenu, OneMenuAtATimeAndASecondPressCloses) {
  SheetApp app = book();
  RecordingHost host;
  EXPECT_FALSE(press_sheet_menu_row(app, host, 0)) << "no menu open: no row to press";
  toggle_number_menu(app, host);
  // Opening the chooser while the number menu is up must close that menu, as a row press is meant
  // for a single open menu.
  toggle_stats_menu(app, host);
  EXPECT_FALSE(app.session->grid->number_menu_open);
  EXPECT_TRUE(app.session->grid->stats_menu_open);
  toggle_stats_menu(app, host);
  EXPECT_FALSE(sheet_menu_open(app));
  toggle_number_menu(app, host);
  toggle_number_menu(app, host);
  EXPECT_FALSE(sheet_menu_open(app));
  EXPECT_FALSE(app.session->grid->can_undo) << "opening and closing changes nothing";
}

using MenuStats = std::vector<std::pair<std::uint8_t, std::string>>;
// These ids are not row numbers: the chooser lists sum, average, count, while the ids run sum,
// count, average. Row 1 is therefore id 2.
constexpr std::uint8_t kMenuSum = 0;
constexpr std::uint8_t kMenuCount = 1;
constexpr std::uint8_t kMenuAverage = 2;

// All three statistics are shown at first. A1:A3 gives the sum 2 + 3.5 = 5.5, the average 5.5 / 2
// = 2.75 over the numbers alone, and the count 3, which includes the text.
TEST(StatisticsChooser, RowsShowAndHideTheirStatisticButNeverTheLast) {
  const testing::LangScope lang(i18n::Lang::En);
  SheetApp app = book();
  RecordingHost host;
  extend_selection(app, 0, 2);
  toggle_stats_menu(app, host);
  struct Step {
    std::uint32_t row;  // 0 sum, 1 average, 2 count
    MenuStats shown;
  };
  // The steps build on one another. A statistic brought back returns to its row's place, not to
  // the end: sum comes before average again in the fourth step.
  const std::vector<Step> steps = {
      {0, {{kMenuAverage, "2.75"}, {kMenuCount, "3"}}},
      {2, {{kMenuAverage, "2.75"}}},
      {1, {{kMenuAverage, "2.75"}}},  // the last one shown stays
      {0, {{kMenuSum, "5.5"}, {kMenuAverage, "2.75"}}},
      {2, {{kMenuSum, "5.5"}, {kMenuAverage, "2.75"}, {kMenuCount, "3"}}},
  };
  for (const Step& step : steps) {
    EXPECT_TRUE(press_sheet_menu_row(app, host, step.row)) << step.row;
    EXPECT_EQ(app.session->grid->statistics, step.shown) << "after row " << step.row;
    EXPECT_TRUE(app.session->grid->stats_menu_open) << "the chooser stays open";
  }
  EXPECT_FALSE(press_sheet_menu_row(app, host, 3)) << "three rows only";
  // The choice outlives the selection and the menu.
  press_sheet_menu_row(app, host, 0);
  close_sheet_menus(app, host);
  set_active_cell(app, 0, 0);
  extend_selection(app, 0, 1);
  // All three were shown after the steps, so the extra press on row 0 hid the sum. Over A1:A2 the
  // average is still 2.75, but the count drops to 2 without the text cell.
  EXPECT_EQ(app.session->grid->statistics, (MenuStats{{kMenuAverage, "2.75"}, {kMenuCount, "2"}}));
}

TEST(StatisticsChooser, PaintedOverItsButtonWithAChecksPerShownRow) {
  SheetApp app = book();
  RecordingHost host;
  extend_selection(app, 0, 2);
  toggle_stats_menu(app, host);
  press_sheet_menu_row(app, host, 2);  // count hidden
  const auto painter = ui::painter::testing::interface_painter();
  dozu_du::Frame frame = dozu_du::frame_start(std::nullopt);
  paint_sheet_screen(frame, SheetScreenInput{*app.session->grid, std::nullopt, std::nullopt, true},
                     {0, 0, 1400, 700}, painter);
  std::optional<dozu_du::Rect> button;
  std::vector<dozu_du::Rect> rows;
  for (const dozu_du::HitRegion& r : frame.regions) {
    if (r.id == dozu_du::WidgetId::status(dozu_du::StatusId::StatsPick)) button = r.rect;
    // Only the chooser is open, so every combo item in the frame is one of its rows, collected
    // from top to bottom.
    if (r.id.kind() == dozu_du::WidgetKind::ComboItem) rows.push_back(r.rect);
  }
  ASSERT_TRUE(button);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(frame.overlay_mark);
  // The bar is at the window's foot: the chooser opens upwards, inside it.
  EXPECT_LE(rows.back().y1, button->y0);
  EXPECT_GE(rows.front().y0, 0.0f);
  std::size_t checks = 0;
  std::vector<std::string> texts;
  for (const dozu_du::DrawCmd& command : frame.commands) {
    if (const auto* icon = std::get_if<dozu_du::cmd::Icon>(&command)) {
      if (icon->icon == dozu_du::IconId::Check) ++checks;
    }
    if (const auto* text = std::get_if<dozu_du::cmd::Text>(&command)) texts.push_back(text->s);
  }
  EXPECT_EQ(checks, 2u) << "sum and average shown, count not";
  // The search compares whole strings, so a text such as "Sum:" elsewhere on the screen cannot
  // stand in for the chooser's own label.
  for (const char* label : {"Sum", "Avg", "Count"}) {
    EXPECT_NE(std::ranges::find(texts, label), texts.end()) << label << " without its colon";
  }
}

}  // namespace
}  // namespace viewer::sheet
