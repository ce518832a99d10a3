// Format changes of cells: the records they add or reuse, their undo, and
// the styles part a save writes, read back by us and by openpyxl.

#include "zuzi_dez/format_edit.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/openpyxl.hpp"
#include "support/zip_builder.hpp"
#include "zuzi_dez/edit.hpp"
#include "zuzi_dez/save.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez {
namespace {

// Two fonts (the second bold), three formats; A1 plain, B1 bold, C1 "0.00".
constexpr std::string_view kStyles =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font>)"
    R"(<font><b/><sz val="11"/><name val="Calibri"/></font></fonts>)"
    R"(<fills count="1"><fill><patternFill patternType="none"/></fill></fills>)"
    R"(<borders count="1"><border/></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
    R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/>)"
    R"(<xf numFmtId="2" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>)"
    R"(</styleSheet>)";

// Loads a one-sheet workbook whose cells A1, B1 and C1 use formats 0, 1 and 2 of kStyles. A1 has
// no s attribute, which means format 0.
Workbook book(std::string_view styles = kStyles) {
  testing::WorkbookParts parts;
  parts.styles = std::string(styles);
  parts.sheets = {{"S", R"(<row r="1"><c r="A1"><v>1.5</v></c><c r="B1" s="1"><v>2</v></c>)"
                        R"(<c r="C1" s="2"><v>3</v></c></row>)"}};
  auto workbook = load_workbook(testing::workbook_zip(parts).build());
  EXPECT_TRUE(workbook.has_value()) << (workbook ? "" : display(workbook.error()));
  return std::move(*workbook);
}

std::uint32_t style_of(const Workbook& workbook, std::uint32_t row, std::uint32_t col) {
  // An absent cell counts as a default StoredCell, so this cannot tell a missing cell from one
  // with the default style. Tests that care ask cell_at.
  return cell_at(workbook.sheets[0], row, col).value_or(StoredCell{}).style;
}

// One change to one cell of row 1 on a fresh book, with the look and the record counts expected
// afterwards. The counts start at two fonts and three formats, so a larger number means that a
// record was added.
struct EditFormatCase {
  const char* name;
  CellFormatChange change;
  std::uint32_t col;
  bool bold;
  bool italic;
  std::string code;   // the cell's number format code afterwards
  std::size_t fonts;  // records after the change
  std::size_t formats;
  const char* own_code = nullptr;  // a format code of the workbook's own, set with the change
};

TEST(ApplyCellFormat, EachChangeSetsItsPartAndKeepsTheRest) {
  // A record is added only if no equal one exists. Bold on A1 finds both font 1 and format 1, so
  // nothing grows. Bold on C1 finds the font, but no format joins it with "0.00", so formats go
  // from 3 to 4.
  const std::array<EditFormatCase, 6> cases{{
      {"bold on a plain cell reuses the bold font", {.bold = true}, 0, true, false, "General", 2, 3},
      {"bold off a bold cell gives the plain format back", {.bold = false}, 1, false, false, "General", 2, 3},
      {"italic adds a font and a format", {.italic = true}, 0, false, true, "General", 3, 4},
      {"bold keeps the number format", {.bold = true}, 2, true, false, "0.00", 2, 4},
      {"a built-in number format keeps the font", {.number_format_id = 10}, 1, true, false, "0.00%", 2, 4},
      {"a code of our own takes id 164", {}, 0, false, false, "#,##0.000", 2, 4, "#,##0.000"},
  }};
  for (const EditFormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh workbook for each case, as records added by one case would change the counts of the
    // next.
    Workbook workbook = book();
    CellFormatChange change = c.change;
    if (c.own_code != nullptr) change.number_format_code = c.own_code;
    ASSERT_TRUE(apply_cell_format(workbook, 0, {0, c.col}, {0, c.col}, change));
    const std::uint32_t style = style_of(workbook, 0, c.col);
    const CellFont font = font_for_xf(workbook.styles, style);
    EXPECT_EQ(font.bold, c.bold);
    EXPECT_EQ(font.italic, c.italic);
    // No code for a format is read as "General", which is how the plain cells are listed in the
    // table.
    EXPECT_EQ(format_code_for_xf(workbook.styles, style).value_or("General"), c.code);
    EXPECT_EQ(workbook.styles.fonts.size(), c.fonts);
    EXPECT_EQ(workbook.styles.cell_formats.size(), c.formats);
    EXPECT_EQ(workbook.undo.size(), 1U);
  }
}

TEST(ApplyCellFormat, ARangeIsOneStepThatUndoes) {
  Workbook workbook = book();
  // The corners are given as row and column, here the lower right one first. The range is A1:B2
  // all the same.
  ASSERT_TRUE(apply_cell_format(workbook, 0, {1, 1}, {0, 0}, {.italic = true}));
  ASSERT_EQ(workbook.undo.size(), 1U);
  // One step holds an entry for each cell, blanks included, since a blank needs a stored cell to
  // carry its style.
  EXPECT_EQ(workbook.undo.back().entries.size(), 4U) << "A1, B1 and the blanks A2, B2";
  EXPECT_TRUE(font_for_xf(workbook.styles, style_of(workbook, 1, 0)).italic) << "a styled blank";
  EXPECT_TRUE(font_for_xf(workbook.styles, style_of(workbook, 0, 1)).bold) << "B1 stays bold";
  ASSERT_TRUE(undo_cell_edit(workbook));
  // Undo puts back the style index from before, which is the bold format 1 that B1 was read with.
  EXPECT_EQ(style_of(workbook, 0, 1), 1U);
  EXPECT_FALSE(cell_at(workbook.sheets[0], 1, 0)) << "the blank goes again";
  const auto unchanged = write_workbook(workbook);
  ASSERT_TRUE(unchanged);
}

