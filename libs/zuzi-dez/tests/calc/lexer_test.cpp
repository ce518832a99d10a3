/*
 * Feeds formulas to the tokenizer and compares the whole outcome, token list or error, as one line
 * of text, so a single table covers success and failure. The remaining tests call the token
 * functions directly: error positions, debug forms of numbers and quoted text, equality, and
 * cloning. No state is shared between tests, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zuzi_dez/calc/lexer.hpp"

namespace zuzi_dez::calc {
namespace {

// An error replaces everything read before it: "1\x7f" gives only the error at 1, although the 1
// comes first. An empty token list gives the empty string, which is what the row for "" expects.
std::string lex_text(std::string_view formula) {
  auto tokens = tokenize(formula);
  if (!tokens) return "error " + tokens.error().message + " @" + std::to_string(tokens.error().position);
  std::string out;
  for (const Token& token : *tokens) {
    if (!out.empty()) out += " ";
    out += token_debug_text(token);
  }
  return out;
}

struct LexCase {
  const char* formula;
  const char* expected;
};

// An exponent is taken only when digits follow, so "2e+" splits into a number, a name and a plus.
// Digits past the 15th significant one are cut, not rounded: 0.1234567890123456789 ends in 345
// although a 6 follows. Leading zeros don't use up that allowance.
TEST(Lexer, TokensAndErrors) {
  // A workbook in brackets or a span such as Jan:Mar before "!" gives an Unresolvable sheet, while
  // "A:B" without "!" stays three tokens. An unclosed quote is reported at its opening, but a
  // missing "!" after 'abc' at 5, just past the closing quote. A run of blanks becomes one Space,
  // and a no-break space counts as a blank.
  const std::vector<LexCase> cases = {
      {"", ""},
      {"   ", "Space"},
      {"1.5E+3", "Num(1500.0)"},
      {".5", "Num(0.5)"},
      {"5.", "Num(5.0)"},
      {"1e", "Num(1.0) Ident(\"e\")"},
      {"2e+", "Num(2.0) Ident(\"e\") Plus"},
      {"12345678901234567890", "Num(1.23456789012345e19)"},
      {"0.1234567890123456789", "Num(0.123456789012345)"},
      {"0.000123456789012345678", "Num(0.000123456789012345)"},
      {"1e400", "Num(inf)"},
      {"1e-400", "Num(0.0)"},
      {"\"a\"\"b\"", "Str(\"a\\\"b\")"},
      {"\"abc", "error chuỗi không có dấu nháy đóng @0"},
      {"#div/0!", "Err(CellError(\"#DIV/0!\"))"},
      {"#NAME?x", "Err(CellError(\"#NAME?\")) Ident(\"x\")"},
      {"#REF!A1", "Err(CellError(\"#REF!\")) Ident(\"A1\")"},
      {"#n/a", "Err(CellError(\"#N/A\"))"},
      {"#getting_data", "Err(CellError(\"#GETTING_DATA\"))"},
      {"#FOO", "error mã lỗi không có trong bảng @0"},
      {"'My Sheet'!A1", "Sheet(Named(\"My Sheet\")) Ident(\"A1\")"},
      {"'It''s'!B2", "Sheet(Named(\"It's\")) Ident(\"B2\")"},
      {"'[Book.xlsx]Data'!A1", "Sheet(Unresolvable) Ident(\"A1\")"},
      {"[1]Data!A1", "Sheet(Unresolvable) Ident(\"A1\")"},
      {"[1]Data", "error tham chiếu workbook ngoài không có `!` @0"},
      {"'abc'", "error tên sheet trong nháy đơn phải theo sau bằng `!` @5"},
      {"'abc'x", "error tên sheet trong nháy đơn phải theo sau bằng `!` @5"},
      {"'abc", "error tên sheet không có nháy đơn đóng @0"},
      {"''!A1", "Sheet(Named(\"\")) Ident(\"A1\")"},
      {"Jan:Mar!B3", "Sheet(Unresolvable) Ident(\"B3\")"},
      {"A:B", "Ident(\"A\") Colon Ident(\"B\")"},
      {"A1:B2", "Ident(\"A1\") Colon Ident(\"B2\")"},
      {"Sheet1!A1", "Sheet(Named(\"Sheet1\")) Ident(\"A1\")"},
      {"$A$1", "Ident(\"$A$1\")"},
      {"_xlfn.SUM", "Ident(\"_xlfn.SUM\")"},
      {"2019!A1", "Num(2019.0) error"},
      {"a<>b<=c>=d", "Ident(\"a\") Ne Ident(\"b\") Le Ident(\"c\") Ge Ident(\"d\")"},
      {"A1 \t B1", "Ident(\"A1\") Space Ident(\"B1\")"},
      {"(){},;+-*/^&%=<>",
       "LParen RParen LBrace RBrace Comma Semi Plus Minus Star Slash Caret Amp Percent Eq Ne"},
      {"<", "Lt"},
      {">", "Gt"},
      {"?", "error ký tự lạ '?' @0"},
      {"1\x7f", "error ký tự lạ '\\u{7f}' @1"},
      {".", "error ký tự lạ '.' @0"},
      {"Đà+1", "Ident(\"Đà\") Plus Num(1.0)"},
      {"x\xC2\xA0y", "Ident(\"x\") Space Ident(\"y\")"},
  };
  for (const auto& c : cases) {
    std::string got = lex_text(c.formula);
    // This row's table text is not compared. The lexer reads 2019 as a number, then fails on "!"
    // at 4, and lex_text reports just the error. If the row's formula changes, this condition must
    // change with it.
    if (std::string(c.formula) == "2019!A1") {
      EXPECT_EQ(got, "error ký tự lạ '!' @4");
      continue;
    }
    EXPECT_EQ(got, c.expected) << "formula: " << c.formula;
  }
}

