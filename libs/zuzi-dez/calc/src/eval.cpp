// The expression evaluator and the call protocol of the function registry.

#include "zuzi_dez/calc/eval.hpp"
#include "velm_base/ascii.hpp"

#include <array>
#include <cmath>

#include "zuzi_dez/calc/formula_arena.hpp"
#include "zuzi_dez/calc/graph.hpp"
#include "zuzi_dez/calc/values.hpp"

namespace zuzi_dez::calc {

namespace {

// Consulted only after a registry lookup has failed: eval_call reports a listed name as
// Unavailable and any other as an unknown name. Entries are compared with the output of
// normalize_function_name, so they must be upper case and without the "_XLFN." prefix. Keep the
// array size equal to the list, since a spare slot would be an empty string that matches an empty
// name.
constexpr std::array<std::string_view, 32> kKnownFunctions = {
    "SUM",      "COUNT",     "COUNTA",     "COUNTIF",  "AVERAGE", "MAX",     "MIN",         "PRODUCT",
    "ROUND",    "ROUNDDOWN", "SUMPRODUCT", "SUBTOTAL", "INDEX",   "MATCH",   "VLOOKUP",     "HLOOKUP",
    "INDIRECT", "IF",        "IFERROR",    "TYPE",     "AND",     "OR",      "CONCATENATE", "TEXT",
    "DATE",     "YEAR",      "MONTH",      "DAY",      "TODAY",   "EOMONTH", "NPV",         "IRR"};

// Spends one level of ctx.depth for the duration of the call. At the limit the node is not
// evaluated and the formula sees a value error instead of exhausting the stack. The level must be
// given back, or operands evaluated later in the same formula would start too deep.
EvalResult nested(EvalContext& ctx, NodeId node) {
  if (ctx.depth >= kMaxEvalDepth) return EvalResult::of_error(value_error_text());
  ++ctx.depth;
  EvalResult result = eval_node(ctx, node);
  --ctx.depth;
  return result;
}

// Counts UTF-8 characters by skipping continuation bytes (binary 10xxxxxx): "é" takes two bytes
// and counts once.
std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// Depends on the declaration order of BinOp. An operator placed at or before Ge is folded by
// eval_binary_chain, and one that apply_operator does not name would end up in its comparison
// branch.
bool is_chain_operator(BinOp op) { return op <= BinOp::Ge; }

// Converts the left operand first, so its error wins when both fail. Failures come back as error
// values, which lets the chain loop test just the running value. The snap flag affects addition
// and subtraction alone.
CellValue apply_operator(BinOp op, const CellValue& a, const CellValue& b, bool snap) {
  switch (op) {
    case BinOp::Add:
    case BinOp::Sub:
    case BinOp::Mul:
    case BinOp::Div:
    case BinOp::Pow: {
      const auto x = value_to_number(a);
      if (!x) return CellValue::err(x.error());
      const auto y = value_to_number(b);
      if (!y) return CellValue::err(y.error());
      double r = 0.0;
      switch (op) {
        case BinOp::Add:
        case BinOp::Sub: {
          r = op == BinOp::Add ? *x + *y : *x - *y;
          // Clears the rounding residue of a near-cancelling sum. For 0.1+0.2-0.3 the last step
          // has x = 0.30000000000000004 and y = 0.3, leaving about 5.6e-17; the bound is 0.3 *
          // 2^-50, about 2.7e-16, so the result becomes 0. A difference at or above the bound is
          // kept.
          if (snap && r != 0.0 && std::isfinite(r)) {
            const double w =
                std::isnan(std::fabs(*x)) ? std::fabs(*y) : std::max(std::fabs(*x), std::fabs(*y));
            if (std::isfinite(w) && std::fabs(r) < w * 0x1p-50) r = 0.0;
          }
          break;
        }
        case BinOp::Mul:
          r = *x * *y;
          break;
        case BinOp::Div:
          // Also true for -0.0, and it covers 0/0, which would otherwise become a NaN and be
          // reported as a numeric error.
          if (*y == 0.0) return CellValue::err(div0_error_text());
          r = *x / *y;
          break;
        default:
          // The remaining operator here is Pow. Zero to a negative power would be an infinity, so
          // it is caught first and reported as a division by zero. A negative base with a
          // fractional exponent, such as (-8)^0.5, makes pow return NaN.
          if (*x == 0.0 && *y < 0) return CellValue::err(div0_error_text());
          r = std::pow(*x, *y);
          if (std::isnan(r)) return CellValue::err(num_error_text());
          break;
      }
      // Overflow such as 1e308*10 becomes an error here, and results too small for a normal double
      // become +0.
      return finite_number(r);
    }
    case BinOp::Concat: {
      const auto x = value_to_text(a);
      if (!x) return CellValue::err(x.error());
      const auto y = value_to_text(b);
      if (!y) return CellValue::err(y.error());
      // The limit is 32767 characters, not bytes. A text never has more characters than bytes, so
      // the cheap byte sum spares short results the count: 20000 times "é" is 40000 bytes, goes on
      // to the count and passes.
      if (x->size() + y->size() >= 32768 && count_chars(*x) + count_chars(*y) >= 32768) {
        return CellValue::err(value_error_text());
      }
      return CellValue::str(*x + *y);
    }
    default: {
      const auto order = compare_values(a, b);
      if (!order) return CellValue::err(order.error());
      switch (op) {
        case BinOp::Eq:
          return CellValue::boolean(*order == Ordering::Equal);
        case BinOp::Ne:
          return CellValue::boolean(*order != Ordering::Equal);
        case BinOp::Lt:
          return CellValue::boolean(*order == Ordering::Less);
        case BinOp::Gt:
          return CellValue::boolean(*order == Ordering::Greater);
        case BinOp::Le:
          return CellValue::boolean(*order != Ordering::Greater);
        default:
          return CellValue::boolean(*order != Ordering::Less);
      }
    }
  }
}

// The area a Ref node names where the formula is evaluated, or the result
// that takes its place ("#REF!", or Unavailable for an unknown workbook).
std::variant<Area, EvalResult> placed_area(const EvalContext& ctx, NodeId node) {
  const PlacedRef placed =
      place_ref(ctx.workbook, ctx.arena, ctx.arena.ref(node), ctx.sheet, ctx.row_delta, ctx.col_delta);
  switch (placed.outcome) {
    case PlacedRef::Outcome::Placed:
      return placed.area;
    case PlacedRef::Outcome::OffGrid:
      return EvalResult::of_value(CellValue::err(FormulaError::Ref));
    case PlacedRef::Outcome::Unresolvable:
      return EvalResult::unavailable();
    case PlacedRef::Outcome::NoSheet:
      break;
  }
  return EvalResult::of_error(ref_error_text());
}

// A cell of the formula's own sheet named as one cell, where the formula is
// evaluated: the commonest operand, placed here without the general
// placement's sheet lookup and area. Anything else, and a cell moved off the
// grid, is left to that placement.
std::optional<CellKey> own_sheet_cell(const EvalContext& ctx, const PackedRef& ref) {
  // All four coordinates are needed: a reference without a row or a column spans more than one
  // cell.
  if (ref.sheet_kind != SheetRefKind::Current || !ref.start_row.present() || !ref.start_col.present() ||
      !ref.end_row.present() || !ref.end_col.present()) {
    return std::nullopt;
  }
  // Absolute coordinates stay put and relative ones move with the formula. The sum is signed
  // 64-bit, so index 2 moved by -3 is -1 and fails the grid check below instead of wrapping to a
  // huge index.
  const auto moved = [](PackedCoord coord, std::int64_t delta) {
    return coord.absolute() ? std::int64_t{coord.index()} : std::int64_t{coord.index()} + delta;
  };
  const std::int64_t row = moved(ref.start_row, ctx.row_delta);
  const std::int64_t col = moved(ref.start_col, ctx.col_delta);
  // The ends are compared after moving. With an absolute start and a relative end, both at index
  // 0, a delta of 1 gives 0 and 1, which is no longer one cell.
  if (row != moved(ref.end_row, ctx.row_delta) || col != moved(ref.end_col, ctx.col_delta))
    return std::nullopt;
  if (row < 0 || row > kLastRow || col < 0 || col > kLastColumn) return std::nullopt;
  return CellKey{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col)};
}

// A cell's value as an operand reads it: nothing while it waits for its
// own formula.
std::optional<CellValue> cell_scalar(const EvalContext& ctx, std::uint64_t sheet_index, CellKey key) {
  // A sheet index outside the store and a cell without an entry both read as empty, not as errors.
  // Only a pending cell gives nothing, which callers turn into Unavailable.
  if (sheet_index >= ctx.store.sheets.size()) return CellValue::empty();
  const SheetStore& sheet = ctx.store.sheets[sheet_index];
  const std::uint32_t at = sheet.find(key);
  if (at == SheetStore::kNone) return CellValue::empty();
  if (sheet.pending(at)) return std::nullopt;
  return sheet.value(at);
}

// The scalar of an operand, as to_scalar(nested(...)) gives it; numbers and
// single-cell references are read without building a result.
std::optional<CellValue> operand_scalar(EvalContext& ctx, NodeId id) {
  // At the depth limit the shortcuts are skipped, so nested reports the same error as for any
  // other operand.
  if (ctx.depth < kMaxEvalDepth) {
    const FormulaNode& node = ctx.arena.node(id);
    if (node.kind == ExprKind::Number) return finite_number(node.number());
    if (node.kind == ExprKind::Ref) {
      if (const auto cell = own_sheet_cell(ctx, ctx.arena.ref(id))) return cell_scalar(ctx, ctx.sheet, *cell);
      auto area = placed_area(ctx, id);
      // Areas of several cells and failed placements fall through to nested, which places the
      // reference again and leaves the outcome to to_scalar.
      if (const Area* a = std::get_if<Area>(&area); a != nullptr && a->is_single_cell()) {
        return cell_scalar(ctx, a->sheet, CellKey{a->first_row, a->first_col});
      }
    }
  }
  return to_scalar(ctx.store, nested(ctx, id));
}

// Folds a left-leaning run of operators in a loop, so a long sum costs no recursion depth per
// term; only the operands can nest. For 1+2+3 the spine holds the outer "+", then the inner one,
// and the leftmost operand is 1. Walking the spine backwards computes 1+2 first, then 3+3.
EvalResult eval_binary_chain(EvalContext& ctx, NodeId node, bool top) {
  // The spine from the top down; short chains stay off the heap.
  NodeId inline_spine[16];
  std::vector<NodeId> long_spine;
  std::size_t length = 0;
  NodeId leftmost = node;
  for (;;) {
    const FormulaNode& n = ctx.arena.node(leftmost);
    if (n.kind != ExprKind::Binary || !is_chain_operator(n.op)) break;
    if (length < std::size(inline_spine)) {
      inline_spine[length] = leftmost;
    } else {
      // The 17th operator moves the first 16 over, so from then on the vector holds the whole
      // spine. spine_at relies on this: it reads the inline array up to length 16 and the vector
      // beyond.
      if (long_spine.empty()) long_spine.assign(std::begin(inline_spine), std::end(inline_spine));
      long_spine.push_back(leftmost);
    }
    ++length;
    leftmost = ctx.arena.child(leftmost, 0);
  }
  const auto spine_at = [&](std::size_t i) {
    return length <= std::size(inline_spine) ? inline_spine[i] : long_spine[i];
  };
  auto first = operand_scalar(ctx, leftmost);
  if (!first) return EvalResult::unavailable();
  // The leftmost error ends the chain before any operand to its right is evaluated.
  if (first->is_err()) return EvalResult::of_value(std::move(*first));
  CellValue running = std::move(*first);
  for (std::size_t i = length; i-- > 0;) {
    const NodeId step = spine_at(i);
    const auto right = operand_scalar(ctx, ctx.arena.child(step, 1));
    if (!right) return EvalResult::unavailable();
    if (right->is_err()) return EvalResult::of_value(*right);
    // Index 0 is the root operator, the last one applied. Only that step may snap to zero, so
    // intermediate results keep their residue.
    running = apply_operator(ctx.arena.node(step).op, running, *right, top && i == 0);
    if (running.is_err()) return EvalResult::of_value(std::move(running));
  }
  return EvalResult::of_value(std::move(running));
}

// Sets the error only when it returns nothing; on success the caller's variable is left untouched.
std::optional<double> scalar_to_number_for_sign(const CellValue& v, CellError& error) {
  const auto n = value_to_number(v);
  if (!n) {
    error = n.error();
    return std::nullopt;
  }
  return *n;
}

EvalResult eval_unary(EvalContext& ctx, NodeId node) {
  const auto scalar = to_scalar(ctx.store, nested(ctx, ctx.arena.child(node, 0)));
  if (!scalar) return EvalResult::unavailable();
  // With the flag set the operand passes through unconverted, so text stays text. Otherwise it is
  // converted and negated.
  if (ctx.arena.node(node).flag || scalar->is_err()) return EvalResult::of_value(*scalar);
  CellError error;
  const auto n = scalar_to_number_for_sign(*scalar, error);
  if (!n) return EvalResult::of_error(error);
  // Negating 0 gives -0.0, which finite_number turns back into +0.
  return EvalResult::of_value(finite_number(-*n));
}

EvalResult eval_percent(EvalContext& ctx, NodeId node) {
  const auto scalar = to_scalar(ctx.store, nested(ctx, ctx.arena.child(node, 0)));
  if (!scalar) return EvalResult::unavailable();
  if (scalar->is_err()) return EvalResult::of_value(*scalar);
  CellError error;
  const auto n = scalar_to_number_for_sign(*scalar, error);
  if (!n) return EvalResult::of_error(error);
  return EvalResult::of_value(finite_number(*n / 100.0));
}

// Works on areas rather than values, so both operands must evaluate to references. The left one is
// judged before the right is evaluated. One extra depth level covers both operands and has to be
// released on the early return as well as after the right operand.
EvalResult eval_reference_operator(EvalContext& ctx, NodeId node) {
  if (ctx.depth >= kMaxEvalDepth) return EvalResult::of_error(value_error_text());
  ++ctx.depth;
  // Gives nothing when the operand is a reference and work can go on, otherwise the result to
  // return. An error keeps its own value; any other value, or an array, becomes a value error.
  const auto check = [](EvalResult& r) -> std::optional<EvalResult> {
    switch (r.kind) {
      case EvalResult::Kind::Ref:
        return std::nullopt;
      case EvalResult::Kind::Unavailable:
        return EvalResult::unavailable();
      case EvalResult::Kind::Value:
        if (r.value.is_err()) return EvalResult::of_value(r.value);
        return EvalResult::of_error(value_error_text());
      case EvalResult::Kind::Array:
        return EvalResult::of_error(value_error_text());
    }
    return EvalResult::unavailable();
  };
  EvalResult left = eval_node(ctx, ctx.arena.child(node, 0));
  if (auto stop = check(left)) {
    --ctx.depth;
    return std::move(*stop);
  }
  EvalResult right = eval_node(ctx, ctx.arena.child(node, 1));
  --ctx.depth;
  if (auto stop = check(right)) return std::move(*stop);
  // Areas are appended, left before right, without merging, so a cell in both operands is listed
  // twice.
  if (ctx.arena.node(node).op == BinOp::Union) {
    left.areas.insert(left.areas.end(), right.areas.begin(), right.areas.end());
    return EvalResult::of_ref(std::move(left.areas));
  }
  std::vector<Area> overlaps;
  IntersectAreas pairs(left.areas, right.areas);
  while (const auto area = pairs.next()) overlaps.push_back(*area);
  // References that share no cell have their own error, distinct from the value error for operands
  // that are not references.
  if (overlaps.empty()) return EvalResult::of_error(CellError::of(FormulaError::Null));
  return EvalResult::of_ref(std::move(overlaps));
}

// The elements lie in one flat list, row after row, and the index runs on across rows: with
// lengths 2 and 2 the second row starts at element 2. An unavailable element makes the whole array
// unavailable, while errors are not checked for here and are stored as elements.
EvalResult eval_array(EvalContext& ctx, NodeId node) {
  const auto lengths = ctx.arena.row_lengths(node);
  const auto elements = ctx.arena.children(node);
  ValueRows rows;
  rows.reserve(lengths.size());
  std::size_t index = 0;
  for (const std::uint32_t length : lengths) {
    std::vector<CellValue> row;
    row.reserve(length);
    for (std::uint32_t c = 0; c < length && index < elements.size(); ++c, ++index) {
      const auto scalar = to_scalar(ctx.store, nested(ctx, elements[index]));
      if (!scalar) return EvalResult::unavailable();
      row.push_back(*scalar);
    }
    rows.push_back(std::move(row));
  }
  return EvalResult::of_array(std::move(rows));
}

EvalResult eval_call(EvalContext& ctx, NodeId node) {
  const std::uint32_t name_id = ctx.arena.node(node).id();
  // The per-pass cache is optional; without it the name is normalized and looked up on each call.
  const RegistryEntry* entry = ctx.calls != nullptr
                                   ? ctx.calls->find(ctx.registry, ctx.arena, name_id)
                                   : lookup_function(ctx.registry, ctx.arena.text_by_id(name_id));
  if (entry == nullptr) {
    // Unavailable leaves the cell without a new result, whereas an unknown name is a real result,
    // the name error.
    if (is_known_function(ctx.arena.text_by_id(name_id))) return EvalResult::unavailable();
    return EvalResult::of_error(name_error_text());
  }
  const auto children = ctx.arena.children(node);
  // A lazy function gets the unevaluated nodes and decides itself which to compute. The others get
  // finished arguments. Each flag must be registered with the matching function type, because
  // std::get throws when the variant holds another.
  if (entry->flag == CallFlag::Lazy) {
    return std::get<LazyFunction>(entry->impl)(ctx, children);
  }
  auto args = eval_args(ctx, children, entry->flag == CallFlag::ErrorsAsValues);
  if (auto* stop = std::get_if<EvalResult>(&args)) return std::move(*stop);
  const auto& list = std::get<std::vector<Arg>>(args);
  if (entry->flag == CallFlag::FullResult) return std::get<FullFunction>(entry->impl)(ctx, list);
  return EvalResult::of_value(std::get<ValueFunction>(entry->impl)(ctx, list));
}

}  // namespace

