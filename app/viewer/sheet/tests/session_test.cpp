// Opening a workbook into a session, the screen model and the text of cells.
#include <gtest/gtest.h>

#include "sheet_fixture.hpp"
#include "velm_test_support/files.hpp"
#include "viewer/sheet/cell_text.hpp"

namespace viewer::sheet {
namespace {

using testing::open_app;
using testing::shown;
using testing::workbook_bytes;

// Cells pick one of these three formats by its index from zero in their s attribute. Format 0 is
// Arial 10.5 with nothing else. Format 1 is bold Cambria 14, left aligned and wrapped, on a solid
// 1F4E78 fill with a thin left and a double bottom border. Format 2 is Arial again with number
// format 10, which shows 0.25 as 25.00%. Changing the order of a font, fill, border or format here
// changes what several tests below expect.
constexpr const char* kStyles =
    R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="2"><font><sz val="10.5"/><name val="Arial"/></font><font><b/><sz val="14"/><name val="Cambria"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill>)"
    R"(<fill><patternFill patternType="solid"><fgColor rgb="FF1F4E78"/></patternFill></fill></fills>)"
    R"(<borders count="2"><border/><border><left style="thin"/><bottom style="double"/></border></borders>)"
    R"(<cellXfs count="3"><xf numFmtId="0" fontId="0"/><xf numFmtId="0" fontId="1" borderId="1" fillId="1" applyAlignment="1">)"
    R"(<alignment horizontal="left" wrapText="1"/></xf><xf numFmtId="10" fontId="0"/></cellXfs></styleSheet>)";

// Day zero is 30 December 1899, so 1 January 1900 is 2, and 1 March 1900 is 2 + 31 + 28 = 61.
TEST(TodaySerial, DaysSinceTheLastDayOf1899) {
  EXPECT_EQ(serial_of_date(2026, 12, 13), 46369);
  EXPECT_EQ(serial_of_date(1900, 1, 1), 2);
  EXPECT_EQ(serial_of_date(1900, 3, 1), 61);
  // The result differs from day to day, so only a floor can be checked; 46000 is a day in December
  // 2025.
  EXPECT_GT(today_serial(), 46000);
}

TEST(CellDisplayText, TextAndAlignment) {
  zuzi_dez::testing::WorkbookParts parts;
  // Row 1 has one kind of cell per column: a number, a shared text, two booleans, an empty shared
  // text, a percentage, a formula and an error. Cells with t="s" store an index into the shared
  // strings below, so B1 is "Tên" and E1 the empty text.
  parts.sheets = {
      {"S", R"(<row r="1"><c r="A1"><v>3.5</v></c><c r="B1" t="s"><v>0</v></c><c r="C1" t="b"><v>1</v></c>)"
            R"(<c r="D1" t="b" s="1"><v>0</v></c><c r="E1" t="s"><v>1</v></c><c r="F1" s="2"><v>0.25</v></c>)"
            R"(<c r="G1"><f>A1*2</f><v>1</v></c><c r="H1" t="e"><v>#DIV/0!</v></c></row>)"}};
  parts.shared_strings = "<si><t>Tên</t></si><si><t></t></si>";
  parts.styles = kStyles;
  auto load = open_workbook_session(zuzi_dez::testing::workbook_zip(parts).build(), testing::kToday);
  ASSERT_TRUE(load);
  // An empty set of computed values makes the formula cell G1 fall back to the value stored in the
  // file.
  const ComputedValues none;
  struct Case {
    std::uint32_t col;
    // Empty means that the cell shows nothing at all, which is how both an empty text and a cell
    // that is not stored come back.
    std::optional<CellText> want;
  };
  using zuzi_dez::DisplayClass;
  // Without an alignment in the style, numbers go right, text left, and booleans and errors to the
  // centre. D1 is a boolean like C1 but has format 1, whose left alignment wins. Column 6 is the
  // formula cell, which is checked apart below because its text depends on the values passed in.
  const Case cases[] = {
      {0, CellText{"3.5", TextAlign::Right, DisplayClass::Number}},
      {1, CellText{"Tên", TextAlign::Left, DisplayClass::Text}},
      {2, CellText{"TRUE", TextAlign::Centre, DisplayClass::Other}},
      {3, CellText{"FALSE", TextAlign::Left, DisplayClass::Other}},  // the style says left
      {4, std::nullopt},                                             // an empty text shows nothing
      {5, CellText{"25.00%", TextAlign::Right, DisplayClass::Number}},
      {7, CellText{"#DIV/0!", TextAlign::Centre, DisplayClass::Other}},
      {9, std::nullopt},  // not stored
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cell_display_text(CellContext{*load->workbook, *load->values, 0}, 0, c.col), c.want) << c.col;
  }
  // A formula cell shows its computed value, else the cached one.
  EXPECT_EQ(cell_display_text(CellContext{*load->workbook, *load->values, 0}, 0, 6)->text, "7");
  // G1 holds A1*2 with a stored 1, and A1 is 3.5. The computed 7 and the stored 1 differ, so each
  // text tells which source was read.
  EXPECT_EQ(cell_display_text(CellContext{*load->workbook, none, 0}, 0, 6)->text, "1");
  // The workbook has one sheet, so index 3 names none; the answer is empty, not a failure.
  EXPECT_FALSE(cell_display_text(CellContext{*load->workbook, none, 3}, 0, 0));
}

