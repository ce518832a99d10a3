// A save after an edit writes every formula cell whose computed value moved
// with that value (and its type), and leaves every other cell's bytes as read.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "support/openpyxl.hpp"
#include "support/zip_builder.hpp"
#include "velm_test_support/package.hpp"
#include "zuzi_dez/calc/engine.hpp"
#include "zuzi_dez/edit.hpp"
#include "zuzi_dez/save.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez::saved_values {
namespace {

// A fixed day, so that recalculating does not depend on when the test runs.
constexpr std::int64_t kToday = 46369;  // 2026-12-13

// Values by (sheet, cell), as a host keeps the engine's results.
struct Values {
  std::map<std::pair<std::size_t, CellKey>, CellValue> cells;

  Values& set(std::size_t sheet, std::string_view a1, CellValue value) {
    // The address must be a valid one, as the parse result is used unchecked. Setting a cell again
    // replaces its value.
    cells[{sheet, *parse_a1(a1)}] = std::move(value);
    return *this;
  }
  // The function returned holds a pointer to this object and reads the map at each call. The
  // Values must outlive it and stay where they are: a lookup made before a copy or move still
  // reads the old object. Null means that no value is known for the cell, which is not the same as
  // an empty value.
  [[nodiscard]] FormulaValueLookup lookup() const {
    return [this](std::size_t sheet, CellKey cell) -> const CellValue* {
      const auto found = cells.find({sheet, cell});
      return found == cells.end() ? nullptr : &found->second;
    };
  }
};

Values recalculated(const Workbook& workbook) {
  Values values;
  auto results = calc::load_and_recalc(kToday, workbook);
  EXPECT_TRUE(results.has_value());
  if (!results) return values;
  for (calc::CellResult& result : *results) {
    // The loop takes results by non-const reference so that the value can be moved out; `results`
    // is not read again.
    values.cells[{result.sheet, CellKey{result.row, result.col}}] = std::move(result.value);
  }
  return values;
}

std::string part_text(const velm_opc::Bytes& package, std::string_view name) {
  const auto archive = velm_opc::open_zip(package);
  const auto text = archive ? velm_test_support::package_part_text(*archive, name) : std::nullopt;
  EXPECT_TRUE(text.has_value()) << name;
  // A missing part is recorded as a failure and read as empty text, so the caller goes on and
  // reports its own mismatch too.
  return text.value_or("");
}

// `text` with each (old, new) pair replaced once; each old must be there.
std::string with_replacements(std::string text,
                              std::initializer_list<std::pair<std::string, std::string>> pairs) {
  // Pairs are applied in turn to the text already changed, and only the first match is replaced.
  // An old text must therefore be long enough to hit the right cell, which is why most pairs quote
  // the whole element.
  for (const auto& [old_text, new_text] : pairs) {
    const std::size_t at = text.find(old_text);
    EXPECT_NE(at, std::string::npos) << old_text;
    if (at != std::string::npos) text.replace(at, old_text.size(), new_text);
  }
  return text;
}

// Sheet S: A1 = 1 and formulas of every value type over it, one with
// attributes this program does not model; T refers to S; U refers to neither.
constexpr std::string_view kSheetS =
    R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1" t="inlineStr"><is><t>label</t></is></c>)"
    R"(<c r="C1" t="str"><f>"x"&amp;A1</f><v>x1</v></c><c r="D1" t="b"><f>A1&gt;3</f><v>0</v></c>)"
    R"(<c r="E1"><f>1/(A1-5)</f><v>-0.25</v></c><c r="F1" t="n" cm="1"><f ca="1">A1</f><v>1</v></c></row>)"
    R"(<row r="2" spans="1:3"><c r="A2"><f>A1*2</f><v>2</v></c><c r="B2"><f>A1*0</f><v>0</v></c></row>)"
    R"(<row r="3"><c r="A3"><v>7</v></c></row>)";
constexpr std::string_view kSheetT = R"(<row r="1"><c r="A1"><f>S!A1+1</f><v>2</v></c></row>)";
constexpr std::string_view kSheetU = R"(<row r="1"><c r="A1"><f>1+1</f><v>2</v></c></row>)";

struct EditedBook {
  // The package as it was opened, kept for comparing bytes with the saved one.
  velm_opc::Bytes opened;
  Workbook workbook;
  Values values;
};

// With A1 = 5, C1 becomes "x5", D1 true, E1 divides by zero, F1 is 5, A2 is 10 and T!A1 is 6. B2
// stays 0, since 5*0 is still 0, and U does not refer to A1.
EditedBook book_with_a1_set_to_5() {
  testing::WorkbookParts parts;
  parts.sheets = {{"S", std::string(kSheetS)}, {"T", std::string(kSheetT)}, {"U", std::string(kSheetU)}};
  EditedBook book{testing::workbook_zip(parts).build(), {}, {}};
  auto loaded = load_workbook(book.opened);
  EXPECT_TRUE(loaded.has_value());
  if (!loaded) return book;
  book.workbook = std::move(*loaded);
  EXPECT_TRUE(apply_cell_edit(book.workbook, 0, 0, 0, CellEdit::Number{5}));
  // Recalculated after the edit; before it, the values would match the cached ones and the save
  // would have nothing to write.
  book.values = recalculated(book.workbook);
  return book;
}

TEST(SaveFormulaValues, MovedValuesAreWrittenAndOtherCellsKeepTheirBytes) {
  EditedBook book = book_with_a1_set_to_5();
  // Made from the caller's own book, not inside the helper, because it points into book.values.
  const FormulaValueLookup current = book.values.lookup();
  const auto saved = write_workbook(book.workbook, current);
  ASSERT_TRUE(saved.has_value()) << display(saved.error());

  const std::string opened_s = part_text(book.opened, "xl/worksheets/sheet1.xml");
  // Everything outside the listed cells must match byte for byte, including B2 and the spans of
  // row 2. E1 gains t="e" as its result is now an error. F1 loses t="n", the default type, but
  // keeps cm and ca, which the program does not model.
  EXPECT_EQ(part_text(*saved, "xl/worksheets/sheet1.xml"),
            with_replacements(opened_s, {
                                            {R"(<c r="A1"><v>1</v></c>)", R"(<c r="A1"><v>5</v></c>)"},
                                            {R"(<c r="C1" t="str"><f>"x"&amp;A1</f><v>x1</v></c>)",
                                             R"(<c r="C1" t="str"><f>"x"&amp;A1</f><v>x5</v></c>)"},
                                            {R"(<c r="D1" t="b"><f>A1&gt;3</f><v>0</v></c>)",
                                             R"(<c r="D1" t="b"><f>A1&gt;3</f><v>1</v></c>)"},
                                            {R"(<c r="E1"><f>1/(A1-5)</f><v>-0.25</v></c>)",
                                             R"(<c r="E1" t="e"><f>1/(A1-5)</f><v>#DIV/0!</v></c>)"},
                                            {R"(<c r="F1" t="n" cm="1"><f ca="1">A1</f><v>1</v></c>)",
                                             R"(<c r="F1" cm="1"><f ca="1">A1</f><v>5</v></c>)"},
                                            {R"(<c r="A2"><f>A1*2</f><v>2</v></c>)",
                                             R"(<c r="A2"><f>A1*2</f><v>10</v></c>)"},
                                        }));
  // A sheet none of whose own cells was edited is written for its formula.
  EXPECT_EQ(
      part_text(*saved, "xl/worksheets/sheet2.xml"),
      with_replacements(part_text(book.opened, "xl/worksheets/sheet2.xml"), {{"<v>2</v>", "<v>6</v>"}}));
  // No value in U moved, so its part must be the same text as in the opened package.
  EXPECT_EQ(part_text(*saved, "xl/worksheets/sheet3.xml"),
            part_text(book.opened, "xl/worksheets/sheet3.xml"));

  // The read-back check expects the written values, and only with them.
  const auto read_back = load_workbook(*saved);
  ASSERT_TRUE(read_back.has_value());
  EXPECT_EQ(compare_workbooks(book.workbook, *read_back, current), std::nullopt);
  // Without the lookup the workbook still expects the cached "x1" in C1, while the file has "x5".
  // The edited A1 and the label in B1 agree, so C1 is the first difference named.
  EXPECT_EQ(compare_workbooks(book.workbook, *read_back), "sheet 0: cell C1 differs");
}

TEST(SaveFormulaValues, OpenpyxlReadsTheCurrentValues) {
  const std::string python = testing::openpyxl_python();
  if (python.empty()) GTEST_SKIP() << "python3-openpyxl not installed";
  EditedBook book = book_with_a1_set_to_5();
  const auto saved = write_workbook(book.workbook, book.values.lookup());
  ASSERT_TRUE(saved.has_value());
  // openpyxl gives an error value as a string, hence "str" for E1. B2 and U!A1 are listed to show
  // that unmoved values still read correctly.
  EXPECT_EQ(
      testing::run_openpyxl_script(python, "openpyxl_values.py", *saved, "A1 A2 B2 C1 D1 E1 F1 T!A1 U!A1"),
      "A1 int 5\n"
      "A2 int 10\n"
      "B2 int 0\n"
      "C1 str x5\n"
      "D1 bool True\n"
      "E1 str #DIV/0!\n"
      "F1 int 5\n"
      "T!A1 int 6\n"
      "U!A1 int 2\n");
}

TEST(SaveFormulaValues, EnteredFormulasGetAValueOnlyWhereOneIsKnown) {
  testing::WorkbookParts parts;
  parts.sheets = {{"S", R"(<row r="1"><c r="A1"><v>1</v></c></row>)"}};
  Workbook workbook = *load_workbook(testing::workbook_zip(parts).build());
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 0, 1, CellEdit::Formula{"A1+1"}));
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 0, 2, CellEdit::Formula{"A1&\"!\""}));
  Values values;
  // Only B1 gets a value; C1 is left out on purpose of the lookup, which then answers null for it.
  values.set(0, "B1", CellValue::num(2));
  const auto saved = write_workbook(workbook, values.lookup());
  ASSERT_TRUE(saved.has_value());
  const std::string sheet = part_text(*saved, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find(R"(<c r="B1"><f>A1+1</f><v>2</v></c>)"), std::string::npos) << sheet;
  // An unknown value leaves out the v element altogether instead of writing an empty or zero one.
  // In the formula the ampersand is escaped, while the quotes may stand as they are in element
  // text.
  EXPECT_NE(sheet.find(R"(<c r="C1"><f>A1&amp;"!"</f></c>)"), std::string::npos) << sheet;
}

