#pragma once
// Formula syntax trees and the precedence-climbing parser.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuzi_dez/addr.hpp"
#include "zuzi_dez/calc/lexer.hpp"

namespace zuzi_dez::calc {

inline constexpr std::size_t kMaxFormulaChars = 8192;
inline constexpr std::uint32_t kMaxParseNesting = 256;

struct RefCoord {
  std::uint32_t index = 0;
  bool absolute = false;
  friend bool operator==(const RefCoord&, const RefCoord&) = default;
};

enum class BinOp : std::uint8_t {
  Add,
  Sub,
  Mul,
  Div,
  Pow,
  Concat,
  Eq,
  Ne,
  Lt,
  Gt,
  Le,
  Ge,
  Range,
  Intersect,
  Union,
};

enum class ExprKind : std::uint8_t {
  Number,
  Str,
  Bool,
  Error,
  Ref,
  Name,
  Unary,
  Percent,
  Binary,
  Call,
  Array,
  Missing,
};

// One node of a formula tree. Which fields mean something depends on `kind`:
//   Number: number.  Str, Name: text.  Error: text (the error text).
//   Bool: flag.  Unary: flag (true for "+"), children[0].  Percent: children[0].
//   Binary: op, children[0] (lhs), children[1] (rhs).  Call: text (name), children (args).
//   Array: children (elements row by row), row_lengths.
//   Ref: sheet_kind, the sheet name in text (Named only) and the four coords;
//   sheet() gives them as a SheetRef.
// Trees can be thousands of levels deep along their left spine (1+1+...), so
// destruction is iterative and every walk follows the spine in a loop.
struct Expr {
  ExprKind kind = ExprKind::Missing;
  BinOp op = BinOp::Add;
  bool flag = false;
  SheetRefKind sheet_kind = SheetRefKind::Current;
  double number = 0.0;
  std::string text;
  std::optional<RefCoord> start_row, start_col, end_row, end_col;
  std::vector<Expr> children;
  std::vector<std::uint32_t> row_lengths;

  Expr() = default;
  ~Expr();
  Expr(Expr&&) noexcept = default;
  Expr& operator=(Expr&&) noexcept = default;
  Expr(const Expr&) = delete;
  Expr& operator=(const Expr&) = delete;

  static Expr make_number(double value);
  static Expr make_str(std::string text);
  static Expr make_bool(bool value);
  static Expr make_error(std::string text);
  static Expr make_name(std::string text);
  static Expr make_missing();
  static Expr make_unary(bool plus, Expr operand);
  static Expr make_percent(Expr operand);
  static Expr make_binary(BinOp op, Expr lhs, Expr rhs);
  static Expr make_call(std::string name, std::vector<Expr> args);
  static Expr make_ref(SheetRef sheet, std::optional<RefCoord> start_row, std::optional<RefCoord> start_col,
                       std::optional<RefCoord> end_row, std::optional<RefCoord> end_col);

  SheetRef sheet() const {
    return SheetRef{sheet_kind, sheet_kind == SheetRefKind::Named ? text : std::string()};
  }
  const Expr& lhs() const { return children[0]; }
  const Expr& rhs() const { return children[1]; }
  const Expr& operand() const { return children[0]; }
};

enum class ParseErrorKind : std::uint8_t { Lex, Syntax, NestingTooDeep, FormulaTooLong };

struct ParseError {
  ParseErrorKind kind = ParseErrorKind::Syntax;
  std::string message;         // Lex and Syntax
  std::uint32_t position = 0;  // Lex
};

// One line naming the failure (the Syntax and Lex messages as they are).
std::string describe(const ParseError& error);

std::expected<Expr, ParseError> parse_formula(std::string_view formula);

// Deep copy; iterative along left spines.
Expr clone_expr(const Expr& expr);

// Structural equality, used by tests and shared-formula checks.
bool expr_eq(const Expr& a, const Expr& b);

// Reference recognition.
enum class IdentClassKind : std::uint8_t { Cell, Column, Boolean, Plain };
struct IdentClass {
  IdentClassKind kind = IdentClassKind::Plain;
  RefCoord row;
  RefCoord col;
  bool boolean = false;
};

struct CellCoords {
  RefCoord row;
  RefCoord col;
};

std::optional<CellCoords> parse_ref_cell(std::string_view text);
IdentClass classify_identifier(std::string_view text);
std::optional<Expr> row_range(double first, double second, const SheetRef& sheet);
// The rows of a "3:5" range: both whole numbers from 1 to 1048576.
std::optional<std::pair<RefCoord, RefCoord>> row_range_coords(double first, double second);
// "A" -> 0, "XFD" -> 16383; none for 0 or more than 3 letters or beyond XFD.
std::optional<std::uint32_t> column_index_from_letters(std::string_view letters);

}  // namespace zuzi_dez::calc
