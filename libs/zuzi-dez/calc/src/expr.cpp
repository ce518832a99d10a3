// Building and copying formula syntax trees.

#include "tree_walk.hpp"
#include "zuzi_dez/calc/parser.hpp"

namespace zuzi_dez::calc {

// Builds formula nodes, copies them and destroys them without deep recursion. The factories start
// from a default Expr and set just the fields their kind uses. Operands arrive by value and are
// moved into children, so a node owns its whole subtree. Child order matters: a binary node keeps
// its left operand at index 0 and its right at index 1, and code that walks down the left side
// depends on this. The destructor flattens a tree into a heap vector, so depth costs memory there
// instead of call stack.
Expr::~Expr() {
  if (children.empty()) return;
  // Tear the tree down with an explicit stack: a left spine thousands of nodes
  // long would otherwise nest one destructor call per node.
  std::vector<Expr> pending = std::move(children);
  while (!pending.empty()) {
    Expr node = std::move(pending.back());
    pending.pop_back();
    for (Expr& child : node.children) pending.push_back(std::move(child));
    // The vector still holds the moved-from elements. Cleared, it lets the destructor of node
    // return at its first check; otherwise that destructor would run the whole loop again for the
    // empty shells.
    node.children.clear();
  }
}

Expr Expr::make_number(double value) {
  Expr e;
  e.kind = ExprKind::Number;
  e.number = value;
  return e;
}
Expr Expr::make_str(std::string text) {
  Expr e;
  e.kind = ExprKind::Str;
  e.text = std::move(text);
  return e;
}
Expr Expr::make_bool(bool value) {
  Expr e;
  e.kind = ExprKind::Bool;
  e.flag = value;
  return e;
}
Expr Expr::make_error(std::string text) {
  Expr e;
  e.kind = ExprKind::Error;
  e.text = std::move(text);
  return e;
}
Expr Expr::make_name(std::string text) {
  Expr e;
  e.kind = ExprKind::Name;
  e.text = std::move(text);
  return e;
}
Expr Expr::make_missing() { return Expr{}; }
Expr Expr::make_unary(bool plus, Expr operand) {
  Expr e;
  e.kind = ExprKind::Unary;
  // flag is shared between kinds: in a Unary node true means plus and false means minus, while in
  // a Bool node it is the value itself.
  e.flag = plus;
  e.children.reserve(1);
  e.children.push_back(std::move(operand));
  return e;
}
Expr Expr::make_percent(Expr operand) {
  Expr e;
  e.kind = ExprKind::Percent;
  e.children.reserve(1);
  e.children.push_back(std::move(operand));
  return e;
}
Expr Expr::make_binary(BinOp op, Expr lhs, Expr rhs) {
  Expr e;
  e.kind = ExprKind::Binary;
  e.op = op;
  e.children.reserve(2);
  e.children.push_back(std::move(lhs));
  e.children.push_back(std::move(rhs));
  return e;
}
Expr Expr::make_call(std::string name, std::vector<Expr> args) {
  Expr e;
  e.kind = ExprKind::Call;
  e.text = std::move(name);
  e.children = std::move(args);
  return e;
}
Expr Expr::make_ref(SheetRef sheet, std::optional<RefCoord> start_row, std::optional<RefCoord> start_col,
                    std::optional<RefCoord> end_row, std::optional<RefCoord> end_col) {
  Expr e;
  e.kind = ExprKind::Ref;
  e.sheet_kind = sheet.kind;
  // The text is set for named sheets only. Equality compares the text of every Ref, so a stray
  // name on another sheet kind would make equal references differ.
  if (sheet.kind == SheetRefKind::Named) e.text = std::move(sheet.name);
  e.start_row = start_row;
  e.start_col = start_col;
  e.end_row = end_row;
  e.end_col = end_col;
  return e;
}

Expr clone_expr(const Expr& expr) {
  return transform_tree(expr, [](const Expr& ref) { return shallow_copy(ref); });
}

// Copies the node's own fields and leaves children empty, so the caller must attach them. A new
// Expr field has to be added here too, or clones silently lose it.
Expr shallow_copy(const Expr& e) {
  Expr out;
  out.kind = e.kind;
  out.op = e.op;
  out.flag = e.flag;
  out.number = e.number;
  out.text = e.text;
  out.sheet_kind = e.sheet_kind;
  out.start_row = e.start_row;
  out.start_col = e.start_col;
  out.end_row = e.end_row;
  out.end_col = e.end_col;
  out.row_lengths = e.row_lengths;
  return out;
}

}  // namespace zuzi_dez::calc
