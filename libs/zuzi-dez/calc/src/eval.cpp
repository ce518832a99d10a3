// The expression evaluator and the call protocol of the function registry.

#include "zuzi_dez/calc/eval.hpp"
#include "velm_base/ascii.hpp"

#include <array>
#include <cmath>

#include "zuzi_dez/calc/graph.hpp"
#include "zuzi_dez/calc/values.hpp"

namespace zuzi_dez::calc {

double snapped_add(double sum, double x) {
  const double t = sum + x;
  if (t == 0.0 || !std::isfinite(t)) return t;
  const double w = std::isnan(std::fabs(sum)) ? std::fabs(x) : std::max(std::fabs(sum), std::fabs(x));
  if (std::isfinite(w) && std::fabs(t) < w * 0x1p-50) return 0.0;
  return t;
}

namespace {

constexpr std::array<std::string_view, 32> kKnownFunctions = {
    "SUM",      "COUNT",     "COUNTA",     "COUNTIF",  "AVERAGE", "MAX",     "MIN",         "PRODUCT",
    "ROUND",    "ROUNDDOWN", "SUMPRODUCT", "SUBTOTAL", "INDEX",   "MATCH",   "VLOOKUP",     "HLOOKUP",
    "INDIRECT", "IF",        "IFERROR",    "TYPE",     "AND",     "OR",      "CONCATENATE", "TEXT",
    "DATE",     "YEAR",      "MONTH",      "DAY",      "TODAY",   "EOMONTH", "NPV",         "IRR"};

EvalResult nested(EvalContext& ctx, const Expr& expr) {
  if (ctx.depth >= kMaxEvalDepth) return EvalResult::of_error(value_error_text());
  ++ctx.depth;
  EvalResult result = eval_expr(ctx, expr);
  --ctx.depth;
  return result;
}

std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

bool is_chain_operator(BinOp op) { return op <= BinOp::Ge; }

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
          if (*y == 0.0) return CellValue::err(div0_error_text());
          r = *x / *y;
          break;
        default:
          if (*x == 0.0 && *y < 0) return CellValue::err(div0_error_text());
          r = std::pow(*x, *y);
          if (std::isnan(r)) return CellValue::err(num_error_text());
          break;
      }
      return finite_number(r);
    }
    case BinOp::Concat: {
      const auto x = value_to_text(a);
      if (!x) return CellValue::err(x.error());
      const auto y = value_to_text(b);
      if (!y) return CellValue::err(y.error());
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

EvalResult eval_binary_chain(EvalContext& ctx, const Expr& node, bool top) {
  std::vector<const Expr*> spine;
  const Expr* leftmost = &node;
  while (leftmost->kind == ExprKind::Binary && is_chain_operator(leftmost->op)) {
    spine.push_back(leftmost);
    leftmost = &leftmost->children[0];
  }
  const auto first = to_scalar(ctx.store, nested(ctx, *leftmost));
  if (!first) return EvalResult::unavailable();
  if (first->is_err()) return EvalResult::of_value(*first);
  CellValue running = *first;
  for (std::size_t i = spine.size(); i-- > 0;) {
    const Expr& step = *spine[i];
    const auto right = to_scalar(ctx.store, nested(ctx, step.children[1]));
    if (!right) return EvalResult::unavailable();
    if (right->is_err()) return EvalResult::of_value(*right);
    running = apply_operator(step.op, running, *right, top && i == 0);
    if (running.is_err()) return EvalResult::of_value(std::move(running));
  }
  return EvalResult::of_value(std::move(running));
}

std::optional<double> scalar_to_number_for_sign(const CellValue& v, CellError& error) {
  const auto n = value_to_number(v);
  if (!n) {
    error = n.error();
    return std::nullopt;
  }
  return *n;
}

EvalResult eval_unary(EvalContext& ctx, const Expr& node) {
  const auto scalar = to_scalar(ctx.store, nested(ctx, node.children[0]));
  if (!scalar) return EvalResult::unavailable();
  if (node.flag || scalar->is_err()) return EvalResult::of_value(*scalar);
  CellError error;
  const auto n = scalar_to_number_for_sign(*scalar, error);
  if (!n) return EvalResult::of_error(error);
  return EvalResult::of_value(finite_number(-*n));
}

EvalResult eval_percent(EvalContext& ctx, const Expr& node) {
  const auto scalar = to_scalar(ctx.store, nested(ctx, node.children[0]));
  if (!scalar) return EvalResult::unavailable();
  if (scalar->is_err()) return EvalResult::of_value(*scalar);
  CellError error;
  const auto n = scalar_to_number_for_sign(*scalar, error);
  if (!n) return EvalResult::of_error(error);
  return EvalResult::of_value(finite_number(*n / 100.0));
}

EvalResult eval_reference_operator(EvalContext& ctx, const Expr& node) {
  if (ctx.depth >= kMaxEvalDepth) return EvalResult::of_error(value_error_text());
  ++ctx.depth;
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
  EvalResult left = eval_expr(ctx, node.children[0]);
  if (auto stop = check(left)) {
    --ctx.depth;
    return std::move(*stop);
  }
  EvalResult right = eval_expr(ctx, node.children[1]);
  --ctx.depth;
  if (auto stop = check(right)) return std::move(*stop);
  if (node.op == BinOp::Union) {
    left.areas.insert(left.areas.end(), right.areas.begin(), right.areas.end());
    return EvalResult::of_ref(std::move(left.areas));
  }
  std::vector<Area> overlaps;
  IntersectAreas pairs(left.areas, right.areas);
  while (const auto area = pairs.next()) overlaps.push_back(*area);
  if (overlaps.empty()) return EvalResult::of_error(CellError{std::string(kNullErrorText)});
  return EvalResult::of_ref(std::move(overlaps));
}

EvalResult eval_array(EvalContext& ctx, const Expr& node) {
  ValueRows rows;
  rows.reserve(node.row_lengths.size());
  std::size_t index = 0;
  for (const std::uint32_t length : node.row_lengths) {
    std::vector<CellValue> row;
    row.reserve(length);
    for (std::uint32_t c = 0; c < length && index < node.children.size(); ++c, ++index) {
      const auto scalar = to_scalar(ctx.store, nested(ctx, node.children[index]));
      if (!scalar) return EvalResult::unavailable();
      row.push_back(*scalar);
    }
    rows.push_back(std::move(row));
  }
  return EvalResult::of_array(std::move(rows));
}

EvalResult eval_call(EvalContext& ctx, const Expr& node) {
  const RegistryEntry* entry = lookup_function(ctx.registry, node.text);
  if (entry == nullptr) {
    if (is_known_function(node.text)) return EvalResult::unavailable();
    return EvalResult::of_error(name_error_text());
  }
  if (entry->flag == CallFlag::Lazy) {
    return std::get<LazyFunction>(entry->impl)(ctx, node.children);
  }
  auto args = eval_args(ctx, node.children, entry->flag == CallFlag::ErrorsAsValues);
  if (auto* stop = std::get_if<EvalResult>(&args)) return std::move(*stop);
  const auto& list = std::get<std::vector<Arg>>(args);
  if (entry->flag == CallFlag::FullResult) return std::get<FullFunction>(entry->impl)(ctx, list);
  return EvalResult::of_value(std::get<ValueFunction>(entry->impl)(ctx, list));
}

}  // namespace

