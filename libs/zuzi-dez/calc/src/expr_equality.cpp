// Structural equality of formula syntax trees.

#include <utility>
#include <vector>

#include "tree_walk.hpp"
#include "zuzi_dez/calc/parser.hpp"

namespace zuzi_dez::calc {

// Compares two trees pair by pair with an explicit stack, so deep trees do not use up the call
// stack. same_node_fields looks only at the fields that carry meaning for the kind, and it also
// compares child counts. expr_eq needs that count check to come first, because it then indexes
// both child lists with one counter. The first mismatch ends the walk.
bool same_node_fields(const Expr& a, const Expr& b) {
  if (a.kind != b.kind || a.children.size() != b.children.size()) return false;
  switch (a.kind) {
    case ExprKind::Number:
      // Plain double comparison: a NaN is unequal even to itself, while 0.0 and -0.0 are equal.
      return a.number == b.number;
    case ExprKind::Str:
    case ExprKind::Error:
    case ExprKind::Name:
    case ExprKind::Call:
      return a.text == b.text;
    case ExprKind::Bool:
    case ExprKind::Unary:
      return a.flag == b.flag;
    case ExprKind::Binary:
      return a.op == b.op;
    case ExprKind::Array:
      return a.row_lengths == b.row_lengths;
    case ExprKind::Ref:
      return a.sheet_kind == b.sheet_kind && a.text == b.text && a.start_row == b.start_row &&
             a.start_col == b.start_col && a.end_row == b.end_row && a.end_col == b.end_col;
    default:
      return true;
  }
}

bool expr_eq(const Expr& a, const Expr& b) {
  std::vector<std::pair<const Expr*, const Expr*>> pending{{&a, &b}};
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    if (!same_node_fields(*x, *y)) return false;
    for (std::size_t i = 0; i < x->children.size(); ++i)
      pending.emplace_back(&x->children[i], &y->children[i]);
  }
  return true;
}

}  // namespace zuzi_dez::calc