TEST(SaveFormulaValues, AnUneditedWorkbookIsSavedAsOpened) {
  // The cached 7 is stale, but nothing was edited: the package goes out as it came.
  testing::WorkbookParts parts;
  parts.sheets = {{"S", R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><f>A1*2</f><v>7</v></c></row>)"}};
  const velm_opc::Bytes opened = testing::workbook_zip(parts).build();
  const Workbook workbook = *load_workbook(opened);
  const Values values = recalculated(workbook);
  // The lookup offers 2 for B1, since A1 is 1, and still the stale 7 stays: without an edit the
  // new values are not written at all.
  EXPECT_EQ(*write_workbook(workbook, values.lookup()), opened);
}

// How a cell element read from the file is written with a new value.
struct RewriteCase {
  const char* name;
  const char* cell;  // the `c` element of B1 as read; A1 holds 1
  CellValue value;
  const char* written;
};

TEST(SaveFormulaValues, ACellReadFromTheFileKeepsAllButItsValue) {
  // The type attribute follows the new value: it is dropped for a number, and set to str, b or e
  // for the others. The style and the formula stay, and so do white space and further children
  // inside the cell. A v element is added where there was none, and takes the place of an inline
  // string.
  const RewriteCase cases[] = {
      {"number after text", R"(<c r="B1" s="0" t="str"><f>A1</f><v>a</v></c>)", CellValue::num(0.5),
       R"(<c r="B1" s="0"><f>A1</f><v>0.5</v></c>)"},
      {"no value before", R"(<c r="B1"><f>A1</f></c>)", CellValue::str("a<b"),
       R"(<c r="B1" t="str"><f>A1</f><v>a&lt;b</v></c>)"},
      {"white space and other children kept",
       "<c r=\"B1\"  t=\"e\" >\n <f>A1</f>\n <v>#N/A</v>\n <extLst/>\n</c>", CellValue::boolean(false),
       "<c r=\"B1\" t=\"b\">\n <f>A1</f>\n <v>0</v>\n <extLst/>\n</c>"},
      {"an inline string gives way", R"(<c r="B1" t="inlineStr"><f>A1</f><is><t>old</t></is></c>)",
       CellValue::err("#REF!"), R"(<c r="B1" t="e"><f>A1</f><v>#REF!</v></c>)"},
  };
  for (const RewriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::WorkbookParts parts;
    parts.sheets = {{"S", std::string(R"(<row r="1"><c r="A1"><v>1</v></c>)") + c.cell + "</row>"}};
    Workbook workbook = *load_workbook(testing::workbook_zip(parts).build());
    // An edit elsewhere in the sheet is needed, since an unedited workbook is saved as it was
    // opened and B1 would keep its old value.
    ASSERT_TRUE(apply_cell_edit(workbook, 0, 0, 0, CellEdit::Number{2}));
    Values values;
    // The value need not be what the formula gives: 0.5 is written for =A1 although A1 is now 2.
    // The save takes the lookup's word and does no calculation.
    values.set(0, "B1", c.value);
    const auto saved = write_workbook(workbook, values.lookup());
    ASSERT_TRUE(saved.has_value());
    const std::string sheet = part_text(*saved, "xl/worksheets/sheet1.xml");
    // A1 and the row end are part of the search text, so nothing extra may be written before or
    // after B1.
    EXPECT_NE(sheet.find(std::string(R"(<c r="A1"><v>2</v></c>)") + c.written + "</row>"), std::string::npos)
        << sheet;
    const auto read_back = load_workbook(*saved);
    ASSERT_TRUE(read_back.has_value());
    // The same values must be passed here as to the save, or the comparison would expect the ones
    // read from the file.
    EXPECT_EQ(compare_workbooks(workbook, *read_back, values.lookup()), std::nullopt);
  }
}

}  // namespace
}  // namespace zuzi_dez::saved_values
