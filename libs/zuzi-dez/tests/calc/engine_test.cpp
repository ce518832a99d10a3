#include <fmt/format.h>
#include <gtest/gtest.h>

#include <clocale>

#include "workbook_fixture.hpp"
#include "zuzi_dez/calc/eval.hpp"
#include "zuzi_dez/calc/expr_debug.hpp"
#include "zuzi_dez/calc/formula_arena.hpp"
#include "zuzi_dez/calc/graph.hpp"
#include "zuzi_dez/calc/shared.hpp"
#include "zuzi_dez/calc/store.hpp"

namespace zuzi_dez::calc {
namespace {

using testing::Book;
using testing::expect_formulas;
using testing::shown;

TEST(Evaluator, OperatorsAndSnapping) {
  std::setlocale(LC_ALL, "vi_VN.UTF-8");
  Book book;
  book.text("A1", "3").text("A2", "abc").text("A3", "50%").text("A4", "x");
  expect_formulas(book, {
                            {"0.1+0.2-0.3", "0"},
                            {"0.3-0.1-0.2", "0"},
                            {"(0.1+0.2-0.3)*1", "0.00000000000000005551115123125783"},
                            {"SUM(0.1+0.2-0.3)", "0.00000000000000005551115123125783"},
                            {"1/0", "#DIV/0!"},
                            {"0^-1", "#DIV/0!"},
                            {"0^0", "1"},
                            {"(-8)^(1/3)", "#NUM!"},
                            {"1E308*10", "#NUM!"},
                            {"1E-300/1E10", "0"},
                            {"A1+4", "7"},
                            {"A2+1", "#VALUE!"},
                            {"-A2", "#VALUE!"},
                            {"+A2", "\"abc\""},
                            {"A3*2", "1"},
                            {"TRUE+TRUE", "2"},
                            {"-B99", "0"},
                            {"1/0&A1", "#DIV/0!"},
                            {"1&2", "\"12\""},
                            {"B99", "0"},
                            {"A4", "\"x\""},
                            {"A1:A2", "#VALUE!"},
                            {"A1:A2=1", "#VALUE!"},
                            {"(A1,B1)", "#VALUE!"},
                            {"A1:B2 C3:D4", "#NULL!"},
                            {"A1:C3 B2:D4", "#VALUE!"},
                            {"A1:C3 A1:A1", "\"3\""},
                            {"NoSuchSheet!A1", "#REF!"},
                            {"A1:INDEX(B1:B3,2)", "#REF!"},
                            {"{1,\"t\";TRUE}", "1"},
                            {"{}", "0"},
                            {"-2^2", "4"},
                            {"2^3^2", "64"},
                            {"-5%", "-0.05"},
                            {"\"a\"<\"B\"", "TRUE"},
                            {"1<\"1\"", "TRUE"},
                            {"0.1+0.2=0.3", "TRUE"},
                            {"1.5&\"\"", "\"1,5\""},
                            {"MyName", "none"},
                            {"[1]S!A1", "none"},
                            {"MyName+1/0", "none"},
                            {"1/0+MyName", "#DIV/0!"},
                            {"1E400", "#NUM!"},
                        });
  std::setlocale(LC_ALL, "C");
}

TEST(Evaluator, SheetNamesIgnoreAsciiCase) {
  Book book({"Sheet1", "NoSuchSheet"});
  book.num("A1", 5, 1);
  book.formula("A1", "nosuchsheet!A1");
  book.formula("A2", "SUM(NOSUCHSHEET!A:A)");
  const auto r = book.recalc();
  EXPECT_EQ(shown(r, "A1"), "5");
  EXPECT_EQ(shown(r, "A2"), "5");
}

TEST(Evaluator, DepthLimitOnlyRefusesTheDeepPart) {
  // Each "%" evaluates its operand one step deeper; the 128th step is refused
  // with "#VALUE!" for that sub-expression only.
  Book book;
  book.formula("A1", "1" + std::string(127, '%'));
  book.formula("A2", "1" + std::string(128, '%'));
  book.formula("A3", "IFERROR(1" + std::string(128, '%') + ",7)");
  const auto r = book.recalc();
  EXPECT_NE(shown(r, "A1"), "#VALUE!");
  EXPECT_EQ(shown(r, "A2"), "#VALUE!");
  EXPECT_EQ(shown(r, "A3"), "7");
}

TEST(Evaluator, ConcatenationLimit) {
  Book book;
  book.text("A1", std::string(32766, 'a'));
  book.formula("B1", "A1&\"b\"");
  book.formula("B2", "A1&\"bc\"");
  book.formula("B3", "LEN_OK&1");
  const auto r = book.recalc();
  EXPECT_EQ(shown(r, "B1").size(), 32769u);  // quotes around 32767 characters
  EXPECT_EQ(shown(r, "B2"), "#VALUE!");
}

TEST(Evaluator, LongOperatorChainsNeedNoRecursion) {
  std::string sum = "1";
  while (sum.size() + 2 <= 8192) sum += "+1";
  Book book;
  book.formula("A1", sum);
  book.formula("A2", "1" + std::string(8000, '%'));
  std::string refs = "A1";
  while (refs.size() + 3 <= 8192) refs += " A1";
  book.formula("A3", refs);
  const auto r = book.recalc();
  EXPECT_EQ(shown(r, "A1"), "4096");
  EXPECT_EQ(shown(r, "A2"), "#VALUE!");  // percent nests one step each: refused at 128
  EXPECT_EQ(shown(r, "A3"), "#VALUE!");
}

TEST(Registry, NamesAndCallingModes) {
  Book book;
  book.num("A1", 1).error("A2", "#N/A").num("A3", 3);
  book.formula("C1", "1+");  // never parses: stays pending
  expect_formulas(book, {
                            {"sum(1,2)", "3"},
                            {"_xlfn.SUM(1,2)", "3"},
                            {"FOO(1)", "#NAME?"},
                            {"_XLFN._XLFN.SUM(1)", "#NAME?"},
                            {"SUM(1,1/0,NoSheet!A1)", "#DIV/0!"},
                            {"COUNT(1,1/0)", "1"},
                            {"COUNTA(1,1/0)", "2"},
                            {"SUM(A1:A3)", "#N/A"},
                            {"SUM(1,,2)", "3"},
                            {"IF(TRUE,1,1/0)", "1"},
                            {"SUM(C1)", "none"},
                            {"COUNT(C1,1)", "none"},
                            {"IF(TRUE,1,C1)", "1"},
                        });
  EXPECT_EQ(normalize_function_name("_xlfn.EOMONTH"), "EOMONTH");
  EXPECT_EQ(normalize_function_name("_XLFN._XLFN.SUM"), "_XLFN.SUM");
  EXPECT_TRUE(is_known_function("_xlfn.irr"));
  EXPECT_FALSE(is_known_function("LEN"));
  const FunctionRegistry registry = build_function_registry();
  EXPECT_EQ(registry.entries.size(), 32u);
  EXPECT_EQ(lookup_function(registry, "indirect")->flag, CallFlag::FullResult);
  EXPECT_EQ(lookup_function(registry, "countif")->flag, CallFlag::ErrorsAsValues);
  EXPECT_EQ(lookup_function(registry, "iferror")->flag, CallFlag::Lazy);
}

TEST(Recalculation, EmptyWorkbooksAndStaleValues) {
  Book none({});
  EXPECT_TRUE(none.recalc().empty());
  Book plain;
  plain.num("A1", 1);
  EXPECT_TRUE(plain.recalc().empty());
}

TEST(Recalculation, CyclesAndWhatReadsThem) {
  Book book;
  book.formula("A1", "B1+1").formula("B1", "A1+1").formula("C1", "A1*2");
  book.formula("A2", "A2");
  book.formula("B2", "SUM(B:B)");
  book.formula("C2", "IFERROR(A1,5)");
  const auto r = book.recalc();
  for (const char* cell : {"A1", "B1", "C1", "A2", "B2"})
    EXPECT_EQ(shown(r, cell), "#VELM_CIRCULAR!") << cell;
  EXPECT_EQ(shown(r, "C2"), "5");
}

TEST(Recalculation, UnparsedAndUnavailableCellsGetNoResult) {
  Book book;
  book.formula("A1", "1+").num("A2", 4);
  book.formula("B1", "A1").formula("C1", "SUM(A:A)").formula("D1", "A2");
  book.other_kind("E1", "1+1");
  book.formula("F1", "E1+1");
  book.formula("G1", "TODAY()");
  const auto r = book.recalc(12345);
  for (const char* cell : {"A1", "B1", "C1", "E1", "F1"}) EXPECT_EQ(shown(r, cell), "none") << cell;
  EXPECT_EQ(shown(r, "D1"), "4");
  EXPECT_EQ(shown(r, "G1"), "12345");
}

TEST(Recalculation, OrderPutsDependenciesFirst) {
  Book book;
  book.formula("A1", "B1+1").formula("B1", "C1+1").formula("C1", "5");
  const auto r = book.recalc();
  EXPECT_EQ(book.order(), (std::vector<std::string>{"C1", "B1", "A1"}));
  EXPECT_EQ(shown(r, "A1"), "7");
}

TEST(Recalculation, SharedFormulaGroups) {
  Book book;
  book.num("A1", 1).num("A2", 2).num("A3", 3);
  book.shared("B1", "A1*2", 0).shared("B2", "", 0).shared("B3", "  ", 0);
  book.shared("C1", "", 7);  // a group without a master
  book.shared("D2", "", 1).shared("D3", "A3+$A$1", 1).shared("D4", "", 1);
  const auto r = book.recalc();
  EXPECT_EQ(shown(r, "B1"), "2");
  EXPECT_EQ(shown(r, "B2"), "4");
  EXPECT_EQ(shown(r, "B3"), "6");
  EXPECT_EQ(shown(r, "C1"), "none");
  EXPECT_EQ(shown(r, "D2"), "3");  // A2+$A$1, moved up from the master in D3
  EXPECT_EQ(shown(r, "D4"), "1");  // A4 is empty
}

// One-cell operands of an operator read where the formula is evaluated: each
// case is a shared group whose member sits at an offset from its master's
// text, in either operand place, moved off the grid, or naming another sheet.
TEST(Recalculation, CellOperandsOfMovedFormulas) {
  Book book({"Sheet1", "Other"});
  book.num("A1", 1).num("A2", 2).num("B2", 20).text("C2", "t").boolean("D2", true).error("E2", "#N/A");
  book.formula("F2", "A2*10");
  book.num("A2", 8, 1);
  struct Case {
    const char* master;
    const char* text;
    const char* member;
    const char* expected;
  };
  const Case cases[] = {
      {"J1", "A1+1", "J2", "3"},            // A2+1
      {"K1", "1+A1", "K2", "3"},            // the right operand
      {"L1", "A1+0", "M2", "20"},           // a row and a column on: B2
      {"N1", "$A1+A$1", "O2", "2"},         // $A2 + B$1, which is empty
      {"P1", "A1:A1*3", "P2", "6"},         // a range of one cell
      {"Q2", "A2+1", "Q1", "2"},            // a row back
      {"R2", "A1+1", "R1", "#REF!"},        // above the first row
      {"T1", "B1+1", "S1", "2"},            // a column back
      {"U3", "A1+1", "T3", "#REF!"},        // left of the first column
      {"V1", "A1048576+1", "V2", "#REF!"},  // below the last row
      {"W1", "Other!A1+1", "W2", "9"},      // another sheet
      {"X1", "C1&\"x\"", "X2", "\"tx\""},   // a text
      {"Y1", "D1=TRUE", "Y2", "TRUE"},      // a truth value
      {"Z1", "E1+1", "Z2", "#N/A"},         // an error
      {"AA1", "F1+1", "AA2", "21"},         // a formula cell, computed first
      {"AB1", "G1+1", "AB2", "1"},          // an empty cell
  };
  std::uint32_t group = 100;
  for (const Case& c : cases) {
    book.shared(c.master, c.text, group).shared(c.member, "", group);
    ++group;
  }
  const auto r = book.recalc();
  for (const Case& c : cases) EXPECT_EQ(shown(r, c.member), c.expected) << c.text << " moved to " << c.member;
}

TEST(Recalculation, RepeatedFormulaShapesKeepTheirOwnReferences) {
  // Fill-down columns share one tree at an offset; texts that are equal but
  // sit in other cells, or that differ only in an absolute reference, must
  // still read their own cells.
  Book book;
  book.num("A1", 1).num("Z1", 100).num("Z2", 200);
  double expected_a = 1;
  double running_sum = 1;
  std::map<std::string, std::string> expected;
  for (int r = 2; r <= 40; ++r) {
    const std::string row = std::to_string(r);
    const std::string above = std::to_string(r - 1);
    book.formula(("A" + row).c_str(), "A" + above + "*2+1");
    book.formula(("B" + row).c_str(), "$A$1+A" + row);
    book.formula(("C" + row).c_str(), "SUM(A$1:A" + row + ")");
    book.formula(("D" + row).c_str(), "A2+1");  // the same text in every row
    book.formula(("E" + row).c_str(), r % 2 == 0 ? "$Z$1+A" + row : "$Z$2+A" + row);
    expected_a = expected_a * 2 + 1;
    running_sum += expected_a;
    const auto text = [](double v) { return std::to_string(static_cast<long long>(v)); };
    expected["A" + row] = text(expected_a);
    expected["B" + row] = text(1 + expected_a);
    expected["C" + row] = text(running_sum);
    expected["D" + row] = "4";
    expected["E" + row] = text((r % 2 == 0 ? 100 : 200) + expected_a);
  }
  // One column over: the same shape with a column offset.
  book.formula("G1", "A1+1").formula("H1", "B1+1").formula("H2", "B2+1");
  // A shared member whose moved reference leaves the grid.
  book.shared("F2", "E1+1", 3).shared("F1", "", 3);
  const auto r = book.recalc();
  for (const auto& [cell, value] : expected) EXPECT_EQ(shown(r, cell), value) << cell;
  EXPECT_EQ(shown(r, "G1"), "2");
  EXPECT_EQ(shown(r, "H1"), "1");  // B1 is empty
  EXPECT_EQ(shown(r, "H2"), "5");  // B2 = $A$1 + A2 = 1 + 3
  EXPECT_EQ(shown(r, "F2"), "1");
  EXPECT_EQ(shown(r, "F1"), "#REF!");
}

TEST(Recalculation, FormulaCellLimit) {
  // 2,000,001 formula cells over 16 sheets; the count alone refuses them,
  // before any formula is parsed.
  Workbook workbook;
  const StoredCell cell{CellFormula{"1", FormulaKind::normal()}, StoredValue::empty(), std::nullopt, 0};
  std::uint32_t placed = 0;
  for (int s = 0; s < 16; ++s) {
    Worksheet& sheet = workbook.sheets.emplace_back();
    sheet.name = "S" + std::to_string(s);
    const std::uint32_t count = s == 0 ? 125001 : 125000;
    for (std::uint32_t i = 0; i < count; ++i) sheet.cells.put(CellKey{i, 0}, cell);
    placed += count;
  }
  ASSERT_EQ(placed, 2000001u);
  const auto result = load_and_recalc(1, workbook);
  ASSERT_FALSE(result);
  EXPECT_EQ(display(result.error()), "too large: formula cells limit=2000000 saw=2000001");
  // Many more cells still name the first one past the limit.
  for (std::uint32_t i = 125001; i < 125100; ++i) {
    workbook.sheets[3].cells.put(CellKey{i, 0}, cell);
  }
  EXPECT_EQ(display(load_and_recalc(1, workbook).error()),
            "too large: formula cells limit=2000000 saw=2000001");
}

TEST(Recalculation, ACellNamingATextOutsideThePoolIsAnInternalFault) {
  // No made-up value stands in for the text: the recalculation stops and
  // says why, whether or not a formula reads the cell.
  for (const char* formula : {"A1", "1+1"}) {
    Workbook workbook;
    Worksheet& sheet = workbook.sheets.emplace_back();
    sheet.name = "S";
    sheet.cells.put(CellKey{0, 0}, StoredCell{std::nullopt, StoredValue::shared_string(3), std::nullopt, 0});
    sheet.cells.put(CellKey{0, 1}, StoredCell{CellFormula{formula, FormulaKind::normal()},
                                              StoredValue::empty(), std::nullopt, 0});
    const auto result = load_and_recalc(1, workbook);
    ASSERT_FALSE(result) << formula;
    EXPECT_EQ(display(result.error()), "engine: internal fault: a cell names text 3 of a pool of 0")
        << formula;
  }
}

TEST(Recalculation, IndirectTargetsAreComputedOnDemand) {
  Book book;
  // A1 reads B5 through INDIRECT; B5 comes later in the order.
  book.formula("A1", "INDIRECT(\"B5\")*10");
  book.formula("B5", "C1+1");
  book.num("C1", 2);
  // A cycle through INDIRECT gives the circular error instead of a stale value.
  book.formula("A2", "INDIRECT(\"B6\")");
  book.formula("B6", "A2+1");
  // A whole-column target computes the column's waiting formula cells.
  book.formula("D1", "SUM(INDIRECT(\"E:E\"))");
  book.formula("E5", "C1*3");
  book.formula("E9", "E5+1");
  const auto r = book.recalc();
  EXPECT_EQ(shown(r, "D1"), "13");
  EXPECT_EQ(shown(r, "A1"), "30");
  EXPECT_EQ(shown(r, "B5"), "3");
  EXPECT_EQ(shown(r, "A2"), "#VELM_CIRCULAR!");
}

TEST(Recalculation, WorkbookIsNotChanged) {
  Book book;
  book.num("A1", 1).formula("B1", "A1+1");
  const auto before = book.workbook().sheets[0].cells.at(CellKey{0, 1}).value;
  book.recalc();
  EXPECT_EQ(book.workbook().sheets[0].cells.at(CellKey{0, 1}).value, before);
  EXPECT_EQ(book.workbook().sheets[0].cells.size(), 2u);
}

std::string debug(const Expr& e) { return expr_debug_text(e); }

TEST(SharedFormulas, ShiftingReferences) {
  const auto shifted = [](const char* text, std::int64_t dr, std::int64_t dc) {
    return debug(shift_expr(*parse_formula(text), dr, dc));
  };
  EXPECT_EQ(shifted("A1+$B$1", 2, 0), "Add(Ref(A3), Ref($B$1))");
  EXPECT_EQ(shifted("SUM(A$1:A1)", 3, 0), "Call(SUM, Ref(A$1:A4))");
  EXPECT_EQ(shifted("B:B", 0, 1), "Ref(C:C)");
  EXPECT_EQ(shifted("2:2", 3, 0), "Ref(5:5)");
  EXPECT_EQ(shifted("A1", 0, -1), "#REF!");
  EXPECT_EQ(shifted("A1+B1", 0, -1), "Add(#REF!, Ref(A1))");
  EXPECT_EQ(shifted("$A1", 1, 1), "Ref($A2)");
  EXPECT_EQ(shifted("A$1", 1, 1), "Ref(B$1)");
  EXPECT_EQ(shifted("Sheet2!A1", 1, 0), "Ref(Sheet2!A2)");
  EXPECT_EQ(shifted("A1048576", 1, 0), "#REF!");
}

// Two texts at two cells: whether each gets a key and whether the keys are
// equal; equal keys must mean the second text parses to the first's tree
// moved by the distance between the cells.
TEST(FormulaKeys, EqualKeysMeanTheSameTreeAtTheOffset) {
  struct Case {
    const char* first;
    const char* first_at;
    const char* second;
    const char* second_at;
    bool keyed;  // both texts
    bool same;
  };
  const Case cases[] = {
      {"A1+1", "A2", "A2+1", "A3", true, true},
      {"A1", "B1", "A2", "B2", true, true},  // the longest key for its length
      {"a1+1", "A2", "A2+1", "A3", true, true},
      {"A1+1", "B2", "B1+1", "C2", true, true},
      {"A1+1", "A2", "A1+1", "A3", true, false},  // the same text one row down reads another cell
      {"SUM(A1:A100)", "B1", "SUM(A2:A101)", "B2", true, true},
      {"SUM(A$1:A1)", "B1", "SUM(A$1:A2)", "B2", true, true},
      {"$A$1+A1", "B1", "$A$1+A2", "B2", true, true},
      {"$A$1+A1", "B1", "$A$2+A2", "B2", true, false},
      {"$A1*2", "C1", "$A2*2", "D2", true, true},
      {"IF(A1>0,\"A1\",\"no \"\"A2\"\"\")", "B1", "IF(A2>0,\"A1\",\"no \"\"A2\"\"\")", "B2", true, true},
      {"IF(A1>0,\"A1\",\"x\")", "B1", "IF(A2>0,\"A2\",\"x\")", "B2", true, false},
      {"A1 B1", "C1", "A2 B2", "C2", true, true},
      {"1.5E3+A1%", "B1", "1.5E3+A2%", "B2", true, true},
      {"1.5E3+A1", "B1", "1.5E4+A2", "B2", true, false},
      {"LOG10(A1)", "B1", "LOG10(A2)", "B2", true, true},
      {"LOG10(A1)", "B1", "LOG11(A2)", "B2", true, false},  // names of functions are not references
      {"A1048575+1", "B1", "A1048576+1", "B2", true, true},
      {"A1048576+1", "B1", "A1048577+1", "B2", true, false},  // past the last row: a name
      {"TRUE+A1", "B1", "TRUE+A2", "B2", true, true},
      {"Rate*A1", "B1", "Rate*A2", "B2", true, true},
      {"A1.x+A1", "B1", "A2.x+A2", "B2", true, false},  // "A1.x" is one name
      {"SUM(A:A)", "B1", "SUM(A:A)", "B2", false, false},
      {"SUM(1:1)", "B1", "SUM(2:2)", "B2", false, false},
      {"SUM(A1:5)", "B1", "SUM(A2:6)", "B2", false, false},
      {"Sheet2!A1", "B1", "Sheet2!A2", "B2", false, false},
      {"'My sheet'!A1", "B1", "'My sheet'!A2", "B2", false, false},
      {"#N/A", "B1", "#N/A", "B2", false, false},
      {"SUM({1,2})+A1", "B1", "SUM({1,2})+A2", "B2", false, false},
      {"A1&\"x", "B1", "A2&\"x", "B2", false, false},
      {"Đơn+A1", "B1", "Đơn+A2", "B2", false, false},
      {"A1\t+1", "B1", "A2\t+1", "B2", false, false},
      {"A1@", "B1", "A2@", "B2", false, false},
      // Distances whose bytes are a quote or the key's own marks.
      {"A35&\"a\"", "B1", "A36&\"a\"", "B2", true, true},
      {"A35&\"a\"", "B1", "A37&\"a\"", "B2", true, false},
      {"C2+B2", "B1", "C3+B3", "B2", true, true},
      {"C2+B2", "B1", "C3+B4", "B2", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " at " + c.first_at + ", " + c.second + " at " + c.second_at);
    const CellKey at1 = *parse_a1(c.first_at);
    const CellKey at2 = *parse_a1(c.second_at);
    std::string key1, key2;
    const bool keyed1 = relative_formula_key(c.first, at1.row, at1.col, key1);
    const bool keyed2 = relative_formula_key(c.second, at2.row, at2.col, key2);
    EXPECT_EQ(keyed1, c.keyed);
    EXPECT_EQ(keyed2, c.keyed);
    if (!keyed1 || !keyed2) continue;
    EXPECT_EQ(key1 == key2, c.same);
    const auto tree1 = parse_formula(c.first);
    const auto tree2 = parse_formula(c.second);
    ASSERT_TRUE(tree1 && tree2);
    const std::int64_t dr = std::int64_t{at2.row} - at1.row;
    const std::int64_t dc = std::int64_t{at2.col} - at1.col;
    EXPECT_EQ(expr_eq(shift_expr(*tree1, dr, dc), *tree2), c.same);
  }
}

// Columns filled down with texts that look alike but mean other things in
// each row: whole columns and rows, text literals naming cells, references
// past the last row.
TEST(Recalculation, KeyedTextsReadTheirOwnCells) {
  Book book;
  for (int r = 1; r <= 6; ++r) {
    const std::string row = std::to_string(r);
    const std::string far = std::to_string(r + 10);
    book.num(("A" + row).c_str(), r);
    book.num(("H" + far).c_str(), 100 * r);
    book.formula(("B" + row).c_str(), "SUM(A:A)+A" + row);
    book.formula(("C" + row).c_str(), "SUM(" + far + ":" + far + ")");
    book.formula(("E" + row).c_str(), "IF(A" + row + ">3,\"A" + row + "\",\"low\")");
  }
  book.formula("G1", "A1048576+1").formula("G2", "A1048577+1");
  const auto r = book.recalc();
  for (int row = 1; row <= 6; ++row) {
    const std::string at = std::to_string(row);
    EXPECT_EQ(shown(r, "B" + at), std::to_string(21 + row)) << at;
    EXPECT_EQ(shown(r, "C" + at), std::to_string(100 * row)) << at;
    EXPECT_EQ(shown(r, "E" + at), row > 3 ? "\"A" + at + "\"" : "\"low\"") << at;
  }
  EXPECT_EQ(shown(r, "G1"), "1");
  // A name past the last row, not A1048576 one row down (which would be
  // "#REF!"): an undefined name leaves the cell without a result.
  EXPECT_EQ(shown(r, "G2"), "none");
}

TEST(SharedFormulas, MastersAreTheFirstCellsWithText) {
  Book book({"One", "Two"});
  book.shared("A1", " ", 0).shared("A2", "B1", 0).shared("A3", "C9", 0);
  book.shared("A1", "D1", 0, 1);
  const SharedMasterTable table = expand_shared_formulas(book.workbook());
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].at(0).row, 1u);
  EXPECT_EQ(table[0].at(0).text, "B1");
  EXPECT_EQ(table[1].at(0).text, "D1");
}