std::variant<Area, CellError> resolve_ref(const EvalContext& ctx, const Expr& ref) {
  if (auto area = area_of_ref(ctx.workbook, ref, ctx.sheet)) return *area;
  return ref_error_text();
}

EvalResult eval_expr(EvalContext& ctx, const Expr& expr) {
  switch (expr.kind) {
    case ExprKind::Number:
      return EvalResult::of_value(finite_number(expr.number));
    case ExprKind::Str:
      return EvalResult::of_value(CellValue::str(expr.text));
    case ExprKind::Bool:
      return EvalResult::of_value(CellValue::boolean(expr.flag));
    case ExprKind::Error:
      return EvalResult::of_value(CellValue::err(expr.text));
    case ExprKind::Ref: {
      if (expr.sheet_kind == SheetRefKind::Unresolvable) return EvalResult::unavailable();
      auto area = resolve_ref(ctx, expr);
      if (auto* error = std::get_if<CellError>(&area)) return EvalResult::of_error(std::move(*error));
      return EvalResult::of_ref({std::get<Area>(area)});
    }
    case ExprKind::Name:
      return EvalResult::unavailable();
    case ExprKind::Unary:
      return eval_unary(ctx, expr);
    case ExprKind::Percent:
      return eval_percent(ctx, expr);
    case ExprKind::Binary:
      if (expr.op == BinOp::Range) return EvalResult::of_error(ref_error_text());
      if (expr.op == BinOp::Intersect || expr.op == BinOp::Union) return eval_reference_operator(ctx, expr);
      return eval_binary_chain(ctx, expr, false);
    case ExprKind::Call:
      return eval_call(ctx, expr);
    case ExprKind::Array:
      return eval_array(ctx, expr);
    case ExprKind::Missing:
      return EvalResult::of_value(CellValue::empty());
  }
  return EvalResult::unavailable();
}

