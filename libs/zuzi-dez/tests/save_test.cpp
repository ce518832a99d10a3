/*
 * Follows a workbook through load, edit, save and reload. Tests that look at one sheet call
 * write_worksheet and compare its text; those that look at the package call write_workbook and
 * read a part or load the result again. Cells and rows that were not edited are expected as their
 * original bytes, edited ones in the writer's own form. compare_workbooks then tells whether the
 * reloaded model matches, and the last test checks its messages.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/zip_builder.hpp"
#include "zuzi_dez/edit.hpp"
#include "zuzi_dez/save.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez {
namespace {

// Builds a package that is not deflated and loads it. A failed load is reported with the loader's
// own message.
Workbook load_parts(const testing::WorkbookParts& parts) {
  auto workbook = load_workbook(testing::workbook_zip(parts).build());
  EXPECT_TRUE(workbook.has_value()) << (workbook ? "" : display(workbook.error()));
  return std::move(*workbook);
}

// Gives the text of a single sheet without building a package, so its bytes can be searched
// directly.
std::string sheet_part(const Workbook& workbook, std::size_t sheet) {
  auto text = write_worksheet(workbook.sheets[sheet], workbook.pool);
  EXPECT_TRUE(text.has_value());
  return text ? *text : std::string{};
}

std::string part_text(const velm_opc::Bytes& package, std::string_view name) {
  const auto archive = velm_opc::open_zip(package);
  EXPECT_TRUE(archive.has_value());
  const auto bytes = velm_opc::read_part(*archive, name);
  EXPECT_TRUE(bytes.has_value());
  return bytes ? std::string(velm_opc::as_text(*bytes)) : std::string{};
}

TEST(WriteWorkbook, UnchangedAndUndoneSavesAreTheOpenedBytes) {
  testing::WorkbookParts parts;
  parts.sheets = {{"S", R"(<row r="1"><c r="A1"><v>1</v></c></row>)"}};
  const auto bytes = testing::workbook_zip(parts).build();
  Workbook workbook = *load_workbook(bytes);
  EXPECT_EQ(*write_workbook(workbook), bytes);
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 0, 0, CellEdit::Number{2}));
  // The edit has to show in the bytes, or the equality after the undo would prove nothing.
  EXPECT_NE(*write_workbook(workbook), bytes);
  ASSERT_TRUE(undo_cell_edit(workbook));
  EXPECT_EQ(*write_workbook(workbook), bytes);
}

TEST(WriteWorksheet, KeepsSourceCellsAndGeneratesEditedOnes) {
  testing::WorkbookParts parts;
  parts.shared_strings = "<si><t>shared</t></si>";
  // The odd spacing and the x="keep" in B1 would not survive being written anew, so they show that
  // a cell next to edited ones is copied. Row 4 has no cells and closes itself, row 5 has text in
  // several runs, and row 9 holds just a comment.
  parts.sheets = {{"S",
                   R"(<row r="1" spans="1:3" ht="20" customHeight="1"><c r="A1" s="1" t="s"><v>0</v></c>)"
                   R"(<c r="B1"  x="keep" ><v>1</v></c></row><row r="4" ht="30" customHeight="1"/>)"
                   R"(<row r="5"><c r="C5" t="inlineStr"><is><r><t>ri</t></r><r><t>ch</t></r></is></c></row>)"
                   R"(<row r="9" ht="12" customHeight="1"> <!-- kept --> </row>)"}};
  Workbook workbook = load_parts(parts);
  // "shared" is already text 0 of the file, so C1 refers to it instead of holding its own copy.
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 0, 2, CellEdit::Text{"shared"}));
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 6, 1, CellEdit::Text{" new "}));
  // An empty text is still a value and gets an inline string. It is not the same as
  // CellEdit::Empty, used on A1 below, which leaves a cell with its style and no content.
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 6, 2, CellEdit::Text{""}));
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 6, 3, CellEdit::Bool{true}));
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 6, 4, CellEdit::Number{0.1 + 0.2}));
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 6, 5, CellEdit::Formula{"A1&\"<x>\""}));
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 0, 0, CellEdit::Empty{}));
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 3, 0, CellEdit::Number{-5}));
  const std::string part = sheet_part(workbook, 0);
  // Row 1 mixes both treatments: A1 is emptied but keeps s="1", B1 is copied with its spacing, and
  // C1 is added at the end. The row's own attributes stay.
  EXPECT_NE(
      part.find(
          R"(<row r="1" spans="1:3" ht="20" customHeight="1"><c r="A1" s="1"/><c r="B1"  x="keep" ><v>1</v></c><c r="C1" t="s"><v>0</v></c></row>)"),
      std::string::npos)
      << part;
  // The self-closed row is opened to take the new cell and keeps its height.
  EXPECT_NE(part.find(R"(<row r="4" ht="30" customHeight="1"><c r="A4"><v>-5</v></c></row>)"),
            std::string::npos)
      << part;
  // Row 5 has no edit, so its runs stay as they were instead of being joined into one text.
  EXPECT_NE(part.find(R"(<c r="C5" t="inlineStr"><is><r><t>ri</t></r><r><t>ch</t></r></is></c>)"),
            std::string::npos);
  // A row element without cells is copied whole, content and end tag included.
  EXPECT_NE(part.find(R"(</row><row r="9" ht="12" customHeight="1"> <!-- kept --> </row></sheetData>)"),
            std::string::npos)
      << part;
  // Row 7 did not exist and is made from the edits, its cells in column order. The spaces around "
  // new " need xml:space="preserve". In the formula &, < and > are escaped, but the quotes can
  // stay in element text.
  EXPECT_NE(
      part.find(R"(<row r="7"><c r="B7" t="inlineStr"><is><t xml:space="preserve"> new </t></is></c>)"
                R"(<c r="C7" t="inlineStr"><is><t></t></is></c><c r="D7" t="b"><v>1</v></c>)"
                R"(<c r="E7"><v>0.30000000000000004</v></c><c r="F7"><f>A1&amp;"&lt;x&gt;"</f></c></row>)"),
      std::string::npos)
      << part;
  // The package reads back as the model it came from.
  const auto saved = write_workbook(workbook);
  ASSERT_TRUE(saved.has_value());
  const auto again = load_workbook(*saved);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(compare_workbooks(workbook, *again), std::nullopt);
}

TEST(WriteWorksheet, DimensionFollowsTheUsedRange) {
  StringPool pool;
  // The dimension says A1 although the one cell is B2, so a writer that merely stretched the old
  // range would give A1:F7.
  auto sheet = read_worksheet(
      "S", "p",
      R"(<worksheet><dimension ref="A1"/><sheetData><row r="2"><c r="B2"><v>1</v></c></row></sheetData></worksheet>)",
      pool);
  ASSERT_TRUE(sheet.has_value());
  StoredCell cell;
  cell.value = StoredValue::num(2);
  // Row 6, column 5 is F7. Together with B2 it makes the range B2:F7.
  set_cell(*sheet, 6, 5, cell);
  const auto part = write_worksheet(*sheet, pool);
  ASSERT_TRUE(part.has_value());
  EXPECT_EQ(
      *part,
      R"(<worksheet><dimension ref="B2:F7"/><sheetData><row r="2"><c r="B2"><v>1</v></c></row><row r="7"><c r="F7"><v>2</v></c></row></sheetData></worksheet>)");
}

TEST(WriteWorksheet, PrefixedSheetData) {
  StringPool pool;
  auto sheet =
      read_worksheet("S", "p", R"(<x:worksheet xmlns:x="urn:main"><x:sheetData/></x:worksheet>)", pool);
  ASSERT_TRUE(sheet.has_value());
  // Added to the texts alone: the writer finds a text by position and needs no index entry. No
  // shared strings part holds it, so it is expected inline.
  pool.texts.push_back("kept");
  StoredCell cell;
  cell.value = StoredValue::shared_string(0);
  set_cell(*sheet, 0, 0, cell);
  const auto part = write_worksheet(*sheet, pool);
  ASSERT_TRUE(part.has_value());
  // The document binds its namespace to x and has no default one, so each new element must carry
  // the prefix or it would be in no namespace. The self-closed sheetData is opened to take the
  // row.
  EXPECT_EQ(
      *part,
      R"(<x:worksheet xmlns:x="urn:main"><x:sheetData><x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>kept</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>)");
  // A text the pool does not hold is this program's fault, never file content.
  cell.value = StoredValue::shared_string(9);
  set_cell(*sheet, 0, 1, cell);
  const auto refused = write_worksheet(*sheet, pool);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(display(refused.error()), "internal fault: cell B1 names text 9 of a pool of 1");
}

TEST(WriteWorksheet, RowsNamingOtherRowsAreWrittenOnce) {
  testing::WorkbookParts parts;
  // The cell inside row 2 says it is B9, so the row it stands in and the row it belongs to differ.
  parts.sheets = {{"S", R"(<row r="2"><c r="B9"><v>9</v></c></row><row r="3"><c r="A3"><v>3</v></c></row>)"}};
  Workbook workbook = load_parts(parts);
  // The edit is in another row, so the misplaced cell is handled as an unedited one while the
  // sheet is rewritten.
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 2, 0, CellEdit::Number{4}));
  const std::string part = sheet_part(workbook, 0);
  // The first and last match being the same place means the value is not written twice. The
  // comparison after the reload would catch it being lost.
  EXPECT_EQ(part.find("<v>9</v>"), part.rfind("<v>9</v>")) << part;
  // The row element stays but is empty, as its one cell belongs to row 9.
  EXPECT_NE(part.find(R"(<row r="2"></row>)"), std::string::npos) << part;
  const auto again = load_workbook(*write_workbook(workbook));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(compare_workbooks(workbook, *again), std::nullopt);
}

TEST(WriteWorkbook, EditedSheetsSharingAPartAreRefused) {
  testing::WorkbookParts parts;
  parts.sheets = {{"S", ""}};
  Workbook workbook = load_parts(parts);
  // The copy brings along the name of the part it was read from, so both sheets now point to
  // sheet1.xml.
  workbook.sheets.push_back(workbook.sheets[0]);
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 0, 0, CellEdit::Number{1}));
  EXPECT_TRUE(write_workbook(workbook).has_value());  // one edited sheet: fine
  // With both edited there would be two different texts for one part, and writing either would
  // lose the other's edit.
  ASSERT_TRUE(apply_cell_edit(workbook, 1, 0, 0, CellEdit::Number{1}));
  const auto refused = write_workbook(workbook);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(display(refused.error()),
            "save refused (original untouched): two edited sheets share the part xl/worksheets/sheet1.xml");
}

TEST(WriteWorkbook, AsksForRecalculationOnlyWhenRewriting) {
  testing::WorkbookParts parts;
  parts.sheets = {{"S", ""}};
  Workbook workbook = load_parts(parts);
  ASSERT_TRUE(apply_cell_edit(workbook, 0, 0, 0, CellEdit::Formula{"1+1"}));
  const auto saved = write_workbook(workbook);
  ASSERT_TRUE(saved.has_value());
  const std::string part = part_text(*saved, "xl/workbook.xml");
  // The source has no calcPr, so one is added as the last child of the workbook element.
  EXPECT_NE(part.find(R"(<calcPr fullCalcOnLoad="1"/></workbook>)"), std::string::npos) << part;
  // An existing calcPr gets the flag; its other attributes stay.
  auto zip = testing::ZipBuilder();
  // Built by hand to have a calcPr that says 0. The extLst after it shows that the element is
  // changed in place, not moved to the end.
  zip.add(
      "xl/workbook.xml",
      R"(<workbook xmlns:r="urn:r"><sheets><sheet name="S" r:id="rId1"/></sheets><calcPr calcId="191029" fullCalcOnLoad="0"/><extLst/></workbook>)");
  zip.add("xl/_rels/workbook.xml.rels",
          R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)");
  zip.add("xl/worksheets/sheet1.xml", testing::worksheet_xml(""));
  Workbook other = *load_workbook(zip.build());
  ASSERT_TRUE(apply_cell_edit(other, 0, 0, 0, CellEdit::Number{1}));
  const std::string rewritten = part_text(*write_workbook(other), "xl/workbook.xml");
  EXPECT_NE(rewritten.find(R"(<calcPr calcId="191029" fullCalcOnLoad="1"/><extLst/>)"), std::string::npos)
      << rewritten;
}

TEST(WriteWorkbook, BadCharactersFromAnySourceAreRefused) {
  testing::WorkbookParts parts;
  parts.sheets = {{"S", ""}};
  Workbook workbook = load_parts(parts);
  // A text that no edit could have put there still never reaches the file.
  workbook.pool.texts.push_back(std::string("a\x02", 2));
  StoredCell cell;
  cell.value = StoredValue::shared_string(0);
  set_cell(workbook.sheets[0], 0, 0, cell);
  const auto refused = write_workbook(workbook);
  ASSERT_FALSE(refused.has_value());
  // The message gives the code point, since the character itself could not be seen.
  EXPECT_EQ(display(refused.error()), "cell text holds a character XML cannot carry: U+0002");
}

TEST(CompareWorkbooks, ReportsTheFirstDifference) {
  testing::WorkbookParts parts;
  parts.shared_strings = "<si><t>a</t></si>";
  parts.sheets = {{"S", R"(<row r="2"><c r="B2" t="s"><v>0</v></c></row>)"}, {"T", ""}};
  const Workbook a = load_parts(parts);
  EXPECT_EQ(compare_workbooks(a, a), std::nullopt);
  Workbook moved = load_parts(parts);
  // Taking the cell out returns it, so the same content can be put one row lower. The difference
  // is then the address alone.
  const auto cell = *set_cell(moved.sheets[0], 1, 1, std::nullopt);
  set_cell(moved.sheets[0], 2, 1, cell);
  EXPECT_EQ(compare_workbooks(a, moved), "sheet 0: cell B2 read back as B3");
  Workbook fewer = load_parts(parts);
  fewer.sheets.pop_back();
  // The second workbook's count comes first: 1 sheet read back against 2 in the original.
  EXPECT_EQ(compare_workbooks(a, fewer), "sheets 1 != 2");
  Workbook renamed = load_parts(parts);
  // The first sheet still matches, so the report names sheet 1.
  renamed.sheets[1].name = "U";
  EXPECT_EQ(compare_workbooks(a, renamed), "sheet 1: name differs");
  Workbook more = load_parts(parts);
  // A cell without a value still counts, which makes 2 against 1.
  set_cell(more.sheets[0], 5, 5, StoredCell{});
  EXPECT_EQ(compare_workbooks(a, more), "sheet 0: cells 2 != 1");
  Workbook other_text = load_parts(parts);
  // The cells hold the same position 0 in both workbooks, so this difference is found just by
  // comparing the texts behind it.
  other_text.pool.texts.replace(0, "b");
  EXPECT_EQ(compare_workbooks(a, other_text), "sheet 0: cell B2 differs");
}

}  // namespace
}  // namespace zuzi_dez
