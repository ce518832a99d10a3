// Saving an edited sheet of a deflated package streams its rows through the
// deflate stream: unedited rows go out as the bytes they were read from,
// edited rows are rewritten, and the result is what the whole-text writer
// makes.

#include <gtest/gtest.h>

#include <string>

#include "support/zip_builder.hpp"
#include "velm_opc/raw.hpp"
#include "zuzi_dez/edit.hpp"
#include "zuzi_dez/save.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez {
namespace {

// Two cell formats are needed because row 4 of the sheet uses s="1".
constexpr std::string_view kStyles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>)"
    R"(<fills count="1"><fill><patternFill patternType="none"/></fill></fills>)"
    R"(<borders count="1"><border/></borders>)"
    R"(<cellXfs count="2"><xf numFmtId="0" fontId="0"/><xf numFmtId="10" fontId="0"/></cellXfs></styleSheet>)";

// One row of each kind of cell the reader has a path for.
const std::string kRows[] = {
    R"(<row r="1"><c r="A1"><v>1.5</v></c><c r="B1"><v>-2</v></c><c r="C1"><v>1E+300</v></c></row>)",
    R"(<row r="2"><c r="A2" t="s"><v>0</v></c><c r="B2" t="s"><v>1</v></c></row>)",
    R"(<row r="3"><c r="A3" t="inlineStr"><is><t xml:space="preserve"> in line </t></is></c></row>)",
    R"(<row r="4" spans="1:2"><c r="A4" s="1"><v>0.25</v></c><c r="B4" s="1" t="b"><v>1</v></c></row>)",
    R"(<row r="5"><c r="A5"><f>A1*2</f><v>3</v></c><c r="B5" t="str"><f>"x"&amp;A2</f><v>xa</v></c></row>)",
    R"(<row r="6" ht="20" customHeight="1"><c r="A6" t="e"><v>#N/A</v></c><c r="C6"><v>6</v></c></row>)",
    R"(<row r="7"> <c r="A7"><v>7</v></c> </row>)",
    R"(<row r="8"><c r="A8"><v>8</v></c><c r="B8"><v>9</v></c></row>)",
};

std::string all_rows() {
  std::string rows;
  for (const auto& row : kRows) rows += row;
  return rows;
}

// The shared strings give "a" position 0 and "b" position 1. Row 2 refers to both, and one edit
// below relies on "b" being there already.
velm_opc::Bytes deflated_package() {
  testing::WorkbookParts parts;
  parts.shared_strings = "<si><t>a</t></si><si><t>b</t></si>";
  parts.styles = std::string(kStyles);
  parts.sheets = {{"S", all_rows()}};
  return testing::workbook_zip(parts).deflated().build();
}

// Reads one part back as text and checks that it is still deflated, since a part stored plainly
// would have the same text. The checks are EXPECT with early returns because ASSERT cannot be used
// in a function that returns a value.
std::string deflated_part_text(const velm_opc::Bytes& package, std::string_view name) {
  const auto archive = velm_opc::open_zip(package);
  EXPECT_TRUE(archive.has_value());
  if (!archive) return {};
  const auto index = velm_opc::find_entry(*archive, name);
  EXPECT_TRUE(index.has_value()) << name;
  if (!index) return {};
  EXPECT_EQ(archive->entries[*index].method, 8) << name << " is kept deflated";
  const auto bytes = velm_opc::read_entry(*archive, *index);
  EXPECT_TRUE(bytes.has_value());
  return bytes ? std::string(velm_opc::as_text(*bytes)) : std::string{};
}

