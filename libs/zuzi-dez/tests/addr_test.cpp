/*
 * Checks how A1-style address text converts to zero-based row and column keys and back, how those
 * keys are ordered, and how a workbook's formula cells are listed. Tables pair a text with its key
 * or letters, and a round trip then holds parse_a1 and format_a1 to each other. The listing test
 * places its cells through parse_a1, so a parser failure shows up there as well.
 */
#include "zuzi_dez/addr.hpp"

#include <gtest/gtest.h>

#include <string>

#include "zuzi_dez/model.hpp"

namespace zuzi_dez {
namespace {

// Keys count from zero while the text counts from one: AB12 is row 12 - 1 = 11 and column 1*26 + 2
// - 1 = 27.
TEST(ParseA1, AcceptsTheFormsOfOneAddress) {
  struct Case {
    std::string text;
    std::uint32_t row;
    std::uint32_t col;
  };
  const Case cases[] = {
      {"A1", 0, 0},       {"a1", 0, 0},           {"$A$1", 0, 0},
      {"$A1", 0, 0},      {"A$1", 0, 0},          {"XFD1048576", 1048575, 16383},
      {"A01", 0, 0},      {"A00000000001", 0, 0}, {"AB12", 11, 27},
      {"xfd1", 0, 16383}, {"Z9", 8, 25},
  };
  for (const auto& c : cases) {
    const auto key = parse_a1(c.text);
    // Stops before the dereferences below, which need a key.
    ASSERT_TRUE(key.has_value()) << c.text;
    EXPECT_EQ(key->row, c.row) << c.text;
    EXPECT_EQ(key->col, c.col) << c.text;
  }
}

TEST(ParseA1, RefusesMalformedTextAndAddressesOutsideTheGrid) {
  // XFE and 1048577 lie one step past the last column and row. 4294967296 is 2^32 and the twenty
  // nines exceed 64 bits, so digits that overflow must be refused, not wrapped.
  const char* cases[] = {"XFE1",
                         "ZZZ1",
                         "A1048577",
                         "A0",
                         "A4294967296",
                         "A0004294967296",
                         "ABCD1",
                         "1A",
                         "A",
                         "$",
                         "",
                         "$$A1",
                         "A1$",
                         "A$$1",
                         " A1",
                         "A1 ",
                         "A-1",
                         "A+1",
                         "A1B",
                         "A 1",
                         "Ä1",
                         "A1.0",
                         "A99999999999999999999"};
  for (const char* text : cases) EXPECT_FALSE(parse_a1(text).has_value()) << text;
}

// There is no zero digit, so ZZ (701) is followed by AAA (702). The letters are not bounded by the
// grid: 16384 gives XFE, which parse_a1 refuses, and the largest 32-bit column must not wrap when
// one is added.
TEST(ColumnLetters, BijectiveBase26) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "A"},    {25, "Z"},    {26, "AA"},     {51, "AZ"},     {52, "BA"},
      {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}, {16384, "XFE"}, {4294967295u, "MWLQKWV"},
  };
  for (const auto& [col, letters] : cases) EXPECT_EQ(column_letters(col), letters) << col;
}

TEST(FormatA1, WritesGridCornersAndReadsBack) {
  EXPECT_EQ(format_a1({0, 0}), "A1");
  EXPECT_EQ(format_a1({1048575, 16383}), "XFD1048576");
  EXPECT_EQ(format_a1({6, 1}), "B7");
  // Rows and columns sit where the text grows longer: row 9 is written 10, column 26 is AA, column
  // 702 is AAA.
  for (std::uint32_t row : {0u, 1u, 9u, 99u, 65535u, 1048575u}) {
    for (std::uint32_t col : {0u, 25u, 26u, 701u, 702u, 16383u}) {
      const CellKey key{row, col};
      EXPECT_EQ(parse_a1(format_a1(key)), key);
    }
  }
}

TEST(CellKey, OrdersRowMajor) {
  EXPECT_LT((CellKey{0, 5}), (CellKey{1, 0}));
  EXPECT_LT((CellKey{3, 1}), (CellKey{3, 2}));
}

// Cells are put out of order on purpose: C1 goes in after A2 yet is listed before it. A1 of the
// first sheet has no formula and is left out.
TEST(FormulaCells, SheetBySheetRowMajor) {
  Workbook workbook;
  EXPECT_TRUE(formula_cells(workbook).empty());
  workbook.sheets.resize(2);
  StoredCell with_formula;
  with_formula.formula = CellFormula{"1+1", FormulaKind::normal()};
  workbook.sheets[0].cells.put(*parse_a1("B5"), with_formula);
  workbook.sheets[0].cells.put(*parse_a1("A1"), StoredCell{});
  workbook.sheets[1].cells.put(*parse_a1("A2"), with_formula);
  workbook.sheets[1].cells.put(*parse_a1("C1"), with_formula);
  const auto cells = formula_cells(workbook);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0], (std::pair<std::uint64_t, CellKey>{0, *parse_a1("B5")}));
  EXPECT_EQ(cells[1], (std::pair<std::uint64_t, CellKey>{1, *parse_a1("C1")}));
  EXPECT_EQ(cells[2], (std::pair<std::uint64_t, CellKey>{1, *parse_a1("A2")}));
}

}  // namespace
}  // namespace zuzi_dez
