// Keys on the grid and in the cell editor, edits, recalculation and undo.
#include <gtest/gtest.h>

#include <zuzi_dez/calc/parser.hpp>

#include "sheet_fixture.hpp"
#include "velm_test_support/files.hpp"
#include "velm_test_support/temp_home.hpp"

namespace viewer::sheet {
namespace {

using testing::LangScope;
using testing::open_app;
using testing::RecordingHost;
using testing::shown;
using testing::type;
using testing::workbook_bytes;

// Three sheets without cells: most tests use only the first, and the other two give sheet
// switching somewhere to go, up to index 2.
SheetApp empty_book() { return open_app(workbook_bytes({{"S", ""}, {"T", ""}, {"U", ""}})); }

// Reads the value held in the first sheet, not the text on screen, so a test can tell 1.5 from the
// string "1,5". It takes row before column, the reverse of shown() and CellAddr. The cell must
// exist and its value must resolve.
zuzi_dez::CellValue stored_value(const SheetApp& app, std::uint32_t row, std::uint32_t col) {
  const zuzi_dez::Workbook& workbook = *app.session->load.workbook;
  return zuzi_dez::resolve_stored_value(workbook.sheets[0].cells.at({row, col}).value, workbook.pool).value();
}

// A number is shown with the marks it was typed with, and the editor opened
// on it again holds a text that reads back as the same number.
// A refused edit or load is told by its kind, in the interface language.
TEST(CellInput, EachWorkbookErrorKindHasItsMessage) {
  // cell_edit_error_text takes no language, so the interface language has to be set for as long as
  // the texts are compared.
  const LangScope english(i18n::Lang::En);
  const i18n::ErrMsg& err = i18n::strings_for(i18n::Lang::En).err;
  using E = zuzi_dez::WorkbookError;
  // The flag of opc_error alone decides between the encrypted and the broken zip message. The last
  // five kinds share one message, so the text does not tell them apart.
  const std::pair<E, const std::string*> cases[] = {
      {zuzi_dez::opc_error("m", true), &err.encrypted},
      {zuzi_dez::opc_error("m", false), &err.sheet_zip_broken},
      {E::NotAWorkbook{}, &err.not_a_workbook},
      {E::TooLarge{"sheets", 1, 2}, &err.sheet_too_complex},
      {E::SaveRefused{"r"}, &err.save_refused},
      {E::Xml{"xl/workbook.xml", "m"}, &err.sheet_xml_invalid},
      {E::NoSuchSheet{"S"}, &err.sheet_xml_invalid},
      {E::OutsideGrid{"XFE1"}, &err.sheet_xml_invalid},
      {E::BadXmlChar{"cell text", U'\u0001'}, &err.sheet_xml_invalid},
      {E::Internal{"w"}, &err.sheet_xml_invalid},
  };
  for (const auto& [error, text] : cases)
    EXPECT_EQ(cell_edit_error_text(error), *text) << zuzi_dez::display(error);
}

TEST(CellInput, TypedNumbersFollowTheInterfaceLanguage) {
  // The shown text can differ from the typed one: grouping marks are dropped and the decimal mark
  // stays that of the language.
  struct Case {
    i18n::Lang lang;
    const char* typed;
    zuzi_dez::CellValue want;
    const char* shown;
  };
  // The same comma is a decimal mark in Vietnamese, where "1,5" is 1.5, and a grouping mark in
  // English, where "1,234" is 1234. Text that is no number is stored as a string.
  const Case cases[] = {
      {i18n::Lang::Vi, "1,5", zuzi_dez::CellValue::num(1.5), "1,5"},
      {i18n::Lang::Vi, "3,14", zuzi_dez::CellValue::num(3.14), "3,14"},
      {i18n::Lang::Vi, "1.234,5", zuzi_dez::CellValue::num(1234.5), "1234,5"},
      {i18n::Lang::En, "3.14", zuzi_dez::CellValue::num(3.14), "3.14"},
      {i18n::Lang::En, "1,234", zuzi_dez::CellValue::num(1234), "1234"},
      {i18n::Lang::Vi, "5", zuzi_dez::CellValue::num(5), "5"},
      {i18n::Lang::Vi, "xin chào", zuzi_dez::CellValue::str("xin chào"), "xin chào"},
  };
  for (const Case& c : cases) {
    const LangScope lang(c.lang);
    SheetApp app = empty_book();
    RecordingHost host;
    // Typing on the grid opens the editor by itself; nothing reaches the cell until Enter commits.
    type(app, host, c.typed);
    ASSERT_TRUE(app.session->editor) << c.typed;
    EXPECT_TRUE(sheet_key_press(app, host, SheetKey::Enter, {}));
    EXPECT_FALSE(app.session->editor);
    EXPECT_EQ(stored_value(app, 0, 0), c.want) << c.typed;
    EXPECT_EQ(app.session->view.active, (CellAddr{0, 1})) << c.typed;  // A2
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(shown(app, 0, 0), c.shown) << c.typed;

    // Back on A1, F2 and Enter keep the value as it was.
    sheet_key_press(app, host, SheetKey::ArrowUp, {});
    // The formula bar must offer the number in the current language's marks, because F2 and Enter
    // parse that text again. In Vietnamese a value written back with a point would meet the rule
    // that reads the point as a grouping mark.
    EXPECT_EQ(app.session->grid->formula.edit.text, c.shown) << c.typed;
    sheet_key_press(app, host, SheetKey::F2, {});
    sheet_key_press(app, host, SheetKey::Enter, {});
    EXPECT_EQ(stored_value(app, 0, 0), c.want) << c.typed << " edited again";
  }
}

TEST(CellInput, ShiftEnterOnTheFirstRowStays) {
  SheetApp app = empty_book();
  RecordingHost host;
  type(app, host, "5");
  // The modifiers live in the app and stay set until a test clears them; they are not part of the
  // key call.
  app.mods.shift = true;
  sheet_key_press(app, host, SheetKey::Enter, {});
  // Shift+Enter moves up, and above row 0 there is nowhere to go. The commit still happens, as the
  // shown 5 proves.
  EXPECT_EQ(app.session->view.active, (CellAddr{0, 0}));
  EXPECT_EQ(shown(app, 0, 0), "5");
}

TEST(CellInput, F2KeepsTheFormulaAndArrowsMoveTheCaret) {
  SheetApp app =
      open_app(workbook_bytes({{"S", R"(<row r="1"><c r="A1"><f>SUM(B1:B2)</f><v>0</v></c></row>)"}}));
  RecordingHost host;
  EXPECT_TRUE(sheet_key_press(app, host, SheetKey::F2, {}));
  ASSERT_TRUE(app.session->editor);
  // F2 opens the editor in caret mode, where arrows move inside the text. An editor opened by
  // typing treats an arrow as commit and move.
  EXPECT_TRUE(app.session->editor->caret_mode);
  // This reference points into the editor and is good only while that editor is open, so the
  // checks after the next key read the field through the session again.
  const auto& edit = app.session->editor->field.edit;
  EXPECT_EQ(edit.text, "=SUM(B1:B2)");
  // The formula with its equals sign is 11 characters long, so the caret starts behind the last
  // one.
  EXPECT_EQ(edit.caret, 11u);
  sheet_key_press(app, host, SheetKey::ArrowLeft, {});
  ASSERT_TRUE(app.session->editor);  // caret mode: no commit
  EXPECT_EQ(app.session->editor->field.edit.caret, 10u);
  // The formula bar follows the editor's caret as well as its text.
  EXPECT_EQ(app.session->grid->formula.edit.caret, 10u);
}

TEST(CellInput, EscapeRestoresAndTypingModeArrowsCommit) {
  SheetApp app = open_app(workbook_bytes({{"S", R"(<row r="1"><c r="A1"><v>7</v></c></row>)"}}));
  RecordingHost host;
  type(app, host, "9");
  // While typing, the formula bar already shows the new text although the cell still holds 7.
  EXPECT_EQ(app.session->grid->formula.edit.text, "9");
  sheet_key_press(app, host, SheetKey::Escape, {});
  EXPECT_FALSE(app.session->editor);
  EXPECT_EQ(shown(app, 0, 0), "7");
  // Generation 0 shows that the cancelled edit never touched the workbook, which the shown 7 alone
  // would not prove.
  EXPECT_EQ(app.session->load.workbook->generation, 0u);
  EXPECT_TRUE(sheet_key_press(app, host, SheetKey::Escape, {}));  // nothing to cancel: taken, no effect

  type(app, host, "8");
  sheet_key_press(app, host, SheetKey::ArrowRight, {});
  EXPECT_EQ(shown(app, 0, 0), "8");
  EXPECT_EQ(app.session->view.active, (CellAddr{1, 0}));
}

TEST(CellInput, GridNavigation) {
  SheetApp app = empty_book();
  RecordingHost host;
  // Only five rows remain below this one, so a page down is cut off at the last row, 1048575. Page
  // up from row 5 is cut off at row 0 in the same way.
  set_active_cell(app, 3, 1048570);
  sheet_key_press(app, host, SheetKey::PageDown, {});
  EXPECT_EQ(app.session->view.active, (CellAddr{3, 1048575}));
  set_active_cell(app, 3, 5);
  sheet_key_press(app, host, SheetKey::PageUp, {});
  EXPECT_EQ(app.session->view.active, (CellAddr{3, 0}));
  sheet_key_press(app, host, SheetKey::Home, {});
  EXPECT_EQ(app.session->view.active, (CellAddr{0, 0}));
  // End is not a grid key here: false tells the caller that the key was not taken.
  EXPECT_FALSE(sheet_key_press(app, host, SheetKey::End, {}));
  EXPECT_EQ(app.session->grid->name_box.text, "A1");

  // With Ctrl held, the page keys change sheets instead of rows. At the last sheet the key is
  // still taken, but the index stays 2.
  app.mods.ctrl = true;
  EXPECT_TRUE(sheet_key_press(app, host, SheetKey::PageDown, {}));
  EXPECT_TRUE(sheet_key_press(app, host, SheetKey::PageDown, {}));
  EXPECT_EQ(app.session->view.sheet, 2u);
  EXPECT_TRUE(sheet_key_press(app, host, SheetKey::PageDown, {}));  // the last sheet: nothing
  EXPECT_EQ(app.session->view.sheet, 2u);
  sheet_key_press(app, host, SheetKey::PageUp, {});
  EXPECT_EQ(app.session->view.sheet, 1u);
  EXPECT_EQ(app.session->grid->tabs.active, 1u);

  host.modal = true;
  // Ctrl is cleared so that the modal state is the only reason left for refusing the arrow.
  app.mods.ctrl = false;
  EXPECT_FALSE(sheet_key_press(app, host, SheetKey::ArrowDown, {}));
}

// filtered.xlsx (make_filtered_sheet.py): A1:D7 under an autofilter that
// hides rows 4 and 5; column C, the last row and the last column hidden.
SheetApp filtered_book() {
  const std::string text = velm_test_support::read_file(std::string(VELM_TEST_DATA_DIR) + "/filtered.xlsx");
  // The fixture is read as a string, while open_app wants package bytes, so the characters are
  // copied over.
  return open_app(velm_opc::Bytes(text.begin(), text.end()), "filtered.xlsx");
}

// One key press on the grid with no editor open. Both addresses are zero-based, column first.
struct MoveCase {
  const char* name;
  CellAddr from;
  SheetKey key;
  CellAddr to;
};

TEST(CellInput, MovesPassOverHiddenRowsAndColumns) {
  constexpr std::uint32_t kLastRow = dozu_du::kGridRows - 1;
  constexpr std::uint32_t kLastCol = dozu_du::kGridColumns - 1;
  // Rows 4 and 5 are indices 3 and 4, so Down from index 2 lands on 5. Page down counts shown rows
  // only: from 2 it goes kPageRows further plus the 2 hidden ones it passes. Where only hidden
  // rows or columns remain ahead, the cursor stays.
  const MoveCase cases[] = {
      {"Down over the filtered rows", {0, 2}, SheetKey::ArrowDown, {0, 5}},
      {"Up over them", {0, 5}, SheetKey::ArrowUp, {0, 2}},
      {"Enter over them", {1, 2}, SheetKey::Enter, {1, 5}},
      {"Right over the hidden column", {1, 0}, SheetKey::ArrowRight, {3, 0}},
      {"Tab over it", {1, 4}, SheetKey::Tab, {3, 4}},
      {"Left over it", {3, 5}, SheetKey::ArrowLeft, {1, 5}},
      {"PageDown counts shown rows", {0, 2}, SheetKey::PageDown, {0, 2 + kPageRows + 2}},
      {"Home", {3, 1}, SheetKey::Home, {0, 1}},
      {"Up on the first row stays", {2, 0}, SheetKey::ArrowUp, {2, 0}},
      {"Left on the first column stays", {0, 6}, SheetKey::ArrowLeft, {0, 6}},
      {"Down before the hidden last row stays", {0, kLastRow - 1}, SheetKey::ArrowDown, {0, kLastRow - 1}},
      {"PageDown stops on the last shown row", {0, kLastRow - 3}, SheetKey::PageDown, {0, kLastRow - 1}},
      {"Right before the hidden last column stays",
       {kLastCol - 1, 0},
       SheetKey::ArrowRight,
       {kLastCol - 1, 0}},
  };
  SheetApp app = filtered_book();
  RecordingHost host;
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases can share one book because each sets its own start and a move changes no cell.
    set_active_cell(app, c.from.col, c.from.row);
    EXPECT_TRUE(sheet_key_press(app, host, c.key, {}));
    EXPECT_EQ(app.session->view.active, c.to);
  }
  // Shift with an arrow moves the far corner the same way.
  set_active_cell(app, 0, 2);
  // Shift stays set from here to the end of the test, so no plain move may follow.
  app.mods.shift = true;
  sheet_key_press(app, host, SheetKey::ArrowDown, {});
  EXPECT_EQ(app.session->view.range_end, (CellAddr{0, 5}));
}

TEST(CellInput, TypingNeverReachesAHiddenCell) {
  SheetApp app = filtered_book();
  RecordingHost host;
  // One edit: type at a cell, commit with a key, with or without Shift, and expect the cursor on
  // the next shown cell.
  struct Commit {
    CellAddr at;
    SheetKey key;
    bool shift;
    CellAddr next;
  };
  const Commit commits[] = {
      {{0, 2}, SheetKey::Enter, false, {0, 5}},  // Enter from row 3 lands on row 6
      {{0, 5}, SheetKey::Enter, true, {0, 2}},   // Shift+Enter back to row 3
      {{0, 2}, SheetKey::ArrowDown, false, {0, 5}},  {{0, 5}, SheetKey::ArrowUp, false, {0, 2}},
      {{1, 2}, SheetKey::Tab, false, {3, 2}},  // over the hidden column C
      {{3, 2}, SheetKey::Tab, true, {1, 2}},   // Shift+Tab back
      {{1, 5}, SheetKey::ArrowRight, false, {3, 5}},
  };
  for (const Commit& commit : commits) {
    SCOPED_TRACE(::testing::Message() << commit.at.col << "," << commit.at.row);
    set_active_cell(app, commit.at.col, commit.at.row);
    type(app, host, "x");
    // Shift is set only for the committing key and cleared again before the next text is typed.
    app.mods.shift = commit.shift;
    sheet_key_press(app, host, commit.key, {});
    app.mods.shift = false;
    EXPECT_EQ(app.session->view.active, commit.next);
    type(app, host, "y");  // typed where the cursor landed
    // Escape drops the "y", so the landing cell keeps its content and the final checks find only
    // "x" in the cells written to.
    sheet_key_press(app, host, SheetKey::Escape, {});
  }
  // Every hidden cell holds what the file gave it.
  EXPECT_EQ(shown(app, 0, 3), "paper");
  EXPECT_EQ(shown(app, 0, 4), "clips");
  EXPECT_EQ(shown(app, 3, 3), "p4");
  // All of column C is hidden, so it is checked over the seven rows of the table. Row index 0 is
  // the header, and index 3 holds "n4", after the row number on the sheet.
  for (std::uint32_t row = 0; row < 7; ++row) {
    const std::string note = row == 0 ? "Note" : "n" + std::to_string(row + 1);
    EXPECT_EQ(shown(app, 2, row), note) << row;
  }
  EXPECT_EQ(shown(app, 0, 2), "x");
  EXPECT_EQ(shown(app, 0, 5), "x");
}

TEST(CellInput, UndoRightAfterOpenDoesNothing) {
  SheetApp app = open_app(workbook_bytes({{"S", R"(<row r="1"><c r="A1"><v>7</v></c></row>)"}}));
  RecordingHost host;
  // With no step to undo the command still counts as handled, but it must not raise the generation
  // or enable the undo button.
  EXPECT_TRUE(sheet_undo_redo(app, host, false));
  EXPECT_EQ(app.session->load.workbook->generation, 0u);
  EXPECT_EQ(shown(app, 0, 0), "7");
  EXPECT_FALSE(app.session->grid->can_undo);

  // Delete on an empty cell creates no undo step either.
  set_active_cell(app, 4, 4);
  // Clearing a cell that holds nothing changes nothing; a recorded step would make the next undo
  // appear to do nothing.
  sheet_key_press(app, host, SheetKey::Delete, {});
  EXPECT_TRUE(app.session->load.workbook->undo.empty());
}

// A formula the parser cannot read is kept and shows no result; entering it
// says why in one notice with the parser's own message.
TEST(CellInput, AnUnreadableFormulaSaysWhyWhenEntered) {
  const LangScope lang(i18n::Lang::En);
  struct Case {
    const char* typed;
    bool readable;
  };
  // The first three stop short of a complete formula: an open bracket, a missing operand and a
  // sheet mark with no name or cell in place. The last two parse, and the sum over empty cells
  // still has a result.
  const Case cases[] = {
      {"=2*(3", false}, {"=1+", false}, {"=A1!", false}, {"=2*(3)", true}, {"=SUM(A2:A3)", true}};
  for (const Case& c : cases) {
    SheetApp app = empty_book();
    RecordingHost host;
    type(app, host, c.typed);
    sheet_key_press(app, host, SheetKey::Enter, {});
    // Enter moved the cursor to A2, so A1 is made active again to bring its formula into the bar.
    set_active_cell(app, 0, 0);
    EXPECT_EQ(app.session->grid->formula.edit.text, c.typed) << "the cell keeps the formula";
    if (c.readable) {
      EXPECT_TRUE(host.errors.empty()) << c.typed;
      EXPECT_NE(shown(app, 0, 0), "<none>") << c.typed;
      continue;
    }
    EXPECT_EQ(shown(app, 0, 0), "<none>") << c.typed;
    // The parser takes the formula without its equals sign, hence substr(1). Parsing it again here
    // gives the exact error that the notice has to quote.
    const auto parsed = zuzi_dez::calc::parse_formula(std::string_view(c.typed).substr(1));
    // This has to stop the test on failure, since error() may be read only when parsing failed.
    ASSERT_FALSE(parsed) << c.typed;
    ASSERT_EQ(host.errors.size(), 1u) << c.typed;
    EXPECT_EQ(host.errors[0], "This formula cannot be read: " + zuzi_dez::calc::describe(parsed.error()));
  }
}

TEST(CellInput, FormulasRecalculateTheirDependants) {
  SheetApp app = empty_book();
  RecordingHost host;
  EXPECT_EQ(app.session->load.formulas, 0u);
  type(app, host, "2");
  sheet_key_press(app, host, SheetKey::Enter, {});
  // The first Enter left the cursor on A2, so this formula goes right below the cell it reads.
  type(app, host, "=A1*3");
  sheet_key_press(app, host, SheetKey::Enter, {});
  EXPECT_EQ(app.session->load.formulas, 1u);
  EXPECT_EQ(shown(app, 0, 1), "6");

  set_active_cell(app, 0, 0);
  // Only A1 is edited here; A2 must go from 2 * 3 = 6 to 5 * 3 = 15 by recalculation.
  type(app, host, "5");
  sheet_key_press(app, host, SheetKey::Enter, {});
  EXPECT_EQ(shown(app, 0, 1), "15");

  // The flag picks the direction, false for undo and true for redo. One undo takes back the last
  // edit of A1, and A2 has to be worked out again from the restored 2.
  sheet_undo_redo(app, host, false);
  EXPECT_EQ(shown(app, 0, 0), "2");
  EXPECT_EQ(shown(app, 0, 1), "6");
  EXPECT_TRUE(app.session->grid->can_redo);
  sheet_undo_redo(app, host, true);
  EXPECT_EQ(shown(app, 0, 1), "15");
}

TEST(CellInput, PickingWritesReferencesIntoTheFormula) {
  SheetApp app = empty_book();
  RecordingHost host;
  type(app, host, "=");
  // Cells are picked by column, then row, both from zero: 1, 2 is B3. Right after the equals sign
  // or an operator a reference may follow, so the press writes one instead of moving the cursor.
  EXPECT_TRUE(editor_pick_cell(app, host, 1, 2));
  EXPECT_EQ(app.session->editor->field.edit.text, "=B3");
  // The plus ends the first reference, so the next pick is added after it.
  editor_insert_text(app, host, "+");
  EXPECT_TRUE(editor_pick_cell(app, host, 2, 0));
  EXPECT_EQ(app.session->editor->field.edit.text, "=B3+C1");
  // An "x" behind C1 leaves no place for a reference, so the next press ends the edit.
  editor_insert_text(app, host, "x");
  // Not picking any more: a press commits and lets the press select.
  EXPECT_FALSE(editor_pick_cell(app, host, 4, 4));
  EXPECT_FALSE(app.session->editor);
}

TEST(CellInput, ARefusedCommitShowsTheSharedError) {
  const LangScope lang(i18n::Lang::En);
  SheetApp app = empty_book();
  RecordingHost host;
  // Holding a second owner of the workbook is what makes the commit be refused; the same keys
  // succeed in the other tests. It must stay alive until after Enter.
  const std::shared_ptr<const zuzi_dez::Workbook> holder = app.session->load.workbook;
  type(app, host, "4");
  sheet_key_press(app, host, SheetKey::Enter, {});
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0], i18n::strings_for(i18n::Lang::En).err.save_refused);
  EXPECT_FALSE(app.session->editor);  // the text is gone, as on Enter
  // A refused commit also leaves the cursor in place, where a normal Enter would have gone to A2.
  EXPECT_EQ(app.session->view.active, (CellAddr{0, 0}));
}

