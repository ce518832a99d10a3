/*
 * Builds an expression tree in a FormulaArena from formula text by precedence climbing.
 * parse_formula_into checks the length, tokenizes into a buffer held by the arena and runs a
 * Parser, in which parse_binary and parse_operand call each other while advancing one shared
 * position, pos_. Nodes are added to the arena as soon as their operands are known, so children
 * come before parents and a failed parse has to be rolled back. Errors travel up as return values,
 * and the first one ends the parse.
 */
#include "zuzi_dez/calc/parser.hpp"

#include <array>

#include <fmt/format.h>

#include "tree_walk.hpp"
#include "velm_base/ascii.hpp"
#include "velm_base/utf8.hpp"
#include "zuzi_dez/calc/formula_arena.hpp"

namespace zuzi_dez::calc {

// Only lexer errors carry a meaningful position; the other kinds are created with 0, so it is left
// out of their text.
std::string describe(const ParseError& error) {
  switch (error.kind) {
    case ParseErrorKind::Lex:
      return fmt::format("{} (vị trí {})", error.message, error.position);
    case ParseErrorKind::Syntax:
      return error.message;
    case ParseErrorKind::NestingTooDeep:
      return fmt::format("lồng quá sâu (giới hạn {})", kMaxParseNesting);
    case ParseErrorKind::FormulaTooLong:
      return fmt::format("công thức quá dài (giới hạn {} ký tự)", kMaxFormulaChars);
  }
  return error.message;
}

namespace {

struct OperatorInfo {
  BinOp op;
  int precedence;
};

// A higher number binds tighter. The levels are two apart because parse_binary parses the right
// side with precedence + 1, which shuts out operators of the same level and makes them group to
// the left: 2^3^2 is (2^3)^2. Percent and intersection aren't listed, as parse_binary handles them
// itself with limits between 10 and 16.
std::optional<OperatorInfo> binary_operator(TokenKind kind) {
  switch (kind) {
    case TokenKind::Plus:
      return OperatorInfo{BinOp::Add, 6};
    case TokenKind::Minus:
      return OperatorInfo{BinOp::Sub, 6};
    case TokenKind::Star:
      return OperatorInfo{BinOp::Mul, 8};
    case TokenKind::Slash:
      return OperatorInfo{BinOp::Div, 8};
    case TokenKind::Caret:
      return OperatorInfo{BinOp::Pow, 10};
    case TokenKind::Amp:
      return OperatorInfo{BinOp::Concat, 4};
    case TokenKind::Eq:
      return OperatorInfo{BinOp::Eq, 2};
    case TokenKind::Ne:
      return OperatorInfo{BinOp::Ne, 2};
    case TokenKind::Lt:
      return OperatorInfo{BinOp::Lt, 2};
    case TokenKind::Gt:
      return OperatorInfo{BinOp::Gt, 2};
    case TokenKind::Le:
      return OperatorInfo{BinOp::Le, 2};
    case TokenKind::Ge:
      return OperatorInfo{BinOp::Ge, 2};
    case TokenKind::Colon:
      return OperatorInfo{BinOp::Range, 16};
    default:
      return std::nullopt;
  }
}

// Decides whether a space means intersection. Plus and Minus are left out although they can open
// an operand, so "A1 -1" is read as a subtraction.
bool begins_operand(TokenKind kind) {
  switch (kind) {
    case TokenKind::Num:
    case TokenKind::Str:
    case TokenKind::Err:
    case TokenKind::Ident:
    case TokenKind::Sheet:
    case TokenKind::LParen:
    case TokenKind::LBrace:
      return true;
    default:
      return false;
  }
}

using ParseResult = std::expected<NodeId, ParseError>;

std::unexpected<ParseError> syntax(std::string message) {
  return std::unexpected(ParseError{ParseErrorKind::Syntax, std::move(message), 0});
}

class Parser {
 public:
  Parser(const std::vector<Token>& tokens, FormulaArena& arena)
      : tokens_(tokens),
        arena_(arena),
        scratch_(arena.parse_scratch().nodes),
        row_scratch_(arena.parse_scratch().rows) {
    // The stacks are borrowed from the arena, and a parse that failed midway leaves its entries on
    // them. Because of this sharing, two parsers must not work on one arena at the same time.
    scratch_.clear();
    row_scratch_.clear();
  }

