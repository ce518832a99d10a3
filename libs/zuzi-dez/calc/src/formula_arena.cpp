// Building formula nodes in the arena, and trees from them.

#include "zuzi_dez/calc/formula_arena.hpp"

#include <limits>

#include "velm_base/fatal.hpp"

namespace zuzi_dez::calc {
namespace {

// Stores a formula as flat nodes that refer to their children by index, with links, references,
// row lengths and texts in side arrays. Each add function appends what the node needs to those
// arrays and then pushes the node, so operands have to be added before their parent. Equal texts
// share one id, which lets formulas be compared by number. A mark allows the newest entries to be
// dropped again, and to_expr turns a stored node back into a tree that owns its data.
std::uint64_t count_and_id(std::size_t count, std::uint32_t id) {
  return (static_cast<std::uint64_t>(count) << 32) | id;
}

// Kinds built with at least one child, so to_expr can take child 0 unchecked. A call may have no
// arguments and is left out.
bool is_spine(const FormulaNode& n) {
  return n.kind == ExprKind::Binary || n.kind == ExprKind::Percent || n.kind == ExprKind::Unary;
}

}  // namespace

// The array's id points at a count in rows_, and the lengths follow it. Two rows of three are
// stored as 2, 3, 3, and the span covers the 3, 3. Adding another array may reallocate rows_ and
// leave the span dangling.
std::span<const std::uint32_t> FormulaArena::row_lengths(NodeId array) const noexcept {
  const std::uint32_t at = nodes_[array].id();
  return std::span<const std::uint32_t>(rows_).subspan(at + 1, rows_[at]);
}

std::uint32_t FormulaArena::intern(std::string_view text) {
  const auto found = text_ids_.find(text);
  if (found != text_ids_.end()) return found->second;
  const auto id = static_cast<std::uint32_t>(texts_.size());
  const std::string& stored = texts_.emplace_back(text);
  // The map's key views the stored string, not the caller's text, so an entry of texts_ must
  // neither move nor change once it is here.
  text_ids_.emplace(std::string_view(stored), id);
  return id;
}

NodeId FormulaArena::push(const FormulaNode& node) {
  if (nodes_.size() >= std::numeric_limits<NodeId>::max() - 1) velm_base::fatal("quá nhiều nút công thức");
  nodes_.push_back(node);
  return static_cast<NodeId>(nodes_.size() - 1);
}

std::uint32_t FormulaArena::add_links(std::span<const NodeId> ids) {
  const auto first = static_cast<std::uint32_t>(links_.size());
  links_.insert(links_.end(), ids.begin(), ids.end());
  return first;
}

NodeId FormulaArena::add_number(double value) {
  // The bits are kept, not the value, so payloads compare exactly: 0.0 and -0.0 count as different
  // numbers.
  return push(FormulaNode{ExprKind::Number, BinOp::Add, false, 0, std::bit_cast<std::uint64_t>(value)});
}

NodeId FormulaArena::add_text(ExprKind kind, std::string_view text) {
  return push(FormulaNode{kind, BinOp::Add, false, 0, intern(text)});
}

NodeId FormulaArena::add_bool(bool value) {
  return push(FormulaNode{ExprKind::Bool, BinOp::Add, value, 0, 0});
}

NodeId FormulaArena::add_missing() { return push(FormulaNode{}); }

NodeId FormulaArena::add_unary(bool plus, NodeId operand) {
  const NodeId ids[] = {operand};
  return push(FormulaNode{ExprKind::Unary, BinOp::Add, plus, add_links(ids), count_and_id(1, 0)});
}

NodeId FormulaArena::add_percent(NodeId operand) {
  const NodeId ids[] = {operand};
  return push(FormulaNode{ExprKind::Percent, BinOp::Add, false, add_links(ids), count_and_id(1, 0)});
}

NodeId FormulaArena::add_binary(BinOp op, NodeId lhs, NodeId rhs) {
  const NodeId ids[] = {lhs, rhs};
  return push(FormulaNode{ExprKind::Binary, op, false, add_links(ids), count_and_id(2, 0)});
}

NodeId FormulaArena::add_call(std::string_view name, std::span<const NodeId> args) {
  const std::uint32_t name_id = intern(name);
  // Count and name share the payload: three arguments and name id 5 give (3 << 32) | 5.
  return push(
      FormulaNode{ExprKind::Call, BinOp::Add, false, add_links(args), count_and_id(args.size(), name_id)});
}

NodeId FormulaArena::add_array(std::span<const NodeId> elements, std::span<const std::uint32_t> row_lengths) {
  const auto at = static_cast<std::uint32_t>(rows_.size());
  // The count goes in first because row_lengths reads it at the node's id to know how far to go.
  rows_.push_back(static_cast<std::uint32_t>(row_lengths.size()));
  rows_.insert(rows_.end(), row_lengths.begin(), row_lengths.end());
  return push(FormulaNode{ExprKind::Array, BinOp::Add, false, add_links(elements),
                          count_and_id(elements.size(), at)});
}

NodeId FormulaArena::add_ref(const SheetRef& sheet, std::optional<RefCoord> start_row,
                             std::optional<RefCoord> start_col, std::optional<RefCoord> end_row,
                             std::optional<RefCoord> end_col) {
  PackedRef ref;
  ref.start_row = PackedCoord(start_row);
  ref.start_col = PackedCoord(start_col);
  ref.end_row = PackedCoord(end_row);
  ref.end_col = PackedCoord(end_col);
  ref.sheet_kind = sheet.kind;
  if (sheet.kind == SheetRefKind::Named) ref.sheet_name = intern(sheet.name);
  const auto at = static_cast<std::uint32_t>(refs_.size());
  refs_.push_back(ref);
  return push(FormulaNode{ExprKind::Ref, BinOp::Add, false, 0, at});
}

// The mark must come from an earlier state of this arena, since resize would otherwise add blank
// entries. Node ids from the mark onwards become invalid. Interned texts stay, so their ids remain
// good.
void FormulaArena::rollback(const Mark& mark) {
  nodes_.resize(mark.nodes);
  links_.resize(mark.links);
  refs_.resize(mark.refs);
  rows_.resize(mark.rows);
}

Expr FormulaArena::to_expr(NodeId root) const {
  // The left spine in a loop, as every tree walk does: only the other
  // children recurse, and the parser's nesting limit bounds those.
  std::vector<NodeId> spine;
  NodeId leaf = root;
  // For 1+2+3 the spine becomes the outer sum, then the inner one, and the leaf is 1.
  while (is_spine(nodes_[leaf])) {
    spine.push_back(leaf);
    leaf = child(leaf, 0);
  }
  const auto own_fields = [&](NodeId id) {
    const FormulaNode& n = nodes_[id];
    Expr e;
    e.kind = n.kind;
    e.op = n.op;
    e.flag = n.flag;
    switch (n.kind) {
      case ExprKind::Number:
        e.number = n.number();
        break;
      case ExprKind::Str:
      case ExprKind::Error:
      case ExprKind::Name:
      case ExprKind::Call:
        e.text = std::string(text(id));
        break;
      case ExprKind::Ref: {
        const PackedRef& r = ref(id);
        e.sheet_kind = r.sheet_kind;
        if (r.sheet_kind == SheetRefKind::Named) e.text = std::string(text_by_id(r.sheet_name));
        e.start_row = r.start_row.unpack();
        e.start_col = r.start_col.unpack();
        e.end_row = r.end_row.unpack();
        e.end_col = r.end_col.unpack();
        break;
      }
      case ExprKind::Array: {
        const auto lengths = row_lengths(id);
        e.row_lengths.assign(lengths.begin(), lengths.end());
        break;
      }
      // Truth values and operators are complete already: kind, op and flag were copied above.
      default:
        break;
    }
    return e;
  };
  Expr built = own_fields(leaf);
  // The leaf can still have children, such as a call's arguments.
  for (const NodeId c : children(leaf)) built.children.push_back(to_expr(c));
  // Innermost first, so each finished subtree is ready to become its parent's first child.
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
    Expr node = own_fields(*it);
    const auto kids = children(*it);
    node.children.reserve(kids.size());
    node.children.push_back(std::move(built));
    // Starts at 1 because child 0 is the subtree just moved in; unary and percent nodes have
    // nothing further.
    for (std::size_t i = 1; i < kids.size(); ++i) node.children.push_back(to_expr(kids[i]));
    built = std::move(node);
  }
  return built;
}

}  // namespace zuzi_dez::calc