TEST(ApplyCellFormat, RefusedWithoutAStylesPartOrSheet) {
  Workbook bare = book("");
  const auto refused = apply_cell_format(bare, 0, {0, 0}, {0, 0}, {.bold = true});
  ASSERT_FALSE(refused);
  // The refusal comes when the format is applied, not later at the save, and it leaves no undo
  // step behind.
  EXPECT_TRUE(std::holds_alternative<WorkbookError::SaveRefused>(refused.error().value));
  EXPECT_TRUE(bare.undo.empty());
  Workbook workbook = book();
  EXPECT_FALSE(apply_cell_format(workbook, 3, {0, 0}, {0, 0}, {.bold = true}));
  // The first cell is inside the grid and the last one just past it, so both ends of the range
  // have to be checked.
  EXPECT_FALSE(apply_cell_format(workbook, 0, {0, 0}, {0, kLastColumn + 1}, {.bold = true}));
  EXPECT_EQ(workbook.styles.fonts.size(), 2U);
}

std::string part_text(const velm_opc::Bytes& package, std::string_view name) {
  const auto archive = velm_opc::open_zip(package);
  EXPECT_TRUE(archive.has_value());
  // A part that cannot be read gives an empty string, so a search in it fails in the test that
  // asked.
  const auto bytes = velm_opc::read_part(*archive, name);
  return bytes ? std::string(velm_opc::as_text(*bytes)) : std::string{};
}

// Gives A1 a new font, B1 a format code of the workbook's own and C1 a built-in one, then saves.
// The package goes out through `saved` and the edited workbook is returned, so that a test can
// compare the two.
Workbook formatted_and_saved(velm_opc::Bytes& saved) {
  Workbook workbook = book();
  EXPECT_TRUE(apply_cell_format(workbook, 0, {0, 0}, {0, 0}, {.bold = true, .italic = true}));
  EXPECT_TRUE(apply_cell_format(workbook, 0, {0, 1}, {0, 1}, {.number_format_code = "0.000"}));
  EXPECT_TRUE(apply_cell_format(workbook, 0, {0, 2}, {0, 2}, {.number_format_id = 10}));
  auto bytes = write_workbook(workbook);
  EXPECT_TRUE(bytes) << (bytes ? "" : display(bytes.error()));
  saved = bytes ? std::move(*bytes) : velm_opc::Bytes{};
  return workbook;
}

TEST(SaveCellFormats, TheStylesPartGainsTheRecordsAndReadsBack) {
  velm_opc::Bytes saved;
  const Workbook workbook = formatted_and_saved(saved);
  const std::string styles = part_text(saved, "xl/styles.xml");
  // kStyles has no numFmts element, so the save has to create one. It must stand directly before
  // fonts, because the schema fixes the order of the children of styleSheet.
  EXPECT_NE(styles.find(R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="0.000"/></numFmts><fonts)"),
            std::string::npos)
      << styles;
  EXPECT_NE(styles.find(R"(<fonts count="3">)"), std::string::npos) << styles;
  // The new font is the last one in the list. Formats refer to fonts by position, so adding at the
  // end keeps the references already in the file right.
  EXPECT_NE(styles.find(R"(<b/><i/><sz val="11"/><name val="Calibri"/></font></fonts>)"), std::string::npos);
  auto back = load_workbook(saved);
  ASSERT_TRUE(back);
  // B1 is still bold after its number format changed, and C1 went from "0.00" to "0.00%": a change
  // of one part survives the save together with the parts it did not touch.
  const std::array<std::tuple<std::uint32_t, bool, bool, std::string>, 3> expected{
      {{0, true, true, "General"}, {1, true, false, "0.000"}, {2, false, false, "0.00%"}}};
  for (const auto& [col, bold, italic, code] : expected) {
    SCOPED_TRACE(col);
    const std::uint32_t style = style_of(*back, 0, col);
    EXPECT_EQ(font_for_xf(back->styles, style).bold, bold);
    EXPECT_EQ(font_for_xf(back->styles, style).italic, italic);
    EXPECT_EQ(format_code_for_xf(back->styles, style).value_or("General"), code);
  }
  // compare_workbooks returns a description of the first difference, so an empty result means that
  // the two agree.
  EXPECT_FALSE(compare_workbooks(workbook, *back));
  // A second save of the reopened file adds nothing.
  EXPECT_EQ(*write_workbook(*back), saved);
}

TEST(SaveCellFormats, OpenpyxlReadsTheFormats) {
  const std::string python = testing::openpyxl_python();
  // Skipped rather than failed without openpyxl, an independent reader that can show mistakes
  // which our own reader and writer share.
  if (python.empty()) GTEST_SKIP() << "python3-openpyxl not installed";
  velm_opc::Bytes saved;
  formatted_and_saved(saved);
  EXPECT_EQ(testing::run_openpyxl_script(python, "openpyxl_formats.py", saved, "A1 B1 C1"),
            "A1 bold=1 italic=1 format=General\n"
            "B1 bold=1 italic=0 format=0.000\n"
            "C1 bold=0 italic=0 format=0.00%\n");
}

}  // namespace
}  // namespace zuzi_dez