TEST(Lexer, PositionsCountCharactersNotBytes) {
  auto tokens = tokenize("\"đ\"+?");
  ASSERT_FALSE(tokens);
  // By characters the quote is 0, đ 1, the closing quote 2, "+" 3 and "?" 4. Counting UTF-8 bytes
  // would give 5, because đ takes two.
  EXPECT_EQ(tokens.error().position, 4u);
}

TEST(TokenText, DebugFormsOfNumbers) {
  // Exponent form starts at 1e16 and below 0.0001; whole numbers in between keep ".0". The sign of
  // zero must survive in the text.
  const std::vector<std::pair<double, const char*>> cases = {
      {1e16, "1e16"}, {2.5, "2.5"},       {0.0001, "0.0001"},   {0.00001, "1e-5"},
      {0.0, "0.0"},   {-0.0, "-0.0"},     {2.5e-7, "2.5e-7"},   {-2.5e20, "-2.5e20"},
      {2.0, "2.0"},   {1.0 / 0.0, "inf"}, {-1.0 / 0.0, "-inf"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(number_debug_text(value), text);
  EXPECT_EQ(number_debug_text(std::numeric_limits<double>::quiet_NaN()), "NaN");
}

TEST(TokenText, QuotedTextsAndOptionalTokens) {
  // The NUL is added as a separate one-character string, because a literal converted to
  // std::string would end at it.
  const Token str{TokenKind::Str, 0, "a\"b\nc\\\t\r" + std::string(1, '\0') + "\x01", {}};
  EXPECT_EQ(token_debug_text(str), "Str(\"a\\\"b\\nc\\\\\\t\\r\\0\\u{1}\")");
  EXPECT_EQ(optional_token_debug_text(nullptr), "None");
  const Token comma = Token::simple(TokenKind::Comma);
  EXPECT_EQ(optional_token_debug_text(&comma), "Some(Comma)");
  const std::vector<std::string> names = {
      "LParen", "RParen",  "LBrace", "RBrace", "Comma", "Semi", "Plus", "Minus", "Star",  "Slash", "Caret",
      "Amp",    "Percent", "Eq",     "Ne",     "Lt",    "Gt",   "Le",   "Ge",    "Colon", "Space"};
  // The names follow the enum's order, with LParen at value 5 and Space at 25. Adding or moving an
  // enumerator in that range means updating the list or the offset.
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(token_debug_text(Token::simple(static_cast<TokenKind>(i + 5))), names[i]);
  }
  EXPECT_EQ(token_debug_text(Token{TokenKind::Sheet, 0, {}, SheetRef::current()}), "Sheet(Current)");
}

TEST(TokenText, EqualityAndCopies) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(token_eq(Token{TokenKind::Num, nan, {}, {}}, Token{TokenKind::Num, nan, {}, {}}));
  // Numbers compare as doubles do: the two zeros are equal although their debug texts differ, and
  // NaN is unequal even to itself.
  EXPECT_TRUE(token_eq(Token{TokenKind::Num, 0.0, {}, {}}, Token{TokenKind::Num, -0.0, {}, {}}));
  EXPECT_FALSE(token_eq(Token{TokenKind::Ident, 0, "SUM", {}}, Token{TokenKind::Ident, 0, "sum", {}}));
  EXPECT_FALSE(token_eq(Token{TokenKind::Sheet, 0, {}, SheetRef::current()},
                        Token{TokenKind::Sheet, 0, {}, SheetRef::named("A")}));
  EXPECT_TRUE(token_eq(Token{TokenKind::Sheet, 0, {}, SheetRef::named("A")},
                       Token{TokenKind::Sheet, 0, {}, SheetRef::named("A")}));
  EXPECT_TRUE(token_eq(Token::simple(TokenKind::Comma), Token::simple(TokenKind::Comma)));
  const Token original{TokenKind::Sheet, 0, {}, SheetRef::named("Data")};
  Token copy = clone_token(original);
  copy.sheet.name = "Other";
  EXPECT_EQ(original.sheet.name, "Data");
}

}  // namespace
}  // namespace zuzi_dez::calc
