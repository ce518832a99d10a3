/*
 * Reads small worksheets with read_worksheet and checks the cells, rows, settings and errors that
 * result. read_rows prepares a string pool, wraps the given rows in a worksheet and returns sheet
 * and pool together; cell then looks a cell up by its A1 name. Many tests write the same content
 * in several spellings, because the reader has quick paths for common forms and a general path for
 * the rest, and both must give the same result. Positions in the checks count from 0, while those
 * in the XML count from 1.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/zip_builder.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez {
namespace {

// Text cells hold positions in the pool and not the text, so a sheet can only be resolved together
// with the pool it was read with.
struct SheetFixture {
  StringPool pool;
  Worksheet sheet;
};

// Reads a worksheet whose sheetData holds `rows`, with `shared` shared strings.
SheetFixture read_rows(const std::string& rows, std::uint32_t shared = 0, const std::string& before_data = "",
                       const std::string& after_data = "") {
  SheetFixture fixture;
  // The shared strings are named after their positions, s0, s1 and so on, so a test can tell from
  // a text which index it should have.
  for (std::uint32_t i = 0; i < shared; ++i) fixture.pool.texts.push_back(fmt::format("s{}", i));
  // The index finds a text's position again. Without these entries an inline s0 would not be
  // matched with the shared one and would be pooled a second time.
  for (std::uint32_t i = 0; i < shared; ++i) fixture.pool.index.insert(fixture.pool.texts, i);
  // A cell of type s may only refer to positions below this count, which covers the shared strings
  // and not the texts pooled while cells are read.
  fixture.pool.sst_count = shared;
  const std::string xml = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
                          before_data + "<sheetData>" + rows + "</sheetData>" + after_data + "</worksheet>";
  // The reader appends new texts to the fixture's pool, so tests can check its order and size
  // afterwards.
  auto sheet = read_worksheet("S", "xl/worksheets/sheet1.xml", xml, fixture.pool);
  EXPECT_TRUE(sheet.has_value()) << (sheet ? "" : display(sheet.error()));
  // On failure the sheet stays as constructed. The error has been reported above, and the test
  // goes on with a sheet that was never filled.
  if (sheet) fixture.sheet = std::move(*sheet);
  return fixture;
}

// The name must be a valid reference, because the parse result is used unchecked. A missing cell
// is reported under its name and replaced by a default one so that the test can go on.
StoredCell cell(const SheetFixture& f, std::string_view a1) {
  const std::optional<StoredCell> found = cell_at(f.sheet, parse_a1(a1)->row, parse_a1(a1)->col);
  EXPECT_TRUE(found.has_value()) << a1;
  return found.value_or(StoredCell{});
}

TEST(ReadWorksheet, ValueTyping) {
  const auto f = read_rows(
      R"(<row r="1"><c r="A1" t="s"><v>3</v></c><c r="B1" t="s"><v> 2 </v></c><c r="C1" t="s"><v>+1</v></c>)"
      R"(<c r="D1" t="b"><v>false</v></c><c r="E1" t="b"><v> 0 </v></c><c r="F1" t="b"><v>1</v></c>)"
      R"(<c r="G1" t="b"><v>true</v></c><c r="H1" t="b"/><c r="I1" t="e"><v>#N/A</v></c></row>)"
      R"(<row r="2"><c r="A2"><v>1e400</v></c><c r="B2"><v>-0</v></c><c r="C2"><v>1E-320</v></c>)"
      R"(<c r="D2"><v>abc</v></c><c r="E2"><v></v></c><c r="F2"><v> 42.5 </v></c><c r="G2" t="S"><v>7</v></c>)"
      R"(<c r="H2" t="n"><v>nan</v></c><c r="I2" t="n"><v>inf</v></c></row>)"
      R"(<row r="3"><c r="A3" t="str"><v>s1</v></c><c r="B3" t="inlineStr"><is><r><t>a</t></r><r><t>b</t></r><rPh><t>x</t></rPh></is></c>)"
      R"(<c r="C3" t="inlineStr"/><c r="D3" t="str"><v>fresh</v></c><c r="E3" t="d"><v>2024-03-01</v></c>)"
      R"(<c r="F3" t="d"><v>1900-01-01</v></c><c r="G3" t="d"><v>1900-03-01T12:00:00Z</v></c>)"
      R"(<c r="H3" t="d"><v>not a date</v></c><c r="I3" t="d"><v>45000</v></c></row>)",
      3);
  EXPECT_EQ(cell(f, "A1").value, StoredValue::empty());  // index not below sst_count
  // White space around an index and a leading plus sign are accepted.
  EXPECT_EQ(cell(f, "B1").value, StoredValue::shared_string(2));
  EXPECT_EQ(cell(f, "C1").value, StoredValue::shared_string(1));
  EXPECT_EQ(cell(f, "D1").value, StoredValue::boolean(false));
  EXPECT_EQ(cell(f, "E1").value, StoredValue::boolean(false));
  EXPECT_EQ(cell(f, "F1").value, StoredValue::boolean(true));
  EXPECT_EQ(cell(f, "G1").value, StoredValue::boolean(true));
  // A typed cell without a v element is empty and not false.
  EXPECT_EQ(cell(f, "H1").value, StoredValue::empty());
  EXPECT_EQ(cell(f, "I1").value, StoredValue::err("#N/A"));
  // A number too large for a double makes the cell empty; it does not become infinity.
  EXPECT_EQ(cell(f, "A2").value, StoredValue::empty());
  EXPECT_EQ(cell(f, "B2").value, StoredValue::num(0.0));
  // The comparison above cannot see the sign, since -0.0 equals 0.0, so the sign bit is checked
  // apart.
  EXPECT_FALSE(std::signbit(cell(f, "B2").value.number()));
  // 1E-320 is below the smallest normal double, about 2.2E-308, and is read as zero.
  EXPECT_EQ(cell(f, "C2").value, StoredValue::num(0.0));
  EXPECT_EQ(cell(f, "D2").value, StoredValue::empty());
  EXPECT_EQ(cell(f, "E2").value, StoredValue::empty());
  EXPECT_EQ(cell(f, "F2").value, StoredValue::num(42.5));
  // Types are case-sensitive. An unknown one such as S is read as a number, so 7 is the value and
  // not a string index.
  EXPECT_EQ(cell(f, "G2").value, StoredValue::num(7));
  // The words nan and inf are no numbers here, although common number parsers accept them.
  EXPECT_EQ(cell(f, "H2").value, StoredValue::empty());
  EXPECT_EQ(cell(f, "I2").value, StoredValue::empty());
  EXPECT_EQ(cell(f, "A3").value, StoredValue::shared_string(1));  // "s1" is already pooled
  // The runs are joined, a and b giving ab, while the phonetic text in rPh is left out.
  EXPECT_EQ(resolve_stored_value(cell(f, "B3").value, f.pool), CellValue::str("ab"));
  EXPECT_EQ(cell(f, "C3").value, StoredValue::empty());
  EXPECT_EQ(resolve_stored_value(cell(f, "D3").value, f.pool), CellValue::str("fresh"));
  // A date becomes a day number counted from 1900-01-01 as day 1.
  EXPECT_EQ(cell(f, "E3").value, StoredValue::num(45352));
  EXPECT_EQ(cell(f, "F3").value, StoredValue::num(1));
  // The day numbering has a 29 February 1900 as day 60, a day that did not exist. 1 March is
  // therefore 61 and not 60, and noon adds a half.
  EXPECT_EQ(cell(f, "G3").value, StoredValue::num(61.5));
  EXPECT_EQ(cell(f, "H3").value, StoredValue::empty());
  // A plain number in a cell of type d is taken as the day number itself.
  EXPECT_EQ(cell(f, "I3").value, StoredValue::num(45000));
}

TEST(ReadWorksheet, NamespaceDeclarationsAreNeverAttributes) {
  // If the declaration xmlns:r were taken for r, the first cell would lose its place at B2. If
  // xmlns:t were taken for t, the second would look up string 2 in an empty pool.
  const auto f =
      read_rows(R"(<row><c xmlns:r="urn:x" r="B2"><v>1</v></c><c xmlns:t="s" t="n"><v>2</v></c></row>)");
  EXPECT_EQ(cell(f, "B2").value, StoredValue::num(1));
  EXPECT_EQ(cell(f, "C1").value, StoredValue::num(2));  // the row element's row, next column
}

TEST(ReadWorksheet, InlineStringReusesASharedString) {
  const auto f = read_rows(R"(<row><c r="A1" t="inlineStr"><is><t>s0</t></is></c></row>)", 1);
  EXPECT_EQ(cell(f, "A1").value, StoredValue::shared_string(0));
  EXPECT_EQ(f.pool.texts.size(), 1u);
}

// Inline strings get their pool positions a few cells after they are read;
// the pool must still come out in the order of the cells, each text once,
// and a cell replaced while its text waits must keep what replaced it.
TEST(ReadWorksheet, InlineStringsArePooledInCellOrder) {
  std::string rows;
  std::vector<std::pair<std::string, std::string>> expected;  // A1 reference, text ("" : not a text)
  std::vector<std::string> pool_order{"s0"};
  // Models the expected pool: a text enters at its first appearance and later repeats change
  // nothing.
  const auto pooled = [&](const std::string& text) {
    if (std::find(pool_order.begin(), pool_order.end(), text) == pool_order.end()) pool_order.push_back(text);
  };
  // The 48 cells take their texts from a few values so that many repeat, some close together and
  // some rows apart.
  for (int r = 1; r <= 12; ++r) {
    rows += fmt::format(R"(<row r="{}">)", r);
    for (int c = 0; c < 4; ++c) {
      const std::string ref = fmt::format("{}{}", static_cast<char>('A' + c), r);
      // Row 1, column A gives 4 and the text t4. Row 2, column D gives 11 % 11 = 0 and so s0,
      // which is in the pool from the start.
      const int n = (r * 4 + c) % 11;
      std::string text = n == 0 ? "s0" : fmt::format("t{}", n);
      if (c == 1 && r % 3 == 0) {
        // Read by the tree path, interned at once: it must not jump the queue.
        text = fmt::format("a&amp;b{}", n);
        rows += fmt::format(R"(<c r="{}" t="inlineStr"><is><t>{}</t></is></c>)", ref, text);
        // The expected text is the one after the reference is resolved, so the escaped spelling is
        // used for the XML alone.
        text = fmt::format("a&b{}", n);
      } else if (c == 2 && r % 4 == 0) {
        // A cell of type str is a further way into the pool, placed between inline strings to show
        // that it too keeps its turn.
        text = fmt::format("v{}", r);
        rows += fmt::format(R"(<c r="{}" t="str"><v>{}</v></c>)", ref, text);
      } else {
        rows += fmt::format(R"(<c r="{}" t="inlineStr"><is><t>{}</t></is></c>)", ref, text);
      }
      pooled(text);
      expected.emplace_back(ref, text);
    }
    rows += "</row>";
  }
  // The same cell twice: the later element wins, whichever kind each is.
  rows +=
      R"(<row r="13"><c r="A13" t="inlineStr"><is><t>replaced</t></is></c><c r="A13"><v>5</v></c>)"
      R"(<c r="B13"><v>6</v></c><c r="B13" t="inlineStr"><is><t>kept</t></is></c>)"
      R"(<c r="C13" t="inlineStr"><is><t>first</t></is></c><c r="C13" t="inlineStr"><is><t>second</t></is></c>)"
      "</row>";
  // Replaced texts stay in the pool: replaced and first keep their positions although no cell
  // refers to them in the end.
  for (const char* text : {"replaced", "kept", "first", "second"}) pooled(text);
  expected.emplace_back("B13", "kept");
  expected.emplace_back("C13", "second");

  const auto f = read_rows(rows, 1);
  for (const auto& [ref, text] : expected) {
    EXPECT_EQ(resolve_stored_value(cell(f, ref).value, f.pool), CellValue::str(text)) << ref;
  }
  EXPECT_EQ(cell(f, "A13").value, StoredValue::num(5));
  // The sizes must agree before the loop, which reads both lists by the same index.
  ASSERT_EQ(f.pool.texts.size(), pool_order.size());
  for (std::size_t i = 0; i < pool_order.size(); ++i) EXPECT_EQ(f.pool.texts[i], pool_order[i]) << i;
}

// The longest inline text kept is 131072 characters. One more makes that cell empty, while the
// load succeeds and the next cell is read as usual.
TEST(ReadWorksheet, OversizedInlineStringLoadsEmpty) {
  const auto f = read_rows(R"(<row><c r="A1" t="inlineStr"><is><t>)" + std::string(131073, 'x') +
                           R"(</t></is></c><c r="B1" t="inlineStr"><is><t>)" + std::string(131072, 'y') +
                           "</t></is></c></row>");
  EXPECT_EQ(cell(f, "A1").value, StoredValue::empty());
  EXPECT_EQ(resolve_stored_value(cell(f, "B1").value, f.pool)->text().size(), 131072u);
}

TEST(ReadWorksheet, RowAndColumnPositions) {
  // The second row has no r and follows row 5, so it is row 6. Its cells without r take the column
  // after the last placed cell, as in E6 after D6.
  const auto f = read_rows(
      R"(<row r="5"><c><v>1</v></c></row><row><c><v>2</v></c><c><v>3</v></c><c r="D6"><v>4</v></c><c><v>5</v></c>)"
      R"(<c r="A0"><v>6</v></c><c r="XFE6"><v>7</v></c><c><v>8</v></c><c r="B9"><v>9</v></c></row>)"
      R"(<row r="2"><c r="C2"><v>10</v></c><c r="C2"><v>11</v></c></row>)");
  EXPECT_EQ(cell(f, "A5").value, StoredValue::num(1));
  EXPECT_EQ(cell(f, "A6").value, StoredValue::num(2));
  EXPECT_EQ(cell(f, "B6").value, StoredValue::num(3));
  EXPECT_EQ(cell(f, "D6").value, StoredValue::num(4));
  EXPECT_EQ(cell(f, "E6").value, StoredValue::num(5));
  // A0 has no valid row and XFE lies past the last column, XFD. Neither moves the position on, so
  // the value 8 goes to F6, right after E6.
  EXPECT_EQ(cell(f, "F6").value, StoredValue::num(8));   // bad r skipped, next column unmoved
  EXPECT_EQ(cell(f, "B9").value, StoredValue::num(9));   // the row of r wins
  EXPECT_EQ(cell(f, "C2").value, StoredValue::num(11));  // the later cell wins
  // Ten of the eleven values have their own element with a valid or missing name or a repeat: with
  // 6 and 7 skipped and 10 replaced by 11, eight cells are left.
  EXPECT_EQ(f.sheet.cells.size(), 8u);
  // Cells are kept row-major whatever the order of the rows.
  EXPECT_EQ(f.sheet.cells.first_key(), (CellKey{1, 2}));
  // Sources are counted by row element, of which there are three. B9 stands in the element of row
  // 6, so it does not make row 9 a source.
  EXPECT_EQ(f.sheet.cells.row_source_count(), 3u);
  EXPECT_TRUE(f.sheet.cells.has_row_source(4));
  EXPECT_TRUE(f.sheet.cells.has_row_source(5));
  EXPECT_EQ(f.sheet.unsourced_cells, 0u);
  // Each cell that was read must know where its element stands, including B9, which was written
  // inside another row.
  for (const auto& [key, stored] : f.sheet.cells) EXPECT_TRUE(stored.source.has_value());
}

// A cell's `r` is compared with the name the cell would have where it
// stands before it is read: whether it is that name or only close to it,
// the cell lands where `parse_a1` puts it, and a cell without `r` after it
// one column further on in the row being read.
TEST(ReadWorksheet, CellNamesCloseToTheirPlace) {
  struct Case {
    std::uint32_t row;        // 1-based, as written
    std::string_view before;  // the name of the cell before, fixing where this one stands
    std::string_view name;
  };
  // The pairs cover a longer or shorter number, lower case, a leading zero, dollar signs, the
  // steps from Z to AA and from ZZ to AAA, and the last row. In B1O the last character is a
  // letter.
  const Case cases[] = {
      {12, "A12", "B12"},
      {12, "A12", "B13"},
      {12, "A12", "B1"},
      {12, "A12", "B120"},
      {12, "A12", "C12"},
      {12, "A12", "b12"},
      {12, "A12", "B012"},
      {12, "A12", "B12 "},
      {12, "A12", "$B$12"},
      {12, "A12", "BB12"},
      {27, "Z27", "AA27"},
      {27, "Z27", "AB27"},
      {27, "Z27", "A27"},
      {27, "Z27", "AAA27"},
      {27, "ZY27", "ZZ27"},
      {27, "ZZ27", "AAA27"},
      {1048576, "A1048576", "B1048576"},
      {1048576, "A1048576", "B1048577"},
      {9, "A9", "B9"},
      {10, "A10", "B10"},
      {10, "A10", "B1O"},
  };
  for (const Case& c : cases) {
    // The values 0, 1 and 2 tell the three cells apart wherever they land.
    const auto f = read_rows(
        fmt::format(R"(<row r="{}"><c r="{}"><v>0</v></c><c r="{}"><v>1</v></c><c><v>2</v></c></row>)", c.row,
                    c.before, c.name));
    const CellKey before = *parse_a1(c.before);
    const auto named = parse_a1(c.name);
    // With B13 in row 12 the next cell goes to C12: the column follows the name, the row does not.
    // A name that does not parse leaves the place unused, so after A10 and B1O the next cell is
    // B10.
    const std::uint32_t next_column = named ? named->col + 1 : before.col + 1;
    if (named) {
      const auto found = cell_at(f.sheet, named->row, named->col);
      ASSERT_TRUE(found.has_value()) << c.name;
      EXPECT_EQ(found->value, StoredValue::num(1)) << c.name;
    }
    // The row is the one being read, even when the named cell went to another row.
    const auto after = cell_at(f.sheet, c.row - 1, next_column);
    ASSERT_TRUE(after.has_value()) << c.name;
    EXPECT_EQ(after->value, StoredValue::num(2)) << c.name;
    // A cell whose name does not parse is dropped, which leaves two.
    EXPECT_EQ(f.sheet.cells.size(), named ? 3u : 2u) << c.name;
  }
}

TEST(ReadWorksheet, ColumnsPastTheLastAreSkipped) {
  std::string row = "<row>";
  // Two cells more than the 16384 columns, A to XFD. The surplus is dropped without an error, and
  // the last one kept has column 16383.
  for (int i = 0; i < 16386; ++i) row += "<c/>";
  const auto f = read_rows(row + "</row>");
  EXPECT_EQ(f.sheet.cells.size(), 16384u);
  EXPECT_EQ(f.sheet.cells.last_key(), (CellKey{0, 16383}));
}

TEST(ReadWorksheet, RowSettings) {
  const auto f = read_rows(
      R"(<row r="1" s="3"/><row r="2" s="3" customFormat="1"/><row r="3" ht="20.5" hidden="true"/><row r="4" ht="500"/>)");
  // A style counts only together with customFormat, so row 1 has nothing to record and gets no
  // entry.
  EXPECT_FALSE(f.sheet.rows.contains(0));
  EXPECT_EQ(f.sheet.rows.at(1).style, 3u);
  EXPECT_EQ(f.sheet.rows.at(2).height, 20.5);
  EXPECT_TRUE(f.sheet.rows.at(2).hidden);
  // The height 500 is out of range and is dropped. As it was the only setting, row 4 has no entry
  // either.
  EXPECT_FALSE(f.sheet.rows.contains(3));
  // Rows without cells or settings still count as row sources.
  EXPECT_EQ(f.sheet.cells.row_source_count(), 4u);
}

// Row and formula tags in every attribute shape read the same as their plain
// spelling: the one-pass scan of the usual shape and the checking iterator
// behind it agree.
TEST(ReadWorksheet, RowAndFormulaAttributesInAnyShape) {
  struct Case {
    const char* name;
    std::string row_tag;  // the row's start tag, up to its closing '>'
    // None stands for a height that is absent, out of range or unreadable.
    std::optional<double> height;
    bool hidden;
    // Set only when the row has customFormat. An unreadable number then gives style 0, not none.
    std::optional<std::uint32_t> style;
    std::uint32_t row;  // 0-based, of the cell it holds
  };
  // An unreadable row number, such as one with a leading space, is treated as missing, so the row
  // becomes the first. A number past the last row is clamped: 9999999 gives 1048575 counted from
  // 0.
  const std::vector<Case> cases = {
      {"plain", R"(<row r="3" ht="20.5" hidden="1" customFormat="1" s="4">)", 20.5, true, 4u, 2},
      {"single quotes", R"(<row r='3' ht='20.5' hidden='true' customFormat='true' s='4'>)", 20.5, true, 4u,
       2},
      {"line breaks", "<row\n r=\"3\"\n\tht=\"20.5\"\r\n hidden=\"1\">", 20.5, true, std::nullopt, 2},
      {"spaces around =", R"(<row r = "3" ht ="20.5" hidden= "1">)", 20.5, true, std::nullopt, 2},
      {"references", R"(<row r="&#51;" ht="2&#48;.5" hidden="&#49;" customFormat="1" s="&#52;">)", 20.5, true,
       4u, 2},
      {"first of a repeat", R"(<row r="3" ht="20.5" ht="30">)", 20.5, false, std::nullopt, 2},
      {"prefixed names", R"(<row x:r="3" x:ht="20.5">)", 20.5, false, std::nullopt, 2},
      {"namespace declarations are no attributes", R"(<row xmlns:r="urn:r" xmlns:ht="urn:ht">)", std::nullopt,
       false, std::nullopt, 0},
      {"style without customFormat", R"(<row r="3" s="4">)", std::nullopt, false, std::nullopt, 2},
      {"out-of-range height", R"(<row r="3" ht="500">)", std::nullopt, false, std::nullopt, 2},
      {"a reference that does not resolve is no value", R"(<row r="3" ht="&bogus;">)", std::nullopt, false,
       std::nullopt, 2},
      // Numbers in every shape: digits alone, or read as the full reader does.
      {"leading zeros", R"(<row r="0003" customFormat="1" s="004">)", std::nullopt, false, 4u, 2},
      {"a plus sign", R"(<row r="+3" customFormat="1" s="+4">)", std::nullopt, false, 4u, 2},
      {"spaces around a number", R"(<row r=" 3" customFormat="1" s="4 ">)", std::nullopt, false, 0u, 0},
      {"nine digits, clamped", R"(<row r="3" customFormat="1" s="999999999">)", std::nullopt, false,
       999999999u, 2},
      {"ten digits, too many for a number", R"(<row r="3" customFormat="1" s="9999999999">)", std::nullopt,
       false, 0u, 2},
      {"a row past the last, clamped", R"(<row r="9999999" customFormat="1" s="1">)", std::nullopt, false, 1u,
       1048575},
      {"no digits", R"(<row r="" customFormat="1" s="x">)", std::nullopt, false, 0u, 0},
  };
  for (const Case& c : cases) {
    // The cell has no r, so the place where it is found shows which row number was read from the
    // tag. Its formula stays the same in each case.
    const std::string rows = c.row_tag + R"(<c><f t="shared" si="2" ref="A3:A9">1+1</f><v>2</v></c></row>)";
    SheetFixture f;
    // The root is built here and not by read_rows because the case with prefixed names needs x to
    // be declared.
    const std::string xml = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")"
                            R"( xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                            "<sheetData>" +
                            rows + "</sheetData></worksheet>";
    auto sheet = read_worksheet("S", "xl/worksheets/sheet1.xml", xml, f.pool);
    ASSERT_TRUE(sheet.has_value()) << c.name << ": " << display(sheet.error());
    const auto info = sheet->rows.find(c.row);
    // The row map has an entry only when at least one setting was accepted, so a case without
    // settings must leave no entry at all.
    const bool recorded = c.height || c.hidden || c.style;
    ASSERT_EQ(info != sheet->rows.end(), recorded) << c.name;
    if (recorded) {
      EXPECT_EQ(info->second.height, c.height) << c.name;
      EXPECT_EQ(info->second.hidden, c.hidden) << c.name;
      EXPECT_EQ(info->second.style, c.style) << c.name;
    }
    const auto stored = cell_at(*sheet, c.row, 0);
    ASSERT_TRUE(stored && stored->formula) << c.name;
    EXPECT_EQ(*stored->formula, (CellFormula{"1+1", FormulaKind::shared(2, "A3:A9")})) << c.name;
  }
  // The formula tag's own shapes.
  const auto f = read_rows(
      R"(<row r="1"><c r="A1"><f t='shared' si = '5' ref="A1:A2"/></c>)"
      R"(<c r="B1"><f t="sh&#97;red" si="&#54;"/></c><c r="C1"><f ref="C1:C2" t="array">1</f></c></row>)");
  // Single quotes and spaces around the equals sign change nothing, and a formula without text
  // still keeps its kind, index and range.
  EXPECT_EQ(cell(f, "A1").formula->kind, FormulaKind::shared(5, "A1:A2"));
  // References are resolved before the type is compared: sh&#97;red is read as shared and &#54; as
  // 6.
  EXPECT_EQ(cell(f, "B1").formula->kind, FormulaKind::shared(6, std::nullopt));
  EXPECT_EQ(cell(f, "C1").formula->kind, FormulaKind::array("C1:C2"));
}

TEST(ReadWorksheet, Formulas) {
  const auto f = read_rows(
      R"(<row><c r="B1"><f t="shared" ref="B1:B3" si="0">A1*2</f><v>2</v></c></row>)"
      R"(<row><c r="B2"><f t="shared" si="0"/><v>4</v></c><c r="C2"><f>SUM(A1:A2) &amp; "x"</f></c>)"
      R"(<c r="D2"><f t="dataTable" ref="D2:D3"/></c><c r="E2"><f t="array" ref="E2:E3">{1,2}</f></c>)"
      R"(<c r="F2"><f t="">1</f></c><c r="G2"><f t="normal">1+1</f></c></row>)");
  ASSERT_TRUE(cell(f, "B1").formula.has_value());
  // The first cell of a shared formula carries the text and the range.
  EXPECT_EQ(*cell(f, "B1").formula, (CellFormula{"A1*2", FormulaKind::shared(0, "B1:B3")}));
  EXPECT_EQ(cell(f, "B1").value, StoredValue::num(2));
  // A later cell of the group has just the index. Its text is left empty and not worked out from
  // the first cell.
  EXPECT_EQ(*cell(f, "B2").formula, (CellFormula{"", FormulaKind::shared(0, std::nullopt)}));
  EXPECT_EQ(*cell(f, "C2").formula, (CellFormula{"SUM(A1:A2) & \"x\"", FormulaKind::normal()}));
  // A type without a kind of its own keeps its name, so it is not lost or mistaken for a normal
  // formula.
  EXPECT_EQ(cell(f, "D2").formula->kind, FormulaKind::other_kind("dataTable"));
  EXPECT_EQ(*cell(f, "E2").formula, (CellFormula{"{1,2}", FormulaKind::array("E2:E3")}));
  EXPECT_EQ(cell(f, "F2").formula->kind, FormulaKind::other_kind(""));
  // The type normal, written out, equals a formula without a type.
  EXPECT_EQ(cell(f, "G2").formula->kind, FormulaKind::normal());
  const auto cells = f.sheet.cells.size();
  EXPECT_EQ(cells, 7u);
}

TEST(ReadWorksheet, SheetSettings) {
  const auto f = read_rows(
      "", 0,
      R"(<dimension ref="A1:C3"/><sheetViews><sheetView showGridLines="FALSE"><pane xSplit="20000" ySplit="2" )"
      R"(topLeftCell="A3"/></sheetView></sheetViews><sheetFormatPr defaultRowHeight="15" baseColWidth="x" )"
      R"(defaultColWidth="300" customHeight="true"/><cols><col min="0" max="3"/><col min="5" max="3"/>)"
      R"(<col min="1" max="20000" width="9.5" hidden="1" style="4"/><col min="2"/></cols>)",
      R"(<mergeCells><mergeCell ref="A1"/><mergeCell ref="B2:A1"/><mergeCell ref="A1:B2"/><mergeCell ref=" C3 : D4 "/></mergeCells>)");
  EXPECT_EQ(f.sheet.dimension, "A1:C3");
  // Here FALSE in capitals turns the grid lines off.
  EXPECT_FALSE(f.sheet.show_grid_lines);
  ASSERT_TRUE(f.sheet.pane.has_value());
  // A split of 20000 is out of range and becomes 0, while the vertical split of the same pane is
  // kept.
  EXPECT_EQ(f.sheet.pane->x_split, 0.0);
  EXPECT_EQ(f.sheet.pane->y_split, 2.0);
  EXPECT_EQ(f.sheet.pane->top_left, (CellKey{2, 0}));
  // A pane without a state is split, not frozen.
  EXPECT_EQ(f.sheet.pane->state, "split");
  EXPECT_EQ(f.sheet.format.default_row_height, 15.0);
  // A setting that is no number, or is out of range like the width of 300 below, is left unset,
  // and its neighbours are still read.
  EXPECT_FALSE(f.sheet.format.base_column_width.has_value());
  EXPECT_FALSE(f.sheet.format.default_column_width.has_value());
  EXPECT_TRUE(f.sheet.format.custom_height);
  // Three of the four are dropped: one starts at 0 although columns count from 1, one ends before
  // it starts, and one has no end.
  ASSERT_EQ(f.sheet.cols.size(), 1u);
  EXPECT_EQ(f.sheet.cols[0].first, 0u);
  // The range 1 to 20000 is cut to the last column, 16383 when counted from 0.
  EXPECT_EQ(f.sheet.cols[0].last, 16383u);
  EXPECT_EQ(f.sheet.cols[0].width, 9.5);
  EXPECT_TRUE(f.sheet.cols[0].hidden);
  EXPECT_EQ(f.sheet.cols[0].style, 4u);
  // A1 alone is no range and B2:A1 is reversed, so both are dropped. Spaces around the two corners
  // are accepted.
  ASSERT_EQ(f.sheet.merges.size(), 2u);
  EXPECT_EQ(f.sheet.merges[0], (std::pair{CellKey{0, 0}, CellKey{1, 1}}));
  EXPECT_EQ(f.sheet.merges[1], (std::pair{CellKey{2, 2}, CellKey{3, 3}}));
}

TEST(ReadWorksheet, GridLinesStayOnForOtherValues) {
  // The word no is not one of the values for false, so the default stays.
  const auto f = read_rows("", 0, R"(<sheetViews><sheetView showGridLines="no"/></sheetViews>)");
  EXPECT_TRUE(f.sheet.show_grid_lines);
  EXPECT_FALSE(f.sheet.pane.has_value());
}

TEST(ReadWorksheet, PrefixedElementsAndNoRoot) {
  StringPool pool;
  const auto sheet = read_worksheet(
      "S", "xl/worksheets/sheet1.xml",
      R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>)"
      R"(<x:row r="2"><x:c r="B2" x:t="b"><x:v>1</x:v></x:c></x:row></x:sheetData></x:worksheet>)",
      pool);
  ASSERT_TRUE(sheet.has_value());
  // The prefix is kept with its colon, ready to be put before an element name.
  EXPECT_EQ(sheet->sheet_data_prefix, "x:");
  // Attributes are matched without their prefix: x:t makes the cell a boolean, so 1 is true.
  EXPECT_EQ(cell_at(*sheet, 1, 1)->value, StoredValue::boolean(true));

  // A comment alone is no root element, and this is reported as an error and not as an empty
  // sheet.
  const auto empty = read_worksheet("S", "xl/worksheets/sheet1.xml", "<!-- nothing -->", pool);
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(display(empty.error()), "xml in xl/worksheets/sheet1.xml: worksheet part has no root element");
}

TEST(ReadWorksheet, CellLimit) {
  // Loading under a tighter limit shows the check without four million cells.
  const std::string rows = "<row><c/><c/></row><row><c/><c/><c/></row>";
  LoadLimits limits;
  limits.cells_per_sheet = 5;
  StringPool pool;
  // Two and three cells reach the limit of five exactly, which is allowed. The added row has no
  // cells and does not count.
  const auto full = read_worksheet(
      "S", "p", "<worksheet><sheetData>" + rows + "<row/></sheetData></worksheet>", pool, limits);
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->cells.size(), 5u);
  // The sixth cell is refused although it is empty: cells count whether or not they hold a value.
  const auto over = read_worksheet(
      "S", "p", "<worksheet><sheetData>" + rows + "<row><c/></row></sheetData></worksheet>", pool, limits);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(display(over.error()), "too large: cells in one sheet limit=5 saw=6");
  EXPECT_EQ(LoadLimits{}.cells_per_sheet, 4000000u);
}

TEST(ParseRangeRef, Table) {
  // The result is the first and last corner, both included and counted from 0. A single cell has
  // to be written as a range, as in B2:B2.
  EXPECT_EQ(parse_range_ref("A1:B2"), (std::pair{CellKey{0, 0}, CellKey{1, 1}}));
  EXPECT_EQ(parse_range_ref("B2:B2"), (std::pair{CellKey{1, 1}, CellKey{1, 1}}));
  EXPECT_EQ(parse_range_ref("A1"), std::nullopt);
  EXPECT_EQ(parse_range_ref("B2:A1"), std::nullopt);
  // Both directions must run forward. Here the columns do, but row 2 comes before row 1.
  EXPECT_EQ(parse_range_ref("A2:B1"), std::nullopt);
  // XFE is one column past XFD, the last one.
  EXPECT_EQ(parse_range_ref("A1:XFE1"), std::nullopt);
}

}  // namespace
}  // namespace zuzi_dez

namespace zuzi_dez {
namespace {

// Cells in the common form are read straight from their bytes; near misses
// go the general way. Either way the cell is the same.
TEST(ReadWorksheet, PlainCellsAndTheirNearMisses) {
  struct Case {
    // The r attribute may be missing or unusable, since the first cell of row 1 lands at A1
    // anyway.
    std::string xml;  // one cell, at A1
    StoredValue value;
    std::uint32_t style = 0;
    // None means that the cell has no formula at all.
    std::optional<std::string> formula;
  };
  // Of repeated attributes, v elements and f elements the first counts, and f may come before or
  // after v. Two shared strings are loaded, so s1 is found at position 1 while fresh is new and
  // gets position 2. A reference or line end in a value must give the resolved text on either
  // path: 1&#48; is 10, and a lone carriage return becomes a line feed.
  const Case cases[] = {
      {R"(<c r="A1"><v>1.5</v></c>)", StoredValue::num(1.5)},
      {R"(<c><v>-2E+3</v></c>)", StoredValue::num(-2000)},
      {R"(<c r="A1" s="3"><v>7</v></c>)", StoredValue::num(7), 3},
      {R"(<c r="A1" t="s"><v>1</v></c>)", StoredValue::shared_string(1)},
      {R"(<c r="A1" t="b"><v>0</v></c>)", StoredValue::boolean(false)},
      {R"(<c r="A1" t="e"><v>#DIV/0!</v></c>)", StoredValue::err("#DIV/0!")},
      {R"(<c r="A1"><v></v></c>)", StoredValue::empty()},
      {R"(<c r="A1"><v> 4 </v></c>)", StoredValue::num(4)},
      // Near misses: a reference, a line end, white space in the tags,
      // another prefix, a formula, an inline string.
      {R"(<c r="A1"><v>1&#48;</v></c>)", StoredValue::num(10)},
      {R"(<c r="A1" t="e"><v>#N/A&amp;</v></c>)", StoredValue::err("#N/A&")},
      {"<c r=\"A1\" t=\"e\"><v>#N/A\r</v></c>", StoredValue::err("#N/A\n")},
      {R"(<c r="A1"><v >5</v ></c >)", StoredValue::num(5)},
      {R"(<c r="A1"><x:v xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">6</x:v></c>)",
       StoredValue::num(6)},
      {R"(<c r="A1"><f>1+1</f><v>2</v></c>)", StoredValue::num(2), 0, "1+1"},
      {R"(<c r="A1"><v>3</v><f>1+2</f></c>)", StoredValue::num(3), 0, "1+2"},
      {R"(<c r="A1"><f>B1+1</f></c>)", StoredValue::empty(), 0, "B1+1"},
      {R"(<c r="A1"><f></f><v>4</v></c>)", StoredValue::num(4), 0, ""},
      {R"(<c r="A1"><f> SUM(B1:B9) </f><v>4</v></c>)", StoredValue::num(4), 0, " SUM(B1:B9) "},
      {R"(<c r="A1"><f>B1&lt;2</f><v>1</v></c>)", StoredValue::num(1), 0, "B1<2"},
      {R"(<c r="A1"><f>1+1</f> <v>2</v></c>)", StoredValue::num(2), 0, "1+1"},
      {R"(<c r="A1"><f>1+1</f><v>2</v><v>3</v></c>)", StoredValue::num(2), 0, "1+1"},
      {R"(<c r="A1"><f>1+1</f><f>1+2</f><v>2</v></c>)", StoredValue::num(2), 0, "1+1"},
      {R"(<c r="A1"><f t="normal">1+3</f><v>4</v></c>)", StoredValue::num(4), 0, "1+3"},
      {R"(<c r="A1"><f>1+4</f ><v>5</v></c>)", StoredValue::num(5), 0, "1+4"},
      {"<c r=\"A1\"><f>1+\r\n5</f><v>6</v></c>", StoredValue::num(6), 0, "1+\n5"},
      {R"(<c r="A1" t="str"><f>"s"&amp;1</f><v>s1</v></c>)", StoredValue::shared_string(1), 0, R"("s"&1)"},
      {R"(<c r="A1" t="inlineStr"><is><t>s0</t></is></c>)", StoredValue::shared_string(0)},
      {R"(<c r="A1"><v>8</v><!-- note --></c>)", StoredValue::num(8)},
      {R"(<c r="A1" t="inlineStr"><is><t>s1</t></is></c>)", StoredValue::shared_string(1)},
      {R"(<c r="A1" t="inlineStr"><is><t>fresh</t></is></c>)", StoredValue::shared_string(2)},
      {R"(<c r="A1" t="inlineStr"><is><t xml:space="preserve">s0</t></is></c>)",
       StoredValue::shared_string(0)},
      {R"(<c r="A1" t="inlineStr"><is><r><t>s</t></r><r><t>1</t></r></is></c>)",
       StoredValue::shared_string(1)},
      {R"(<c r="A1" t="inlineStr"><is><t>s&#49;</t></is></c>)", StoredValue::shared_string(1)},
      {R"(<c r="A1" t="inlineStr"><v>s1</v></c>)", StoredValue::empty()},
      {R"(<c r="A1"><is><t>s1</t></is></c>)", StoredValue::empty()},
      // Attributes in other shapes: order, quotes, white space, repeats,
      // prefixes, no separating space.
      {R"(<c t="s" s="2" r="A1"><v>1</v></c>)", StoredValue::shared_string(1), 2},
      {R"(<c r='A1' t='b'><v>1</v></c>)", StoredValue::boolean(true)},
      {"<c\n\tr=\"A1\"\r\n s=\"4\" ><v>9</v></c>", StoredValue::num(9), 4},
      {R"(<c r = "A1" t ="s"><v>0</v></c>)", StoredValue::shared_string(0)},
      {R"(<c r="A1" s="5" s="6"><v>2</v></c>)", StoredValue::num(2), 5},
      {R"(<c x:r="A1" xmlns:x="urn:x" t="b"><v>1</v></c>)", StoredValue::boolean(true)},
      {R"(<c r="A1"t="b"><v>1</v></c>)", StoredValue::boolean(true)},
      {R"(<c r="A1" x="9" s="2"><v>1</v></c>)", StoredValue::num(1), 2},
      {R"(<c r="A1" s="2" r="B1" t="b"><v>1</v></c>)", StoredValue::boolean(true), 2},
      {R"(<c r="A1" s="2" s="3"><v>1</v></c>)", StoredValue::num(1), 2},
      {R"(<c r="A1" rr="B1" s="2"><v>1</v></c>)", StoredValue::num(1), 2},
      {R"(<c r="A1"  s="2"><v>1</v></c>)", StoredValue::num(1), 2},
      // Empty cells, and values that hold references.
      {R"(<c r="A1" s="3"/>)", StoredValue::empty(), 3},
      {R"(<c r="A1" s="3" />)", StoredValue::empty(), 3},
      {R"(<c r="A1" t="b"/>)", StoredValue::empty()},
      {R"(<c r="A1" s="&#51;"><v>1</v></c>)", StoredValue::num(1), 3},
      {R"(<c r="A1" t="&#98;"><v>1</v></c>)", StoredValue::boolean(true)},
      {R"(<c r="A1" t="b" s="x>"><v>1</v></c>)", StoredValue::boolean(true)},
  };
  for (const Case& c : cases) {
    // Adds the cell's XML to failure messages, since the cases have no names.
    SCOPED_TRACE(c.xml);
    const auto f = read_rows(fmt::format(R"(<row r="1">{}</row>)", c.xml), 2);
    const StoredCell got = cell(f, "A1");
    EXPECT_EQ(got.value, c.value);
    EXPECT_EQ(got.style, c.style);
    // Only the text is compared here; the kinds of formula have tests of their own.
    EXPECT_EQ(got.formula ? std::optional<std::string>(got.formula->text) : std::nullopt, c.formula);
    // The cell remembers its whole element.
    ASSERT_TRUE(got.source.has_value());
    // Offset and length refer to the text of the part that the sheet keeps. They must span the
    // cell from its start tag to the end of its end tag, with the original spelling, quotes and
    // comments.
    EXPECT_EQ(f.sheet.part->substr(got.source->offset, got.source->length), c.xml);
  }
}

TEST(ReadWorksheet, BrokenPlainCellsAreErrors) {
  // The quick path must notice a wrong end tag, a missing one or a malformed start tag just as the
  // general path does. One case closes the row and the sheet data properly and then ends the root
  // under a wrong name.
  for (const std::string xml :
       {R"(<c><v>1</w></c>)", R"(<c><v>1</v></d>)", R"(<c><v>1</v>)", R"(<c><f>1</g></c>)",
        R"(<c><f>1</f></d>)", R"(<c><f>1</f><v>1</w></c>)", R"(<c><v>1</v></c></row></sheetData></x>)",
        R"(<c r="A1"/ >)", R"(<c r="A1"<v>1</v></c>)", R"(<c r="A1><v>1</v></c>)", R"(<c r="A1" / >)"}) {
    SCOPED_TRACE(xml);
    StringPool pool;
    // The part is built here because read_rows expects a successful load.
    const std::string part =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row>)" +
        xml + "</row></sheetData></worksheet>";
    const auto sheet = read_worksheet("S", "xl/worksheets/sheet1.xml", part, pool);
    ASSERT_FALSE(sheet.has_value());
    // The kind of error matters too: broken markup must be reported as an XML error and not, for
    // example, as a limit.
    EXPECT_TRUE(sheet.error().is<WorkbookError::Xml>()) << display(sheet.error());
  }
}

}  // namespace
}  // namespace zuzi_dez
