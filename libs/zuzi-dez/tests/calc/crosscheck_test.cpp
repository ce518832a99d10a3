// Recalculates one generated workbook with this engine and with another
// spreadsheet program (gnumeric's ssconvert) and compares every formula.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "velm_base/number.hpp"
#include "workbook_fixture.hpp"

namespace zuzi_dez::calc {
namespace {

using testing::Book;

// One input cell, given to both sides: written to the list the script reads and set in the Book.
// The payload stays text so that both start from the same characters.
struct DataCell {
  const char* a1;
  const char* kind;  // num, str, bool, err
  // For num it must be readable by parse_f64, whose result is dereferenced unchecked; for bool,
  // whatever is not exactly TRUE counts as false.
  const char* payload;
};

// Expected values elsewhere depend on these cells. A1:A10 add up to the 55 that kDeliberate
// expects, and B4 is the text 7, which together with the number 10 in B1 makes its COUNTIF over
// B1:B6 give 2. J1:J3 are 0.1, 0.2 and -0.3, whose binary sum need not be exactly zero.
const std::vector<DataCell> kData = {
    {"A1", "num", "1"},      {"A2", "num", "2"},      {"A3", "num", "3"},       {"A4", "num", "4"},
    {"A5", "num", "5"},      {"A6", "num", "6"},      {"A7", "num", "7"},       {"A8", "num", "8"},
    {"A9", "num", "9"},      {"A10", "num", "10"},    {"B1", "num", "10"},      {"B2", "num", "-5"},
    {"B3", "num", "2.5"},    {"B4", "str", "7"},      {"B5", "str", "apple"},   {"B6", "bool", "TRUE"},
    {"C1", "str", "apple"},  {"C2", "str", "Banana"}, {"C3", "str", "cherry"},  {"C4", "str", "apple pie"},
    {"C5", "str", "date"},   {"D1", "num", "45000"},  {"D2", "num", "45010.5"}, {"D3", "num", "44927"},
    {"D4", "num", "36161"},  {"D5", "num", "61"},     {"E1", "bool", "TRUE"},   {"E2", "bool", "FALSE"},
    {"E3", "bool", "TRUE"},  {"E4", "num", "0"},      {"F1", "err", "#N/A"},    {"F2", "err", "#DIV/0!"},
    {"F3", "num", "5"},      {"G1", "num", "10"},     {"G2", "num", "20"},      {"G3", "num", "30"},
    {"G4", "num", "40"},     {"G5", "num", "50"},     {"H1", "str", "ten"},     {"H2", "str", "twenty"},
    {"H3", "str", "thirty"}, {"H4", "str", "forty"},  {"H5", "str", "fifty"},   {"I1", "num", "-1000"},
    {"I2", "num", "300"},    {"I3", "num", "400"},    {"I4", "num", "500"},     {"I5", "num", "100"},
    {"J1", "num", "0.1"},    {"J2", "num", "0.2"},    {"J3", "num", "-0.3"},    {"J4", "num", "1234.5678"},
};

// Formulas are written without the leading equals sign. The position decides the cell, the first
// going to Z1, and column Z keeps them out of the ranges they read, the whole column G included.
// The text is also the key into kDeliberate, so an edit here must be repeated there character for
// character. A tab or line break in a text would split its line in the cell list.
const std::vector<std::string> kFormulas = {
    // aggregates
    "SUM(A1:A10)",
    "SUM(A1:B6)",
    "SUM(1,2,3)",
    "SUM(\"3\",TRUE)",
    "SUM(B1:B6)",
    "SUM(J1:J3)",
    "SUM(F1:F3)",
    "SUM(A1:A10,100)",
    "SUM()",
    "AVERAGE(A1:A10)",
    "AVERAGE(B1:B6)",
    "AVERAGE(1,2,\"3\")",
    "AVERAGE(C1:C5)",
    "AVERAGE(A1:A3,10)",
    "COUNT(A1:A10)",
    "COUNT(A1:F5)",
    "COUNT(1,\"2\",TRUE,\"x\")",
    "COUNT(F1:F3)",
    "COUNTA(A1:C5)",
    "COUNTA(F1:F3)",
    "COUNTA(1,,2)",
    "MAX(A1:A10)",
    "MAX(B1:B6)",
    "MIN(B1:B6)",
    "MIN(A1:A10,-3)",
    "MAX(C1:C5)",
    "MAX(F1:F3)",
    "PRODUCT(A1:A5)",
    "PRODUCT(B1:B3)",
    "PRODUCT(2,3,\"4\")",
    "ROUND(2.5,0)",
    "ROUND(-2.5,0)",
    "ROUND(1.005,2)",
    "ROUND(2.675,2)",
    "ROUND(1234.5678,-2)",
    "ROUND(25,-1)",
    "ROUND(123.456,1.9)",
    "ROUND(J4,1)",
    "ROUND(J4,-3)",
    "ROUNDDOWN(2.5,0)",
    "ROUNDDOWN(-2.7,0)",
    "ROUNDDOWN(J4,2)",
    "ROUNDDOWN(1234.5678,-2)",
    "ROUND(\"2.5\",0)",
    "ROUND(5)",
    "ROUND(1E300,10)",
    // criteria
    "COUNTIF(A1:A10,\">5\")",
    "COUNTIF(A1:A10,5)",
    "COUNTIF(A1:A10,\"<=3\")",
    "COUNTIF(A1:A10,\"<>4\")",
    "COUNTIF(C1:C5,\"apple\")",
    "COUNTIF(C1:C5,\"a*\")",
    "COUNTIF(C1:C5,\"*e*\")",
    "COUNTIF(C1:C5,\"?????\")",
    "COUNTIF(C1:C5,\"<>apple\")",
    "COUNTIF(B1:B6,\">3\")",
    "COUNTIF(B1:B6,\"7\")",
    "COUNTIF(E1:E4,TRUE)",
    "COUNTIF(E1:E4,\"FALSE\")",
    "COUNTIF(F1:F3,\"#N/A\")",
    "COUNTIF(F1:F3,5)",
    "COUNTIF(G1:G5,\">=30\")",
    "COUNTIF(H1:H5,\"t*\")",
    "COUNTIF(H1:H5,\"*y\")",
    "COUNTIF(C1:C5,\">b\")",
    "COUNTIF(A1:A10,\"=10\")",
    // sumproduct and subtotal
    "SUMPRODUCT(A1:A3,G1:G3)",
    "SUMPRODUCT(A1:A5)",
    "SUMPRODUCT(A1:A3,B1:B3)",
    "SUMPRODUCT(A1:A5,G1:G5)",
    "SUMPRODUCT(A1:A3,A4:A6,A7:A9)",
    "SUMPRODUCT(A1:A3,{1;2;3})",
    "SUMPRODUCT(A1:A3,B4:B6)",
    "SUMPRODUCT(A1:A3,G1:G2)",
    "SUMPRODUCT(J1:J3,A1:A3)",
    "SUBTOTAL(9,A1:A10)",
    "SUBTOTAL(1,A1:A10)",
    "SUBTOTAL(2,B1:B6)",
    "SUBTOTAL(3,B1:B6)",
    "SUBTOTAL(4,B1:B6)",
    "SUBTOTAL(5,B1:B6)",
    "SUBTOTAL(6,A1:A5)",
    "SUBTOTAL(7,A1:A10)",
    "SUBTOTAL(8,A1:A10)",
    "SUBTOTAL(10,A1:A10)",
    "SUBTOTAL(11,A1:A10)",
    "SUBTOTAL(109,A1:A10)",
    "SUBTOTAL(9,A1:A3,G1:G2)",
    "SUBTOTAL(9,F1:F3)",
    "SUBTOTAL(2,F1:F3)",
    "SUBTOTAL(12,A1:A3)",
    // logic, information, text
    "IF(A1>0,\"pos\",\"neg\")",
    "IF(A1<0,1)",
    "IF(E2,1,2)",
    "IF(\"true\",1,2)",
    "IF(\"yes\",1,2)",
    "IF(TRUE,1,1/0)",
    "IF(B1:B2,1,2)",
    "IF(A5=5,A1:A1,0)",
    "IFERROR(1/0,\"x\")",
    "IFERROR(F1,0)",
    "IFERROR(5,1/0)",
    "IFERROR(A1:A2,-1)",
    "IFERROR(VLOOKUP(99,G1:H5,2,FALSE),\"missing\")",
    "TYPE(1)",
    "TYPE(\"a\")",
    "TYPE(TRUE)",
    "TYPE(1/0)",
    "TYPE(F1)",
    "TYPE({1,2})",
    "TYPE(A20)",
    "AND(TRUE,1)",
    "AND(TRUE,FALSE)",
    "AND(E1:E3)",
    "AND(A1:A3)",
    "OR(E1:E4)",
    "OR(FALSE,0)",
    "AND(TRUE,\"x\")",
    "OR(F1,TRUE)",
    "AND(1,F1:F3)",
    "CONCATENATE(\"a\",\"b\",\"c\")",
    "CONCATENATE(C1,\" \",C2)",
    "CONCATENATE(A1,A2)",
    "CONCATENATE(TRUE,\"x\")",
    "CONCATENATE(1.5,\"x\")",
    "CONCATENATE(0.1+0.2)",
    "CONCATENATE(C1:C2)",
    "CONCATENATE()",
    "TEXT(1234.5,\"#,##0.00\")",
    "TEXT(0.125,\"0%\")",
    "TEXT(45000,\"yyyy-mm-dd\")",
    "TEXT(45000,\"d-mmm-yy\")",
    "TEXT(45000.75,\"hh:mm\")",
    "TEXT(7,\"000\")",
    "TEXT(\"abc\",\"0\")",
    "TEXT(12345,\"0.00E+00\")",
    "TEXT(-5,\"0;(0)\")",
    "TEXT(0,\"0;-0;\"\"zero\"\"\")",
    "A1&\"x\"",
    "C1&C2",
    "A1=1",
    "C1=\"APPLE\"",
    "C1<C2",
    "A1<\"1\"",
    "E1>A10",
    "\"a\"&TRUE",
    "-C1",
    "A1+B4",
    "A1+B5",
    "B6+1",
    "2^10",
    "-2^2",
    "2^-1",
    "(-8)^(1/3)",
    "0^0",
    "1/0",
    "5%",
    "10-3-2",
    "0.1+0.2-0.3",
    "0.3-0.1-0.2",
    "1+2*3-4/2",
    "A1:A3 A2:B2",
    "SUM((A1,A3,A5))",
    "SUM(A1:B2 A2:B3)",
    // lookups
    "MATCH(30,G1:G5,0)",
    "MATCH(35,G1:G5)",
    "MATCH(35,G1:G5,1)",
    "MATCH(5,G1:G5)",
    "MATCH(\"twenty\",H1:H5,0)",
    "MATCH(\"T*\",H1:H5,0)",
    "MATCH(\"f?fty\",H1:H5,0)",
    "MATCH(\"BANANA\",C1:C5,0)",
    "MATCH(99,G1:G5,0)",
    "MATCH(3,A1:A10,0)",
    "MATCH(A5,A1:A10,0)",
    "MATCH(40,G1:G5,-1)",
    "VLOOKUP(30,G1:H5,2,FALSE)",
    "VLOOKUP(35,G1:H5,2)",
    "VLOOKUP(35,G1:H5,2,TRUE)",
    "VLOOKUP(5,G1:H5,2)",
    "VLOOKUP(30,G1:H5,3,FALSE)",
    "VLOOKUP(30,G1:H5,0,FALSE)",
    "VLOOKUP(\"x\",G1:H5,2,FALSE)",
    "VLOOKUP(50,G1:H5,1)",
    "HLOOKUP(2,A1:A10,1,FALSE)",
    "HLOOKUP(1,A1:B3,2,FALSE)",
    "HLOOKUP(10,B1:C2,2,FALSE)",
    "INDEX(A1:A10,3)",
    "INDEX(G1:H5,2,2)",
    "INDEX(G1:H5,5,1)",
    "INDEX(G1:H5,6,1)",
    "INDEX(A1:C1,2)",
    "INDEX(G1:H5,0,2)",
    "INDEX(A1:A3,2,0)",
    "INDIRECT(\"A5\")",
    "INDIRECT(\"a\"&\"5\")",
    "SUM(INDIRECT(\"A1:A4\"))",
    "INDIRECT(\"Sheet1!G3\")",
    "INDIRECT(\"A1\",FALSE)",
    "INDIRECT(\"1+1\")",
    "SUM(INDIRECT(\"G:G\"))",
    // dates
    "DATE(2023,3,15)",
    "DATE(1900,1,1)",
    "DATE(1900,3,1)",
    "DATE(2023,14,1)",
    "DATE(2023,0,1)",
    "DATE(2024,2,30)",
    "DATE(99,1,1)",
    "DATE(2023.7,1,1.9)",
    "DATE(2000,1,-1)",
    "DATE(9999,12,31)",
    "DATE(10000,1,1)",
    "DATE(-1,1,1)",
    "YEAR(D1)",
    "MONTH(D1)",
    "DAY(D1)",
    "YEAR(D2)",
    "DAY(D2)",
    "MONTH(D3)",
    "YEAR(D4)",
    "DAY(D5)",
    "MONTH(D5)",
    "YEAR(\"2023-03-15\")",
    "MONTH(\"2023-03-15\")",
    "DAY(\"2024-02-29\")",
    "YEAR(-1)",
    "YEAR(2958465)",
    "EOMONTH(D1,0)",
    "EOMONTH(D1,-1)",
    "EOMONTH(D1,11)",
    "EOMONTH(D3,1)",
    "EOMONTH(D1,-13)",
    "EOMONTH(D4,2.9)",
    "DAY(EOMONTH(DATE(2024,1,15),1))",
    "YEAR(DATE(2023,1,1)+365)",
    // financial
    "NPV(0.1,100,100)",
    "NPV(0.05,I2:I5)",
    "NPV(0.1,I1:I5)",
    "NPV(-1,1)",
    "NPV(0.08,C1:C3)",
    "NPV(0.1,A1:A3,10)",
    "IRR(I1:I4)",
    "IRR(I1:I5)",
    "IRR({-100,110})",
    "IRR({-100,50,60})",
    "IRR({-1000,300,400,500})",
    "IRR({100,50})",
    "IRR(I1:I4,0.2)",
    "IRR(A1:A3)",
    "ROUND(IRR({-100,230,-132}),6)",
};

// Where this engine gives another value on purpose; the value here is its
// own and is checked instead of the other program's.
const std::map<std::string, std::string> kDeliberate = {
    // Texts and booleans given directly are converted and taken.
    {"SUM(\"3\",TRUE)", "4"},
    {"AVERAGE(1,2,\"3\")", "2"},
    {"COUNT(1,\"2\",TRUE,\"x\")", "3"},
    {"PRODUCT(2,3,\"4\")", "24"},
    // Wrong argument counts and function numbers give "#VALUE!".
    {"ROUND(5)", "#VALUE!"},
    {"SUBTOTAL(12,A1:A3)", "#VALUE!"},
    // Function numbers 101 to 111 leave out hidden rows (none here).
    {"SUBTOTAL(109,A1:A10)", "55"},
    // Only "true" and "false" convert to booleans.
    {"IF(\"yes\",1,2)", "#VALUE!"},
    // A reference of several cells is never reduced to one by position.
    {"CONCATENATE(C1:C2)", "#VALUE!"},
    {"CONCATENATE()", "\"\""},
    // Numbers become text with "," as the decimal separator.
    {"CONCATENATE(1.5,\"x\")", "\"1,5x\""},
    {"CONCATENATE(0.1+0.2)", "\"0,3\""},
    // TEXT reads "," as the decimal and "." as grouping in its codes.
    {"TEXT(1234.5,\"#,##0.00\")", "\"1234,5000\""},
    {"TEXT(12345,\"0.00E+00\")", "\"12.345E+00\""},
    // 0^0 is 1.
    {"0^0", "1"},
    // INDEX of a one-row area takes its second argument as the column; row
    // or column 0 means the only row or column, else "#VALUE!".
    {"INDEX(A1:C1,2)", "10"},
    {"INDEX(G1:H5,0,2)", "#VALUE!"},
    {"INDEX(A1:A3,2,0)", "2"},
    // A numeric criterion also counts texts that read as numbers.
    {"COUNTIF(B1:B6,\">3\")", "2"},
    // Day serials start at 0.
    {"YEAR(-1)", "#NUM!"},
};

// The other program localises TRUE, month names and decimal marks; it runs in
// the C locale whatever locale this test runs under.
const std::string kOtherLocale = "LC_ALL=C.UTF-8 LANGUAGE= ";

// Gives an empty string when the command exits with status 0, otherwise a message holding the
// whole command. Callers compare it with an empty string, so a failed assertion prints what was
// run; the command's own output is not collected.
std::string run_capture(const std::string& command) {
  const int status = std::system(command.c_str());
  return status == 0 ? "" : "failed: " + command;
}

// One cell as the other program left it, read from the dumped list. It owns its strings because
// the line they are cut from is overwritten by the next one.
struct Seen {
  std::string kind;
  std::string payload;
};

// Maps each address to its kind and payload. A line such as Z1, num, 55 with tabs between is cut
// at its first two tabs, so further tabs stay in the payload. Lines with fewer tabs are skipped, a
// repeated address keeps its last line, and a file that cannot be opened gives an empty map.
std::map<std::string, Seen> read_values(const std::filesystem::path& path) {
  std::map<std::string, Seen> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const auto t1 = line.find('\t');
    // With no first tab, t1 + 1 wraps round to 0 and this search finds nothing either; the check
    // below covers both cases.
    const auto t2 = line.find('\t', t1 + 1);
    if (t1 == std::string::npos || t2 == std::string::npos) continue;
    out[line.substr(0, t1)] = Seen{line.substr(t1 + 1, t2 - t1 - 1), line.substr(t2 + 1)};
  }
  return out;
}

// Brings the other program's value into the form testing::shown gives for this engine's: texts in
// quotes, numbers respelled by number_text, so that a different spelling of the same number does
// not count as a difference. Other kinds, such as errors and booleans, pass unchanged.
std::string other_program_text(const Seen& seen) {
  if (seen.kind == "num") {
    // A payload that does not parse becomes NaN instead of an access to a missing value.
    const double x = velm_base::parse_f64(seen.payload).value_or(std::nan(""));
    return number_text(x);
  }
  if (seen.kind == "str") return "\"" + seen.payload + "\"";
  return seen.payload;
}

// Compares within a tolerance, since two programs may round the last digits differently. A side
// that does not parse as a number never agrees.
bool numbers_agree(const std::string& a, const std::string& b) {
  const auto x = velm_base::parse_f64(a);
  const auto y = velm_base::parse_f64(b);
  if (!x || !y) return false;
  // The floor of 1.0 makes the tolerance absolute for small values and relative for large ones: 0
  // and 5.55e-17 agree because the limit is 1e-9, while near 45000 the limit is 4.5e-5.
  return std::fabs(*x - *y) <= 1e-9 * std::max({1.0, std::fabs(*x), std::fabs(*y)});
}

// A folder removed when the test ends, failed assertions included.
struct TemporaryFolder {
  std::filesystem::path path;
  explicit TemporaryFolder(std::filesystem::path where) : path(std::move(where)) {
    std::filesystem::create_directories(path);
  }
  // A copy would delete the folder in its own destructor while the original still uses it.
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder() {
    // The overload taking an error code keeps a failed removal from throwing out of the
    // destructor, which would end the whole test process.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// The data passes through four steps: the cells go into a list and the Book, the script makes a
// workbook of the list, ssconvert recalculates it, and the script dumps the values for comparison.
// Where a needed tool is absent the test is skipped, not failed.
TEST(CrossCheck, AgreesWithAnotherSpreadsheetProgram) {
  if (std::system("command -v ssconvert >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "ssconvert (gnumeric) not installed";
  // Asks the same interpreter, by full path, that runs the script later; another python3 found
  // first on the search path could have different modules.
  if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3-openpyxl not installed";
  }
  // The process id in the name keeps test processes running at the same time out of each other's
  // files.
  const TemporaryFolder folder(std::filesystem::temp_directory_path() /
                               ("velm-crosscheck-" + std::to_string(::getpid())));
  const std::filesystem::path& dir = folder.path;
  Book book;
  {
    // The enclosing block closes this stream, and so flushes it, before the script reads the file.
    std::ofstream cell_list(dir / "cells.tsv");
    for (const DataCell& cell : kData) {
      cell_list << cell.a1 << '\t' << cell.kind << '\t' << cell.payload << '\n';
      // A kind missing from the four tests below would reach the list but not the Book, and the
      // two sides would then calculate from different data.
      const std::string kind = cell.kind;
      if (kind == "num") book.num(cell.a1, *velm_base::parse_f64(cell.payload));
      if (kind == "str") book.text(cell.a1, cell.payload);
      if (kind == "bool") book.boolean(cell.a1, std::string(cell.payload) == "TRUE");
      if (kind == "err") book.error(cell.a1, cell.payload);
    }
    for (std::size_t i = 0; i < kFormulas.size(); ++i) {
      // Must be the same numbering as in the comparison loop below, which finds each result by
      // this address.
      const std::string a1 = "Z" + std::to_string(i + 1);
      cell_list << a1 << "\tformula\t" << kFormulas[i] << '\n';
      book.formula(a1.c_str(), kFormulas[i]);
    }
  }
  // The script is found beside the test data folder, in its parent. VELM_TEST_DATA_DIR must not
  // end in a slash, or parent_path would only drop the slash.
  const std::string script =
      (std::filesystem::path(VELM_TEST_DATA_DIR).parent_path() / "calc" / "data" / "crosscheck.py").string();
  const std::string quiet = " >/dev/null 2>&1";
  // Each of the three commands reads the file the one before it wrote, so a failure ends the test
  // here; the folder is still removed by its destructor.
  ASSERT_EQ(run_capture(kOtherLocale + "/usr/bin/python3 " + script + " make " +
                        (dir / "cells.tsv").string() + " " + (dir / "in.xlsx").string() + quiet),
            "");
  // Recalculating is asked for explicitly, so that the values compared are computed by the other
  // program and not taken from the file.
  ASSERT_EQ(run_capture(kOtherLocale + "ssconvert --recalc " + (dir / "in.xlsx").string() + " " +
                        (dir / "out.xlsx").string() + quiet),
            "");
  ASSERT_EQ(run_capture(kOtherLocale + "/usr/bin/python3 " + script + " dump " + (dir / "out.xlsx").string() +
                        " " + (dir / "values.tsv").string() + quiet),
            "");
  const auto theirs = read_values(dir / "values.tsv");
  // The argument is the day serial TODAY gives; no formula in the list calls it.
  const auto ours = book.recalc(45000);
  std::size_t compared = 0;
  for (std::size_t i = 0; i < kFormulas.size(); ++i) {
    const std::string a1 = "Z" + std::to_string(i + 1);
    const std::string mine = testing::shown(ours, a1);
    const auto it = theirs.find(a1);
    // A cell absent from the dump reads as none, the same word shown gives for a cell without a
    // result.
    const std::string other = it == theirs.end() ? "none" : other_program_text(it->second);
    // Listed differences are held to this engine's own value. The lookup is by exact formula text,
    // so an entry whose key matches no formula is never consulted.
    if (const auto deliberate = kDeliberate.find(kFormulas[i]); deliberate != kDeliberate.end()) {
      EXPECT_EQ(mine, deliberate->second) << "=" << kFormulas[i];
      // An entry must still be a difference: once both programs give the same value, this fails
      // until the entry is taken off the list.
      EXPECT_NE(mine, other) << "listed as a difference but agrees: =" << kFormulas[i];
      continue;
    }
    // The tolerance applies only when both sides hold a number. A number against a text or an
    // error falls through to the exact comparison and fails there. The count check comes first
    // because at throws for an address without a result.
    if (it != theirs.end() && it->second.kind == "num" && ours.count(a1) && ours.at(a1).is_num()) {
      EXPECT_TRUE(numbers_agree(it->second.payload, number_text(ours.at(a1).number())))
          << "=" << kFormulas[i] << " ours " << mine << " other " << other;
    } else {
      EXPECT_EQ(mine, other) << "=" << kFormulas[i];
    }
    // Formulas listed in kDeliberate have left the loop body by now and are not counted.
    ++compared;
  }
  EXPECT_GE(kFormulas.size(), 250u);
  // Moving formulas into kDeliberate lowers this count, so the list of differences cannot grow
  // until little is left to compare. With 250 formulas, at most 29 could be listed: 250 - 29 =
  // 221.
  EXPECT_GT(compared, 220u);
}

}  // namespace
}  // namespace zuzi_dez::calc
