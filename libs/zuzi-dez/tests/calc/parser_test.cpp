/*
 * Parses formulas and compares the debug text of the resulting tree, or the error, with tables of
 * expected strings. Further tests probe the nesting and length limits, put very deep trees through
 * copying, comparison and destruction, and check that a clone shares nothing with its source. The
 * last one looks at the step that decides whether an identifier is a cell, a boolean or a plain
 * name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zuzi_dez/calc/expr_debug.hpp"
#include "zuzi_dez/calc/parser.hpp"

namespace zuzi_dez::calc {
namespace {

// The two limit errors return just their kind; Lex and Syntax add the message. A new
// ParseErrorKind needs its own case, because control leaving the switch would reach the
// dereference of a failed result.
std::string parse_text(std::string_view formula) {
  auto expr = parse_formula(formula);
  if (!expr) {
    switch (expr.error().kind) {
      case ParseErrorKind::NestingTooDeep:
        return "NestingTooDeep";
      case ParseErrorKind::FormulaTooLong:
        return "FormulaTooLong";
      case ParseErrorKind::Lex:
        return "Lex: " + expr.error().message;
      case ParseErrorKind::Syntax:
        return "Syntax: " + expr.error().message;
    }
  }
  return expr_debug_text(*expr);
}

struct ParseCase {
  const char* formula;
  // Numbers appear in token debug form, as in 1.0. Called function names come out in capitals, so
  // sum(1) gives SUM, while plain names keep their case, as in Name(a).
  const char* expected;
};

// Unary minus binds tighter than "^", so -2^2 is (-2)^2, and "^" groups to the left: 2^3^2 is
// (2^3)^2. Percent binds tighter than minus. One leading "=" is optional; a second one is a syntax
// error.
TEST(Parser, TreesAndMessages) {
  // A blank between two operands means intersection, but beside an operator it is dropped. A call
  // needs its "(" directly after the name, so "SUM (A1)" is an intersection. Empty argument slots
  // become Missing, yet F( ) has no arguments. Ranges fold into one Ref only when both ends have
  // the same shape and no blanks surround the colon; otherwise a Range node remains. Names beyond
  // column XFD or row 1048576 are plain names.
  const std::vector<ParseCase> cases = {
      {"", "Syntax: hết token"},
      {"=", "Syntax: hết token"},
      {"==1", "Syntax: không mở đầu được: Eq"},
      {"=1+2*3", "Add(1.0, Mul(2.0, 3.0))"},
      {"=2^3^2", "Pow(Pow(2.0, 3.0), 2.0)"},
      {"=1-2-3", "Sub(Sub(1.0, 2.0), 3.0)"},
      {"=-2^2", "Pow(Neg(2.0), 2.0)"},
      {"=2^-2", "Pow(2.0, Neg(2.0))"},
      {"=-5%", "Neg(Percent(5.0))"},
      {"=2*3%", "Mul(2.0, Percent(3.0))"},
      {"=1%%", "Percent(Percent(1.0))"},
      {"=1 + 2", "Add(1.0, 2.0)"},
      {"=1 2", "Intersect(1.0, 2.0)"},
      {"=A1 B1", "Intersect(Ref(A1), Ref(B1))"},
      {"=SUM (A1)", "Intersect(Name(SUM), Ref(A1))"},
      {"=A1:B2 C1:D2", "Intersect(Ref(A1:B2), Ref(C1:D2))"},
      {"=(A1,B1,C1)", "Union(Union(Ref(A1), Ref(B1)), Ref(C1))"},
      {"=(A1)", "Ref(A1)"},
      {"=a&b=c", "Eq(Concat(Name(a), Name(b)), Name(c))"},
      {"=1<2<3", "Lt(Lt(1.0, 2.0), 3.0)"},
      {"={1,2;3}", "Array[[1.0, 2.0], [3.0]]"},
      {"={}", "Array[]"},
      {"={1,}", "Syntax: không mở đầu được: RBrace"},
      {"={1", "Syntax: thiếu `}` đóng hằng mảng (thấy None)"},
      {"=sum(1)", "Call(SUM, 1.0)"},
      {"=F()", "Call(F)"},
      {"=F( )", "Call(F)"},
      {"=F(,)", "Call(F, Missing, Missing)"},
      {"=F(,1)", "Call(F, Missing, 1.0)"},
      {"=F(1,,2)", "Call(F, 1.0, Missing, 2.0)"},
      {"=_xlfn.sum(1)", "Call(_XLFN.SUM, 1.0)"},
      {"=SUM(", "Syntax: hết token"},
      {"=SUM(1", "Syntax: thiếu `)` đóng lời gọi hàm (thấy None)"},
      {"=SUM(1;2)", "Syntax: thiếu `)` đóng lời gọi hàm (thấy Some(Semi))"},
      {"=(1", "Syntax: thiếu `)` đóng ngoặc (thấy None)"},
      {"=1)", "Syntax: còn thừa token từ vị trí 1 (Some(RParen))"},
      {"1 )", "Syntax: còn thừa token từ vị trí 2 (Some(RParen))"},
      {"=1 ", "1.0"},
      {"=Sheet1! A1", "Syntax: không mở đầu được: Space"},
      {"=Sheet1!", "Syntax: hết token"},
      {"=Sheet2!SUM(A1)", "Call(SUM, Ref(A1))"},
      {"=TRUE(", "Syntax: hết token"},
      {"=true+FALSE", "Add(TRUE, FALSE)"},
      {"=\"a\"&#N/A", "Concat(\"a\", #N/A)"},
      {"=\"abc", "Lex: chuỗi không có dấu nháy đóng"},
      // references
      {"=A1", "Ref(A1)"},
      {"=$B$3", "Ref($B$3)"},
      {"=b$3", "Ref(B$3)"},
      {"=xfd1048576", "Ref(XFD1048576)"},
      {"=XFE1", "Name(XFE1)"},
      {"=A1048577", "Name(A1048577)"},
      {"=A0", "Name(A0)"},
      {"=XFE", "Name(XFE)"},
      {"=A01", "Ref(A1)"},
      {"=A1:B2", "Ref(A1:B2)"},
      {"=B2:A1", "Ref(B2:A1)"},
      {"=A:C", "Ref(A:C)"},
      {"=$A:$C", "Ref($A:$C)"},
      {"=3:5", "Ref(3:5)"},
      {"=$1:$3", "Range(Name($1), Name($3))"},
      {"=1.5:3", "Range(1.5, 3.0)"},
      {"=0:3", "Range(0.0, 3.0)"},
      {"=A1:B", "Range(Ref(A1), Name(B))"},
      {"=A:B2", "Range(Name(A), Ref(B2))"},
      {"=Sheet2!A1:B2", "Ref(Sheet2!A1:B2)"},
      // The lexer reads "A1:Sheet2!" as a sheet range, which it cannot resolve.
      {"=A1:Sheet2!B2", "Ref(?!B2)"},
      {"=A1:'Sheet2'!B2", "Range(Ref(A1), Ref(Sheet2!B2))"},
      {"=A1 : B2", "Range(Ref(A1), Ref(B2))"},
      {"='My Sheet'!A1", "Ref(My Sheet!A1)"},
      {"=[1]S!A1", "Ref(?!A1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_text(c.formula), c.expected) << "formula: " << c.formula;
}

TEST(Parser, NestingLimitIs127Parentheses) {
  const auto nested = [](int depth) { return std::string(depth, '(') + "1" + std::string(depth, ')'); };
  // Parentheses leave no node in the tree, so 127 levels around 1 print as plain 1.0.
  EXPECT_EQ(parse_text(nested(127)), "1.0");
  EXPECT_EQ(parse_text(nested(128)), "NestingTooDeep");
}

TEST(Parser, LengthLimitCountsCharactersAfterTheEquals) {
  // Starting from three characters and adding two at a time lands exactly on 8193: 3 + 2 * 4095.
  // An even start would skip past it.
  std::string formula = "=12";
  while (formula.size() < 8193) formula += "+1";
  ASSERT_EQ(formula.size(), 8193u);  // 8192 characters after "="
  auto ok = parse_formula(formula);
  ASSERT_TRUE(ok);
  // The extra "1" merely turns the last number into 11, so the formula stays well formed and its
  // length alone can make it fail.
  EXPECT_EQ(parse_formula(formula + "1").error().kind, ParseErrorKind::FormulaTooLong);
  // A character that is not ASCII still counts once.
  std::string wide = "=\"" + std::string();
  // Each pass adds one character of two bytes. With both quotes that makes 8192 characters but
  // 16382 bytes, so a limit measured in bytes would reject it.
  for (int i = 0; i < 8190; ++i) wide += "\xC4\x91";
  wide += "\"";
  EXPECT_TRUE(parse_formula(wide));
  EXPECT_EQ(parse_formula(wide + "&1").error().kind, ParseErrorKind::FormulaTooLong);
}

TEST(Parser, DeepLeftSpinesCopyCompareAndDestroyWithoutRecursion) {
  // 4096 additions, 8191 percent signs and a long intersection chain: each is a
  // left spine thousands of nodes deep.
  std::string sum = "1";
  while (sum.size() + 2 <= 8192) sum += "+1";
  std::string percents = "1" + std::string(8191, '%');
  std::string spaces = "A1";
  while (spaces.size() + 3 <= 8192) spaces += " A1";
  // Without a leading "=" the whole text counts toward the limit: 8191, 8192 and 8192 characters.
  // Depth on the left side must not count as nesting, or the parser would refuse all three.
  for (const std::string& text : {sum, percents, spaces}) {
    auto parsed = parse_formula(text);
    // The streamed message is evaluated only when the assertion fails, so error() is not read from
    // a successful result.
    ASSERT_TRUE(parsed) << describe(parsed.error());
    // Both trees go out of scope at the end of each pass, which exercises destruction at this
    // depth too.
    Expr copy = clone_expr(*parsed);
    EXPECT_TRUE(expr_eq(copy, *parsed));
    EXPECT_FALSE(expr_debug_text(copy).empty());
  }
}

TEST(Parser, CloneIsIndependent) {
  auto parsed = parse_formula("=SUM(Sheet2!A1:B2,{1,\"x\"},-3%)");
  ASSERT_TRUE(parsed);
  Expr copy = clone_expr(*parsed);
  ASSERT_TRUE(expr_eq(copy, *parsed));
  // The change is made one level below the root, so the final check also proves that expr_eq
  // descends into children.
  copy.children[0].text = "Changed";
  EXPECT_EQ(parsed->children[0].sheet().name, "Sheet2");
  EXPECT_FALSE(expr_eq(copy, *parsed));
}

TEST(CellReferences, ClassifyIdentifiers) {
  EXPECT_EQ(classify_identifier("tRuE").kind, IdentClassKind::Boolean);
  EXPECT_TRUE(classify_identifier("tRuE").boolean);
  EXPECT_FALSE(classify_identifier("FALSE").boolean);
  const auto cell = classify_identifier("$B$3");
  EXPECT_EQ(cell.kind, IdentClassKind::Cell);
  // Coordinates are zero-based and the flag records the "$": row 3 becomes 2 and column B becomes
  // 1.
  EXPECT_EQ(cell.row, (RefCoord{2, true}));
  EXPECT_EQ(cell.col, (RefCoord{1, true}));
  // Column letters count in base 26 with A as 1, less one at the end: ZZ is 26 * 26 + 26 - 1 =
  // 701, and AAA follows at 702.
  EXPECT_EQ(classify_identifier("ZZ").col.index, 701u);
  EXPECT_EQ(classify_identifier("AAA").col.index, 702u);
  EXPECT_EQ(classify_identifier("$AZ").col, (RefCoord{51, true}));
  // None of these is an error; whatever is neither a cell nor a boolean falls back to Plain, the
  // empty string included.
  for (const char* plain : {"", "ABCD", "R1C1", "$1", "a.b", "Đ1", "XFE"}) {
    EXPECT_EQ(classify_identifier(plain).kind, IdentClassKind::Plain) << plain;
  }
  // Rows are passed one-based, as written in a formula, so 0 is refused and 1048576 is the last
  // one accepted.
  EXPECT_FALSE(row_range(0, 3, SheetRef::current()));
  EXPECT_FALSE(row_range(1, 1048577, SheetRef::current()));
  EXPECT_TRUE(row_range(1, 1048576, SheetRef::current()));
}

}  // namespace
}  // namespace zuzi_dez::calc