TEST(SheetSession, OpenBuildsTheModelOfSheetZero) {
  zuzi_dez::testing::WorkbookParts parts;
  parts.sheets = {{"Một", R"(<row r="5"><c r="C5"><f>1+1</f><v>2</v></c></row>)"}, {"Two", ""}};
  parts.styles = kStyles;
  // Opening computes the formulas too, so the counts below are already final.
  SheetApp app = open_app(zuzi_dez::testing::workbook_zip(parts).build());
  const SheetSession& session = *app.session;
  EXPECT_EQ(session.name, "book.xlsx");
  EXPECT_EQ(session.load.formulas, 1u);
  EXPECT_EQ(session.load.computed, 1u);
  EXPECT_FALSE(session.load.engine_error);
  const SheetGridModel& model = *session.grid;
  EXPECT_EQ(model.default_font, "Arial");
  // The size is ready-made text with a decimal comma, 10.5 becoming "10,5", not a number for the
  // caller to format.
  EXPECT_EQ(model.default_size_text, "10,5");
  EXPECT_EQ(model.name_box.text, "A1");
  EXPECT_EQ(model.tabs.tabs.size(), 2u);
  EXPECT_EQ(model.tabs.tabs[0].name, "Một");
  EXPECT_EQ(model.inspector_width, 280u);
  EXPECT_FALSE(model.can_undo);
  // Content extent: columns A..C, rows 1..5 on the axes.
  EXPECT_EQ(session.content_width, dozu_du::axis_offset_of(session.geometry.columns, 3));
  // Offset 5 is where the sixth row would begin, so the extent takes in the whole of row 5. Rows 1
  // to 4 count although the file stores nothing for them.
  EXPECT_EQ(session.content_height, dozu_du::axis_offset_of(session.geometry.rows, 5));

  SheetView view;
  // The address is column first and counted from zero, so {2, 4} is C5.
  view.active = {2, 4};
  // The model is made from the workbook, the values and a view passed in, so another cell or sheet
  // can be tried here without moving the session's own view.
  const SheetGridModel at = sheet_grid_model_at(session.load.workbook, session.load.values, view, 1.0f);
  EXPECT_EQ(at.name_box.text, "C5");
  EXPECT_EQ(at.name_box.max_chars, 20u);
  // The file stores the formula as 1+1; the equals sign is put in front for the formula bar.
  EXPECT_EQ(at.formula.edit.text, "=1+1");
  view.sheet = 1;
  const SheetGridModel empty = sheet_grid_model_at(session.load.workbook, session.load.values, view, 1.0f);
  // Sheet "Two" has no rows, so its content extent is zero in both directions.
  EXPECT_EQ(empty.content_width, 0.0f);
  EXPECT_EQ(empty.content_height, 0.0f);
}

TEST(SheetSession, WithoutFontsCalibriElevenAndDefaultAxes) {
  SheetApp app = open_app(workbook_bytes({{"S", R"(<row r="1"><c r="A1"><v>1</v></c></row>)"}}));
  // Without formulas nothing is computed, and the values are there, empty.
  EXPECT_EQ(app.session->load.formulas, 0u);
  EXPECT_EQ(app.session->load.computed, 0u);
  ASSERT_TRUE(app.session->load.values);
  EXPECT_TRUE(app.session->load.values->empty());
  EXPECT_FALSE(app.session->load.engine_error);
  EXPECT_EQ(app.session->grid->default_font, "Calibri");
  EXPECT_EQ(app.session->grid->default_size_text, "11");
  EXPECT_EQ(app.session->geometry.columns.default_size, 53.0f);
  EXPECT_EQ(app.session->geometry.rows.default_size, 15.0f);
  // The workbook has no sheet 7, yet usable axes come back. At factor 2 the defaults are 200 and
  // 48, not twice the 53 and 15 of the real sheet above, so a missing sheet has defaults of its
  // own.
  const dozu_du::GridGeometry missing = build_sheet_axes(*app.session->load.workbook, 7, 2.0f);
  EXPECT_EQ(missing.columns.default_size, 200.0f);
  EXPECT_EQ(missing.rows.default_size, 48.0f);
}

