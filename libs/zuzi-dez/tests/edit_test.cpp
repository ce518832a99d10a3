/*
 * Checks cell edits on small workbooks built in memory: what an edit stores, what it refuses, and
 * how undo and redo move it back and forth. An edit goes through apply_cell_edit, which works on
 * the sheet, the string pool, the generation counter and the undo and redo stacks of one Workbook,
 * so the tests read those fields after a step. The order of steps matters, because the expected
 * counters add up over a whole test. The later tables cover the helpers around an edit: shifting
 * formula references, reading typed input, and choosing display text and font metrics.
 */
#include "zuzi_dez/edit.hpp"
#include "zuzi_dez/display_text.hpp"

#include "zuzi_dez/calc/text_fmt.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/zip_builder.hpp"
#include "zuzi_dez/save.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez {
namespace {

// A1 holds the number 1 with style 2, and B1 holds shared string 0, so the pool starts with
// exactly one text. The counts in the tests build on that.
Workbook small_workbook() {
  testing::WorkbookParts parts;
  parts.shared_strings = "<si><t>old</t></si>";
  parts.sheets = {{"S", R"(<row r="1"><c r="A1" s="2"><v>1</v></c><c r="B1" t="s"><v>0</v></c></row>)"}};
  auto workbook = load_workbook(testing::workbook_zip(parts).build());
  // EXPECT rather than ASSERT, since ASSERT returns without a value and so compiles only in a void
  // function.
  EXPECT_TRUE(workbook.has_value());
  return std::move(*workbook);
}

TEST(ApplyCellEdit, RefusalsChangeNothing) {
  Workbook workbook = small_workbook();
  // The arguments after the workbook are sheet, row and column, all counted from zero. The
  // workbook has only sheet 0, so index 1 is the first one refused.
  const auto no_sheet = apply_cell_edit(workbook, 1, 0, 0, CellEdit::Number{1});
  ASSERT_FALSE(no_sheet.has_value());
  EXPECT_EQ(display(no_sheet.error()), "no such sheet: index 1");
  const auto bad_text = apply_cell_edit(workbook, 0, 0, 0, CellEdit::Text{"a\x01"});
  ASSERT_FALSE(bad_text.has_value());
  EXPECT_EQ(display(bad_text.error()), "cell text holds a character XML cannot carry: U+0001");
  // The three bytes are the UTF-8 form of U+FFFE, which XML 1.0 excludes although the encoding
  // itself is well formed.
  const auto bad_formula = apply_cell_edit(workbook, 0, 0, 0, CellEdit::Formula{"\xEF\xBF\xBE"});
  ASSERT_FALSE(bad_formula.has_value());
  EXPECT_EQ(display(bad_formula.error()), "formula holds a character XML cannot carry: U+FFFE");
  const auto too_long = apply_cell_edit(workbook, 0, 0, 0, CellEdit::Text{std::string(131073, 'x')});
  ASSERT_FALSE(too_long.has_value());
  EXPECT_EQ(display(too_long.error()), "too large: string pool limit=2000000 saw=2");
  // Holds after all four refusals together. The pool still has only "old", so a refused text must
  // not be added to it first and rejected afterwards.
  EXPECT_EQ(workbook.generation, 0u);
  EXPECT_TRUE(workbook.undo.empty());
  EXPECT_EQ(workbook.pool.texts.size(), 1u);
  EXPECT_EQ(workbook.sheets[0].unsourced_cells, 0u);
  // Tab, line feed, carriage return and characters above U+FFFF are fine.
  EXPECT_TRUE(apply_cell_edit(workbook, 0, 5, 5, CellEdit::Text{"a\tb\nc\rd\xF0\x9F\x98\x80"}).has_value());
}

// Edits of A1 and C3 that build on each other. A number which a cell cannot hold as it stands is
// turned into an error value or zero instead of being refused.
TEST(ApplyCellEdit, ValuesStylesAndCounters) {
  Workbook workbook = small_workbook();
  // NaN becomes #NUM!, while an infinity, even a negative one, becomes #DIV/0!.
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 0, 0, CellEdit::Number{std::numeric_limits<double>::quiet_NaN()}));
  EXPECT_EQ(cell_at(workbook.sheets[0], 0, 0)->value, StoredValue::err("#NUM!"));
  EXPECT_EQ(cell_at(workbook.sheets[0], 0, 0)->style, 2u);  // the style stays
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 0, 0, CellEdit::Number{-std::numeric_limits<double>::infinity()}));
  EXPECT_EQ(cell_at(workbook.sheets[0], 0, 0)->value, StoredValue::err("#DIV/0!"));
  // 5e-324 is the smallest positive double, a subnormal, and is stored as plain zero.
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 0, 0, CellEdit::Number{5e-324}));
  EXPECT_EQ(cell_at(workbook.sheets[0], 0, 0)->value, StoredValue::num(0));
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 0, 0, CellEdit::Number{-0.0}));
  // The sign bit is checked because -0.0 == 0.0 is true, so comparing values would not notice a
  // negative zero.
  EXPECT_FALSE(std::signbit(cell_at(workbook.sheets[0], 0, 0)->value.number()));
  // The formula text carries no leading equals sign. The old number goes away and the value stays
  // empty, as the edit itself calculates nothing.
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 0, 0, CellEdit::Formula{"SUM(A2:A3)"}));
  const std::optional<StoredCell> formula = cell_at(workbook.sheets[0], 0, 0);
  EXPECT_EQ(formula->formula, (CellFormula{"SUM(A2:A3)", FormulaKind::normal()}));
  EXPECT_TRUE(formula->value.is_empty());
  // An empty text is a value of its own, not an empty cell: it takes a pool entry beside "old",
  // which makes two. The same edit again finds that entry, and the pool stays at two.
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 2, 2, CellEdit::Text{""}));
  EXPECT_EQ(resolve_stored_value(cell_at(workbook.sheets[0], 2, 2)->value, workbook.pool),
            CellValue::str(""));
  EXPECT_EQ(workbook.pool.texts.size(), 2u);
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 2, 2, CellEdit::Text{""}));
  EXPECT_EQ(workbook.pool.texts.size(), 2u);
  // Four numbers, one formula and two texts make seven. The second empty text changes nothing
  // visible but still counts as an edit and as an undo step.
  EXPECT_EQ(workbook.generation, 7u);
  EXPECT_EQ(workbook.undo.size(), 7u);
}