  ParseResult parse_all() {
    auto expr = parse_binary(0);
    if (!expr) return expr;
    while (at(TokenKind::Space)) ++pos_;
    if (pos_ < tokens_.size()) {
      return syntax(
          fmt::format("còn thừa token từ vị trí {} ({})", pos_, optional_token_debug_text(&tokens_[pos_])));
    }
    return expr;
  }

 private:
  // Every entry to parse_binary and parse_operand costs one level.
  class NestingGuard {
   public:
    // The destructor undoes the count on every return path, errors included. A pair of parentheses
    // costs two levels, one in each function, so "(1)" reaches 4. A chain such as 1+1+1 loops
    // inside parse_binary and adds no nesting per term, though its tree grows deeper to the left.
    explicit NestingGuard(Parser& parser) : parser_(parser) { ++parser_.nesting_; }
    ~NestingGuard() { --parser_.nesting_; }
    bool too_deep() const { return parser_.nesting_ > kMaxParseNesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

   private:
    Parser& parser_;
  };

  static std::unexpected<ParseError> too_deep() {
    return std::unexpected(ParseError{ParseErrorKind::NestingTooDeep, {}, 0});
  }

  bool at(TokenKind kind) const { return pos_ < tokens_.size() && tokens_[pos_].kind == kind; }
  const Token* current() const { return pos_ < tokens_.size() ? &tokens_[pos_] : nullptr; }
  void skip_spaces() {
    while (at(TokenKind::Space)) ++pos_;
  }

  ParseResult parse_binary(int minimum) {
    const NestingGuard guard(*this);
    if (guard.too_deep()) return too_deep();
    auto left = parse_operand();
    if (!left) return left;
    NodeId lhs = *left;
    for (;;) {
      // Percent applies to the operand just built when the caller's limit is below 13. In "2^50%"
      // the right side has limit 11 and takes it, giving 2^(50%); in "A1:(B2)%" the right side has
      // limit 17 and leaves it for the whole range.
      if (minimum < 13 && at(TokenKind::Percent)) {
        ++pos_;
        lhs = arena_.add_percent(lhs);
        continue;
      }
      if (pos_ >= tokens_.size()) break;
      if (at(TokenKind::Space)) {
        // One token of lookahead is enough because the lexer merges white space into a single
        // Space. Before an operand the space is an intersection; elsewhere it is skipped.
        if (pos_ + 1 < tokens_.size() && begins_operand(tokens_[pos_ + 1].kind)) {
          // Breaks without consuming the space, so that an outer call with a lower limit can still
          // read it as the operator.
          if (minimum >= 14) break;
          ++pos_;
          auto rhs = parse_binary(15);
          if (!rhs) return rhs;
          lhs = arena_.add_binary(BinOp::Intersect, lhs, *rhs);
          continue;
        }
        ++pos_;
        continue;
      }
      const auto info = binary_operator(tokens_[pos_].kind);
      if (!info || info->precedence <= minimum) break;
      ++pos_;
      auto rhs = parse_binary(info->precedence + 1);
      if (!rhs) return rhs;
      lhs = arena_.add_binary(info->op, lhs, *rhs);
    }
    return lhs;
  }

  // Called with x already consumed and pos_ on the token after it. Folds "A1:B2", "A:C" or "1:3"
  // into a single reference node, where nullopt marks the axis that a whole row or column leaves
  // open. Any other pair, such as "A1:(B2)", leaves pos_ alone, and parse_binary then builds a
  // Range operator from the colon.
  std::optional<NodeId> try_range(const Token& x, const SheetRef& sheet) {
    if (!at(TokenKind::Colon) || pos_ + 1 >= tokens_.size()) return std::nullopt;
    const Token& y = tokens_[pos_ + 1];
    std::optional<NodeId> result;
    if (x.kind == TokenKind::Num && y.kind == TokenKind::Num) {
      if (const auto rows = row_range_coords(x.number, y.number)) {
        result = arena_.add_ref(sheet, rows->first, std::nullopt, rows->second, std::nullopt);
      }
    } else if (x.kind == TokenKind::Ident && y.kind == TokenKind::Ident) {
      const IdentClass a = classify_identifier(x.text);
      const IdentClass b = classify_identifier(y.text);
      if (a.kind == IdentClassKind::Cell && b.kind == IdentClassKind::Cell) {
        result = arena_.add_ref(sheet, a.row, a.col, b.row, b.col);
      } else if (a.kind == IdentClassKind::Column && b.kind == IdentClassKind::Column) {
        result = arena_.add_ref(sheet, std::nullopt, a.col, std::nullopt, b.col);
      }
    }
    if (result) pos_ += 2;
    return result;
  }