TEST(SheetSession, AnEmptyFormulaShowsItsStoredValue) {
  SheetApp app = open_app(workbook_bytes({{"S", R"(<row r="1"><c r="A1"><f></f><v>4</v></c></row>)"}}));
  EXPECT_EQ(shown(app, 0, 0), "4");
  EXPECT_EQ(app.session->grid->formula.edit.text, "4");  // an empty formula shows its value
}

TEST(SheetSession, CellDisplayCarriesFontWrapBordersAndFill) {
  zuzi_dez::testing::WorkbookParts parts;
  parts.sheets = {{"S", R"(<row r="1"><c r="A1" s="1" t="inlineStr"><is><t>x</t></is></c><c r="B1" s="1"/>)"
                        R"(<c r="C1" s="2"><v>1</v></c></row>)"}};
  parts.styles = kStyles;
  SheetApp app = open_app(zuzi_dez::testing::workbook_zip(parts).build());
  // This reads the model's cells directly; the source further down reads the same cells through
  // the types the grid works with.
  const auto display = app.session->grid->cells.display_of(0, 0);
  ASSERT_TRUE(display);
  EXPECT_EQ(display->font_family, "Cambria");
  EXPECT_EQ(display->font_size, 14.0f);
  EXPECT_TRUE(display->bold);
  EXPECT_TRUE(display->wrap);
  EXPECT_EQ(display->h_align, zuzi_dez::HorizontalAlign::Left);
  const auto borders = app.session->grid->cells.borders_of(0, 0);
  ASSERT_TRUE(borders);
  EXPECT_TRUE(borders->left);
  // Format 1 names only the left and bottom borders, and a side it does not name stays empty.
  EXPECT_FALSE(borders->top);
  const ModelCellSource source(app.session->grid->cells);
  EXPECT_EQ(source.cell_borders(0, 0)->bottom->style, dozu_du::BorderClass::Double);
  EXPECT_EQ(source.cell_view(0, 0)->halign, dozu_du::HAlign::Left);
  // A filled cell without content still shows its fill.
  EXPECT_EQ(source.cell_fill(0, 0), (dozu_du::Rgba{0x1F, 0x4E, 0x78, 255}));
  // B1 has format 1 but no value, so there is no content to view while the fill on the next line
  // is still reported. C1 and D1 have no fill for different reasons: C1's format names none, and
  // D1 is not stored.
  EXPECT_FALSE(source.cell_view(1, 0));
  EXPECT_EQ(source.cell_fill(1, 0), (dozu_du::Rgba{0x1F, 0x4E, 0x78, 255}));
  EXPECT_FALSE(source.cell_fill(2, 0));
  EXPECT_FALSE(source.cell_fill(3, 0));
}

TEST(SheetSession, AFileThatDoesNotOpenSaysWhichStepRefusedIt) {
  // Nothing writes this file, so the open has to stop at the reading step; the test relies on no
  // file of that name lying in the temporary folder.
  const auto missing = velm_test_support::temp_path("no-such-workbook.xlsx");
  const auto unread = sheet_session_from_file(missing, 1.0f);
  ASSERT_FALSE(unread);
  EXPECT_EQ(unread.error().kind, SheetOpenErrorKind::Read);
  EXPECT_EQ(unread.error().path, missing);
  EXPECT_FALSE(unread.error().detail.empty());
  // The message is the Vietnamese verb for reading, the path, and then the detail, joined exactly
  // as written here.
  EXPECT_EQ(display(unread.error()), "đọc " + missing.string() + ": " + unread.error().detail);

  const auto junk = velm_test_support::temp_path("junk.xlsx");
  // This file exists and can be read, so the refusal can come only from the step that parses it as
  // a workbook.
  velm_test_support::write_file(junk, "plain text, not a workbook");
  const auto refused = sheet_session_from_file(junk, 1.0f);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, SheetOpenErrorKind::Workbook);
  const std::string_view text = "plain text, not a workbook";
  // Opening the same bytes without a file gives the error to compare with: the session passes the
  // workbook's message on unchanged and adds no path to it.
  const auto direct = open_workbook_session(velm_opc::Bytes(text.begin(), text.end()), testing::kToday);
  ASSERT_FALSE(direct);
  EXPECT_EQ(display(refused.error()), zuzi_dez::display(direct.error()));
}

TEST(SheetSession, FirstWorksheetEntry) {
  const std::vector<std::string> names = {"xl/workbook.xml", "xl/worksheets/_rels/sheet1.xml.rels",
                                          "xl/worksheets/sheet2.xml", "xl/worksheets/sheet1.xml"};
  // The first match in list order wins, not the lowest number, so sheet2 is returned although
  // sheet1 is also there. The relationships entry comes earlier and lies under the same folder,
  // but it is not a worksheet and is passed over.
  EXPECT_EQ(first_worksheet_entry(names), "xl/worksheets/sheet2.xml");
  EXPECT_FALSE(first_worksheet_entry(std::vector<std::string>{"xl/workbook.xml"}));
}