TEST(ApplyCellEdit, UndoRedoRestoresTheSourceCell) {
  Workbook workbook = small_workbook();
  const StoredCell before = *cell_at(workbook.sheets[0], 0, 0);
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 0, 0, CellEdit::Bool{true}));
  // An edited cell no longer stands for its element in the file, so it counts as unsourced. Undo
  // restores the source and takes the count back to zero.
  EXPECT_EQ(workbook.sheets[0].unsourced_cells, 1u);
  ASSERT_TRUE(undo_cell_edit(workbook));
  EXPECT_EQ(cell_at(workbook.sheets[0], 0, 0)->source, before.source);
  EXPECT_EQ(workbook.sheets[0].unsourced_cells, 0u);
  // Undo does not clear the dirty mark: the address stays listed although the cell is back to what
  // was read.
  EXPECT_EQ(workbook.sheets[0].dirty_cells.size(), 1u);
  ASSERT_TRUE(redo_cell_edit(workbook));
  EXPECT_EQ(cell_at(workbook.sheets[0], 0, 0)->value, StoredValue::boolean(true));
  // Edit, undo and redo each raise the generation. It never steps back on undo, so a changed
  // number tells that something happened, not which state is current.
  EXPECT_EQ(workbook.generation, 3u);
  // A new edit empties the redo stack; a failed one leaves it.
  ASSERT_TRUE(undo_cell_edit(workbook));
  EXPECT_FALSE(apply_cell_edit(workbook, 4, 0, 0, CellEdit::Empty{}).has_value());
  EXPECT_EQ(workbook.redo.size(), 1u);
  // J10 has no cell, and setting it to empty is still a full step that drops the pending redo.
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 9, 9, CellEdit::Empty{}));
  EXPECT_TRUE(workbook.redo.empty());
  // Undoing the first edit of an empty address removes it again.
  ASSERT_TRUE(undo_cell_edit(workbook));
  EXPECT_FALSE(cell_at(workbook.sheets[0], 9, 9).has_value());
  // Redoing it stores nothing again (the edit of an empty address to empty),
  // puts the step back on the undo stack, and leaves nothing more to redo.
  const std::size_t undo_depth = workbook.undo.size();
  ASSERT_TRUE(redo_cell_edit(workbook));
  EXPECT_EQ(workbook.undo.size(), undo_depth + 1);
  EXPECT_TRUE(workbook.redo.empty());
  EXPECT_FALSE(redo_cell_edit(workbook));
}

