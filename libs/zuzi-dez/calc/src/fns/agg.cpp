// SUM, COUNT, COUNTA, AVERAGE, MAX, MIN, PRODUCT, ROUND and ROUNDDOWN.

#include <cmath>
#include <limits>

#include "fns/common.hpp"
#include "velm_base/number.hpp"
#include "zuzi_dez/number_text.hpp"

namespace zuzi_dez::calc {

// Computes the aggregate and rounding functions and registers them, together with COUNTIF,
// SUMPRODUCT and SUBTOTAL, which are only declared here. SUM, AVERAGE, MAX, MIN and PRODUCT pass
// an accumulator to fold_numbers, which stops at the first error. COUNT and COUNTA walk the
// arguments themselves, since an error must not end their count. ROUND and ROUNDDOWN share one
// scaling routine and differ only in the last rounding step.
CellValue countif_function(EvalContext& ctx, std::span<const Arg> args);
CellValue sumproduct_function(EvalContext& ctx, std::span<const Arg> args);
CellValue subtotal_function(EvalContext& ctx, std::span<const Arg> args);

bool exceeds_text_limit(std::string_view text) {
  // A UTF-8 text never has more characters than bytes, so a small enough byte size settles the
  // question without a scan.
  if (text.size() <= kMaxTextChars) return false;
  std::size_t n = 0;
  // Skips continuation bytes (10xxxxxx) so that each character counts once: the two bytes C3 A9
  // add 1.
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n > kMaxTextChars;
}

std::expected<double, CellError> to_number_arg(const ValueStore& store, const Arg& arg) {
  const auto n = value_to_number(arg_scalar(store, arg));
  if (!n) return n;
  // Infinities and NaN become the number error here, whereas to_integer_arg answers them with the
  // value error.
  if (!std::isfinite(*n)) return std::unexpected(num_error_text());
  return n;
}

std::expected<std::int64_t, CellError> to_integer_arg(const ValueStore& store, const Arg& arg) {
  const auto n = value_to_number(arg_scalar(store, arg));
  if (!n) return std::unexpected(n.error());
  if (!std::isfinite(*n)) return std::unexpected(value_error_text());
  return velm_base::saturating_cast<std::int64_t>(std::trunc(*n));
}

namespace {

// Walks the arguments as SUM does; the accumulator takes each number.
template <typename Accumulate>
std::optional<CellError> fold_numbers(const ValueStore& store, std::span<const Arg> args, Accumulate&& take) {
  for (const Arg& arg : args) {
    switch (arg.kind) {
      case Arg::Kind::Missing:
        break;
      case Arg::Kind::Value: {
        // A value given directly is converted, so the text "5" as an argument adds 5. The same
        // text in a referenced cell is skipped below, where only cells already holding numbers are
        // taken.
        const auto n = value_to_number(arg.value);
        if (!n) return n.error();
        take(*n);
        break;
      }
      default: {
        std::optional<CellError> error;
        for_each_arg_cell(store, arg, [&](const CellValue& v) {
          if (v.is_err()) {
            // The visitor can only say "stop", so the error is kept outside the lambda and
            // returned after the visit.
            error = v.error();
            return false;
          }
          if (v.is_num()) take(v.number());
          return true;
        });
        if (error) return error;
      }
    }
  }
  return std::nullopt;
}

struct SumState {
  double sum = 0.0;
  std::uint64_t count = 0;
};

CellValue sum_function(EvalContext& ctx, std::span<const Arg> args) {
  SumState state;
  if (auto error = fold_numbers(ctx.store, args, [&](double x) {
        state.sum = snapped_add(state.sum, x);
        ++state.count;
      })) {
    return CellValue::err(*error);
  }
  return finite_number(state.sum);
}

CellValue average_function(EvalContext& ctx, std::span<const Arg> args) {
  SumState state;
  if (auto error = fold_numbers(ctx.store, args, [&](double x) {
        state.sum = snapped_add(state.sum, x);
        ++state.count;
      })) {
    return CellValue::err(*error);
  }
  // No numbers at all is a division by zero for AVERAGE; MAX, MIN and PRODUCT answer 0 for the
  // same input.
  if (state.count == 0) return CellValue::err(div0_error_text());
  return finite_number(state.sum / static_cast<double>(state.count));
}

CellValue max_min(EvalContext& ctx, std::span<const Arg> args, bool maximum) {
  std::optional<double> best;
  if (auto error = fold_numbers(ctx.store, args, [&](double x) {
        if (!best || (maximum ? x > *best : x < *best)) best = x;
      })) {
    return CellValue::err(*error);
  }
  return finite_number(best.value_or(0.0));
}

CellValue max_function(EvalContext& ctx, std::span<const Arg> args) { return max_min(ctx, args, true); }
CellValue min_function(EvalContext& ctx, std::span<const Arg> args) { return max_min(ctx, args, false); }

CellValue product_function(EvalContext& ctx, std::span<const Arg> args) {
  double product = 1.0;
  // Tells "no numbers" apart from a real product of 1, so the starting value never shows up as a
  // result.
  bool any = false;
  if (auto error = fold_numbers(ctx.store, args, [&](double x) {
        product *= x;
        any = true;
      })) {
    return CellValue::err(*error);
  }
  return any ? finite_number(product) : CellValue::num(0.0);
}

CellValue count_function(EvalContext& ctx, std::span<const Arg> args) {
  double count = 0;
  for (const Arg& arg : args) {
    if (arg.kind == Arg::Kind::Value) {
      // A direct value that does not convert, such as an error, is left out of the count and not
      // reported.
      if (!arg.value.is_empty() && value_to_number(arg.value)) ++count;
    } else {
      for_each_arg_cell(ctx.store, arg, [&](const CellValue& v) {
        if (v.is_num()) ++count;
        return true;
      });
    }
  }
  return CellValue::num(count);
}

CellValue counta_function(EvalContext& ctx, std::span<const Arg> args) {
  double count = 0;
  for (const Arg& arg : args) {
    if (arg.kind == Arg::Kind::Value) {
      // A direct value counts whatever it holds, even an error or an empty value, while cells
      // count only when not empty. A missing argument goes to the other branch, where the visitor
      // finds nothing to visit.
      ++count;
    } else {
      for_each_arg_cell(ctx.store, arg, [&](const CellValue& v) {
        if (!v.is_empty()) ++count;
        return true;
      });
    }
  }
  return CellValue::num(count);
}

// Multiplies in one square of 10 for each set bit of the exponent: m = 5 is binary 101, so it
// takes 10 and 10^4 and gives 100000. A negative m is computed as the positive power and then
// inverted.
double power_of_ten_by_squaring(std::int32_t m) {
  double result = 1.0;
  double base = 10.0;
  std::uint32_t e =
      m < 0 ? static_cast<std::uint32_t>(-(static_cast<std::int64_t>(m))) : static_cast<std::uint32_t>(m);
  while (e > 0) {
    if (e & 1U) result *= base;
    base *= base;
    e >>= 1U;
  }
  return m < 0 ? 1.0 / result : result;
}

CellValue round_to_digits(EvalContext& ctx, std::span<const Arg> args, bool nearest) {
  if (args.size() != 2) return CellValue::err(value_error_text());
  const auto x = value_to_number(arg_scalar(ctx.store, args[0]));
  if (!x) return CellValue::err(x.error());
  const auto digits = value_to_number(arg_scalar(ctx.store, args[1]));
  if (!digits) return CellValue::err(digits.error());
  const double m = std::trunc(*digits);
  // Keeps the power of ten within the range of a double. With more digits than this x is returned
  // unrounded, and with fewer than -307 the result is 0.
  if (m > 307) return finite_number(*x);
  if (m < -307) return CellValue::num(0.0);
  const auto mi = velm_base::saturating_cast<std::int32_t>(m);
  const double f = power_of_ten_by_squaring(mi);
  // The 15-digit rounding removes binary noise before the decision: 1.005 * 100 comes out just
  // under 100.5, so without it ROUND(1.005, 2) would give 1 and not 1.01. Negative digits work the
  // same way: 1234 with -2 scales to 12.34, becomes 12 and returns as 1200.
  const double s = round_to_15_digits(*x * f);
  // When scaling overflows, x is returned as it is instead of an infinity.
  if (!std::isfinite(s)) return finite_number(*x);
  double t = 0;
  if (!nearest) {
    t = std::trunc(s);
  } else {
    // Halves go away from zero on both sides: 2.5 gives 3, and -2.5 gives -floor(3.0), which is
    // -3.
    t = s >= 0 ? std::floor(s + 0.5) : -std::floor(0.5 - s);
  }
  return finite_number(t / f);
}

CellValue round_function(EvalContext& ctx, std::span<const Arg> args) {
  return round_to_digits(ctx, args, true);
}
CellValue rounddown_function(EvalContext& ctx, std::span<const Arg> args) {
  return round_to_digits(ctx, args, false);
}

}  // namespace

void register_aggregate_functions(FunctionRegistry& registry) {
  register_function(registry, "SUM", CallFlag::Strict, ValueFunction{sum_function});
  // The counting functions take errors as values because they skip, count or match error cells
  // themselves.
  register_function(registry, "COUNT", CallFlag::ErrorsAsValues, ValueFunction{count_function});
  register_function(registry, "COUNTA", CallFlag::ErrorsAsValues, ValueFunction{counta_function});
  register_function(registry, "COUNTIF", CallFlag::ErrorsAsValues, ValueFunction{countif_function});
  register_function(registry, "AVERAGE", CallFlag::Strict, ValueFunction{average_function});
  register_function(registry, "MAX", CallFlag::Strict, ValueFunction{max_function});
  register_function(registry, "MIN", CallFlag::Strict, ValueFunction{min_function});
  register_function(registry, "PRODUCT", CallFlag::Strict, ValueFunction{product_function});
  register_function(registry, "ROUND", CallFlag::Strict, ValueFunction{round_function});
  register_function(registry, "ROUNDDOWN", CallFlag::Strict, ValueFunction{rounddown_function});
  register_function(registry, "SUMPRODUCT", CallFlag::Strict, ValueFunction{sumproduct_function});
  register_function(registry, "SUBTOTAL", CallFlag::Strict, ValueFunction{subtotal_function});
}

}  // namespace zuzi_dez::calc
