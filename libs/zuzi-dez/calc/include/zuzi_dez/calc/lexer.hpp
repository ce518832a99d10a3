#pragma once
// Formula text to tokens. Positions are character (Unicode scalar) indexes
// into the formula without its leading "=".

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuzi_dez/unicode_text.hpp"

namespace zuzi_dez::calc {

// The sheet part of a reference or of a `Sheet` token.
enum class SheetRefKind : std::uint8_t { Current, Named, Unresolvable };

struct SheetRef {
  SheetRefKind kind = SheetRefKind::Current;
  std::string name;  // only for Named, exactly as written (quotes removed)

  static SheetRef current() { return {}; }
  static SheetRef named(std::string text) { return {SheetRefKind::Named, std::move(text)}; }
  static SheetRef unresolvable() { return {SheetRefKind::Unresolvable, {}}; }
};

// The 26 token kinds, in their fixed order (operator tables index by it).
enum class TokenKind : std::uint8_t {
  Num,
  Str,
  Err,
  Ident,
  Sheet,
  LParen,
  RParen,
  LBrace,
  RBrace,
  Comma,
  Semi,
  Plus,
  Minus,
  Star,
  Slash,
  Caret,
  Amp,
  Percent,
  Eq,
  Ne,
  Lt,
  Gt,
  Le,
  Ge,
  Colon,
  Space,
};

// One lexical unit. `number` is the payload of Num; `text` the payload of Str
// and Ident and the error text of Err; `sheet` the payload of Sheet.
struct Token {
  TokenKind kind = TokenKind::Space;
  double number = 0.0;
  std::string text;
  SheetRef sheet;

  static Token simple(TokenKind kind) { return Token{kind, 0.0, {}, {}}; }
};

struct LexError {
  std::string message;
  std::uint32_t position = 0;
};

std::expected<std::vector<Token>, LexError> tokenize(std::string_view formula);
// The same into a vector that keeps its room from one formula to the next.
std::optional<LexError> tokenize_into(std::string_view formula, std::vector<Token>& tokens);

// The fixed diagnostic form that parse messages show: Num(1.0), Str("a"),
// Err(CellError("#N/A")), Sheet(Named("Data")), Comma.
std::string token_debug_text(const Token& token);
// "None", or "Some(" + the token's debug text + ")".
std::string optional_token_debug_text(const Token* token);
// The number form inside Num(...): 2.0, 0.5, 1e16, 2.5e-7, inf, NaN.
std::string number_debug_text(double value);
// A text between double quotes with backslash escapes.
std::string quoted_debug_text(std::string_view text);

bool token_eq(const Token& a, const Token& b);
Token clone_token(const Token& token);

}  // namespace zuzi_dez::calc
