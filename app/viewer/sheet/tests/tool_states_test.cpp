// The toolbar shows the selection's formats: a button pressed when every
// selected cell has its format, half-pressed when only some do.
#include <gtest/gtest.h>

#include "sheet_fixture.hpp"
#include "viewer/sheet/tool_states.hpp"

namespace viewer::sheet {
namespace {

using dozu_du::ControlState;
using dozu_du::ToolId;
using testing::RecordingHost;

// Styles: 0 plain, 1 bold, 2 centred both ways and wrapped, 3 percent,
// 4 currency (the menu's own code), 5 italic.
constexpr std::string_view kToolStyles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="#,##0.00\ &quot;₫&quot;"/></numFmts>)"
    R"(<fonts count="3"><font><sz val="11"/><name val="Calibri"/></font>)"
    R"(<font><b/><sz val="11"/><name val="Calibri"/></font>)"
    R"(<font><i/><sz val="11"/><name val="Calibri"/></font></fonts>)"
    R"(<cellXfs count="6"><xf numFmtId="0" fontId="0"/><xf numFmtId="0" fontId="1" applyFont="1"/>)"
    R"(<xf numFmtId="0" fontId="0" applyAlignment="1">)"
    R"(<alignment horizontal="center" vertical="center" wrapText="1"/></xf>)"
    R"(<xf numFmtId="10" fontId="0" applyNumberFormat="1"/><xf numFmtId="164" fontId="0" applyNumberFormat="1"/>)"
    R"(<xf numFmtId="0" fontId="2" applyFont="1"/></cellXfs>)"
    R"(</styleSheet>)";

// A1 B1 bold, C1 plain; A2 centred and wrapped, B2 percent, C2 currency;
// A3 italic.
constexpr std::string_view kToolBook = R"(<row r="1"><c r="A1" s="1"><v>1</v></c><c r="B1" s="1"><v>2</v></c>)"
                                   R"(<c r="C1"><v>3</v></c></row>)"
                                   R"(<row r="2"><c r="A2" s="2"><v>4</v></c><c r="B2" s="3"><v>0.5</v></c>)"
                                   R"(<c r="C2" s="4"><v>6</v></c></row>)"
                                   R"(<row r="3"><c r="A3" s="5" t="inlineStr"><is><t>x</t></is></c></row>)";

// The states are worked out straight from the cells, without the screen model, so each case needs
// only an active cell and an optional far corner.
TEST(SelectionToolStates, EachFormatOnWhereEveryCellHasItAndHalfWhereSomeDo) {
  SheetApp app = testing::open_styled_book(kToolBook, kToolStyles);
  // B5:C6 merged.
  app.session->load.workbook->sheets[0].merges.push_back({zuzi_dez::CellKey{4, 1}, zuzi_dez::CellKey{5, 2}});
  // The cells are read through the session's own workbook pointer, so the merge just added counts
  // although the screen model was not rebuilt.
  const LiveCells cells{app.session->load.workbook, app.session->load.values, 0};
  // A tool that is not pressed has no entry at all, so an empty list is what a plain selection
  // gives.
  const ToolStates none;
  struct Case {
    const char* name;
    // Column first: {1, 4} is B5. The keys of the merge above are row first, where the same cell
    // is {4, 1}.
    CellAddr active;
    // The opposite corner of a range, empty for a single cell. It may lie on either side of the
    // active cell, as the cases that run from C1 back to A1 and from C6 back to B5 show.
    std::optional<CellAddr> end;
    ToolStates want;
  };
  // On means that the whole selection has the format, Outlined that only part of it has. From A1
  // to A11, A1 is bold, A2 centred and wrapped, A3 italic and the rest not stored; the empty cells
  // count as plain, so the five tools come out half-pressed. For merges, one cell inside B5:C6 is
  // enough for On, while A5:B5 reaches in from outside and gives Outlined.
  const std::vector<Case> cases = {
      {"a bold cell", {0, 0}, std::nullopt, {{ToolId::SheetBold, ControlState::On}}},
      {"two bold cells", {0, 0}, CellAddr{1, 0}, {{ToolId::SheetBold, ControlState::On}}},
      {"bold and plain", {0, 0}, CellAddr{2, 0}, {{ToolId::SheetBold, ControlState::Outlined}}},
      {"the corners either way", {2, 0}, CellAddr{0, 0}, {{ToolId::SheetBold, ControlState::Outlined}}},
      {"a plain cell", {2, 0}, std::nullopt, none},
      {"an empty cell", {4, 9}, std::nullopt, none},
      {"alignment and wrap",
       {0, 1},
       std::nullopt,
       {{ToolId::SheetHAlign, ControlState::On},
        {ToolId::SheetVAlign, ControlState::On},
        {ToolId::SheetWrap, ControlState::On}}},
      {"percent", {1, 1}, std::nullopt, {{ToolId::SheetPercent, ControlState::On}}},
      {"currency", {2, 1}, std::nullopt, {{ToolId::SheetCurrency, ControlState::On}}},
      {"percent beside currency",
       {1, 1},
       CellAddr{2, 1},
       {{ToolId::SheetCurrency, ControlState::Outlined}, {ToolId::SheetPercent, ControlState::Outlined}}},
      {"italic", {0, 2}, std::nullopt, {{ToolId::SheetItalic, ControlState::On}}},
      {"empty cells below count as plain",
       {0, 0},
       CellAddr{0, 10},
       {{ToolId::SheetBold, ControlState::Outlined},
        {ToolId::SheetItalic, ControlState::Outlined},
        {ToolId::SheetHAlign, ControlState::Outlined},
        {ToolId::SheetVAlign, ControlState::Outlined},
        {ToolId::SheetWrap, ControlState::Outlined}}},
      {"inside a merge", {1, 4}, std::nullopt, {{ToolId::SheetMerge, ControlState::On}}},
      {"the whole merge", {2, 5}, CellAddr{1, 4}, {{ToolId::SheetMerge, ControlState::On}}},
      {"across a merge's edge", {0, 4}, CellAddr{1, 4}, {{ToolId::SheetMerge, ControlState::Outlined}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(selection_tool_states(cells, c.active, c.end), c.want) << c.name;
  }
  // A sheet the workbook does not have shows nothing pressed.
  EXPECT_EQ(selection_tool_states(LiveCells{app.session->load.workbook, nullptr, 7}, {0, 0}, std::nullopt),
            none);
}

// The window's toolbar reads the states from the screen model, which
// follows the active cell, the range and every format change.
TEST(SelectionToolStates, TheScreenModelFollowsTheSelectionAndTheCommands) {
  SheetApp app = testing::open_styled_book(kToolBook, kToolStyles);
  RecordingHost host;
  // The model is fetched again on each call, because selections and commands may put a new one in
  // the session. An empty result means that Bold is not pressed, as there is no entry for it.
  const auto bold_state = [&]() -> std::optional<ControlState> {
    for (const auto& [tool, state] : app.session->grid->tool_states)
      if (tool == ToolId::SheetBold) return state;
    return std::nullopt;
  };
  EXPECT_EQ(bold_state(), ControlState::On) << "A1 is bold at open";
  set_active_cell(app, 2, 0);
  EXPECT_EQ(bold_state(), std::nullopt) << "C1 is plain";
  // C1 is the only selected cell, so making it bold turns the state from absent to fully on, with
  // no half step.
  ASSERT_TRUE(sheet_toggle_bold(app, host));
  EXPECT_EQ(bold_state(), ControlState::On) << "Bold pressed once C1 is bold";
  set_active_cell(app, 0, 1);
  // The active cell A2 stays as the anchor and only the far corner moves.
  extend_selection(app, 0, 2);
  EXPECT_EQ(bold_state(), std::nullopt) << "A2:A3 has no bold cell";
  // The range is now A2 to A1, measured from the anchor again and not grown from A3. It holds bold
  // A1 and plain A2, hence half-pressed.
  extend_selection(app, 0, 0);
  EXPECT_EQ(bold_state(), ControlState::Outlined) << "A2 to A1: partly bold";
  // The false asks for undo, as the plain C1 below shows. That cell is then selected explicitly,
  // so the check does not depend on where undo leaves the selection.
  ASSERT_TRUE(sheet_undo_redo(app, host, false));
  set_active_cell(app, 2, 0);
  EXPECT_EQ(bold_state(), std::nullopt) << "undone: C1 plain again";
  // Choice 3 is the percent format, as the next line shows. That line compares the whole list, so
  // no other tool may be lit for C1 either.
  ASSERT_TRUE(sheet_set_number_format(app, host, 3));
  EXPECT_EQ(app.session->grid->tool_states, (ToolStates{{ToolId::SheetPercent, ControlState::On}}));
  // A command can report trouble through the host as well as by its result, so the recorded errors
  // are checked once at the end.
  EXPECT_TRUE(host.errors.empty());
}

// A wheel step copies the last model at the new scroll instead of working
// the selection out again: what it shows is what a whole rebuild shows.
TEST(SelectionToolStates, AWheelStepKeepsWhatAWholeRebuildShows) {
  // Set before the book is opened, so that every model made in this test, first and rebuilt, has
  // its number texts in Vietnamese marks.
  const testing::LangScope lang(i18n::Lang::Vi);
  SheetApp app = testing::open_styled_book(kToolBook, kToolStyles);
  RecordingHost host;
  // The active cell is A1 from opening, so this selects the six cells of A1:C2.
  extend_selection(app, 2, 1);
  // No frame is painted in this test, so the grid's region and viewport, which painting would have
  // left in last_frame, are filled in by hand before the wheel step.
  app.last_frame.regions.push_back({{0, 0, 800, 600}, dozu_du::WidgetId::grid({})});
  app.last_frame.grid_viewport = dozu_du::Rect{40, 20, 800, 600};
  ASSERT_TRUE(sheet_wheel_scroll(app, host, 0, -1, false));
  // Holding the pointer keeps the scrolled model alive and unchanged when the rebuild on the next
  // line puts another one in the session; without it there would be nothing to compare.
  const std::shared_ptr<const SheetGridModel> scrolled = app.session->grid;
  rebuild_sheet_grid(*app.session);
  const SheetGridModel& rebuilt = *app.session->grid;
  // One line of the wheel moves 48 px here. Checking the number first shows that a step really
  // happened, so that the equalities below do not compare two models at the top of the sheet.
  EXPECT_EQ(scrolled->geometry.scroll_y, 48.0f);
  EXPECT_EQ(rebuilt.geometry.scroll_y, scrolled->geometry.scroll_y);
  EXPECT_EQ(rebuilt.geometry.scroll_x, scrolled->geometry.scroll_x);
  EXPECT_EQ(scrolled->tool_states, rebuilt.tool_states);
  // Alignment counts twice, once for each direction, which makes six entries with bold, wrap,
  // percent and currency.
  EXPECT_EQ(scrolled->tool_states.size(), 6u) << "A1:C2 is partly bold, aligned, wrapped, percent, currency";
  EXPECT_EQ(scrolled->statistics, rebuilt.statistics);
  // The first statistic is the sum over A1:C2: 1 + 2 + 3 + 4 + 0.5 + 6 = 16.5.
  EXPECT_EQ(scrolled->statistics.front().second, "16,5") << "the sum in Vietnamese marks";
  EXPECT_EQ(scrolled->active, rebuilt.active);
  EXPECT_EQ(scrolled->range_end, rebuilt.range_end);
  EXPECT_EQ(scrolled->formula.edit.text, rebuilt.formula.edit.text);
}

// Fonts: 0 none given, 1 rgb, 2 indexed red, 3 automatic, 4 half transparent.
// Fills: 0 none, 1 gray125 without colours, 2 solid, 3 solid naming only its
// background, 4 none with a colour. Formats pair them; format 6 names a fill
// past the list.
constexpr std::string_view kColourStyles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><fonts count="5">)"
    R"(<font><sz val="11"/><name val="Calibri"/></font>)"
    R"(<font><color rgb="FFC00000"/><sz val="11"/><name val="Calibri"/></font>)"
    R"(<font><color indexed="10"/><sz val="11"/><name val="Calibri"/></font>)"
    R"(<font><color auto="1"/><sz val="11"/><name val="Calibri"/></font>)"
    R"(<font><color rgb="80123456"/><sz val="11"/><name val="Calibri"/></font></fonts>)"
    R"(<fills count="5"><fill><patternFill patternType="none"/></fill>)"
    R"(<fill><patternFill patternType="gray125"/></fill>)"
    R"(<fill><patternFill patternType="solid"><fgColor rgb="FFFFF2CC"/></patternFill></fill>)"
    R"(<fill><patternFill patternType="solid"><bgColor rgb="FF00B050"/></patternFill></fill>)"
    R"(<fill><patternFill patternType="none"><fgColor rgb="FF0000FF"/></patternFill></fill></fills>)"
    R"(<cellXfs count="7"><xf fontId="0" fillId="0"/><xf fontId="1" fillId="0"/><xf fontId="2" fillId="2"/>)"
    R"(<xf fontId="3" fillId="3"/><xf fontId="4" fillId="1"/><xf fontId="0" fillId="4"/>)"
    R"(<xf fontId="1" fillId="9"/></cellXfs></styleSheet>)";

// A1..G1 in formats 0..6; A2 in format 2 without a value.
constexpr std::string_view kColourData =
    R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1" s="1"><v>1</v></c><c r="C1" s="2"><v>1</v></c>)"
    R"(<c r="D1" s="3"><v>1</v></c><c r="E1" s="4"><v>1</v></c><c r="F1" s="5"><v>1</v></c>)"
    R"(<c r="G1" s="6"><v>1</v></c></row><row r="2"><c r="A2" s="2"/></row>)";

// Besides the expected colours, each case compares the fill with the one the grid's own cells
// give, so the toolbar button and the painted cell cannot drift apart unnoticed.
TEST(ActiveCellColours, TheFontColourAndTheFillTheGridPaints) {
  SheetApp app = testing::open_styled_book(kColourData, kColourStyles);
  const LiveCells cells{app.session->load.workbook, app.session->load.values, 0};
  using velm_base::Rgba;
  const Rgba red{0xC0, 0x00, 0x00};
  const Rgba cream{0xFF, 0xF2, 0xCC};
  struct Case {
    const char* name;
    CellAddr cell;
    // A font colour and a fill, either of them empty when the cell gives none.
    ToolColours want;
  };
  // The less obvious rules: the automatic colour counts as no colour; a solid fill without a
  // foreground uses its background; a pattern of none hides the colour it names; and a fill index
  // past the list gives no fill while the font colour is still found. The half transparent
  // 80123456 comes back as plain 123456, without its alpha. A2 has no value, yet its format alone
  // supplies both colours.
  const std::vector<Case> cases = {
      {"no colour and no fill", {0, 0}, {}},
      {"an rgb font", {1, 0}, {red, std::nullopt}},
      {"an indexed font on a solid fill", {2, 0}, {Rgba{0xFF, 0x00, 0x00}, cream}},
      {"the automatic colour on a fill of its background only",
       {3, 0},
       {std::nullopt, Rgba{0x00, 0xB0, 0x50}}},
      {"a half transparent font, a pattern without colours", {4, 0}, {Rgba{0x12, 0x34, 0x56}, std::nullopt}},
      {"no pattern despite a colour", {5, 0}, {}},
      {"a fill past the list", {6, 0}, {red, std::nullopt}},
      {"a formatted cell without a value", {0, 1}, {Rgba{0xFF, 0x00, 0x00}, cream}},
      {"a cell not stored", {3, 7}, {}},
  };
  for (const Case& c : cases) {
    const ToolColours got = active_cell_colours(cells, c.cell);
    EXPECT_EQ(got, c.want) << c.name;
    // The transform makes a fill opaque where there is one and leaves an empty one empty, so cells
    // without a fill are compared as well.
    EXPECT_EQ(got.fill, SheetCells{cells}.fill_of(c.cell.col, c.cell.row).transform(velm_base::opaque))
        << c.name << ": the button shows the fill the grid paints";
  }
  // An index of a sheet that the workbook does not have gives empty colours, even with no computed
  // values passed in.
  EXPECT_EQ(active_cell_colours(LiveCells{app.session->load.workbook, nullptr, 7}, {0, 0}), ToolColours{});

  // A cell not stored takes the first style's font colour.
  constexpr std::string_view kBlueFirst =
      R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><fonts count="1">)"
      R"(<font><color rgb="FF1F4E79"/><sz val="11"/><name val="Calibri"/></font></fonts>)"
      R"(<cellXfs count="1"><xf fontId="0"/></cellXfs></styleSheet>)";
  // In the table above the first format had no font colour, so a cell not stored gave none. Here
  // the first format is blue, and F6, which is not stored, has to show it.
  SheetApp blue = testing::open_styled_book(R"(<row r="1"><c r="A1"><v>1</v></c></row>)", kBlueFirst);
  EXPECT_EQ(active_cell_colours(LiveCells{blue.session->load.workbook, blue.session->load.values, 0}, {5, 5}),
            (ToolColours{Rgba{0x1F, 0x4E, 0x79}, std::nullopt}));
}

// The screen model carries the active cell's colours and follows it.
TEST(ActiveCellColours, TheScreenModelFollowsTheActiveCell) {
  SheetApp app = testing::open_styled_book(kColourData, kColourStyles);
  // The colours are copied out of the current model at each call, so a later selection cannot
  // change a pair already taken.
  const auto model = [&] { return std::pair(app.session->grid->text_color, app.session->grid->fill_color); };
  EXPECT_EQ(model(), std::pair(std::optional<velm_base::Rgba>(), std::optional<velm_base::Rgba>())) << "A1";
  set_active_cell(app, 2, 0);
  EXPECT_EQ(model(), std::pair(std::optional(velm_base::Rgba{0xFF, 0, 0}),
                               std::optional(velm_base::Rgba{0xFF, 0xF2, 0xCC})))
      << "C1";
  // The range now runs from C1 to A1, and A1 has no colour of its own; red shows that the colours
  // still come from the active cell C1 and not from the far corner.
  extend_selection(app, 0, 0);
  EXPECT_EQ(model().first, std::optional(velm_base::Rgba{0xFF, 0, 0})) << "a range shows its active cell";
  // B1's format has a font colour but no fill, so the fill left from C1 has to disappear, not
  // linger.
  set_active_cell(app, 1, 0);
  EXPECT_EQ(model(), std::pair(std::optional(velm_base::Rgba{0xC0, 0, 0}), std::optional<velm_base::Rgba>()))
      << "B1";
}

}  // namespace
}  // namespace viewer::sheet