TEST(CellInput, WheelScrollsFortyEightPixelsPerLine) {
  SheetApp app = empty_book();
  RecordingHost host;
  // No frame is drawn in this test, so the region and viewport used for finding the grid are
  // filled in by hand.
  app.last_frame.regions.push_back({{0, 0, 800, 600}, dozu_du::WidgetId::grid({})});
  app.last_frame.grid_viewport = dozu_du::Rect{40, 20, 800, 600};
  // A wheel delta of -1 line raises the scroll by 48 pixels. The view and the grid's geometry each
  // keep the offset, and both have to change together.
  EXPECT_TRUE(sheet_wheel_scroll(app, host, 0, -1, false));
  EXPECT_EQ(app.session->view.scroll_y, 48.0f);
  EXPECT_EQ(app.session->grid->geometry.scroll_y, 48.0f);
}

TEST(CellInput, PressesOnCellsTabsAndPartsNotBuilt) {
  SheetApp app = empty_book();
  RecordingHost host;
  // Regions are given as left, top, right, bottom. The corner lies inside the grid's region and is
  // added after it, and the press at 10, 10 has to reach the corner.
  app.last_frame.regions.push_back({{0, 0, 800, 600}, dozu_du::WidgetId::grid({})});
  app.last_frame.regions.push_back(
      {{0, 0, 40, 20}, dozu_du::WidgetId::grid({dozu_du::GridHitKind::Corner, 0})});
  app.last_frame.regions.push_back(
      {{100, 600, 160, 620}, dozu_du::WidgetId::sheet_tab({dozu_du::SheetTabKind::Tab, 2})});
  app.last_frame.grid_viewport = dozu_du::Rect{40, 20, 800, 600};
  // Cells start at 40, 20 behind the headers. The press is 111 pixels into columns of 53 and 50
  // pixels into rows of 15, which is column 2 and row 3.
  EXPECT_TRUE(sheet_pointer_event(app, host, 40 + 53 * 2 + 5, 20 + 15 * 3 + 5));
  EXPECT_EQ(app.session->view.active, (CellAddr{2, 3}));
  EXPECT_TRUE(sheet_pointer_event(app, host, 10, 10));
  // A press on a part that is not built is still taken, and the host is told which part it was.
  EXPECT_EQ(host.not_in_build, std::vector<std::string>{"sheet-interact"});
  EXPECT_TRUE(sheet_pointer_event(app, host, 120, 610));
  EXPECT_EQ(app.session->view.sheet, 2u);
  EXPECT_TRUE(app.session->view.tab_follow);
  // This point is outside all three regions, so the press is left to the caller.
  EXPECT_FALSE(sheet_pointer_event(app, host, 900, 900));
}