  ParseResult parse_operand() {
    const NestingGuard guard(*this);
    if (guard.too_deep()) return too_deep();
    skip_spaces();
    if (pos_ >= tokens_.size()) return syntax("hết token");
    SheetRef sheet;
    if (at(TokenKind::Sheet)) {
      sheet = tokens_[pos_].sheet;
      ++pos_;
      if (pos_ >= tokens_.size()) return syntax("hết token");
    }
    const Token& token = tokens_[pos_];
    ++pos_;
    switch (token.kind) {
      case TokenKind::Num:
        if (auto range = try_range(token, sheet)) return *range;
        return arena_.add_number(token.number);
      case TokenKind::Str:
        return arena_.add_text(ExprKind::Str, token.text);
      case TokenKind::Err:
        return arena_.add_text(ExprKind::Error, token.text);
      case TokenKind::Ident: {
        // A call needs the parenthesis right after the name. In "SUM (1)" a Space token
        // intervenes, so SUM becomes a name intersected with a group.
        if (at(TokenKind::LParen)) {
          ++pos_;
          const std::size_t args_start = scratch_.size();
          if (auto error = parse_arguments()) return std::unexpected(std::move(*error));
          const NodeId call = arena_.add_call(velm_base::ascii_uppered(token.text),
                                              std::span<const NodeId>(scratch_).subspan(args_start));
          // Must come after add_call, whose span points at these entries; it restores the stack to
          // what the enclosing call or array had collected.
          scratch_.resize(args_start);
          return call;
        }
        if (auto range = try_range(token, sheet)) return *range;
        const IdentClass cls = classify_identifier(token.text);
        switch (cls.kind) {
          case IdentClassKind::Cell:
            // A single cell is stored as a range whose two corners are equal.
            return arena_.add_ref(sheet, cls.row, cls.col, cls.row, cls.col);
          case IdentClassKind::Boolean:
            return arena_.add_bool(cls.boolean);
          default:
            return arena_.add_text(ExprKind::Name, token.text);
        }
      }
      case TokenKind::LParen: {
        auto inner = parse_binary(0);
        if (!inner) return inner;
        NodeId group = *inner;
        for (;;) {
          skip_spaces();
          // A comma is a union only here. Function arguments use it as a separator, so F((A1,B1))
          // passes one argument and F(A1,B1) two.
          if (at(TokenKind::Comma)) {
            ++pos_;
            auto member = parse_binary(0);
            if (!member) return member;
            group = arena_.add_binary(BinOp::Union, group, *member);
          } else if (at(TokenKind::RParen)) {
            ++pos_;
            return group;
          } else {
            return syntax(
                fmt::format("thiếu {} (thấy {})", "`)` đóng ngoặc", optional_token_debug_text(current())));
          }
        }
      }
      case TokenKind::LBrace:
        return parse_array();
      case TokenKind::Plus:
      case TokenKind::Minus: {
        const bool plus = token.kind == TokenKind::Plus;
        // Limit 12 lies above Pow and below percent, intersection and range, so -2^2 is (-2)^2
        // while -5% is -(5%).
        auto operand = parse_binary(12);
        if (!operand) return operand;
        return arena_.add_unary(plus, *operand);
      }
      default:
        return syntax(fmt::format("không mở đầu được: {}", token_debug_text(token)));
    }
  }