EvalResult eval_formula_cell(EvalContext& ctx, const Expr& root) {
  EvalResult result;
  if (root.kind == ExprKind::Binary && (root.op == BinOp::Add || root.op == BinOp::Sub)) {
    result = eval_binary_chain(ctx, root, true);
  } else {
    result = nested(ctx, root);
  }
  auto scalar = to_scalar(ctx.store, result);
  if (!scalar) return EvalResult::unavailable();
  if (scalar->is_empty()) return EvalResult::of_value(CellValue::num(0.0));
  return EvalResult::of_value(std::move(*scalar));
}

ArgOrStop eval_arg(EvalContext& ctx, const Expr& expr) {
  if (expr.kind == ExprKind::Missing) return Arg::missing();
  EvalResult result = nested(ctx, expr);
  switch (result.kind) {
    case EvalResult::Kind::Value:
      if (result.value.is_err()) return result;
      return Arg::of_value(std::move(result.value));
    case EvalResult::Kind::Ref:
      if (touches_pending(ctx.store, result.areas)) return EvalResult::unavailable();
      return Arg::of_ref(std::move(result.areas));
    case EvalResult::Kind::Array:
      return Arg::of_array(std::move(result.rows));
    case EvalResult::Kind::Unavailable:
      return result;
  }
  return EvalResult::unavailable();
}

std::variant<std::vector<Arg>, EvalResult> eval_args(EvalContext& ctx, std::span<const Expr> exprs,
                                                     bool errors_pass) {
  std::vector<Arg> args;
  args.reserve(exprs.size());
  for (const Expr& expr : exprs) {
    ArgOrStop arg = eval_arg(ctx, expr);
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

void register_function(FunctionRegistry& registry, std::string_view name, CallFlag flag, FunctionImpl impl) {
  auto [it, inserted] = registry.entries.try_emplace(std::string(name), RegistryEntry{flag, impl});
  if (!inserted) it->second = RegistryEntry{flag, impl};
}

std::string normalize_function_name(std::string_view name) {
  std::string out = velm_base::ascii_uppered(name);
  if (out.starts_with("_XLFN.")) out.erase(0, 6);
  return out;
}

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

FunctionRegistry build_function_registry() {
  FunctionRegistry registry;
  register_aggregate_functions(registry);
  register_lookup_functions(registry);
  register_logic_text_functions(registry);
  register_date_finance_functions(registry);
  return registry;
}

}  // namespace zuzi_dez::calc
