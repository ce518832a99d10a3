#pragma once
// Walks over formula trees that follow the left spine (the operand of a
// unary, percent or binary node) in a loop. Only the other children recurse,
// and the parser's nesting limit bounds how deep those go, so no formula can
// exhaust the stack however long its operator chain is.

#include <vector>

#include "zuzi_dez/calc/parser.hpp"

namespace zuzi_dez::calc {

inline bool is_spine_node(const Expr& e) {
  return e.kind == ExprKind::Binary || e.kind == ExprKind::Percent || e.kind == ExprKind::Unary;
}

// Copies one node's own fields, without its children.
Expr shallow_copy(const Expr& e);
bool same_node_fields(const Expr& a, const Expr& b);
std::string ref_debug_text(const Expr& e);

// Deep copy in which every Ref node is replaced by on_ref(ref).
template <typename OnRef>
Expr transform_tree(const Expr& root, const OnRef& on_ref) {
  std::vector<const Expr*> spine;
  const Expr* leaf = &root;
  while (is_spine_node(*leaf)) {
    spine.push_back(leaf);
    leaf = &leaf->children[0];
  }
  Expr built;
  if (leaf->kind == ExprKind::Ref) {
    built = on_ref(*leaf);
  } else {
    built = shallow_copy(*leaf);
    built.children.reserve(leaf->children.size());
    for (const Expr& child : leaf->children) built.children.push_back(transform_tree(child, on_ref));
  }
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
    Expr node = shallow_copy(**it);
    node.children.reserve((*it)->children.size());
    node.children.push_back(std::move(built));
    for (std::size_t i = 1; i < (*it)->children.size(); ++i) {
      node.children.push_back(transform_tree((*it)->children[i], on_ref));
    }
    built = std::move(node);
  }
  return built;
}

// Visits every Ref node left to right, depth first.
template <typename OnRef>
void visit_refs(const Expr& root, const OnRef& on_ref) {
  std::vector<const Expr*> spine;
  const Expr* leaf = &root;
  while (is_spine_node(*leaf)) {
    spine.push_back(leaf);
    leaf = &leaf->children[0];
  }
  if (leaf->kind == ExprKind::Ref) {
    on_ref(*leaf);
  } else {
    for (const Expr& child : leaf->children) visit_refs(child, on_ref);
  }
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
    for (std::size_t i = 1; i < (*it)->children.size(); ++i) visit_refs((*it)->children[i], on_ref);
  }
}

}  // namespace zuzi_dez::calc