TEST(References, TheTreeAndTheArenaNameTheSameArea) {
  // Both forms of a parsed reference go through one computation of its
  // rectangle: corners in any order, a missing axis spanning the grid.
  Book book({"One", "Two"});
  struct Case {
    const char* text;
    Area area;
    bool single_cell;
  };
  const Case cases[] = {
      {"B3", {0, 2, 1, 2, 1}, true},
      {"C4:A2", {0, 1, 0, 3, 2}, false},
      {"$B$1:A$9", {0, 0, 0, 8, 1}, false},
      {"D:B", {0, 0, 1, kLastRow, 3}, false},
      {"7:5", {0, 4, 0, 6, kLastColumn}, false},
      {"two!E5:C1", {1, 0, 2, 4, 4}, false},
  };
  for (const Case& c : cases) {
    const auto tree = parse_formula(c.text);
    ASSERT_TRUE(tree) << c.text;
    EXPECT_EQ(area_of_ref(book.workbook(), *tree, 0), c.area) << c.text;
    FormulaArena arena;
    const auto root = parse_formula_into(arena, c.text);
    ASSERT_TRUE(root) << c.text;
    const PlacedRef placed = place_ref(book.workbook(), arena, arena.ref(*root), 0, 0, 0);
    ASSERT_EQ(placed.outcome, PlacedRef::Outcome::Placed) << c.text;
    EXPECT_EQ(placed.area, c.area) << c.text;
    EXPECT_EQ(placed.single_cell, c.single_cell) << c.text;
  }
}

