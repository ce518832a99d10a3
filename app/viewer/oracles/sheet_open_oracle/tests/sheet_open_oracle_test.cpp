// The raw reading of hidden rows and columns, the corpus listing, and the
// per-file check on small workbooks built in memory.
#include <gtest/gtest.h>

#include <fstream>

#include "support/zip_builder.hpp"
#include "viewer/oracles/sheet_open_oracle/hidden_rows.hpp"
#include "viewer/oracles/sheet_open_oracle/sheet_corpus.hpp"
#include "viewer/oracles/sheet_open_oracle/sheet_open.hpp"

namespace viewer::oracles {
namespace {

// Covers trimming on both sides, a single optional plus and the upper bound: 4294967295 is the
// largest accepted value, and one more gives no value instead of a clamped or wrapped one.
TEST(ParseU32Attr, TrimmedPlusDigitsAndNothingElse) {
  struct Case {
    std::string_view text;
    std::optional<std::uint32_t> want;
  };
  // The bytes C2 A0 are a no-break space in UTF-8, which is trimmed like ASCII blanks, while FF is
  // not valid UTF-8 and spoils the number. The literals are split because a hex escape takes in
  // every hex digit that follows, so the 3 or the 1 would become part of it.
  const Case cases[] = {{"7", 7},
                        {" 12\t", 12},
                        {"+5", 5},
                        {"4294967295", 4294967295u},
                        {"4294967296", {}},
                        {"-1", {}},
                        {"+", {}},
                        {"", {}},
                        {"1a", {}},
                        {"\xC2\xA0"
                         "3",
                         3},
                        {"\xFF"
                         "1",
                         {}}};
  for (const Case& c : cases) EXPECT_EQ(parse_u32_attr(c.text), c.want) << c.text;
}

// XML numbers count from 1 and the sets from 0, so rows 2 and " 11 " come back as 1 and 10. Row 0
// and hidden="yes" are dropped, and so is the column range 5 to 4, which runs backwards.
TEST(ReadHiddenRowsCols, RowsAndCappedColumnRangesFromTheRawXml) {
  const std::string part =
      R"(<x:worksheet xmlns:x="urn:s"><x:cols><x:col min="3" max="20000" hidden="1"/><x:col min="1" max="1" hidden="0"/>)"
      R"(<x:col min="5" max="4" hidden="1"/></x:cols><x:sheetData><x:row r="2" hidden="true"/><x:row r="0" hidden="1"/>)"
      R"(<x:row r="9" hidden="yes"/><x:row r=" 11 " hidden="1"><x:c r="A11"/></x:row></x:sheetData></x:worksheet>)";
  const HiddenRowsCols hidden = read_hidden_rows_cols(part);
  EXPECT_EQ(hidden.rows, (std::set<std::uint32_t>{1, 10}));
  // Columns 3 to 20000 are capped at 16384, giving indexes 2 to 16383, which is 16382 entries. The
  // assertion stops the test before begin and rbegin are dereferenced on an empty set.
  ASSERT_EQ(hidden.cols.size(), 16384u - 2u);
  EXPECT_EQ(*hidden.cols.begin(), 2u);
  EXPECT_EQ(*hidden.cols.rbegin(), 16383u);
  // A broken part keeps what was read before the fault.
  EXPECT_EQ(read_hidden_rows_cols(R"(<w><row r="4" hidden="1"/><row r="5" hidden="1)").rows,
            (std::set<std::uint32_t>{3}));
}

TEST(SheetCorpus, WorkbookNamesAndTheListing) {
  EXPECT_TRUE(is_workbook_name("a.xlsx"));
  EXPECT_TRUE(is_workbook_name("B.XLSM"));
  EXPECT_FALSE(is_workbook_name("~$a.xlsx"));
  EXPECT_FALSE(is_workbook_name(".xlsx"));
  EXPECT_FALSE(is_workbook_name("a.xls"));
  EXPECT_FALSE(is_workbook_name("a.xlsxx"));
  EXPECT_EQ(known_refused_text(), R"(["vb_57.xlsx", "vb_58.xlsx"])");

  const auto root = std::filesystem::path(::testing::TempDir()) / "sheet-corpus-listing";
  // Files left by an earlier run would make the first listing succeed, and that listing has to
  // find no workbook.
  std::filesystem::remove_all(root);
  const auto folder = root / "corpus" / "xlsx";
  std::filesystem::create_directories(folder);
  // The folder is not empty, yet neither file counts as a workbook, so the listing must report the
  // same error as for no files.
  std::ofstream(folder / "~$lock.xlsx") << "x";
  std::ofstream(folder / "notes.txt") << "x";
  const auto empty = list_corpus_workbooks(root.string());
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message, "FAIL: 0 file xlsx trong " + folder.string() + " — thước hỏng\n");
  std::ofstream(folder / "Z.XLSM") << "x";
  std::ofstream(folder / "a.xlsx") << "x";
  const auto listed = list_corpus_workbooks(root.string());
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ(listed->front().filename(), "Z.XLSM");  // path order: capitals first
  EXPECT_FALSE(list_corpus_workbooks((root / "missing").string()));
}

// Writes the package into the test folder, replacing a file of the same name. Binary mode keeps
// the zip bytes unchanged, and the temporary stream closes at the end of its statement, so the
// file is complete before the path is returned.
std::filesystem::path write_workbook_file(const std::string& name,
                                          const zuzi_dez::testing::WorkbookParts& parts) {
  const auto path = std::filesystem::path(::testing::TempDir()) / name;
  const velm_opc::Bytes bytes = zuzi_dez::testing::workbook_zip(parts).build();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Built on the first call and then shared by the tests of this process, so the fonts are not
// scanned again for each test.
const SheetOpenPainters& painters() {
  static const SheetOpenPainters shared;
  return shared;
}

// Of the four cells A1, B1, C1 and A3, all but the empty C1 are shown. A3 counts as shown although
// its row is hidden, which is why three cells are shown but only two texts are drawn.
TEST(SheetOpenOracleRun, AWorkbookWithoutStylesPassesAndCountsItsCells) {
  zuzi_dez::testing::WorkbookParts parts;
  // An empty stored value counts as a cell but neither as shown nor as a mismatch.
  parts.sheets = {{"S", R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1" t="inlineStr"><is><t>chữ</t></is></c>)"
                        R"(<c r="C1"/></row><row r="3" hidden="1"><c r="A3"><v>2</v></c></row>)"}};
  const SheetOpenReport report =
      sheet_open_oracle_run(write_workbook_file("no-styles.xlsx", parts), painters());
  EXPECT_FALSE(report.failure) << report.failure.value_or("");
  EXPECT_FALSE(report.refusal);
  EXPECT_EQ(report.file_name, "no-styles.xlsx");
  EXPECT_EQ(report.cells, 4u);
  EXPECT_EQ(report.shown, 3u);
  EXPECT_EQ(report.hidden_rows, 1u);
  EXPECT_EQ(report.xfs_compared, 0u);
  // Stops the test here if there is no frame, since the next line reads through the optional.
  ASSERT_TRUE(report.frame);
  EXPECT_GT(report.frame->row_headers, report.row_headers_x2);
  EXPECT_GT(report.row_headers_x2, 0u);
  EXPECT_EQ(report.text_draws, 2u);  // the hidden row draws nothing
}

// The distinction matters to the corpus run, where a refusal can be tolerated for a known name but
// a failure cannot.
TEST(SheetOpenOracleRun, APackageThatIsNoZipIsAFailureNotARefusal) {
  const auto garbage = std::filesystem::path(::testing::TempDir()) / "garbage.xlsx";
  std::ofstream(garbage) << "not a zip";
  const SheetOpenReport failed = sheet_open_oracle_run(garbage, painters());
  ASSERT_TRUE(failed.failure);
  EXPECT_TRUE(failed.failure->starts_with("mở: "));
  EXPECT_FALSE(failed.refusal);
}

}  // namespace
}  // namespace viewer::oracles