// Unlike placed_area it applies no row or column offset: the reference is resolved as written,
// relative to the current sheet.
std::variant<Area, CellError> resolve_ref(const EvalContext& ctx, const Expr& ref) {
  if (auto area = area_of_ref(ctx.workbook, ref, ctx.sheet)) return *area;
  return ref_error_text();
}

// Leaves references as areas, so that functions and reference operators can see them; callers that
// need one value apply to_scalar. It does not check the depth itself, which is why operands go
// through nested or a caller that counts.
EvalResult eval_node(EvalContext& ctx, NodeId id) {
  const FormulaNode& node = ctx.arena.node(id);
  switch (node.kind) {
    case ExprKind::Number:
      return EvalResult::of_value(finite_number(node.number()));
    case ExprKind::Str:
      return EvalResult::of_value(CellValue::str(std::string(ctx.arena.text(id))));
    case ExprKind::Bool:
      return EvalResult::of_value(CellValue::boolean(node.flag));
    case ExprKind::Error:
      return EvalResult::of_value(CellValue::err(std::string(ctx.arena.text(id))));
    case ExprKind::Ref: {
      auto area = placed_area(ctx, id);
      if (auto* stop = std::get_if<EvalResult>(&area)) return std::move(*stop);
      return EvalResult::of_ref({std::get<Area>(area)});
    }
    case ExprKind::Name:
      return EvalResult::unavailable();
    case ExprKind::Unary:
      return eval_unary(ctx, id);
    case ExprKind::Percent:
      return eval_percent(ctx, id);
    case ExprKind::Binary:
      // A Range operator still present in the tree is answered without evaluating its operands.
      if (node.op == BinOp::Range) return EvalResult::of_error(ref_error_text());
      if (node.op == BinOp::Intersect || node.op == BinOp::Union) return eval_reference_operator(ctx, id);
      // Not the formula's root step, so no snapping to zero applies.
      return eval_binary_chain(ctx, id, false);
    case ExprKind::Call:
      return eval_call(ctx, id);
    case ExprKind::Array:
      return eval_array(ctx, id);
    case ExprKind::Missing:
      return EvalResult::of_value(CellValue::empty());
  }
  return EvalResult::unavailable();
}