TEST(DependencyGraph, CyclesThroughFinishedNodesAndRanges) {
  // P=0 depends on Q and S, Q on R, R on P, S on R.
  Workbook wb;
  wb.sheets.emplace_back().name = "S";
  std::vector<FormulaPosition> positions = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}};
  std::vector<RefList> refs(4);
  const auto cell = [](std::uint32_t row) { return RefItem{false, 0, row, 0, row, 0}; };
  refs[0] = {cell(1), cell(3)};
  refs[1] = {cell(2)};
  refs[2] = {cell(0)};
  refs[3] = {cell(2)};
  const auto index = index_formula_cells(1, positions);
  const DependencyOrder order = dependency_order(4, refs, index);
  EXPECT_EQ(order.cyclic, (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(order.order, (std::vector<std::uint32_t>{2, 1, 3, 0}));

  Book book;
  book.formula("A1", "SUM(A2:A10)").formula("A5", "A1").formula("A7", "1");
  const auto r = book.recalc();
  EXPECT_EQ(shown(r, "A1"), "#VELM_CIRCULAR!");
  EXPECT_EQ(shown(r, "A5"), "#VELM_CIRCULAR!");
  EXPECT_EQ(shown(r, "A7"), "1");
}

TEST(DependencyGraph, BudgetKeepsFinishedNodesAndAppendsTheRest) {
  std::vector<FormulaPosition> positions;
  std::vector<RefList> refs(6);
  for (std::uint32_t i = 0; i < 6; ++i) positions.push_back({0, i, 0});
  // 0 -> 1 -> 2, then 3 -> 4 -> 5; a budget of three examinations.
  refs[0] = {RefItem{false, 0, 1, 0, 1, 0}};
  refs[1] = {RefItem{false, 0, 2, 0, 2, 0}};
  refs[3] = {RefItem{false, 0, 4, 0, 4, 0}};
  refs[4] = {RefItem{false, 0, 5, 0, 5, 0}};
  const auto index = index_formula_cells(1, positions);
  const DependencyOrder order = dependency_order(6, refs, index, 3);
  EXPECT_TRUE(order.budget_exhausted);
  EXPECT_EQ(order.order, (std::vector<std::uint32_t>{2, 1, 0, 3, 4, 5}));
}

TEST(DependencyGraph, LongChainsAndManyBackEdgesStayLinear) {
  // 100000 nodes in one chain, each also pointing back at the first: the
  // back edges all close loops through the whole stack.
  const std::uint32_t n = 100000;
  std::vector<FormulaPosition> positions;
  std::vector<RefList> refs(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    positions.push_back({0, i, 0});
    if (i + 1 < n) refs[i].push_back(RefItem{false, 0, i + 1, 0, i + 1, 0});
    refs[i].push_back(RefItem{false, 0, 0, 0, 0, 0});
  }
  const auto index = index_formula_cells(1, positions);
  const DependencyOrder order = dependency_order(n, refs, index);
  EXPECT_EQ(order.order.size(), n);
  for (std::uint32_t i = 0; i < n; ++i) ASSERT_TRUE(order.cyclic[i]) << i;
}

TEST(DependencyGraph, WholeColumnRangesVisitOnlyTheirColumn) {
  // Many formula cells in column B; A1 reads A:A. Gathering the neighbours of
  // A1 must not walk column B.
  Workbook wb;
  wb.sheets.emplace_back().name = "S";
  std::vector<FormulaPosition> positions = {{0, 0, 0}};
  for (std::uint32_t r = 0; r < 50000; ++r) positions.push_back({0, r, 1});
  std::vector<RefList> refs(positions.size());
  refs[0] = {RefItem{true, 0, 0, 0, kLastRow, 0}};
  const auto index = index_formula_cells(1, positions);
  std::uint64_t visits = 0;
  const auto neighbours = node_neighbours(0, refs, index, visits);
  EXPECT_EQ(neighbours, (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(visits, 1u);
}

// The order and cycles a plain recursive walk over node_neighbours gives:
// what dependency_order must give however it gathers and skips.
DependencyOrder plain_walk_order(std::span<const RefList> refs, const FormulaCellIndex& index) {
  DependencyOrder result;
  result.cyclic.assign(refs.size(), false);
  std::vector<int> state(refs.size(), 0);
  std::vector<std::uint32_t> stack;
  const auto visit = [&](const auto& self, std::uint32_t node) -> void {
    state[node] = 1;
    stack.push_back(node);
    std::uint64_t visits = 0;
    for (const std::uint32_t w : node_neighbours(node, refs, index, visits)) {
      if (state[w] == 1) {
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
          result.cyclic[*it] = true;
          if (*it == w) break;
        }
      } else if (state[w] == 0) {
        self(self, w);
      }
    }
    stack.pop_back();
    state[node] = 2;
    result.order.push_back(node);
  };
  for (std::uint32_t node = 0; node < refs.size(); ++node) {
    if (state[node] == 0) visit(visit, node);
  }
  return result;
}

TEST(DependencyGraph, TallRangesOverFinishedCellsOrderAsAPlainWalk) {
  // Column A a chain of 300 (A281 also reads C1, whose range holds it: a
  // cycle); B1:B100 running SUMs of 100 rows over it, which meet the cells
  // their neighbours finished; D1 a tall range two columns wide, D2 a short
  // wide one. Nodes in row-major order, as the engine numbers them.
  std::vector<FormulaPosition> positions;
  std::vector<RefList> refs;
  const auto cell = [](std::uint32_t row, std::uint32_t col) {
    return RefItem{false, 0, row, col, row, col};
  };
  const auto range = [](std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1) {
    return RefItem{true, 0, r0, c0, r1, c1};
  };
  std::uint32_t c1 = 0;
  std::uint32_t a281 = 0;
  for (std::uint32_t r = 0; r < 300; ++r) {
    positions.push_back({0, r, 0});
    refs.emplace_back();
    if (r > 0) refs.back().push_back(cell(r - 1, 0));
    if (r == 280) {
      refs.back().push_back(cell(0, 2));
      a281 = static_cast<std::uint32_t>(refs.size() - 1);
    }
    if (r < 100) {
      positions.push_back({0, r, 1});
      refs.push_back({range(r, 0, r + 99, 0)});
    }
    if (r == 0) {
      positions.push_back({0, 0, 2});
      refs.push_back({range(0, 0, 299, 0)});
      c1 = static_cast<std::uint32_t>(refs.size() - 1);
      positions.push_back({0, 0, 3});
      refs.push_back({range(0, 0, 199, 1)});
    }
    if (r == 1) {
      positions.push_back({0, 1, 3});
      refs.push_back({range(0, 0, 9, 2)});
    }
  }
  const auto index = index_formula_cells(1, positions);
  const DependencyOrder expected = plain_walk_order(refs, index);
  const DependencyOrder order = dependency_order(refs.size(), refs, index);
  EXPECT_FALSE(order.budget_exhausted);
  EXPECT_EQ(order.order, expected.order);
  EXPECT_EQ(order.cyclic, expected.cyclic);
  EXPECT_TRUE(order.cyclic[c1]);
  EXPECT_TRUE(order.cyclic[a281]);
}

TEST(ValueStore, ScalarViewsAndAreaReads) {
  Book book;
  book.num("B2", 1).num("C3", 2).num("A2", 9).num("D2", 9).num("B4", 9);
  Workbook& wb = book.workbook();
  wb.sheets[0].cells.put(CellKey{0, 5}, StoredCell{CellFormula{"1", FormulaKind::normal()},
                                                   StoredValue::num(7), std::nullopt, 0});
  ValueStore store = build_value_store(wb).value();
  const Area b2c3{0, 1, 1, 2, 2};
  AreaCells cells(store, b2c3);
  auto first = cells.next();
  auto second = cells.next();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->row_offset, 0u);
  EXPECT_EQ(second->row_offset, 1u);
  EXPECT_EQ(second->col_offset, 1u);
  EXPECT_FALSE(cells.next());
  const Arg ref = Arg::of_ref({b2c3});
  EXPECT_EQ(area_value_at(store, ref, 1, 1), CellValue::num(2));
  EXPECT_FALSE(area_value_at(store, ref, 2, 0));
  EXPECT_EQ(arg_values(store, ref).size(), 2u);
  EXPECT_FALSE(to_scalar(store, EvalResult::of_ref({Area{0, 0, 5, 0, 5}})));  // pending formula
  EXPECT_EQ(*to_scalar(store, EvalResult::of_ref({Area{0, 9, 9, 9, 9}})), CellValue::empty());
  EXPECT_EQ(*to_scalar(store, EvalResult::of_array({})), CellValue::empty());
  EXPECT_EQ(arg_scalar(store, Arg::missing()), CellValue::empty());
  EXPECT_EQ(stored_value_at(store, 7, 0, 0), CellValue::empty());
  AreaCells beyond(store, Area{5, 0, 0, 9, 9});
  EXPECT_FALSE(beyond.next());
  // Offsets of two areas, each relative to its own corner.
  book.num("A2", 1).num("C5", 1);
  store = build_value_store(wb).value();
  const std::vector<Area> areas = {Area{0, 0, 0, 1, 0}, Area{0, 4, 2, 5, 2}};
  AreaCellOffsets offsets(store, areas);
  EXPECT_EQ(offsets.next(), std::make_pair(1u, 0u));
  EXPECT_EQ(offsets.next(), std::make_pair(0u, 0u));
  EXPECT_FALSE(offsets.next());
}

TEST(ValueStore, StoringEndsTheWaitInBothReadingOrders) {
  // A tall narrow area reads through the column order, a wide one row by
  // row; both must see a formula cell wait and then its stored value, and a
  // value stored at a cell the store did not hold.
  Book book;
  for (int r = 1; r <= 3000; ++r) book.num(fmt::format("A{}", r).c_str(), 1);
  book.formula("B2500", "1").formula("C10", "1");
  ValueStore store = build_value_store(book.workbook()).value();
  const std::vector<Area> tall = {Area{0, 0, 1, 2999, 1}};
  const std::vector<Area> wide = {Area{0, 9, 0, 9, 40}};
  EXPECT_TRUE(touches_pending(store, tall));
  EXPECT_TRUE(touches_pending(store, wide));
  EXPECT_FALSE(touches_pending(store, std::vector<Area>{Area{0, 0, 0, 2999, 0}}));
  store_value(store, 0, 2499, 1, CellValue::num(5));
  EXPECT_FALSE(touches_pending(store, tall));
  EXPECT_TRUE(touches_pending(store, wide));
  AreaCells column(store, tall[0]);
  const auto only = column.next();
  ASSERT_TRUE(only);
  EXPECT_EQ(*only->value, CellValue::num(5));
  EXPECT_EQ(only->row_offset, 2499u);
  EXPECT_FALSE(column.next());
  store_value(store, 0, 9, 2, CellValue::num(6));
  EXPECT_FALSE(touches_pending(store, wide));
  store_value(store, 0, 5, 7, CellValue::str("new"));
  EXPECT_EQ(stored_value_at(store, 0, 5, 7), CellValue::str("new"));
  EXPECT_EQ(stored_value_at(store, 0, 9, 2), CellValue::num(6));
  EXPECT_EQ(stored_value_at(store, 0, 2999, 0), CellValue::num(1));
}

TEST(ValueStore, PendingCellsBesideANarrowAreaAreSteppedOver) {
  // Column B pending all the way down, as running SUMs beside the cells
  // they read are: a question about column A passes them and sees only its
  // own column's wait.
  Book book;
  for (int r = 1; r <= 200; ++r) {
    const std::string a = fmt::format("A{}", r);
    if (r == 150) {
      book.formula(a.c_str(), "1");
    } else {
      book.num(a.c_str(), 1);
    }
    book.formula(fmt::format("B{}", r).c_str(), "1");
  }
  ValueStore store = build_value_store(book.workbook()).value();
  const std::vector<Area> column = {Area{0, 0, 0, 199, 0}};
  const std::vector<Area> above = {Area{0, 0, 0, 139, 0}};
  const std::vector<Area> both = {Area{0, 0, 0, 139, 1}};
  EXPECT_TRUE(touches_pending(store, column));
  EXPECT_FALSE(touches_pending(store, above));
  EXPECT_TRUE(touches_pending(store, both));
  store_value(store, 0, 149, 0, CellValue::num(2));
  EXPECT_FALSE(touches_pending(store, column));
  EXPECT_TRUE(touches_pending(store, both));
}

TEST(ValueStore, IntersectionsAndExactScan) {
  const std::vector<Area> left = {Area{0, 0, 0, 2, 2}};
  const std::vector<Area> right = {Area{0, 1, 1, 3, 3}, Area{1, 0, 0, 5, 5}, Area{0, 0, 0, 0, 0}};
  IntersectAreas pairs(left, right);
  EXPECT_EQ(pairs.next(), (Area{0, 1, 1, 2, 2}));
  EXPECT_EQ(pairs.next(), (Area{0, 0, 0, 0, 0}));
  EXPECT_FALSE(pairs.next());
  Book book;
  book.text("A1", "Banana").num("A2", 5).num("A3", 3.0000000000000004).text("A4", "ABC").num("A5", 3);
  const ValueStore store = build_value_store(book.workbook()).value();
  const Area column{0, 0, 0, 9, 0};
  EXPECT_EQ(exact_match_scan(store, column, CellValue::str("b*"), true, true), 0u);
  EXPECT_FALSE(exact_match_scan(store, column, CellValue::str("x*"), true, true));
  EXPECT_EQ(exact_match_scan(store, column, CellValue::num(3), false, true), 2u);
  EXPECT_EQ(exact_match_scan(store, column, CellValue::str("abc"), false, true), 3u);
}

}  // namespace
}  // namespace zuzi_dez::calc
