// IF, IFERROR, TYPE, AND, OR, CONCATENATE and TEXT.

#include "fns/common.hpp"
#include "velm_base/ascii.hpp"
#include "zuzi_dez/calc/text_fmt.hpp"

namespace zuzi_dez::calc {
namespace {

// The scalar of a lazily evaluated argument, or the stop.
std::variant<CellValue, EvalResult> lazy_scalar(EvalContext& ctx, NodeId node) {
  ArgOrStop arg = eval_arg(ctx, node);
  // The stop is handed on unchanged, so each caller decides what it means: IF returns it at once,
  // while IFERROR first looks whether it is unavailable or carries a value it can test.
  if (auto* stop = std::get_if<EvalResult>(&arg)) return std::move(*stop);
  return arg_scalar(ctx.store, std::get<Arg>(arg));
}

// The condition is evaluated first and then just the chosen branch, so an error in the branch not
// taken never reaches the result.
EvalResult if_function(EvalContext& ctx, std::span<const NodeId> args) {
  if (args.size() != 2 && args.size() != 3) return EvalResult::of_error(value_error_text());
  auto condition = lazy_scalar(ctx, args[0]);
  if (auto* stop = std::get_if<EvalResult>(&condition)) return std::move(*stop);
  const auto truth = value_to_bool(std::get<CellValue>(condition));
  if (!truth) return EvalResult::of_error(truth.error());
  // This has to come before the choice below: with two arguments there is no args[2] to read when
  // the condition is false.
  if (!*truth && args.size() == 2) return EvalResult::of_value(CellValue::boolean(false));
  const NodeId chosen = *truth ? args[1] : args[2];
  // A branch left blank, as the second argument in IF(A1,,5), gives an empty value without being
  // evaluated.
  if (ctx.arena.node(chosen).kind == ExprKind::Missing) return EvalResult::of_value(CellValue::empty());
  auto value = lazy_scalar(ctx, chosen);
  if (auto* stop = std::get_if<EvalResult>(&value)) return std::move(*stop);
  return EvalResult::of_value(std::move(std::get<CellValue>(value)));
}

EvalResult iferror_function(EvalContext& ctx, std::span<const NodeId> args) {
  if (args.size() != 2) return EvalResult::of_error(value_error_text());
  auto first = lazy_scalar(ctx, args[0]);
  CellValue value;
  if (auto* stop = std::get_if<EvalResult>(&first)) {
    // An unavailable result is not an error value, so the fallback must not replace it. Any other
    // stop is unwrapped into its value and tested like an ordinary scalar.
    if (stop->is_unavailable()) return std::move(*stop);
    value = stop->value;
  } else {
    value = std::move(std::get<CellValue>(first));
  }
  // The fallback is evaluated only once the first argument has proved to be an error. If the
  // fallback fails too, its own error becomes the result.
  if (!value.is_err()) return EvalResult::of_value(std::move(value));
  if (ctx.arena.node(args[1]).kind == ExprKind::Missing) return EvalResult::of_value(CellValue::empty());
  auto second = lazy_scalar(ctx, args[1]);
  if (auto* stop = std::get_if<EvalResult>(&second)) return std::move(*stop);
  return EvalResult::of_value(std::move(std::get<CellValue>(second)));
}

EvalResult type_function(EvalContext& ctx, std::span<const NodeId> args) {
  if (args.size() != 1) return EvalResult::of_error(value_error_text());
  ArgOrStop arg = eval_arg(ctx, args[0]);
  CellValue scalar;
  if (auto* stop = std::get_if<EvalResult>(&arg)) {
    // An error is an answer here and not a failure: its value goes on to the switch and gives 16.
    // Only an unavailable result ends the call.
    if (stop->is_unavailable()) return std::move(*stop);
    scalar = stop->value;
  } else {
    const Arg& a = std::get<Arg>(arg);
    // Arrays must be caught before arg_scalar, which would reduce them to a single value and
    // report that value's type. A reference is not caught and takes the type of its scalar, so an
    // empty one gives 1, the same as a number.
    if (a.kind == Arg::Kind::Array) return EvalResult::of_value(CellValue::num(64));
    scalar = arg_scalar(ctx.store, a);
  }
  switch (scalar.kind()) {
    case CellValue::Kind::Empty:
    case CellValue::Kind::Num:
      return EvalResult::of_value(CellValue::num(1));
    case CellValue::Kind::Str:
      return EvalResult::of_value(CellValue::num(2));
    case CellValue::Kind::Bool:
      return EvalResult::of_value(CellValue::num(4));
    case CellValue::Kind::Err:
      return EvalResult::of_value(CellValue::num(16));
  }
  return EvalResult::of_value(CellValue::num(1));
}

// Both outcomes are gathered in one pass and `all` picks one at the end. There is no short cut on
// the first false or true, so an error in a later range still wins: AND(FALSE, range holding an
// error) is that error.
CellValue and_or(EvalContext& ctx, std::span<const Arg> args, bool all) {
  bool any_collected = false;
  bool all_true = true;
  bool any_true = false;
  const auto collect = [&](bool b) {
    any_collected = true;
    all_true = all_true && b;
    any_true = any_true || b;
  };
  for (const Arg& arg : args) {
    switch (arg.kind) {
      case Arg::Kind::Missing:
        // An omitted argument counts as false, so AND(TRUE,) is FALSE. It also counts as a
        // collected value, which keeps a call with nothing else from ending in the error below.
        collect(false);
        break;
      case Arg::Kind::Value: {
        const CellValue& v = arg.value;
        if (v.is_num()) {
          collect(v.number() != 0.0);
        } else if (v.is_bool()) {
          collect(v.truth());
        } else if (v.is_str()) {
          // Other text collects nothing: AND(1,"abc") is TRUE on the strength of the 1, while
          // AND("abc") ends with nothing collected and so in an error.
          if (velm_base::ascii_iequals(v.text(), "true")) collect(true);
          if (velm_base::ascii_iequals(v.text(), "false")) collect(false);
        }
        break;
      }
      // Cells of references and arrays follow a stricter rule than direct values: text is skipped
      // even when it reads "true", and so are empty cells. The first error found ends the whole
      // call.
      default: {
        std::optional<CellError> error;
        for_each_arg_cell(ctx.store, arg, [&](const CellValue& v) {
          if (v.is_err()) {
            error = v.error();
            return false;
          }
          if (v.is_num()) collect(v.number() != 0.0);
          if (v.is_bool()) collect(v.truth());
          return true;
        });
        if (error) return CellValue::err(*error);
      }
    }
  }
  // Without this check the starting values would show through, TRUE for AND and FALSE for OR.
  if (!any_collected) return CellValue::err(value_error_text());
  return CellValue::boolean(all ? all_true : any_true);
}

CellValue and_function(EvalContext& ctx, std::span<const Arg> args) { return and_or(ctx, args, true); }
CellValue or_function(EvalContext& ctx, std::span<const Arg> args) { return and_or(ctx, args, false); }

CellValue concatenate_function(EvalContext& ctx, std::span<const Arg> args) {
  std::string out;
  for (const Arg& arg : args) {
    // Each argument adds one scalar, so a range is not joined cell by cell.
    const auto text = value_to_text(arg_scalar(ctx.store, arg));
    if (!text) return CellValue::err(text.error());
    out += *text;
    // Stop growing once far past the limit: the answer is already "#VALUE!".
    if (out.size() > 4 * kMaxTextChars + 4) return CellValue::err(value_error_text());
  }
  // The check in the loop counts bytes, and a UTF-8 character takes up to four of them, so it only
  // catches texts that are too long in any case. This one decides for those near the limit.
  if (exceeds_text_limit(out)) return CellValue::err(value_error_text());
  return CellValue::str(std::move(out));
}

CellValue text_function(EvalContext& ctx, std::span<const Arg> args) {
  if (args.size() != 2) return CellValue::err(value_error_text());
  // The format code is checked before the value, so when both arguments are errors the code's
  // error is returned.
  const CellValue code_scalar = arg_scalar(ctx.store, args[1]);
  if (code_scalar.is_err()) return code_scalar;
  const auto code = value_to_text(code_scalar);
  if (!code) return CellValue::err(code.error());
  const CellValue value = arg_scalar(ctx.store, args[0]);
  FormatInput input;
  switch (value.kind()) {
    case CellValue::Kind::Num:
      input = FormatInput::of_number(value.number());
      break;
    case CellValue::Kind::Str:
      // Text that reads as a number is formatted as one, so "12.5" is treated like 12.5. Other
      // text stays text, and an empty value is formatted as 0.
      if (const auto n = text_to_number(value.text())) {
        input = FormatInput::of_number(*n);
      } else {
        input = FormatInput::of_text(value.text());
      }
      break;
    case CellValue::Kind::Bool:
      input = FormatInput::of_bool(value.truth());
      break;
    case CellValue::Kind::Empty:
      input = FormatInput::of_number(0.0);
      break;
    case CellValue::Kind::Err:
      return value;
  }
  // The separators are constants, so nothing in ctx changes how the result is punctuated.
  auto text = format_value(input, *code, FormatSeparators{U',', U'.', U',', U'.'});
  if (!text) return CellValue::err(text.error());
  if (exceeds_text_limit(*text)) return CellValue::err(value_error_text());
  return CellValue::str(std::move(*text));
}

}  // namespace

// The flag and the wrapper type belong together. Lazy functions get unevaluated nodes and call
// eval_arg themselves, which IF and IFERROR need to leave a branch untouched; Strict ones get
// finished Arg values and return a plain CellValue.
void register_logic_text_functions(FunctionRegistry& registry) {
  register_function(registry, "IF", CallFlag::Lazy, LazyFunction{if_function});
  register_function(registry, "IFERROR", CallFlag::Lazy, LazyFunction{iferror_function});
  register_function(registry, "TYPE", CallFlag::Lazy, LazyFunction{type_function});
  register_function(registry, "AND", CallFlag::Strict, ValueFunction{and_function});
  register_function(registry, "OR", CallFlag::Strict, ValueFunction{or_function});
  register_function(registry, "CONCATENATE", CallFlag::Strict, ValueFunction{concatenate_function});
  register_function(registry, "TEXT", CallFlag::Strict, ValueFunction{text_function});
}

}  // namespace zuzi_dez::calc