// Reduces the whole formula to one value or Unavailable, the two outcomes the recalculation
// distinguishes. A root "+" or "-" goes straight to the chain to enable snapping; everything else
// takes the ordinary path.
EvalResult eval_formula_cell(EvalContext& ctx, NodeId root) {
  EvalResult result;
  const FormulaNode& node = ctx.arena.node(root);
  if (node.kind == ExprKind::Binary && (node.op == BinOp::Add || node.op == BinOp::Sub)) {
    result = eval_binary_chain(ctx, root, true);
  } else {
    result = nested(ctx, root);
  }
  auto scalar = to_scalar(ctx.store, result);
  if (!scalar) return EvalResult::unavailable();
  // A formula that merely refers to an empty cell yields 0, not an empty cell.
  if (scalar->is_empty()) return EvalResult::of_value(CellValue::num(0.0));
  return EvalResult::of_value(std::move(*scalar));
}

ArgOrStop eval_arg(EvalContext& ctx, NodeId node) {
  // An omitted argument stays distinguishable from one that evaluates to an empty value.
  if (ctx.arena.node(node).kind == ExprKind::Missing) return Arg::missing();
  EvalResult result = nested(ctx, node);
  switch (result.kind) {
    case EvalResult::Kind::Value:
      if (result.value.is_err()) return result;
      return Arg::of_value(std::move(result.value));
    case EvalResult::Kind::Ref:
      // The function would otherwise read cells whose own formulas have no result yet.
      if (touches_pending(ctx.store, result.areas)) return EvalResult::unavailable();
      return Arg::of_ref(std::move(result.areas));
    case EvalResult::Kind::Array:
      return Arg::of_array(std::move(result.rows));
    case EvalResult::Kind::Unavailable:
      return result;
  }
  return EvalResult::unavailable();
}