TEST(SheetSession, EachCellKeepsItsStylesVerticalAlignment) {
  // Format 3 has an alignment element that sets only the horizontal side, so a missing vertical
  // setting is tested apart from a format with no alignment element, which is format 0.
  constexpr const char* kAligned =
      R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
      R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>)"
      R"(<cellXfs count="4"><xf numFmtId="0" fontId="0"/>)"
      R"(<xf numFmtId="0" fontId="0" applyAlignment="1"><alignment vertical="top"/></xf>)"
      R"(<xf numFmtId="0" fontId="0" applyAlignment="1"><alignment vertical="center"/></xf>)"
      R"(<xf numFmtId="0" fontId="0" applyAlignment="1"><alignment horizontal="left"/></xf></cellXfs></styleSheet>)";
  zuzi_dez::testing::WorkbookParts parts;
  parts.sheets = {{"S", R"(<row r="1"><c r="A1" s="1"><v>1</v></c><c r="B1" s="2"><v>2</v></c>)"
                        R"(<c r="C1" s="3"><v>3</v></c><c r="D1"><v>4</v></c></row>)"}};
  parts.styles = kAligned;
  SheetApp app = open_app(zuzi_dez::testing::workbook_zip(parts).build());
  const ModelCellSource source(app.session->grid->cells);
  // Top and centre as the style says; a style without one, or no style, at the bottom.
  const dozu_du::VAlign want[] = {dozu_du::VAlign::Top, dozu_du::VAlign::Center, dozu_du::VAlign::Bottom,
                                  dozu_du::VAlign::Bottom};
  for (std::uint32_t col = 0; col < 4; ++col) {
    const auto view = source.cell_view(col, 0);
    ASSERT_TRUE(view) << col;
    EXPECT_EQ(view->valign, want[col]) << col;
  }
}

// formats.xlsx (make_formats_sheet.py) holds the codes spreadsheet programs
// write for accounting, currency with a locale tag, dates with a locale tag
// and negatives in red; column B shows each as a user expects, in the marks
// of either interface language, red where the code says so.
TEST(CellDisplayText, TheFormatsSpreadsheetProgramsWriteFromARealFile) {
  const std::string bytes = velm_test_support::read_file(std::string(VELM_TEST_DATA_DIR) + "/formats.xlsx");
  auto load = open_workbook_session(velm_opc::Bytes(bytes.begin(), bytes.end()), testing::kToday);
  ASSERT_TRUE(load);
  struct Case {
    // Column B is read at this row. The cases begin at 1, so the sheet's first row is not checked.
    std::uint32_t row;  // from 0
    const char* en;
    const char* vi;
    bool red;
  };
  // The spaces in the expected texts come from the format codes and are compared exactly. Between
  // the two languages only the marks change places, as in 1,234.50 and 1.234,50; dates read the
  // same in both, with English month names.
  const Case cases[] = {
      {1, " $1,234.50 ", " $1.234,50 ", false},
      {2, " $(250.00)", " $(250,00)", false},
      {3, " $-   ", " $-   ", false},
      {4, "€ 1,234.50", "€ 1.234,50", false},
      {5, "-99.90 €", "-99,90 €", true},
      {6, "£1,500.00", "£1.500,00", false},
      {7, "¥120,000", "¥120.000", false},
      {8, "5-Mar-2026", "5-Mar-2026", false},
      {9, "17-Dec-2026", "17-Dec-2026", false},
      {10, "2026-03-05 14:30", "2026-03-05 14:30", false},
      {11, "-1,234.50", "-1.234,50", true},
      {12, "1,234.50", "1.234,50", false},
      {13, "12.5%", "12,5%", false},
  };
  for (const Case& c : cases) {
    for (const bool english : {true, false}) {
      // The marks travel in the context, not through the current interface language, so one loaded
      // workbook serves both languages without opening it again.
      const auto shown = cell_display_text(
          CellContext{*load->workbook, *load->values, 0, typed_number_separators(english)}, c.row, 1);
      // An assertion here ends the whole test, because the lines below read through the result.
      ASSERT_TRUE(shown) << c.row;
      EXPECT_EQ(shown->text, english ? c.en : c.vi) << c.row;
      EXPECT_EQ(shown->colour.has_value(), c.red) << c.row;
      // The expectation above does not stop the test when it fails, so the colour is tested again
      // before it is read.
      if (c.red && shown->colour) {
        // Any shade with a red channel above 200 passes, which leaves the exact red to the
        // formatter.
        EXPECT_GT(shown->colour->r, 200) << c.row;
      }
      // Each of these cells is aligned right, the dates included.
      EXPECT_EQ(shown->align, TextAlign::Right) << c.row;
    }
  }
}

}  // namespace
}  // namespace viewer::sheet
