// DATE, YEAR, MONTH, DAY, TODAY, EOMONTH, NPV and IRR.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "fns/common.hpp"
#include "velm_base/floor_div.hpp"
#include "velm_base/number.hpp"
#include "zuzi_dez/calc/lexer.hpp"
#include "zuzi_dez/number_text.hpp"
#include "zuzi_dez/serial_date.hpp"

namespace zuzi_dez::calc {

// Implements the date functions over day serials and the two cash-flow functions. Date arguments
// go through to_date_serial_arg, which takes a number, a year-month-day text with dashes or a
// day/month/year text with slashes; parse_date_text only splits the pieces, and accepted_date
// decides whether they name a real day. DATE and EOMONTH shift months on one running month count
// and convert the result back to a serial. NPV and IRR gather their flows in order with
// collect_numbers, because a flow's position sets how strongly it is discounted.
std::optional<std::array<std::int64_t, 3>> parse_date_text(std::string_view text, char separator) {
  const auto trim = [](std::u32string_view s) {
    while (!s.empty() && is_unicode_white_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_unicode_white_space(s.back())) s.remove_suffix(1);
    return s;
  };
  const std::u32string chars = to_scalars(text);
  const std::u32string_view whole = trim(chars);
  std::array<std::int64_t, 3> out{};
  std::size_t piece = 0;
  std::size_t start = 0;
  // Runs one step past the end, so the last piece is closed by the same code as the others:
  // "5/3/2024" gives 5, 3 and 2024.
  for (std::size_t i = 0; i <= whole.size(); ++i) {
    if (i < whole.size() && whole[i] != static_cast<char32_t>(separator)) continue;
    // Checked before the write, so a fourth piece cannot go past the array.
    if (piece == 3) return std::nullopt;
    const std::u32string_view part = trim(whole.substr(start, i - start));
    std::string ascii;
    for (const char32_t c : part) {
      // Refused before the cast, which would cut a wider code point down to some unrelated char.
      if (c >= 0x80) return std::nullopt;
      ascii.push_back(static_cast<char>(c));
    }
    const auto value = velm_base::parse_signed_i64(ascii);
    if (!value) return std::nullopt;
    out[piece++] = *value;
    start = i + 1;
  }
  if (piece != 3) return std::nullopt;
  return out;
}

namespace {

// A civil date given in a text is accepted only when it names a real day
// whose serial is in range; far-out years are refused before any arithmetic.
std::optional<std::int64_t> accepted_date(std::int64_t year, std::int64_t month, std::int64_t day) {
  if (month < 1 || month > 12 || year < 0 || year > 9999) return std::nullopt;
  // The month was checked first, so days_in_month is asked only about months 1 to 12.
  if (day < 1 || day > days_in_month(year, month)) return std::nullopt;
  const auto serial = serial_from_civil(year, month, day);
  if (!serial || *serial < 0 || *serial > kMaxDaySerial) return std::nullopt;
  return serial;
}

std::expected<std::int64_t, CellError> to_date_serial_arg(const ValueStore& store, const Arg& arg) {
  const CellValue scalar = arg_scalar(store, arg);
  // A text that reads as a number is not tried as a date; it goes on to the serial path below,
  // like a real number.
  if (scalar.is_str() && !text_to_number(scalar.text())) {
    if (const auto ymd = parse_date_text(scalar.text(), '-')) {
      if (const auto serial = accepted_date((*ymd)[0], (*ymd)[1], (*ymd)[2])) return *serial;
    }
    if (const auto dmy = parse_date_text(scalar.text(), '/')) {
      // The slash form is day first, so "5/3/2024" is 5 March. The pieces are passed in reverse to
      // fit year, month, day.
      if (const auto serial = accepted_date((*dmy)[2], (*dmy)[1], (*dmy)[0])) return *serial;
    }
    return std::unexpected(value_error_text());
  }
  const auto n = to_number_arg(store, arg);
  if (!n) return std::unexpected(n.error());
  // The fraction is dropped, so 45000.75 becomes 45000. The range is tested before the cast, since
  // converting a double that does not fit the integer type is undefined.
  if (*n >= 0 && *n < 2958466.0) return static_cast<std::int64_t>(std::floor(*n));
  return std::unexpected(num_error_text());
}

// Truncates towards zero and limits the result to a billion either way, so the sums of months and
// years built from it cannot overflow 64 bits.
std::int64_t clamp_whole(double x) {
  return std::clamp<std::int64_t>(velm_base::saturating_cast<std::int64_t>(std::trunc(x)), -1000000000,
                                  1000000000);
}

CellValue date_function(EvalContext& ctx, std::span<const Arg> args) {
  if (args.size() != 3) return CellValue::err(value_error_text());
  const auto y = to_number_arg(ctx.store, args[0]);
  const auto m = to_number_arg(ctx.store, args[1]);
  const auto d = to_number_arg(ctx.store, args[2]);
  if (!y) return CellValue::err(y.error());
  if (!m) return CellValue::err(m.error());
  if (!d) return CellValue::err(d.error());
  std::int64_t year = clamp_whole(*y);
  const std::int64_t month = clamp_whole(*m);
  const std::int64_t day = clamp_whole(*d);
  if (year < 0 || year > 9999) return CellValue::err(num_error_text());
  // Years 0 to 1899 are offsets from 1900: 24 means 1924, and 1899 means 3799.
  if (year < 1900) year += 1900;
  // Counts months from year 0 so that excess months carry into the year. Year 2024 with month 14
  // gives t = 24301, hence 2025 and month 2; month 0 gives t = 24287, hence 2023 and month 12.
  const std::int64_t t = year * 12 + month - 1;
  const std::int64_t target_year = velm_base::floor_div(t, 12);
  const std::int64_t target_month = t - target_year * 12 + 1;
  // The day is passed on without a check against the length of the month, unlike in accepted_date.
  const auto serial = serial_from_civil(target_year, target_month, day);
  if (!serial || *serial < 0 || *serial > kMaxDaySerial) return CellValue::err(num_error_text());
  return CellValue::num(static_cast<double>(*serial));
}

enum class DatePart : std::uint8_t { Year, Month, Day };

CellValue date_part(EvalContext& ctx, std::span<const Arg> args, DatePart part) {
  if (args.size() != 1) return CellValue::err(value_error_text());
  const auto serial = to_date_serial_arg(ctx.store, args[0]);
  if (!serial) return CellValue::err(serial.error());
  const CivilDate date = civil_from_serial(*serial);
  switch (part) {
    case DatePart::Year:
      return CellValue::num(static_cast<double>(date.year));
    case DatePart::Month:
      return CellValue::num(static_cast<double>(date.month));
    case DatePart::Day:
      return CellValue::num(static_cast<double>(date.day));
  }
  return CellValue::num(0);
}

CellValue year_function(EvalContext& ctx, std::span<const Arg> args) {
  return date_part(ctx, args, DatePart::Year);
}
CellValue month_function(EvalContext& ctx, std::span<const Arg> args) {
  return date_part(ctx, args, DatePart::Month);
}
CellValue day_function(EvalContext& ctx, std::span<const Arg> args) {
  return date_part(ctx, args, DatePart::Day);
}

CellValue today_function(EvalContext& ctx, std::span<const Arg> args) {
  if (!args.empty()) return CellValue::err(value_error_text());
  // A date set in the context wins over the clock, so an evaluation can be repeated with the same
  // result.
  if (ctx.today) return CellValue::num(static_cast<double>(*ctx.today));
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t seconds =
      std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count(), 0);
  // Whole days since 1970-01-01 plus 25569, the serial this gives to that day. The day changes at
  // midnight UTC, not local time.
  return CellValue::num(static_cast<double>(seconds / 86400 + 25569));
}

CellValue eomonth_function(EvalContext& ctx, std::span<const Arg> args) {
  if (args.size() != 2) return CellValue::err(value_error_text());
  const auto serial = to_date_serial_arg(ctx.store, args[0]);
  if (!serial) return CellValue::err(serial.error());
  const auto months = to_number_arg(ctx.store, args[1]);
  if (!months) return CellValue::err(months.error());
  const std::int64_t m = clamp_whole(*months);
  CivilDate date = civil_from_serial(*serial);
  // Serial 0 is treated as 1 January 1900 for the month arithmetic, whatever civil_from_serial
  // returns for it.
  if (*serial == 0) date = CivilDate{1900, 1, 1};
  const std::int64_t t = date.year * 12 + (date.month - 1) + m;
  // Rounding down keeps the month within 1 to 12 even for a negative t. January 2024 with -2 gives
  // t = 24286, hence 2023 and month 11, so the result is 30 November 2023.
  const std::int64_t year = velm_base::floor_div(t, 12);
  const std::int64_t month = t - year * 12 + 1;
  const auto last = serial_from_civil(year, month, days_in_month(year, month));
  if (!last || *last < 0 || *last > kMaxDaySerial) return CellValue::err(num_error_text());
  return CellValue::num(static_cast<double>(*last));
}

std::expected<std::vector<double>, CellError> collect_numbers(const ValueStore& store,
                                                              std::span<const Arg> args) {
  std::vector<double> flows;
  for (const Arg& arg : args) {
    // A missing argument takes no place in the list, so later flows move up one period. Empty and
    // text cells in a reference are dropped in the same way.
    if (arg.kind == Arg::Kind::Missing) continue;
    if (arg.kind == Arg::Kind::Value) {
      const auto n = value_to_number(arg.value);
      if (!n) return std::unexpected(n.error());
      flows.push_back(*n);
      continue;
    }
    std::optional<CellError> error;
    for_each_arg_cell(store, arg, [&](const CellValue& v) {
      if (v.is_err()) {
        error = v.error();
        return false;
      }
      if (v.is_num()) flows.push_back(v.number());
      return true;
    });
    if (error) return std::unexpected(*error);
  }
  return flows;
}

CellValue npv_function(EvalContext& ctx, std::span<const Arg> args) {
  if (args.size() < 2) return CellValue::err(value_error_text());
  const auto rate = to_number_arg(ctx.store, args[0]);
  if (!rate) return CellValue::err(rate.error());
  const auto flows = collect_numbers(ctx.store, args.subspan(1));
  if (!flows) return CellValue::err(flows.error());
  // A rate of -1 makes the discount factor 0. The flows are collected first, so an error among
  // them is reported ahead of this one.
  if (*rate == -1.0) return CellValue::err(div0_error_text());
  const double d = 1.0 + *rate;
  double factor = 1.0;
  double sum = 0.0;
  for (const double flow : *flows) {
    // The factor grows before the division, so even the first flow is discounted by one period:
    // rate 0.1 with 110 and 121 gives 100 + 100 = 200.
    factor *= d;
    sum += flow / factor;
  }
  return finite_number(sum);
}

// Powers by repeated squaring. Exponent 0 gives 1, which leaves the first flow of IRR
// undiscounted.
double integer_power(double base, std::size_t exponent) {
  double result = 1.0;
  double b = base;
  std::size_t e = exponent;
  while (e > 0) {
    if (e & 1U) result *= b;
    b *= b;
    e >>= 1U;
  }
  return result;
}

CellValue irr_function(EvalContext& ctx, std::span<const Arg> args) {
  if (args.empty() || args.size() > 2) return CellValue::err(value_error_text());
  const auto flows_or = collect_numbers(ctx.store, args.subspan(0, 1));
  // An error among the flows becomes the value error here, whereas NPV passes it on unchanged.
  if (!flows_or) return CellValue::err(value_error_text());
  const std::vector<double>& c = *flows_or;
  double guess = 0.1;
  if (args.size() == 2 && args[1].kind != Arg::Kind::Missing) {
    const auto g = to_number_arg(ctx.store, args[1]);
    if (!g) return CellValue::err(g.error());
    guess = *g;
  }
  bool positive = false;
  bool negative = false;
  // Starting at 1 keeps the tolerance derived from it at 1e-7 or more, even when all flows are
  // tiny.
  double largest = 1.0;
  for (const double x : c) {
    positive = positive || x > 0;
    negative = negative || x < 0;
    largest = std::max(largest, std::fabs(x));
  }
  // With flows of one sign the sum cannot cross zero at any rate above -1, so no search is
  // started.
  if (!positive || !negative) return CellValue::err(num_error_text());
  const auto f = [&](double r) {
    double sum = 0.0;
    for (std::size_t i = 0; i < c.size(); ++i) sum += c[i] / integer_power(1.0 + r, i);
    return sum;
  };
  // Derivative of f: each term c[i] / (1+r)^i becomes -i * c[i] / (1+r)^(i+1). The first flow is
  // constant and drops out, so i starts at 1.
  const auto df = [&](double r) {
    double sum = 0.0;
    for (std::size_t i = 1; i < c.size(); ++i)
      sum += -static_cast<double>(i) * c[i] / integer_power(1.0 + r, i + 1);
    return sum;
  };
  const double tol = largest * 1e-7;
  double r = guess > -1.0 ? guess : 0.1;
  // Newton steps can move away again after coming close, so the best rate seen is kept apart from
  // the current one.
  double best = r;
  double best_error = std::fabs(f(r));
  for (int step_count = 0; step_count < 20; ++step_count) {
    const double value = f(r);
    const double slope = df(r);
    if (!std::isfinite(value) || slope == 0.0 || !std::isfinite(slope)) break;
    const double step = value / slope;
    const double next = r - step;
    // At -1 the divisor 1 + r is zero, so the search stops before reaching it and the best rate so
    // far goes to the tolerance check.
    if (next <= -1.0 || !std::isfinite(next)) break;
    const double next_error = std::fabs(f(next));
    if (next_error < best_error) {
      best = next;
      best_error = next_error;
    }
    if (std::fabs(step) <= std::max(std::fabs(r), 1.0) * 1e-12) break;
    r = next;
  }
  double chosen = best;
  // The negated form also sends a NaN error into the fallback, which a plain "greater than" test
  // would let through.
  if (!(best_error <= tol)) {
    static constexpr double kRates[] = {-0.99, -0.9, -0.5, -0.2, 0, 0.1, 0.25, 0.5, 1, 2, 5, 10};
    std::optional<std::pair<double, double>> bracket;
    for (std::size_t i = 0; i + 1 < std::size(kRates); ++i) {
      const double fa = f(kRates[i]);
      const double fb = f(kRates[i + 1]);
      // A zero product counts as well, so a root lying exactly on one of the listed rates is
      // found. The first pair that fits is used, so with several roots the search stays in the
      // lowest such interval.
      if (std::isfinite(fa) && std::isfinite(fb) && fa * fb <= 0) {
        bracket = std::make_pair(kRates[i], kRates[i + 1]);
        break;
      }
    }
    if (!bracket) return CellValue::err(num_error_text());
    double lo = bracket->first;
    double hi = bracket->second;
    double flo = f(lo);
    for (int i = 0; i < 200; ++i) {
      const double m = (lo + hi) * 0.5;
      const double fm = f(m);
      if (!std::isfinite(fm)) return CellValue::err(num_error_text());
      // The same sign at the midpoint and the lower end puts the crossing in the upper half. Only
      // the lower value has to be kept up to date, as the sign at hi is never read.
      if (flo * fm > 0) {
        lo = m;
        flo = fm;
      } else {
        hi = m;
      }
      if (std::fabs(hi - lo) <= std::max(std::fabs(lo), 1.0) * 1e-12) break;
    }
    const double m = (lo + hi) * 0.5;
    // A narrow interval does not prove a small sum, since f can be very steep there, so the
    // midpoint must still meet the tolerance.
    if (std::fabs(f(m)) > tol) return CellValue::err(num_error_text());
    chosen = m;
  }
  return finite_number(round_to_15_digits(chosen));
}

}  // namespace

void register_date_finance_functions(FunctionRegistry& registry) {
  register_function(registry, "DATE", CallFlag::Strict, ValueFunction{date_function});
  register_function(registry, "YEAR", CallFlag::Strict, ValueFunction{year_function});
  register_function(registry, "MONTH", CallFlag::Strict, ValueFunction{month_function});
  register_function(registry, "DAY", CallFlag::Strict, ValueFunction{day_function});
  register_function(registry, "TODAY", CallFlag::Strict, ValueFunction{today_function});
  register_function(registry, "EOMONTH", CallFlag::Strict, ValueFunction{eomonth_function});
  register_function(registry, "NPV", CallFlag::Strict, ValueFunction{npv_function});
  register_function(registry, "IRR", CallFlag::Strict, ValueFunction{irr_function});
}

}  // namespace zuzi_dez::calc