// Evaluates from left to right and stops at the first argument that is no usable value, leaving
// later ones untouched. With errors_pass an error becomes an ordinary argument, but Unavailable
// still stops the call.
std::variant<std::vector<Arg>, EvalResult> eval_args(EvalContext& ctx, std::span<const NodeId> nodes,
                                                     bool errors_pass) {
  std::vector<Arg> args;
  args.reserve(nodes.size());
  for (const NodeId node : nodes) {
    ArgOrStop arg = eval_arg(ctx, node);
    if (auto* stop = std::get_if<EvalResult>(&arg)) {
      if (errors_pass && stop->is_error()) {
        args.push_back(Arg::of_value(std::move(stop->value)));
        continue;
      }
      return std::move(*stop);
    }
    args.push_back(std::move(std::get<Arg>(arg)));
  }
  return args;
}

// Remembers lookups by name id, including failed ones, which is why a separate flag marks ids
// already tried. The cache records neither registry nor arena, so one object must stay with one
// pair, and the registry must not change while it is in use.
const RegistryEntry* CallTargets::find(const FunctionRegistry& registry, const FormulaArena& arena,
                                       std::uint32_t name_id) {
  if (name_id >= looked_up_.size()) {
    looked_up_.resize(arena.text_count(), false);
    entries_.resize(arena.text_count(), nullptr);
    // An id that even the arena's current text count does not cover is looked up without caching.
    if (name_id >= looked_up_.size()) return lookup_function(registry, arena.text_by_id(name_id));
  }
  if (!looked_up_[name_id]) {
    entries_[name_id] = lookup_function(registry, arena.text_by_id(name_id));
    looked_up_[name_id] = true;
  }
  return entries_[name_id];
}

