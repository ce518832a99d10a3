// A selected range and its statistics, cell formats from the commands, and
// the sheet's own zoom.
#include <gtest/gtest.h>

#include <algorithm>

#include "../../ui/painter/tests/painter_fixture.hpp"
#include "sheet_fixture.hpp"
#include "viewer/sheet/screen.hpp"

namespace viewer::sheet {
namespace {

using testing::open_app;
using testing::RecordingHost;
using testing::workbook_bytes;

// A1 2, A2 3.5, A3 "x", B1 =A1*10 (computed 20), B2 empty but styled.
constexpr std::string_view kData =
    R"(<row r="1"><c r="A1"><v>2</v></c><c r="B1"><f>A1*10</f><v>0</v></c></row>)"
    R"(<row r="2"><c r="A2"><v>3.5</v></c><c r="B2" s="0"/></row>)"
    R"(<row r="3"><c r="A3" t="inlineStr"><is><t>x</t></is></c></row>)";

// Each call opens its own app on the sample rows with a style table, so formats set by one test
// never reach another. A test that needs a workbook without styles goes through `open_app`
// instead.
SheetApp styled_book() { return testing::open_styled_book(kData); }

using Stats = std::vector<std::pair<std::uint8_t, std::string>>;
// These match the values of `StatisticKind`. The lists expected below run sum, average, count,
// which is not the order of the numbers.
constexpr std::uint8_t kSum = 0;
constexpr std::uint8_t kCount = 1;
constexpr std::uint8_t kAverage = 2;

TEST(SelectionStatistics, SumAverageAndCountOfTheRange) {
  SheetApp app = styled_book();
  // This points into the current model, which a change replaces. Nothing in this test changes the
  // selection or the cells, so it stays good to the end.
  const LiveCells& cells = std::get<LiveCells>(app.session->grid->cells.source);
  struct Case {
    const char* name;
    CellAddr first;
    CellAddr last;
    Stats want;
  };
  // Addresses are column, then row, so {0, 2} is A3. A1 and A2 give 2 + 3.5 = 5.5, average 2.75.
  // With A3 the count rises to 3 but the average still divides by the two numbers. B1 is stored as
  // 0 and computes to 20, so 22 and 11 show that the computed value is the one read. Two cases
  // give their corners bottom-up or right to left.
  const std::vector<Case> cases = {
      {"a single cell has none", {0, 0}, {0, 0}, {}},
      {"numbers of a column", {0, 0}, {0, 1}, {{kSum, "5.5"}, {kAverage, "2.75"}, {kCount, "2"}}},
      {"text counts but adds nothing", {0, 2}, {0, 0}, {{kSum, "5.5"}, {kAverage, "2.75"}, {kCount, "3"}}},
      {"a formula counts by its value", {1, 0}, {0, 0}, {{kSum, "22"}, {kAverage, "11"}, {kCount, "2"}}},
      {"a styled blank is empty", {1, 1}, {1, 2}, {}},
      {"only text: the count alone", {0, 2}, {1, 2}, {{kCount, "1"}}},
      {"nothing in the range", {5, 5}, {7, 9}, {}},
  };
  for (const Case& c : cases) {
    // The comparison covers the order of the entries as well as their texts.
    EXPECT_EQ(selection_statistics(cells, c.first, c.last, i18n::Lang::En), c.want) << c.name;
  }
}

// The texts of the whole screen painted from the model.
std::vector<std::string> painted_texts(const SheetGridModel& model, bool english) {
  // The frame records draw commands, so the test can read what would be painted without a window.
  const auto painter = ui::painter::testing::interface_painter();
  dozu_du::Frame frame = dozu_du::frame_start(std::nullopt);
  paint_sheet_screen(frame, SheetScreenInput{model, std::nullopt, std::nullopt, english}, {0, 0, 1400, 700},
                     painter);
  std::vector<std::string> texts;
  // Each text command is kept whole. A figure is found only if the painter draws it in one piece,
  // exactly as written in the model.
  for (const dozu_du::DrawCmd& command : frame.commands)
    if (const auto* text = std::get_if<dozu_du::cmd::Text>(&command)) texts.push_back(text->s);
  return texts;
}

// The figures are written once, where they are worked out, in the marks of
// the interface language; the bottom bar paints them as they are.
TEST(SelectionStatistics, WrittenInTheInterfaceLanguageAndPaintedAsGiven) {
  // A1..A4 the demonstration's four amounts, A5 and A6 fractions.
  SheetApp app = testing::open_styled_book(R"(<row r="1"><c r="A1"><v>376016235000</v></c></row>)"
                                           R"(<row r="2"><c r="A2"><v>376016235000</v></c></row>)"
                                           R"(<row r="3"><c r="A3"><v>376016235000</v></c></row>)"
                                           R"(<row r="4"><c r="A4"><v>376016235000</v></c></row>)"
                                           R"(<row r="5"><c r="A5"><v>0.25</v></c></row>)"
                                           R"(<row r="6"><c r="A6"><v>1234.5</v></c></row>)");
  // Use this only before the `extend_selection` calls further down, since they replace the model
  // it points into.
  const LiveCells& cells = std::get<LiveCells>(app.session->grid->cells.source);
  struct Case {
    const char* name;
    i18n::Lang lang;
    CellAddr first;
    CellAddr last;
    Stats want;
  };
  // Four times 376,016,235,000 is 1,504,064,940,000, and 0.25 + 1234.5 = 1234.75 halves to
  // 617.375. In the last case the sum is 1504064940000.25: its whole part already has 13 digits,
  // so the ten-digit limit drops the fraction but does not round the whole part.
  const std::vector<Case> cases = {
      {"Vietnamese groups with dots",
       i18n::Lang::Vi,
       {0, 0},
       {0, 3},
       {{kSum, "1.504.064.940.000"}, {kAverage, "376.016.235.000"}, {kCount, "4"}}},
      {"English groups with commas",
       i18n::Lang::En,
       {0, 0},
       {0, 3},
       {{kSum, "1,504,064,940,000"}, {kAverage, "376,016,235,000"}, {kCount, "4"}}},
      {"a Vietnamese decimal comma",
       i18n::Lang::Vi,
       {0, 4},
       {0, 5},
       {{kSum, "1.234,75"}, {kAverage, "617,375"}, {kCount, "2"}}},
      {"an English decimal point",
       i18n::Lang::En,
       {0, 4},
       {0, 5},
       {{kSum, "1,234.75"}, {kAverage, "617.375"}, {kCount, "2"}}},
      {"ten significant digits, the whole part kept",
       i18n::Lang::En,
       {0, 0},
       {0, 4},
       {{kSum, "1,504,064,940,000"}, {kAverage, "300,812,988,000"}, {kCount, "5"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(selection_statistics(cells, c.first, c.last, c.lang), c.want) << c.name;
  }

  // The model takes the interface language; the painter changes nothing,
  // whichever language it paints the labels in.
  for (const bool english : {false, true}) {
    // The language must be set before the selection is extended, because the figures become text
    // while the model is built. The second pass selects the same range again and still has to get
    // a model with English marks.
    const testing::LangScope lang(english ? i18n::Lang::En : i18n::Lang::Vi);
    extend_selection(app, 0, 3);
    // Both cases cover A1 to A4, the range just selected, and differ only in their marks.
    const Stats want = english ? cases[1].want : cases[0].want;
    ASSERT_EQ(app.session->grid->statistics, want) << english;
    // The flag given to the painter is varied apart from the model's language, so a painter that
    // rewrote the marks would fail when the two differ.
    for (const bool painted_english : {false, true}) {
      const std::vector<std::string> texts = painted_texts(*app.session->grid, painted_english);
      for (const auto& [kind, value] : want) {
        EXPECT_NE(std::ranges::find(texts, value), texts.end())
            << value << " painted, english " << painted_english;
      }
    }
  }
  // A figure already in Vietnamese form stays so on a Vietnamese screen.
  SheetGridModel demo = *app.session->grid;
  // The model is a copy, so its figures can be replaced by hand. The currency sign makes them
  // texts that could not pass through a plain number parser unchanged.
  demo.statistics = {{kSum, "1.504.064.940.000 ₫"}, {kCount, "4"}, {kAverage, "376.016.235.000 ₫"}};
  const std::vector<std::string> texts = painted_texts(demo, false);
  for (const char* wanted : {"1.504.064.940.000 ₫", "376.016.235.000 ₫"}) {
    EXPECT_NE(std::ranges::find(texts, wanted), texts.end()) << wanted;
  }
}

TEST(SelectionStatistics, ShiftExtendsTheRangeAndTheModelCarriesIt) {
  const testing::LangScope lang(i18n::Lang::En);
  SheetApp app = styled_book();
  RecordingHost host;
  // Shift is a state of the app and not part of the key press, so it holds for every press until
  // it is cleared.
  app.mods.shift = true;
  sheet_key_press(app, host, SheetKey::ArrowDown, {});
  sheet_key_press(app, host, SheetKey::ArrowDown, {});
  EXPECT_EQ(app.session->view.active, (CellAddr{0, 0})) << "the active cell stays";
  EXPECT_EQ(app.session->view.range_end, (CellAddr{0, 2}));
  EXPECT_EQ(app.session->grid->statistics, (Stats{{kSum, "5.5"}, {kAverage, "2.75"}, {kCount, "3"}}));
  // Two steps up bring the far corner from A3 back to A1. There the range becomes none, not a
  // range of one cell.
  sheet_key_press(app, host, SheetKey::ArrowUp, {});
  sheet_key_press(app, host, SheetKey::ArrowUp, {});
  EXPECT_FALSE(app.session->view.range_end) << "back on the active cell: no range";
  // Shift is still held, so this makes a range from A1 to B1 for the plain move to drop.
  sheet_key_press(app, host, SheetKey::ArrowRight, {});
  app.mods.shift = false;
  sheet_key_press(app, host, SheetKey::ArrowDown, {});
  EXPECT_FALSE(app.session->view.range_end) << "a plain move drops the range";
  EXPECT_TRUE(app.session->grid->statistics.empty());
  // The plain move starts from the active cell A1 and lands on A2. Starting from the far corner B1
  // would have given B2.
  EXPECT_EQ(app.session->view.active, (CellAddr{0, 1}));
}

TEST(SheetFormats, BoldItalicAndNumberFormatsOnTheRange) {
  const testing::LangScope lang(i18n::Lang::En);  // the shown numbers in English marks
  SheetApp app = styled_book();
  RecordingHost host;
  // The model is looked up again at every call, since each format command puts a new one in the
  // session and a kept reference would show the old cells.
  const auto font_at = [&](std::uint32_t col, std::uint32_t row) {
    return sheet_cell_display_at(std::get<LiveCells>(app.session->grid->cells.source), col, row);
  };
  extend_selection(app, 0, 1);
  ASSERT_TRUE(sheet_toggle_bold(app, host));
  EXPECT_TRUE(font_at(0, 0)->bold);
  EXPECT_TRUE(font_at(0, 1)->bold);
  EXPECT_FALSE(font_at(1, 0)->bold) << "outside the range";
  EXPECT_EQ(app.session->view.range_end, (CellAddr{0, 1})) << "the range stays selected";
  ASSERT_TRUE(sheet_toggle_italic(app, host));
  EXPECT_TRUE(font_at(0, 1)->italic);
  // The toggle takes its direction from the active cell: A1 is bold by now, so the whole range
  // loses bold while italic is left alone.
  ASSERT_TRUE(sheet_toggle_bold(app, host));
  EXPECT_FALSE(font_at(0, 0)->bold) << "a bold active cell turns the range plain";
  EXPECT_TRUE(font_at(0, 0)->italic);
  // The presets of the menu, each shown through the cell's text.
  set_active_cell(app, 0, 1);
  struct Case {
    std::uint8_t preset;
    const char* shown;
  };
  // The active cell A2 holds 3.5, which preset 3 shows times a hundred. Preset 0 comes last, so
  // undoing one step must bring back preset 4.
  for (const Case& c : {Case{3, "350.00%"}, Case{2, "3.50"}, Case{4, "3.50E+00"}, Case{0, "3.5"}}) {
    ASSERT_TRUE(sheet_set_number_format(app, host, c.preset));
    EXPECT_EQ(font_at(0, 1)->text, c.shown) << int(c.preset);
    EXPECT_EQ(app.session->grid->number_preset, c.preset);
  }
  EXPECT_TRUE(host.errors.empty());
  // Each change is one undo step.
  EXPECT_EQ(app.session->load.workbook->undo.size(), 7u);
  ASSERT_TRUE(sheet_undo_redo(app, host, false));
  EXPECT_EQ(font_at(0, 1)->text, "3.50E+00");
}

TEST(SheetFormats, AWorkbookWithoutStylesRefusesWithANotice) {
  SheetApp app = open_app(workbook_bytes({{"S", std::string(kData)}}));
  RecordingHost host;
  // The command returns true even though it is refused. The refusal shows in the one notice, the
  // empty undo list and the unchanged font.
  ASSERT_TRUE(sheet_toggle_bold(app, host));
  EXPECT_EQ(host.errors.size(), 1u);
  EXPECT_TRUE(app.session->load.workbook->undo.empty());
  EXPECT_FALSE(app.session->grid->cells.display_of(0, 0)->bold);
}

TEST(SheetZoom, StepsClampAndScaleTheGridNotTheUi) {
  SheetApp app = styled_book();
  RecordingHost host;
  SheetSession& session = *app.session;
  session.view.scroll_y = 30.0f;
  struct Step {
    bool in;
    std::uint32_t zoom;
  };
  // One step is ten points of a percent, and two steps up followed by two down end at exactly 100.
  for (const Step& s : {Step{true, 110}, Step{true, 120}, Step{false, 110}, Step{false, 100}}) {
    step_sheet_zoom(app, host, s.in);
    EXPECT_EQ(session.view.zoom_percent, s.zoom);
  }
  set_sheet_zoom(app, host, 200);
  EXPECT_EQ(session.grid->zoom_percent, 200u);
  EXPECT_EQ(session.geometry.columns.default_size, 106.0f) << "53 px columns at 200 %";
  // The scroll is in scaled pixels, so it grows with the zoom: 30 at 100 % becomes 60 at 200 %,
  // and the same cells stay in view.
  EXPECT_EQ(session.view.scroll_y, 60.0f) << "the scroll keeps its place";
  EXPECT_EQ(session.scale, 1.0f) << "the interface keeps its scale";
  set_sheet_zoom(app, host, 1000);
  EXPECT_EQ(session.view.zoom_percent, kMaxSheetZoom);
  set_sheet_zoom(app, host, 5);
  EXPECT_EQ(session.view.zoom_percent, kMinSheetZoom);
  // A step down from the lower bound stays at 50 and does not go to 40.
  step_sheet_zoom(app, host, false);
  EXPECT_EQ(session.view.zoom_percent, kMinSheetZoom);
  // A new UI scale keeps the zoom on top of it.
  set_sheet_zoom(app, host, 150);
  sync_sheet_scale(session, 2.0f);
  EXPECT_EQ(session.geometry.rows.default_size, 45.0f) << "15 px rows times 2 times 1.5";
  // The cells' fonts follow the zoom.
  const ModelCellSource source(session.grid->cells, 1.5f);
  // The font is 11 points times the 1.5 given to the source. The UI scale of 2 set above does not
  // enter here.
  EXPECT_FLOAT_EQ(source.cell_view(0, 0)->font.size_pt, 16.5f);
}

TEST(SheetScreen, TheBottomBarShowsTheZoomControlAndTheStatistics) {
  const testing::LangScope lang(i18n::Lang::En);
  SheetApp app = styled_book();
  extend_selection(app, 0, 1);
  const auto painter = ui::painter::testing::interface_painter();
  dozu_du::Frame frame = dozu_du::frame_start(std::nullopt);
  const SheetScreenInput input{*app.session->grid, std::nullopt, std::nullopt, true};
  paint_sheet_screen(frame, input, {0, 0, 1400, 700}, painter);
  std::vector<dozu_du::StatusId> parts;
  for (const dozu_du::HitRegion& r : frame.regions)
    if (r.id.kind() == dozu_du::WidgetKind::Status) parts.push_back(r.id.status_id());
  using dozu_du::StatusId;
  // The list is compared in the order the regions were added, so moving a control in the bar
  // changes this test too.
  EXPECT_EQ(parts, (std::vector<StatusId>{StatusId::ZoomOut, StatusId::ZoomSlider, StatusId::Zoom,
                                          StatusId::ZoomIn, StatusId::StatsPick}));
  std::vector<std::string> texts;
  for (const dozu_du::DrawCmd& command : frame.commands)
    if (const auto* text = std::get_if<dozu_du::cmd::Text>(&command)) texts.push_back(text->s);
  // A1 and A2 are selected, so the figures are those of 2 and 3.5.
  for (const char* wanted : {"Sum:", "5.5", "Avg:", "2.75", "Count:", "2", "100%"}) {
    EXPECT_NE(std::ranges::find(texts, wanted), texts.end()) << wanted;
  }
  // A single cell: no statistics and no button to pick them.
  set_active_cell(app, 0, 0);
  // A fresh frame is needed, as the first one still holds the regions painted for the range.
  dozu_du::Frame single = dozu_du::frame_start(std::nullopt);
  paint_sheet_screen(single, SheetScreenInput{*app.session->grid, std::nullopt, std::nullopt, true},
                     {0, 0, 1400, 700}, painter);
  for (const dozu_du::HitRegion& r : single.regions)
    EXPECT_FALSE(r.id.kind() == dozu_du::WidgetKind::Status && r.id.status_id() == StatusId::StatsPick);
}

}  // namespace
}  // namespace viewer::sheet