// The limit is on the number of cells a sheet holds, not on how far down they lie.
TEST(ApplyCellEdit, CellLimitCountsNewAddressesOnly) {
  Workbook workbook;
  workbook.sheets.resize(1);
  // This local does not hide the `limits` in `limits::kCellsPerSheet` below, because a name before
  // :: is looked up only among namespaces and types.
  const EditLimits limits{3};
  for (std::uint32_t i = 0; i < 3; ++i)
    ASSERT_TRUE(apply_cell_edit(workbook, 0, i, 0, CellEdit::Number{1}, limits));
  // A full sheet still takes edits of the cells it holds.
  EXPECT_TRUE(apply_cell_edit(workbook, 0, 0, 0, CellEdit::Number{2}, limits).has_value());
  // Even an edit to empty is refused at a new address. The row itself lies inside the grid, and
  // saw=4 is the three cells held plus this one.
  const auto refused = apply_cell_edit(workbook, 0, 1000000, 0, CellEdit::Empty{}, limits);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(display(refused.error()), "too large: cells in one sheet limit=3 saw=4");
  EXPECT_FALSE(cell_at(workbook.sheets[0], 1000000, 0).has_value());
  // A limit looser than the workbook's own counts as the workbook's.
  const auto loose =
      apply_cell_edit(workbook, 0, 5, 0, CellEdit::Number{1}, EditLimits{limits::kCellsPerSheet * 2});
  EXPECT_TRUE(loose.has_value());
}

// In a shared formula only the master B1 carries the text; B2 and B3 just point to group 0.
// Overwriting the master would leave them without a formula, so the edit first gives each its own.
TEST(ApplyCellEdit, OverwritingASharedMasterKeepsItsMembers) {
  testing::WorkbookParts parts;
  parts.sheets = {{"S",
                   R"(<row r="1"><c r="B1"><f t="shared" ref="B1:B3" si="0">A1*2+$A$1</f><v>2</v></c></row>)"
                   R"(<row r="2"><c r="B2"><f t="shared" si="0"/><v>4</v></c></row>)"
                   R"(<row r="3"><c r="B3"><f t="shared" si="0"/><v>6</v></c></row>)"}};
  Workbook workbook = *load_workbook(testing::workbook_zip(parts).build());
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 0, 1, CellEdit::Number{7}));
  const auto& sheet = workbook.sheets[0];
  // B2 is one row below the master, so A1 moves to A2 while $A$1 stays. B3 is two rows below and
  // gets A3. The cached values, such as 6 in B3, are kept.
  EXPECT_EQ(cell_at(sheet, 1, 1)->formula, (CellFormula{"A2*2+$A$1", FormulaKind::normal()}));
  EXPECT_EQ(cell_at(sheet, 2, 1)->formula, (CellFormula{"A3*2+$A$1", FormulaKind::normal()}));
  EXPECT_EQ(cell_at(sheet, 2, 1)->value, StoredValue::num(6));
  // The save keeps every formula and the read-back agrees.
  const auto bytes = write_workbook(workbook);
  ASSERT_TRUE(bytes.has_value());
  const auto again = load_workbook(*bytes);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(compare_workbooks(workbook, *again), std::nullopt);
  // One undo puts the whole group back.
  ASSERT_TRUE(undo_cell_edit(workbook));
  // The members converted along with B1 belong to the same undo step, so they have their source
  // back too. A member's shared kind has the group index but no range, as only the master element
  // has a ref.
  EXPECT_EQ(workbook.sheets[0].unsourced_cells, 0u);
  EXPECT_EQ(cell_at(workbook.sheets[0], 1, 1)->formula->kind, FormulaKind::shared(0, std::nullopt));
}