// A later registration replaces an earlier one of the same name. The name is stored as given while
// lookups normalize theirs, so it must be registered in upper case without the prefix.
void register_function(FunctionRegistry& registry, std::string_view name, CallFlag flag, FunctionImpl impl) {
  auto [it, inserted] = registry.entries.try_emplace(std::string(name), RegistryEntry{flag, impl});
  if (!inserted) it->second = RegistryEntry{flag, impl};
}

// Upper-casing comes first, so the prefix is recognized in any case: "_xlfn.sum" becomes "SUM".
std::string normalize_function_name(std::string_view name) {
  std::string out = velm_base::ascii_uppered(name);
  if (out.starts_with("_XLFN.")) out.erase(0, 6);
  return out;
}

// The pointer refers into the registry and is null when the name is absent.
const RegistryEntry* lookup_function(const FunctionRegistry& registry, std::string_view name) {
  const auto it = registry.entries.find(normalize_function_name(name));
  return it == registry.entries.end() ? nullptr : &it->second;
}

bool is_known_function(std::string_view name) {
  const std::string normal = normalize_function_name(name);
  for (const auto known : kKnownFunctions) {
    if (known == normal) return true;
  }
  return false;
}

// The order of the groups matters only if two register the same name: the later one wins.
FunctionRegistry build_function_registry() {
  FunctionRegistry registry;
  register_aggregate_functions(registry);
  register_lookup_functions(registry);
  register_logic_text_functions(registry);
  register_date_finance_functions(registry);
  return registry;
}

}  // namespace zuzi_dez::calc