  // Elements and arguments collect on one scratch stack: nested arrays and
  // calls push above their parent's and give their room back when built.
  ParseResult parse_array() {
    // Remembering both stack heights lets nested arrays share the stacks. Row lengths are stored
    // beside the flat elements: {1,2;3,4} passes four nodes and the lengths 2 and 2, and {} passes
    // two empty spans.
    const std::size_t elements_start = scratch_.size();
    const std::size_t rows_start = row_scratch_.size();
    const auto build = [&] {
      const NodeId array = arena_.add_array(std::span<const NodeId>(scratch_).subspan(elements_start),
                                            std::span<const std::uint32_t>(row_scratch_).subspan(rows_start));
      scratch_.resize(elements_start);
      row_scratch_.resize(rows_start);
      return array;
    };
    skip_spaces();
    if (at(TokenKind::RBrace)) {
      ++pos_;
      return build();
    }
    std::uint32_t row_length = 0;
    for (;;) {
      skip_spaces();
      auto element = parse_binary(0);
      if (!element) return element;
      scratch_.push_back(*element);
      ++row_length;
      skip_spaces();
      if (at(TokenKind::Comma)) {
        ++pos_;
      } else if (at(TokenKind::Semi)) {
        ++pos_;
        row_scratch_.push_back(row_length);
        row_length = 0;
      } else if (at(TokenKind::RBrace)) {
        ++pos_;
        row_scratch_.push_back(row_length);
        return build();
      } else {
        return syntax(
            fmt::format("thiếu {} (thấy {})", "`}` đóng hằng mảng", optional_token_debug_text(current())));
      }
    }
  }

  // The arguments go onto the scratch stack.
  std::optional<ParseError> parse_arguments() {
    skip_spaces();
    if (at(TokenKind::RParen)) {
      ++pos_;
      return std::nullopt;
    }
    for (;;) {
      skip_spaces();
      // An empty slot becomes a missing node, so F(1,) has two arguments and F(,) has two missing
      // ones, whereas F() returned earlier with none.
      if (at(TokenKind::Comma) || at(TokenKind::RParen)) {
        scratch_.push_back(arena_.add_missing());
      } else {
        auto arg = parse_binary(0);
        if (!arg) return std::move(arg.error());
        scratch_.push_back(*arg);
      }
      skip_spaces();
      if (at(TokenKind::Comma)) {
        ++pos_;
      } else if (at(TokenKind::RParen)) {
        ++pos_;
        return std::nullopt;
      } else {
        return syntax(fmt::format("thiếu {} (thấy {})", "`)` đóng lời gọi hàm",
                                  optional_token_debug_text(current())))
            .error();
      }
    }
  }

  const std::vector<Token>& tokens_;
  FormulaArena& arena_;
  std::vector<NodeId>& scratch_;
  std::vector<std::uint32_t>& row_scratch_;
  std::size_t pos_ = 0;
  std::uint32_t nesting_ = 0;
};

}  // namespace

// Drops one leading "=", so neither the length limit nor the position in a lexer error counts it.
// On failure the nodes added by this call are rolled back; on success the returned id refers to a
// node in the caller's arena.
std::expected<NodeId, ParseError> parse_formula_into(FormulaArena& arena, std::string_view formula) {
  if (!formula.empty() && formula.front() == '=') formula.remove_prefix(1);
  // Count scalars without decoding invalid bytes twice: every byte that is not
  // a continuation byte starts one character.
  std::size_t chars = 0;
  for (const char c : formula) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  if (chars > kMaxFormulaChars) return std::unexpected(ParseError{ParseErrorKind::FormulaTooLong, {}, 0});
  std::vector<Token>& tokens = arena.parse_scratch().tokens;
  if (auto error = tokenize_into(formula, tokens)) {
    return std::unexpected(ParseError{ParseErrorKind::Lex, std::move(error->message), error->position});
  }
  const FormulaArena::Mark mark = arena.mark();
  auto root = Parser(tokens, arena).parse_all();
  if (!root) arena.rollback(mark);
  return root;
}

std::expected<Expr, ParseError> parse_formula(std::string_view formula) {
  FormulaArena arena;
  auto root = parse_formula_into(arena, formula);
  if (!root) return std::unexpected(std::move(root.error()));
  // Converts the tree while the local arena still exists, since a NodeId means nothing without it.
  return arena.to_expr(*root);
}

}  // namespace zuzi_dez::calc