TEST(SaveStream, UneditedRowsAreCopiedAndEditedRowsRewritten) {
  struct Case {
    const char* what;
    // Row and column count from zero, so row 0 is the element with r="1".
    std::uint32_t row;
    std::uint32_t col;
    CellEdit edit;
    std::string rewritten;  // the edited row as written
  };
  // Each case pairs one edit with the exact row it must produce. The text "b" is already shared
  // and goes out as position 1, while "new" is not and is written inline. The new formula drops
  // the old cached 3, and the row with white space loses it once rewritten. The last case skips a
  // row number, so row 10 follows row 8 directly.
  const Case cases[] = {
      {"number over a plain cell", 0, 1, CellEdit::Number{4},
       R"(<row r="1"><c r="A1"><v>1.5</v></c><c r="B1"><v>4</v></c><c r="C1"><v>1E+300</v></c></row>)"},
      {"text into the shared-string row", 1, 2, CellEdit::Text{"b"},
       R"(<row r="2"><c r="A2" t="s"><v>0</v></c><c r="B2" t="s"><v>1</v></c><c r="C2" t="s"><v>1</v></c></row>)"},
      {"inline string replaced", 2, 0, CellEdit::Text{"new"},
       R"(<row r="3"><c r="A3" t="inlineStr"><is><t>new</t></is></c></row>)"},
      {"styled cell cleared keeps its style", 3, 0, CellEdit::Empty{},
       R"(<row r="4" spans="1:2"><c r="A4" s="1"/><c r="B4" s="1" t="b"><v>1</v></c></row>)"},
      {"formula with a cached value", 4, 0, CellEdit::Formula{"A1+1"},
       R"(<row r="5"><c r="A5"><f>A1+1</f></c><c r="B5" t="str"><f>"x"&amp;A2</f><v>xa</v></c></row>)"},
      {"row with white space between cells", 6, 1, CellEdit::Number{1},
       R"(<row r="7"><c r="A7"><v>7</v></c><c r="B7"><v>1</v></c></row>)"},
      {"new row after the last", 9, 0, CellEdit::Number{10}, R"(<row r="10"><c r="A10"><v>10</v></c></row>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Loaded afresh for each case, so that an edit is not mixed with those before it and the other
    // rows stay as read.
    auto loaded = load_workbook(deflated_package());
    ASSERT_TRUE(loaded.has_value()) << display(loaded.error());
    Workbook& workbook = *loaded;
    ASSERT_TRUE(apply_cell_edit(workbook, 0, c.row, c.col, c.edit));
    // Made from the same edited model as the package below, which allows the two results to be
    // compared byte for byte.
    const auto whole = write_worksheet(workbook.sheets[0], workbook.pool);
    ASSERT_TRUE(whole.has_value());
    const auto saved = write_workbook(workbook);
    ASSERT_TRUE(saved.has_value()) << display(saved.error());
    const std::string streamed = deflated_part_text(*saved, "xl/worksheets/sheet1.xml");
    // The streamed part is exactly what the whole-text writer makes.
    EXPECT_EQ(streamed, *whole);
    // Equality with the other writer would also hold if both were wrong in the same way, so the
    // edited row is checked against fixed text too.
    EXPECT_NE(streamed.find(c.rewritten), std::string::npos) << streamed;
    // Every row not edited is there as it was read, byte for byte.
    for (std::uint32_t r = 0; r < std::size(kRows); ++r) {
      // The edited row no longer has its old bytes. When the edit adds row 10, no row is skipped
      // and all eight must be found.
      if (r == c.row) continue;
      EXPECT_NE(streamed.find(kRows[r]), std::string::npos) << "row " << r + 1 << " in " << streamed;
    }
    // And the package reads back as the model it came from.
    const auto again = load_workbook(*saved);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(compare_workbooks(workbook, *again), std::nullopt);
    // Cached results such as "xa" in B5 are copied without being worked out again, so the saved
    // workbook asks for a full calculation on load.
    EXPECT_NE(deflated_part_text(*saved, "xl/workbook.xml").find(R"(<calcPr fullCalcOnLoad="1"/>)"),
              std::string::npos);
  }
}

TEST(SaveStream, ManyRowsCrossTheStreamsGatheringSize) {
  // Far more text than the stream gathers before compressing, with an edit
  // near each end.
  std::string rows;
  // Each row has a number and an inline string, and both contain the row number, so a lost,
  // repeated or misplaced row changes the text.
  for (int r = 1; r <= 20000; ++r) {
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
            std::to_string(r) + "</v></c><c r=\"B" + std::to_string(r) + "\" t=\"inlineStr\"><is><t>text " +
            std::to_string(r) + "</t></is></c></row>";
  }
  testing::WorkbookParts parts;
  parts.sheets = {{"S", rows}};
  auto loaded = load_workbook(testing::workbook_zip(parts).deflated().build());
  ASSERT_TRUE(loaded.has_value());
  // This edits A2 and the next line B19999, each one row in from an end, so copied rows lie
  // before, between and after the rewritten ones.
  ASSERT_TRUE(apply_cell_edit(*loaded, 0, 1, 0, CellEdit::Number{-1}));
  ASSERT_TRUE(apply_cell_edit(*loaded, 0, 19998, 1, CellEdit::Text{"last but one"}));
  const auto whole = write_worksheet(loaded->sheets[0], loaded->pool);
  ASSERT_TRUE(whole.has_value());
  // Guards the test itself: if the rows shrank below 1 MiB, the comparison could pass without
  // enough text to show anything.
  ASSERT_GT(whole->size(), std::size_t{1} << 20);
  const auto saved = write_workbook(*loaded);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(deflated_part_text(*saved, "xl/worksheets/sheet1.xml"), *whole);
  const auto again = load_workbook(*saved);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(compare_workbooks(*loaded, *again), std::nullopt);
}

TEST(SaveStream, ATextMissingFromThePoolIsAnInternalFaultNotFileContent) {
  // Both kinds of package are tried, because the fault has to stop the save whether the sheet is
  // streamed through deflate or not.
  for (const bool deflate : {false, true}) {
    SCOPED_TRACE(deflate ? "deflated package" : "stored package");
    testing::WorkbookParts parts;
    parts.sheets = {{"S", R"(<row r="1"><c r="A1"><v>1</v></c></row>)"}};
    auto zip = testing::workbook_zip(parts);
    if (deflate) zip.deflated();
    auto loaded = load_workbook(zip.build());
    ASSERT_TRUE(loaded.has_value());
    StoredCell cell;
    // The package has no shared strings, so its pool is empty and any position is a miss. An edit
    // takes a text, not a position, so the cell is put in with set_cell.
    cell.value = StoredValue::shared_string(9);
    set_cell(loaded->sheets[0], 1, 0, cell);
    const auto saved = write_workbook(*loaded);
    ASSERT_FALSE(saved.has_value());
    ASSERT_TRUE(saved.error().is<WorkbookError::Internal>());
    // The address in the message is that of the cell: row 1, column 0 is A2.
    EXPECT_EQ(display(saved.error()), "internal fault: cell A2 names text 9 of a pool of 0");
  }
}

}  // namespace
}  // namespace zuzi_dez
