/*
 * Checks spreadsheet functions by calculating formulas over small hand-filled sheets and comparing
 * the printed results. A test fills a Book with the cells its formulas refer to, then passes it to
 * expect_formulas with pairs of formula and expected text; a few cases place a formula themselves,
 * call recalc and read the result back. In the expected text strings keep their quotes, errors
 * appear by name and numbers use a dot, so the string "1" and the number 1 cannot be confused. The
 * formulas share their Book's cells, so changing one cell can alter several expectations. The last
 * test bypasses the sheets and checks the text scan that recognises nested SUBTOTAL calls.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "workbook_fixture.hpp"

namespace zuzi_dez::calc {
namespace {

using testing::Book;
using testing::expect_formulas;
using testing::shown;

// Runs its tests under a locale whose decimal separator is a comma. Number printing or parsing
// that followed the process locale by mistake would then show up, for example as 4,5 where
// AVERAGE(D1:D3) is expected to print 4.5. Text built inside a formula does use the comma, as in
// "a1,5TRUE".
class Functions : public ::testing::Test {
 protected:
  void SetUp() override { std::setlocale(LC_ALL, "vi_VN.UTF-8"); }
  // The locale belongs to the whole process, not to the fixture, so it goes back to "C", the
  // locale a C++ program starts in; otherwise later tests in the same binary would inherit the
  // comma.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// Separates an omitted argument from an empty one: IF(FALSE,1) gives FALSE, but IF(FALSE,1,) gives
// 0. Errors in a branch that is not taken stay hidden, so IF(TRUE,1,1/0) is 1. A range where one
// value is needed becomes an error, which is why IFERROR(A1:A2,0) falls back to 0 and TYPE(A1:A2)
// is 16. AND skips text it cannot read as a logical, but needs at least one usable value:
// AND(TRUE,"x") is TRUE and AND("x") is #VALUE!.
TEST_F(Functions, LogicalAndInformation) {
  Book book;
  // A1 to A3 stay empty on purpose: IF(A1,1,2) must treat an empty cell as false and give 2.
  book.error("B1", "#N/A").boolean("C1", true).text("C2", "true").text("D1", "x").text("D2", "y");
  // FALSE sits before the error, so an AND that stopped at the first FALSE would answer FALSE. The
  // expected #N/A for AND(E1:E2) requires reading on to E2.
  book.boolean("E1", false).error("E2", "#N/A");
  expect_formulas(book, {
                            {"IF(TRUE,1)", "1"},
                            {"IF(FALSE,1)", "FALSE"},
                            {"IF(FALSE,1,)", "0"},
                            {"IF(TRUE,,2)", "0"},
                            {"IF(1)", "#VALUE!"},
                            {"IF(1,2,3,4)", "#VALUE!"},
                            {"IF(\"TRUE\",1,2)", "1"},
                            {"IF(\"true\",1,2)", "1"},
                            {"IF(\"yes\",1,2)", "#VALUE!"},
                            {"IF(A1,1,2)", "2"},
                            {"IF(0.5,1,2)", "1"},
                            {"IF(TRUE,1,1/0)", "1"},
                            {"IF(TRUE,A1:A3)", "#VALUE!"},
                            {"IF(TRUE,{7,8})", "7"},
                            {"IFERROR(1/0,\"x\")", "\"x\""},
                            {"IFERROR(A1:A2,0)", "0"},
                            {"IFERROR(B1,0)", "0"},
                            {"IFERROR(5,1/0)", "5"},
                            {"IFERROR(1/0,)", "0"},
                            {"IFERROR(1)", "#VALUE!"},
                            {"TYPE(1)", "1"},
                            {"TYPE(A1)", "1"},
                            {"TYPE(\"a\")", "2"},
                            {"TYPE(TRUE)", "4"},
                            {"TYPE(1/0)", "16"},
                            {"TYPE(A1:A2)", "16"},
                            {"TYPE({1,2})", "64"},
                            {"TYPE()", "#VALUE!"},
                            {"AND(TRUE,1,\"true\")", "TRUE"},
                            {"AND(TRUE,\"x\")", "TRUE"},
                            {"AND(\"x\")", "#VALUE!"},
                            {"AND(TRUE,)", "FALSE"},
                            {"OR()", "#VALUE!"},
                            {"OR(0,1)", "TRUE"},
                            {"AND(C1:C2)", "TRUE"},
                            {"AND(D1:D2)", "#VALUE!"},
                            {"AND(E1:E2)", "#N/A"},
                            {"OR(E1:E2,TRUE)", "#N/A"},
                        });
}

// TEXT reads the string "1234.5" as a number and rounds it to "1235", while "1234,5" is not a
// number and comes back unchanged, although the format pattern itself uses a dot for grouping and
// a comma for decimals. TEXT(A1,B1) yields #DIV/0!, so an error in the format wins over the #N/A
// in the value. CONCATENATE(A1:A2) is #VALUE! rather than A1's #N/A, because the range itself is
// refused.
TEST_F(Functions, TextFunctions) {
  Book book;
  // C1 holds 32767 characters, so joining one more makes 32768 and must give #VALUE!. The exact
  // case below covers the other side of this limit.
  book.error("A1", "#N/A").error("B1", "#DIV/0!").text("C1", std::string(32767, 'a'));
  expect_formulas(book, {
                            {"CONCATENATE(\"a\",1.5,TRUE)", "\"a1,5TRUE\""},
                            {"CONCATENATE(0.1+0.2)", "\"0,3\""},
                            {"CONCATENATE()", "\"\""},
                            {"CONCATENATE(\"a\",,\"b\")", "\"ab\""},
                            {"CONCATENATE(A1:A2)", "#VALUE!"},
                            {"CONCATENATE(C1,\"b\")", "#VALUE!"},
                            {"TEXT(1234.5,\"#.##0,00\")", "\"1.234,50\""},
                            {"TEXT(\"1234.5\",\"0\")", "\"1235\""},
                            {"TEXT(\"1234,5\",\"0\")", "\"1234,5\""},
                            {"TEXT(TRUE,\"0\")", "\"TRUE\""},
                            {"TEXT(Z99,\"0\")", "\"0\""},
                            {"TEXT(5,Z99)", "\"\""},
                            {"TEXT(A1,B1)", "#DIV/0!"},
                            {"TEXT(-1,\"yyyy\")", "#VALUE!"},
                            {"TEXT(45000,\"dd/mm/yyyy\")", "\"15/03/2023\""},
                            {"TEXT(1)", "#VALUE!"},
                        });
  // The 40000 characters reach TEXT through a cell as its format code, and the expected answer is
  // an error rather than text.
  Book long_code;
  long_code.text("C1", std::string(40000, 'a'));
  long_code.formula("D1", "TEXT(1,C1)");
  EXPECT_EQ(shown(long_code.recalc(), "D1"), "#VALUE!");
  // 32766 characters plus "b" make exactly 32767, the longest result still accepted.
  Book exact;
  exact.text("C1", std::string(32766, 'a'));
  exact.formula("D1", "CONCATENATE(C1,\"b\")");
  // The printed form wraps the text in two quotes, hence 32767 + 2 = 32769.
  EXPECT_EQ(shown(exact.recalc(), "D1").size(), 32769u);
}

// Values typed as arguments are converted, values found in a range are not: SUM("3",TRUE) is 4
// while SUM(B1:B2), holding the same two values, is 0. ROUND takes halves away from zero and works
// on the decimal a user sees: 1.005 is stored slightly below that value, yet must round to 1.01.
// Digit counts are cut to whole numbers, so 1.9 acts as 1, and extreme ones must not overflow: 400
// leaves 7.25 alone and -400 gives 0.
TEST_F(Functions, Aggregates) {
  Book book;
  book.num("A1", 1).error("A2", "#N/A").num("A3", 3);
  book.text("B1", "3").boolean("B2", true);
  // In binary floating point 0.1 + 0.2 - 0.3 leaves about 5.5E-17. SUM must return a clean 0 here,
  // both from cells and from typed arguments.
  book.num("C1", 0.1).num("C2", 0.2).num("C3", -0.3);
  book.num("D1", 4).num("D2", 5).text("D3", "x");
  book.text("E1", "x").text("E2", "y");
  // The only number is negative, so MAX has to skip the text; counting it as 0 would give 0
  // instead of -5.
  book.num("F1", -5).text("F2", "t");
  // An empty string still counts as content: COUNTA(G1:G3) is 2, from G1 and G2, while the unset
  // G3 adds nothing.
  book.text("G1", "").num("G2", 1);
  // The two extreme sums probe the range of a double. 1E308 + 1E308 exceeds the largest value and
  // gives #NUM!, while 2.5E-308 - 2.4E-308 is 1E-309, below the smallest normal double, and is
  // expected as 0.
  expect_formulas(book, {
                            {"SUM()", "0"},
                            {"SUM(,)", "0"},
                            {"AVERAGE()", "#DIV/0!"},
                            {"MAX()", "0"},
                            {"MIN()", "0"},
                            {"PRODUCT()", "0"},
                            {"PRODUCT(,)", "0"},
                            {"SUM(\"3\",TRUE)", "4"},
                            {"SUM(B1:B2)", "0"},
                            {"SUM(\"abc\")", "#VALUE!"},
                            {"SUM(A1:A3)", "#N/A"},
                            {"SUM(0.1,0.2,-0.3)", "0"},
                            {"SUM(C1:C3)", "0"},
                            {"AVERAGE(D1:D3)", "4.5"},
                            {"AVERAGE(E1:E2)", "#DIV/0!"},
                            {"AVERAGE(1,Z99)", "1"},
                            {"MAX(F1:F2)", "-5"},
                            {"MAX(E1:E2)", "0"},
                            {"SUM(1E308,1E308)", "#NUM!"},
                            {"SUM(2.5E-308,-2.4E-308)", "0"},
                            {"COUNT(1,\"2\",TRUE,\"x\")", "3"},
                            {"COUNT(D1:D3)", "2"},
                            {"COUNT(#N/A)", "0"},
                            {"COUNTA(\"\",1,#N/A)", "3"},
                            {"COUNTA(G1:G3)", "2"},
                            {"COUNTA(1,,2)", "2"},
                            {"PRODUCT(D1:D3,2)", "40"},
                            {"ROUND(2.5,0)", "3"},
                            {"ROUND(-2.5,0)", "-3"},
                            {"ROUNDDOWN(2.5,0)", "2"},
                            {"ROUNDDOWN(-2.7,0)", "-2"},
                            {"ROUND(1.005,2)", "1.01"},
                            {"ROUND(2.675,2)", "2.68"},
                            {"ROUND(1234.5678,-2)", "1200"},
                            {"ROUND(25,-1)", "30"},
                            {"ROUND(123.456,1.9)", "123.5"},
                            {"ROUND(7.25,400)", "7.25"},
                            {"ROUND(7.25,-400)", "0"},
                            {"ROUND(1E300,10)=1E300", "TRUE"},
                            {"ROUND(5)", "#VALUE!"},
                            {"ROUND(1,2,3)", "#VALUE!"},
                            {"ROUND(\"2.5\",0)", "3"},
                            {"ROUND(A1:A2,0)", "#VALUE!"},
                        });
}

// A criterion is split into an operator and an operand, and the operand is read as a number,
// logical or pattern before cells are compared. Only the first operator is taken off: "==5" looks
// for the text "=5" and finds C6. Numeric text takes part in comparisons, so ">3" counts both 5
// and "7". An error cell matches only an error criterion: A6 is left out of "<>3", and the string
// "#N/A" finds nothing.
TEST_F(Functions, CountIfCriteria) {
  Book book;
  book.num("A1", 1).num("A2", 5).text("A3", "7").text("A4", "x").boolean("A5", true).error("A6", "#N/A");
  book.text("B1", "APPLE").text("B2", "Apple").text("B3", "apple").text("B4", "banana").num("B5", 3);
  // These cells exercise the tilde. "~*" matches only the literal asterisk in C1, "~x" matches
  // "~X" because a tilde before an ordinary character stands for itself and case is ignored, and
  // the trailing tilde of "ab~" is literal too. "?" counts C1 and C4, the two one-character texts.
  book.text("C1", "*").text("C2", "~X").text("C3", "ab~").text("C4", "q").text("C5", "").text("C6", "=5");
  // D6 is what the empty criterion cell Z99 finds, since it acts as 0 and "0" reads as a number.
  // Spaces are ignored around a number, so " 5 " finds D3, but kept in text, so " x" finds D2.
  book.num("D1", 0.5).text("D2", " x").num("D3", 5).text("D4", "b").text("D5", "C").text("D6", "0");
  // A range used as the criterion collapses to #VALUE!, which then matches this stored error; that
  // is why COUNTIF(E1:E1,A1:A2) is 1.
  book.error("E1", "#VALUE!");
  expect_formulas(book, {
                            {"COUNTIF(A1:A6,\">3\")", "2"},    {"COUNTIF(A1:A6,\"<>3\")", "5"},
                            {"COUNTIF(A1:A6,\"=TRUE\")", "1"}, {"COUNTIF(A1:A6,\"true\")", "1"},
                            {"COUNTIF(A1:A6,\"x\")", "1"},     {"COUNTIF(A1:A6,\"*\")", "2"},
                            {"COUNTIF(A1:A6,#N/A)", "1"},      {"COUNTIF(A1:A6,\"#N/A\")", "0"},
                            {"COUNTIF(B1:B5,\"apple\")", "3"}, {"COUNTIF(B1:B5,\"a*\")", "3"},
                            {"COUNTIF(B1:B5,\"<>a*\")", "2"},  {"COUNTIF(C1:C6,\"?\")", "2"},
                            {"COUNTIF(C1:C6,\"~*\")", "1"},    {"COUNTIF(C1:C6,\"~x\")", "1"},
                            {"COUNTIF(C1:C6,\"ab~\")", "1"},   {"COUNTIF(C1:C6,\"\")", "1"},
                            {"COUNTIF(C1:C6,\"<>\")", "5"},    {"COUNTIF(C1:C6,\">\")", "5"},
                            {"COUNTIF(C1:C6,\"==5\")", "1"},   {"COUNTIF(D1:D6,Z99)", "1"},
                            {"COUNTIF(E1:E1,A1:A2)", "1"},     {"COUNTIF(D1:D6,\"50%\")", "1"},
                            {"COUNTIF(D1:D6,\" 5 \")", "1"},   {"COUNTIF(D1:D6,\" x\")", "1"},
                            {"COUNTIF(D1:D6,\">=b\")", "2"},   {"COUNTIF({1,2},1)", "#VALUE!"},
                            {"COUNTIF(5,5)", "#VALUE!"},       {"COUNTIF(A1:A5)", "#VALUE!"},
                            {"COUNTIF(Q1:Q9,1)", "0"},
                        });
}

// Multiplies row by row and adds up: 1*4 + 2*5 + 3*6 = 32. Shapes must agree, so the row {1,2,3}
// fails against a column while {1;2;3} gives 1 + 4 + 9 = 14. Text and logicals count as 0, even
// numeric text: with "5" in C2 the sum is 1 + 0 + 9 = 10.
TEST_F(Functions, SumProduct) {
  Book book;
  book.num("A1", 1).num("A2", 2).num("A3", 3).num("B1", 4).num("B2", 5).num("B3", 6);
  book.num("C1", 1).text("C2", "5").num("C3", 3);
  book.num("D1", 1).error("D2", "#N/A").num("D3", 3);
  // An empty cell drops its row before the other factor is looked at, so the #N/A in D2 never
  // surfaces and E with D gives 1 + 9 = 10. The text in F2 has no such effect, and there the error
  // comes through.
  book.num("E1", 1).num("E3", 3);  // E2 empty
  book.num("F1", 1).text("F2", "x").num("F3", 3);
  // The products add up to 0.1 + 0.2 - 0.3, so the tiny binary remainder must be removed here as
  // it is in SUM.
  book.num("G1", 0.1).num("G2", 0.2).num("G3", -0.3).num("H1", 1).num("H2", 1).num("H3", 1);
  expect_formulas(book, {
                            {"SUMPRODUCT(A1:A3,B1:B3)", "32"},
                            {"SUMPRODUCT(A1:A3,C1:C3)", "10"},
                            {"SUMPRODUCT(A1:A3,D1:D3)", "#N/A"},
                            {"SUMPRODUCT(A1:A3,B1:B2)", "#VALUE!"},
                            {"SUMPRODUCT(A1:A3,{1,2,3})", "#VALUE!"},
                            {"SUMPRODUCT(A1:A3,{1;2;3})", "14"},
                            {"SUMPRODUCT(A1:A3)", "6"},
                            {"SUMPRODUCT()", "#VALUE!"},
                            {"SUMPRODUCT(5)", "5"},
                            {"SUMPRODUCT(\"5\")", "0"},
                            {"SUMPRODUCT(TRUE)", "0"},
                            {"SUMPRODUCT(E1:E3,D1:D3)", "10"},
                            {"SUMPRODUCT(F1:F3,D1:D3)", "#N/A"},
                            {"SUMPRODUCT(G1:G3,H1:H3)", "0"},
                        });
}

// The first argument picks the function: 1 to 11, or 101 to 111 to leave out hidden rows as well.
// It is cut to a whole number, so 9.7 acts as 9, and values between or beyond the two ranges give
// #VALUE!.
TEST_F(Functions, Subtotal) {
  Book book;
  // Row 2 is hidden, so code 9 gives 1 + 2 + 4 + 8 + 16 = 31 and code 109 gives 31 - 2 = 29.
  book.num("A1", 1).num("A2", 2).num("A3", 4).num("A4", 8).num("A5", 16).hide_row(2);
  book.num("B1", 1).text("B2", "x").boolean("B3", true).error("B4", "#N/A");
  book.text("C1", "a").text("C2", "b");
  // The mean is 3.5 and the squared deviations add up to 2.25 + 3 * 0.25 = 3. Code 10 divides by n
  // - 1 and gives 1; code 11 divides by n and gives 0.75.
  book.num("D1", 2).num("D2", 4).num("D3", 4).num("D4", 4);
  // E3 holds a lower-case subtotal and must be skipped to avoid counting E1 and E2 twice: the
  // answer is 3, not 6. E4 only mentions the name inside a string.
  book.num("E1", 1).num("E2", 2).formula("E3", "subtotal(9,E1:E2)").formula("E4", "\"SUBTOTAL\"&1");
  // F1 and F3 are linked by the number 3, but only F3, the later cell, carries the formula text.
  // The expected 5 is F2 alone, so neither shared cell may add to the sum.
  book.shared("F1", "", 3).num("F2", 5).shared("F3", "SubTotal(9,F2:F2)", 3);
  expect_formulas(
      book,
      {
          {"SUBTOTAL(9,A1:A5)", "31"},     {"SUBTOTAL(109,A1:A5)", "29"},   {"SUBTOTAL(2,B1:B4)", "1"},
          {"SUBTOTAL(3,B1:B4)", "4"},      {"SUBTOTAL(9,B1:B4)", "#N/A"},   {"SUBTOTAL(1,C1:C2)", "#DIV/0!"},
          {"SUBTOTAL(4,C1:C2)", "0"},      {"SUBTOTAL(7,A1)", "#DIV/0!"},   {"SUBTOTAL(8,A1)", "0"},
          {"SUBTOTAL(9,\"5\",2)", "2"},    {"SUBTOTAL(3,\"a\",2)", "2"},    {"SUBTOTAL(\"9\",A1:A2)", "3"},
          {"SUBTOTAL(9.7,A1:A2)", "3"},    {"SUBTOTAL(0,A1)", "#VALUE!"},   {"SUBTOTAL(12,A1)", "#VALUE!"},
          {"SUBTOTAL(100,A1)", "#VALUE!"}, {"SUBTOTAL(112,A1)", "#VALUE!"}, {"SUBTOTAL(9)", "#VALUE!"},
          {"SUBTOTAL(10,D1:D4)", "1"},     {"SUBTOTAL(11,D1:D4)", "0.75"},  {"SUBTOTAL(9,E1:E4)", "3"},
          {"SUBTOTAL(9,F1:F3)", "5"},      {"SUBTOTAL(6,A1:A3)", "8"},      {"SUBTOTAL(5,A1:A5)", "1"},
          {"SUBTOTAL(104,A1:A5)", "16"},
      });
}

// Omitting the match type asks for the nearest value in sorted data: 4 in 1, 3, 5, 7 gives
// position 2, and type -1 does the same on descending data. Empty cells match neither 0 nor "".
// VLOOKUP searches before it checks for a column past the table: 20 with column 3 is #REF!, but
// the missing 99 with column 3 is #N/A. INDEX rejects a result that is a whole row or column,
// though a column of 0 is fine when the range has just one.
TEST_F(Functions, Lookups) {
  Book book({"Sheet1", "Sheet2"});
  // A top-to-bottom scan would find this 5 at position 2; the sorted lookup MATCH(5,A1:A10) is
  // expected to miss it among the empty cells.
  book.num("A2", 5);  // A1 empty
  book.num("B1", 1).num("B2", 3).num("B3", 5).num("B4", 7);
  book.num("C1", 7).num("C2", 5).num("C3", 3).num("C4", 1);
  book.num("D1", 1).text("D2", "Banana").text("D3", "*").text("D4", "b");
  book.text("E1", "a").text("E2", "b").text("E3", "c");
  book.num("F1", 10).num("F2", 20).num("F3", 30);
  book.num("G1", 100).num("G2", 200).num("G3", 300);
  // The last argument is a zero-based sheet index, so this 42 goes to Sheet2. It differs from the
  // 5 in B3 of the first sheet, which shows whether INDIRECT("sheet2!B3") honoured the sheet name,
  // in any letter case.
  book.num("B3", 42, 1);
  book.num("H1", 1).num("I1", 2).num("J1", 3);
  expect_formulas(book, {
                            {"MATCH(5,A1:A10)", "#N/A"},
                            {"MATCH(4,B1:B4)", "2"},
                            {"MATCH(0,B1:B4)", "#N/A"},
                            {"MATCH(4,C1:C4,-1)", "2"},
                            {"MATCH(\"b*\",D1:D4,0)", "2"},
                            {"MATCH(\"~*\",D1:D4,0)", "3"},
                            {"MATCH(0,Q1:Q9,0)", "#N/A"},
                            {"MATCH(\"\",Q1:Q9,0)", "#N/A"},
                            {"MATCH(1,B1:C4)", "#N/A"},
                            {"MATCH(1,B1:B1)", "1"},
                            {"MATCH(5,B1:B4,0.5)", "3"},
                            {"MATCH(\"B\",E1:E3,0)", "2"},
                            {"MATCH(1,{1,2},0)", "#N/A"},
                            {"VLOOKUP(20,F1:G3,2,FALSE)", "200"},
                            {"VLOOKUP(25,F1:G3,2)", "200"},
                            {"VLOOKUP(20,F1:G3,0)", "#VALUE!"},
                            {"VLOOKUP(20,F1:G3,3,FALSE)", "#REF!"},
                            {"VLOOKUP(99,F1:G3,3,FALSE)", "#N/A"},
                            {"VLOOKUP(20,{1,2},1)", "#N/A"},
                            {"VLOOKUP(20,F1:G3,2,\"x\")", "#VALUE!"},
                            {"HLOOKUP(2,H1:J1,1,FALSE)", "2"},
                            {"HLOOKUP(2,H1:J1,2,FALSE)", "#REF!"},
                            {"INDEX(H1:J1,2)", "2"},
                            {"INDEX(A1:A3,0)", "#VALUE!"},
                            {"INDEX(B1:D3,0,2)", "#VALUE!"},
                            {"INDEX(B1:D3,4,1)", "#REF!"},
                            {"INDEX(B1:B3,2,0)", "3"},
                            {"INDEX(B1:C4,2,2)", "5"},
                            {"INDEX((B1:B4,C1:C4),1,1,2)", "7"},
                            {"INDEX((B1:B4,C1:C4),1,1,3)", "#REF!"},
                            {"INDEX(B1:B4,1,1,0)", "#VALUE!"},
                            {"INDEX(5,1)", "#VALUE!"},
                            {"INDEX(B1:B4,-1)", "#VALUE!"},
                            {"INDIRECT(\"sheet2!B3\")", "42"},
                            {"INDIRECT(\"B3\",FALSE)", "#REF!"},
                            {"INDIRECT(\"1+1\")", "#REF!"},
                            {"INDIRECT(7)", "#REF!"},
                            {"INDIRECT(\"Nope!A1\")", "#REF!"},
                            {"INDIRECT(\"B2\")+1", "4"},
                            {"SUM(INDIRECT(\"B:B\"))", "16"},
                            {"INDIRECT(\"SomeName\")", "none"},
                            {"INDIRECT({\"B2\"})", "none"},
                            {"INDIRECT()", "#VALUE!"},
                        });
}

// Serial 1 is 1 January 1900, and the calendar includes a 29 February 1900 that never existed, as
// serial 60. DATE and DAY accept that day, but date text naming it is refused, and EOMONTH ends
// the month at 59. Years below 1900 have 1900 added, so 99 means 1999. Months and days outside
// their range carry over: month 14 of 2023 is February 2024, 45323. The valid range is 0 to
// 2958465, and a fraction is dropped first, so 2958465.9 is still in 9999.
TEST_F(Functions, Dates) {
  Book book;
  // The date strings with enormous years sit at the limits of 64-bit integers, where careless
  // arithmetic would overflow; they must fail as #VALUE!. TODAY() gives 45000 because the
  // calculation is handed a fixed day here.
  expect_formulas(book, {
                            {"DATE(2023,3,15)", "45000"},
                            {"DATE(1900,1,1)", "1"},
                            {"DATE(1900,2,29)", "60"},
                            {"DATE(1900,3,1)", "61"},
                            {"DATE(1900,1,0)", "0"},
                            {"DATE(1900,1,-1)", "#NUM!"},
                            {"DATE(1900,0,0)", "#NUM!"},
                            {"DATE(99,1,1)", "36161"},
                            {"DATE(1899,12,31)", "693962"},
                            {"DATE(0,1,1)", "1"},
                            {"DATE(-1,1,1)", "#NUM!"},
                            {"DATE(10000,1,1)", "#NUM!"},
                            {"DATE(9999,12,31)", "2958465"},
                            {"DATE(2023,14,1)", "45323"},
                            {"DATE(2023,0,1)", "44896"},
                            {"DATE(2024,2,30)", "45352"},
                            {"DATE(2023.7,1,1.9)", "44927"},
                            {"DATE(2023,1,1E300)", "#NUM!"},
                            {"DATE(2023,-1E300,1)", "#NUM!"},
                            {"DATE(1,2)", "#VALUE!"},
                            {"YEAR(0)", "1900"},
                            {"MONTH(0)", "1"},
                            {"DAY(0)", "0"},
                            {"YEAR(60)", "1900"},
                            {"MONTH(60)", "2"},
                            {"DAY(60)", "29"},
                            {"DAY(59.99)", "28"},
                            {"YEAR(\"2023-03-15\")", "2023"},
                            {"MONTH(\"15/03/2023\")", "3"},
                            {"DAY(\"1900-02-29\")", "#VALUE!"},
                            {"YEAR(\"45000\")", "2023"},
                            {"YEAR(-1)", "#NUM!"},
                            {"YEAR(2958466)", "#NUM!"},
                            {"YEAR(2958465.9)", "9999"},
                            {"YEAR(\"99999999999999999-1-1\")", "#VALUE!"},
                            {"YEAR(\"9223372036854775807-12-31\")", "#VALUE!"},
                            {"YEAR(\"1/1/-9223372036854775808\")", "#VALUE!"},
                            {"YEAR(\"2023-02-30\")", "#VALUE!"},
                            {"YEAR(\"abc\")", "#VALUE!"},
                            {"EOMONTH(45000,0)", "45016"},
                            {"EOMONTH(45000,-1)", "44985"},
                            {"EOMONTH(45000,11)", "45351"},
                            {"EOMONTH(15,1)", "59"},
                            {"EOMONTH(60,0)", "59"},
                            {"EOMONTH(0,-1)", "0"},
                            {"EOMONTH(0,-2)", "#NUM!"},
                            {"EOMONTH(45000,1E300)", "#NUM!"},
                            {"TODAY()", "45000"},
                            {"TODAY(1)", "#VALUE!"},
                        });
}

// Passing no day makes TODAY fall back to the system clock.
TEST_F(Functions, TodayWithoutAHostDayReadsTheClock) {
  Book book;
  book.formula("A1", "TODAY()");
  const auto r = book.recalc(std::nullopt);
  // Stops the test if the result is not a number, so that number() below is not called on another
  // kind of value.
  ASSERT_TRUE(r.at("A1").is_num());
  // 45000 is 15 March 2023, the fixed day used in the other tests, so a larger value shows that
  // the clock was read.
  EXPECT_GT(r.at("A1").number(), 45000);
}

// NPV discounts from the first period on: 100/1.1 + 100/1.21 = 173.55. A rate of -1 makes the
// divisor 0. IRR needs flows of both signs, so {100,50} gives #NUM!. The flows -100, 230, -132
// balance at both 10% and 20%, and the default starting guess must settle on 0.1.
TEST_F(Functions, Financial) {
  Book book;
  book.text("A1", "x").text("A2", "y");
  // IRR turns an error among its flows into #VALUE! instead of passing on the #N/A, whereas an
  // error in the guess argument does come through as #DIV/0!.
  book.num("B1", -100).error("B2", "#N/A");
  // The text takes up no period, so 110 is discounted as the second flow and NPV at 10% is zero
  // but for a rounding remainder. Unlike SUM, NPV keeps that remainder, and the expected value
  // spells it out.
  book.num("C1", -100).text("C2", "t").num("C3", 110);
  expect_formulas(book, {
                            {"NPV(0.1,100,100)", "173.55371900826447"},
                            {"NPV(-1,1)", "#DIV/0!"},
                            {"NPV(0.05,A1:A2)", "0"},
                            {"NPV(0.1,\"abc\")", "#VALUE!"},
                            {"NPV(0.1,C1:C3)", "-0.000000000000014210854715202004"},
                            {"NPV(0.1)", "#VALUE!"},
                            {"IRR({-100,110})", "0.1"},
                            {"IRR({-100,50,60})", "0.0639410298049853"},
                            {"IRR({-1000,300,400,500})", "0.0889633946933499"},
                            {"IRR({100,50})", "#NUM!"},
                            {"ROUND(IRR({-100,230,-132}),10)", "0.1"},
                            {"IRR({-100,110},-2)", "0.1"},
                            {"IRR(B1:B2)", "#VALUE!"},
                            {"IRR(C1:C3)", "0.1"},
                            {"IRR()", "#VALUE!"},
                            {"IRR({-100,110},1/0)", "#DIV/0!"},
                        });
}

}  // namespace
}  // namespace zuzi_dez::calc

namespace zuzi_dez::calc {
// Declared outside the unnamed namespace so that it names the externally linked function; inside,
// it would declare a separate function local to this file.
bool names_nested_subtotal_for_test(std::string_view text);
namespace {
// The scan looks for the name, in any letter case, followed by an opening parenthesis, with spaces
// or tabs allowed between them.
TEST(SubtotalText, NestedCallsAreFoundWhateverTheSpacing) {
  EXPECT_TRUE(names_nested_subtotal_for_test("subtotal  (9,A1)"));
  // Nothing is required before the name, so a longer name that merely ends in SUBTOTAL also counts
  // as nested.
  EXPECT_TRUE(names_nested_subtotal_for_test("1+MYSUBTOTAL\t(2)"));
  EXPECT_FALSE(names_nested_subtotal_for_test("\"SUBTOTAL\"&1"));
  // The extra S stands between the name and the parenthesis, so this is a different function.
  EXPECT_FALSE(names_nested_subtotal_for_test("SUBTOTALS(1)"));
}
}  // namespace
}  // namespace zuzi_dez::calc
