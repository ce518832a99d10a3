// The debug text of formula syntax trees.

#include <array>

#include <fmt/format.h>

#include "tree_walk.hpp"
#include "zuzi_dez/calc/parser.hpp"

namespace zuzi_dez::calc {

namespace {

// Renders an expression tree as nested text. expr_debug_text follows the chain of first children
// in a loop, writing each node's opening on the way down, the leaf in the middle and the closings
// on the way back. Right operands, call arguments and array elements are rendered by recursion, so
// depth is cheap only along the left side. The table is indexed by the numeric value of BinOp, so
// its order must match that enum.
constexpr std::array<std::string_view, 15> kBinOpNames = {"Add",    "Sub", "Mul",   "Div",       "Pow",
                                                          "Concat", "Eq",  "Ne",    "Lt",        "Gt",
                                                          "Le",     "Ge",  "Range", "Intersect", "Union"};

std::string coord_text(const std::optional<RefCoord>& row, const std::optional<RefCoord>& col) {
  std::string out;
  if (col)
    fmt::format_to(std::back_inserter(out), "{}{}", col->absolute ? "$" : "", column_letters(col->index));
  if (row) {
    // Rows are stored from zero and shown from one, so index 0 prints as 1. Widening to 64 bits
    // first keeps the addition from wrapping in a narrower index type.
    fmt::format_to(std::back_inserter(out), "{}{}", row->absolute ? "$" : "",
                   static_cast<std::uint64_t>(row->index) + 1);
  }
  return out;
}

}  // namespace

std::string ref_debug_text(const Expr& e) {
  std::string out = "Ref(";
  if (e.sheet_kind == SheetRefKind::Named) out += e.text + "!";
  if (e.sheet_kind == SheetRefKind::Unresolvable) out += "?!";
  const std::string start = coord_text(e.start_row, e.start_col);
  const std::string end = coord_text(e.end_row, e.end_col);
  out += start;
  // A single cell prints once, as in Ref(B2), and an area prints both corners, as in Ref(A1:B2). A
  // whole column has no row part, so it keeps its colon even when both ends are equal: Ref(A:A),
  // not Ref(A).
  if (end != start || !e.start_row || !e.start_col) out += ":" + end;
  return out + ")";
}

namespace {

std::string leaf_debug_text(const Expr& e) {
  switch (e.kind) {
    case ExprKind::Number:
      return number_debug_text(e.number);
    case ExprKind::Str:
      return quoted_debug_text(e.text);
    case ExprKind::Bool:
      return e.flag ? "TRUE" : "FALSE";
    case ExprKind::Error:
      return e.text;
    case ExprKind::Name:
      return "Name(" + e.text + ")";
    case ExprKind::Missing:
      return "Missing";
    case ExprKind::Ref:
      return ref_debug_text(e);
    case ExprKind::Call: {
      std::string out = "Call(" + e.text;
      for (const Expr& arg : e.children) out += ", " + expr_debug_text(arg);
      return out + ")";
    }
    case ExprKind::Array: {
      std::string out = "Array[";
      std::size_t index = 0;
      for (std::size_t r = 0; r < e.row_lengths.size(); ++r) {
        out += r == 0 ? "[" : ", [";
        // The children form one flat list that row_lengths cuts into rows, with index running on
        // across them: lengths 2 and 1 over a, b, c give [[a, b], [c]]. The second bound stops the
        // walk if the lengths add up to more than the children present.
        for (std::uint32_t c = 0; c < e.row_lengths[r] && index < e.children.size(); ++c, ++index) {
          if (c > 0) out += ", ";
          out += expr_debug_text(e.children[index]);
        }
        out += "]";
      }
      return out + "]";
    }
    default:
      return "?";
  }
}

}  // namespace

std::string expr_debug_text(const Expr& expr) {
  std::vector<const Expr*> spine;
  const Expr* leaf = &expr;
  while (is_spine_node(*leaf)) {
    spine.push_back(leaf);
    leaf = &leaf->children[0];
  }
  std::string out;
  for (const Expr* node : spine) {
    if (node->kind == ExprKind::Binary) {
      out += std::string(kBinOpNames[static_cast<std::size_t>(node->op)]) + "(";
    } else if (node->kind == ExprKind::Percent) {
      out += "Percent(";
    } else {
      out += node->flag ? "Plus(" : "Neg(";
    }
  }
  out += leaf_debug_text(*leaf);
  // For a*b+c the spine is Add, Mul. The way down wrote "Add(Mul(" and then a; going back
  // innermost first adds ", b)" and then ", c)".
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
    if ((*it)->kind == ExprKind::Binary) out += ", " + expr_debug_text((*it)->children[1]);
    out += ")";
  }
  return out;
}

}  // namespace zuzi_dez::calc