// A $ pins its part: with two rows and one column, A$1 becomes B$1 and $A1 becomes $A3. Quoted
// text is left alone, and a reference pushed above row 1 or past column XFD, the last one, turns
// into #REF!.
TEST(ShiftFormulaText, Table) {
  const struct {
    const char* text;
    std::int64_t rows, cols;
    const char* shifted;
  } cases[] = {
      {"A1*2", 1, 0, "A2*2"},
      {"$A$1+A$1+$A1", 2, 1, "$A$1+B$1+$A3"},
      {"SUM(A1:B2)", 1, 1, "SUM(B2:C3)"},
      {"Sheet1!A1&\"A1\"", 0, 1, "Sheet1!B1&\"A1\""},
      {"'My Sheet'!C3", 1, 0, "'My Sheet'!C4"},
      {"LOG10(A1)", 0, 0, "LOG10(A1)"},
      {"A1", -1, 0, "#REF!"},
      {"XFD1", 0, 1, "#REF!"},
  };
  for (const auto& c : cases) EXPECT_EQ(shift_formula_text(c.text, c.rows, c.cols), c.shifted) << c.text;
}

// Reads input with the comma as decimal separator and the dot as group separator.
CellEdit typed(std::string_view text) { return parse_cell_input(text, U',', U'.'); }

TEST(ParseCellInput, Table) {
  EXPECT_EQ(typed("   "), CellEdit(CellEdit::Empty{}));
  // Blanks before the apostrophe and the apostrophe itself are dropped; what follows is kept
  // exactly, the trailing blank included. The apostrophe also keeps "=1+2" from becoming a
  // formula.
  EXPECT_EQ(typed("  'abc "), CellEdit(CellEdit::Text{"abc "}));
  EXPECT_EQ(typed("'"), CellEdit(CellEdit::Text{""}));
  EXPECT_EQ(typed("'=1+2"), CellEdit(CellEdit::Text{"=1+2"}));
  EXPECT_EQ(typed(" =SUM(A1:A3) "), CellEdit(CellEdit::Formula{"SUM(A1:A3)"}));
  EXPECT_EQ(typed("="), CellEdit(CellEdit::Text{"="}));
  // The limit counts the characters after the equals sign: 8192 still make a formula, and one more
  // turns the whole input, equals sign included, into text.
  const std::string long_formula = "=" + std::string(8193, 'A');
  EXPECT_EQ(typed(long_formula), CellEdit(CellEdit::Text{long_formula}));
  EXPECT_EQ(typed("=" + std::string(8192, 'A')), CellEdit(CellEdit::Formula{std::string(8192, 'A')}));
  EXPECT_EQ(typed("TRUE"), CellEdit(CellEdit::Bool{true}));
  EXPECT_EQ(typed("true"), CellEdit(CellEdit::Bool{true}));
  EXPECT_EQ(typed("False"), CellEdit(CellEdit::Bool{false}));
  EXPECT_EQ(typed("yes"), CellEdit(CellEdit::Text{"yes"}));
  // Groups after the first dot have three digits, and digits may be missing on one side of the
  // comma. The no-break space literal is split before 42, since a hex escape would otherwise
  // swallow the digits that follow.
  const std::pair<const char*, double> numbers[] = {{"1.234,5", 1234.5},
                                                    {"1.234.567", 1234567},
                                                    {"12,5", 12.5},
                                                    {",5", 0.5},
                                                    {"5,", 5},
                                                    {"-3,5e2", -350},
                                                    {"+7", 7},
                                                    {"1E+05", 100000},
                                                    {"\xC2\xA0"
                                                     "42 ",
                                                     42}};
  for (const auto& [text, value] : numbers) EXPECT_EQ(typed(text), CellEdit(CellEdit::Number{value})) << text;
  // Near misses stay text exactly as typed. "3.5" and "1234.567" break the grouping, "1e400"
  // overflows a double, and the three-byte entry is a full-width 5, not an ASCII digit.
  for (const char* text : {"3.5", "1.5000", "12.34", "1.", ".5", "1 000", "1e", "e5", "-", "1,2,3", "1e400",
                           "\xEF\xBC\x95", ",", "1.23.456", "1234.567"}) {
    EXPECT_EQ(typed(text), CellEdit(CellEdit::Text{text})) << text;
  }
  EXPECT_EQ(typed(" abc "), CellEdit(CellEdit::Text{" abc "}));
}