TEST(SheetFrame, ScaleChangeRebuildsTheAxesAndScalesTheScroll) {
  SheetApp app = empty_book();
  SheetSession& session = *app.session;
  session.view.scroll_x = 10.0f;
  session.view.scroll_y = 20.0f;
  sync_sheet_scale(session, 1.0005f);  // below the threshold: nothing
  EXPECT_EQ(session.scale, 1.0f);
  sync_sheet_scale(session, 2.0f);
  EXPECT_EQ(session.scale, 2.0f);
  // Default sizes double with the scale, 53 to 106 and 15 to 30. The scroll offsets are pixels too
  // and must grow by the same factor, or the view would jump to other cells.
  EXPECT_EQ(session.geometry.columns.default_size, 106.0f);
  EXPECT_EQ(session.view.scroll_x, 20.0f);
  EXPECT_EQ(session.view.scroll_y, 40.0f);
  EXPECT_EQ(session.grid->geometry.rows.default_size, 30.0f);
}

TEST(SheetFrame, TabFollowEndsOnceTheActiveTabIsShown) {
  SheetApp app = empty_book();
  RecordingHost host;
  switch_sheet(app, host, 2);
  SheetView& view = app.session->view;
  ASSERT_TRUE(view.tab_follow);
  // This marks the strip as drawn from its current first tab, so that the regions below count as
  // the result of that frame.
  view.tab_first_drawn = view.tab_first;
  app.last_frame.regions = {
      {{0, 0, 50, 20}, dozu_du::WidgetId::sheet_tab({dozu_du::SheetTabKind::Tab, 1})},
      {{50, 0, 100, 20}, dozu_du::WidgetId::sheet_tab({dozu_du::SheetTabKind::Tab, 2})}};
  // The active tab 2 is among the drawn regions, so there is no need to scroll the strip any
  // further and following ends.
  tab_strip_after_frame(app, host);
  EXPECT_FALSE(view.tab_follow);
  EXPECT_EQ(view.tab_visible, 2u);
}

// The temporary home gives each test its own state directory, so the journal read below holds only
// what this test wrote.
class SheetClosing : public velm_test_support::TempHomeTest {};

TEST_F(SheetClosing, ClosingWritesTheJournalAndDropsTheSession) {
  SheetApp app = empty_book();
  RecordingHost host;
  close_workbook_session(app, host);
  EXPECT_FALSE(app.session);
  // Only the event name is searched for, so other fields and other lines in the journal do not
  // matter.
  EXPECT_NE(velm_test_support::read_file(state() / "events.jsonl").find(R"("ev":"close_workbook")"),
            std::string::npos);
  RecordingHost other;
  // After closing there is no session to act on, and a key must be turned down instead of reaching
  // for one.
  EXPECT_FALSE(sheet_key_press(app, other, SheetKey::Enter, {}));
}

}  // namespace
}  // namespace viewer::sheet