TEST(ValueDisplayText, Table) {
  // No display text at all for an empty cell or an empty string, whereas an error with an empty
  // name still gives a DisplayText, only with no characters in it.
  EXPECT_EQ(value_display_text(CellValue::empty(), std::nullopt, U',', U'.'), std::nullopt);
  EXPECT_EQ(value_display_text(CellValue::str(""), std::nullopt, U',', U'.'), std::nullopt);
  EXPECT_EQ(value_display_text(CellValue::str("x"), std::nullopt, U',', U'.'),
            (DisplayText{"x", DisplayClass::Text}));
  EXPECT_EQ(value_display_text(CellValue::boolean(true), std::nullopt, U',', U'.'),
            (DisplayText{"TRUE", DisplayClass::Other}));
  EXPECT_EQ(value_display_text(CellValue::err(""), std::nullopt, U',', U'.'),
            (DisplayText{"", DisplayClass::Other}));
  const auto number = value_display_text(CellValue::num(3.14159), "0.00", U',', U'.');
  ASSERT_TRUE(number.has_value());
  EXPECT_EQ(number->display_class, DisplayClass::Number);
  // The expected text comes from the formatter itself, so this pins that the format code and both
  // separators are handed on, not the digits.
  EXPECT_EQ(number->text,
            calc::format_cell_number(std::optional<std::string_view>("0.00"), {U',', U'.'}, 3.14159));
}

TEST(FontMetricsFor, Table) {
  // Size 11.4 still finds the entry for 11, while 11.5 does not. Case in the name is ignored, but
  // the name must match as a whole: "Calibri Light" does not fall back to Calibri.
  EXPECT_EQ(font_metrics_for("calibri", 11.4), (FontMetrics{6, 15}));
  EXPECT_EQ(font_metrics_for("calibri", 11.5), std::nullopt);
  EXPECT_EQ(font_metrics_for("CALIBRI", 20), (FontMetrics{10, 26}));
  EXPECT_EQ(font_metrics_for("Calibri", 10), std::nullopt);
  EXPECT_EQ(font_metrics_for(".vntime", 14), (FontMetrics{7, 18}));
  EXPECT_EQ(font_metrics_for("Calibri Light", 11), std::nullopt);
  EXPECT_EQ(font_metrics_for("Carlito", 11), (FontMetrics{6, 14}));
}

}  // namespace
}  // namespace zuzi_dez
