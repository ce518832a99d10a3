/*
 * Parses guide formulas into an operator with operand strings, then evaluates them to doubles for
 * a given shape size. parse_guide checks just the keyword and the operand count; names are
 * resolved later, when eval_guide calls eval_operand for the operands it needs. Each result is
 * stored in env.computed under the guide's name, where later guides find it, so guides must be
 * evaluated in definition order. Range checks go through check_bounded, which turns NaN, infinity
 * and oversized values into a GeomError instead of letting them spread.
 */
#include "velm_dml/geom/formula.hpp"

#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "velm_base/debug_text.hpp"
#include "velm_base/number.hpp"
#include "velm_base/text_repair.hpp"

namespace velm_dml::geom {
namespace {

// As a bound this leaves only the finiteness test in check_bounded. As a value it marks digits
// that failed to parse, so that they fail the same check.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct OpName {
  std::string_view keyword;
  GuideOp op;
  std::string_view debug_name;
  std::size_t operands;
};

// op_name indexes this table with the numeric value of GuideOp, so the rows must stay in the order
// of the enumerators. A row inserted out of place would give other operators the wrong operand
// count and debug name.
constexpr std::array<OpName, 17> kOps{{
    {"val", GuideOp::Val, "Val", 1},
    {"*/", GuideOp::MulDiv, "MulDiv", 3},
    {"+-", GuideOp::AddSub, "AddSub", 3},
    {"+/", GuideOp::AddDiv, "AddDiv", 3},
    {"?:", GuideOp::IfElse, "IfElse", 3},
    {"abs", GuideOp::Abs, "Abs", 1},
    {"at2", GuideOp::At2, "At2", 2},
    {"cat2", GuideOp::Cat2, "Cat2", 3},
    {"sat2", GuideOp::Sat2, "Sat2", 3},
    {"cos", GuideOp::Cos, "Cos", 2},
    {"sin", GuideOp::Sin, "Sin", 2},
    {"tan", GuideOp::Tan, "Tan", 2},
    {"max", GuideOp::Max, "Max", 2},
    {"min", GuideOp::Min, "Min", 2},
    {"mod", GuideOp::Mod, "Mod", 3},
    {"pin", GuideOp::Pin, "Pin", 3},
    {"sqrt", GuideOp::Sqrt, "Sqrt", 1},
}};

const OpName& op_name(GuideOp op) { return kOps[static_cast<std::size_t>(op)]; }

bool all_ascii_digits(std::string_view s) {
  // An empty run is rejected so that a bare "wd" or "cd" is not taken for a pattern. Signs, dots
  // and exponents are rejected too, although a general number parser may accept them.
  if (s.empty()) return false;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Reads a run of digits as a divisor or factor, checked against 2^53.
std::expected<double, GeomError> pattern_number(const GuideEnv& env, std::string_view at,
                                                std::string_view digits) {
  const double value = velm_base::parse_f64(digits).value_or(kInfinity);
  return check_bounded(env.shape, at, digits, value, kBound53);
}

// Rule 4 of operand resolution: "wd<n>", "hd<n>", "ssd<n>", "lsd<n>".
std::optional<std::expected<double, GeomError>> divisor_pattern(const GuideEnv& env,
                                                                std::string_view operand) {
  struct Prefix {
    std::string_view text;
    double base;
  };
  // The bases are the shape's own sides, so a guide that redefines "w" does not change what "wd3"
  // means.
  const Prefix prefixes[] = {{"wd", env.w}, {"hd", env.h}, {"ssd", env.ss}, {"lsd", env.ls}};
  for (const auto& prefix : prefixes) {
    if (!operand.starts_with(prefix.text)) continue;
    const std::string_view digits = operand.substr(prefix.text.size());
    // Going on rather than failing lets text such as "wdX" still end as an unknown guide name.
    if (!all_ascii_digits(digits)) continue;
    const auto divisor = pattern_number(env, "<pattern-divisor>", digits);
    if (!divisor) return std::unexpected(divisor.error());
    // A zero divisor counts as no match, so "wd0" is reported as an unknown guide and not as a
    // division by zero.
    if (*divisor == 0) continue;
    // With a width of 914400, "wd32" gives 914400 / 32 = 28575.
    return check_bounded(env.shape, operand, operand, prefix.base / *divisor, kInfinity);
  }
  // An empty optional means that the text is not this pattern and the search may go on; a filled
  // one holding an error means that it matched but its number was out of range.
  return std::nullopt;
}

// Rule 5 of operand resolution: "[k]cd<d>" is k x 21600000 / d.
std::optional<std::expected<double, GeomError>> angle_pattern(const GuideEnv& env, std::string_view operand) {
  const auto cd = operand.find("cd");
  if (cd == std::string_view::npos) return std::nullopt;
  const std::string_view k = operand.substr(0, cd);
  const std::string_view d = operand.substr(cd + 2);
  // Both parts must be plain digits, with only the factor allowed to be empty. "5cd12" splits into
  // 5 and 12 and gives 5 * 21600000 / 12 = 9000000, which is 150 degrees.
  if ((!k.empty() && !all_ascii_digits(k)) || !all_ascii_digits(d)) return std::nullopt;
  const auto divisor = pattern_number(env, "<pattern-divisor>", d);
  if (!divisor) return std::unexpected(divisor.error());
  if (*divisor == 0) return std::nullopt;
  double value = 0;
  if (k.empty()) {
    value = 21600000.0 / *divisor;
  } else {
    const auto factor = pattern_number(env, "<pattern-k>", k);
    if (!factor) return std::unexpected(factor.error());
    value = *factor * 21600000.0 / *divisor;
  }
  return check_bounded(env.shape, operand, operand, value, kInfinity);
}

// Angles are in 60000ths of a degree: 5400000 becomes 90 degrees, then pi / 2.
double degrees_60000_to_radians(double angle) { return angle / 60000.0 * std::numbers::pi / 180.0; }

}  // namespace

// What first, second and third hold depends on the kind. display reads just the slots that the
// matching factory fills, so the two must change together.
GeomError GeomError::bad_formula(std::string shape, std::string guide) {
  return {Kind::BadFormula, std::move(shape), std::move(guide), {}};
}
GeomError GeomError::unknown_guide(std::string shape, std::string name) {
  return {Kind::UnknownGuide, std::move(shape), std::move(name), {}};
}
GeomError GeomError::unknown_preset(std::string name) {
  return {Kind::UnknownPreset, std::move(name), {}, {}};
}
GeomError GeomError::out_of_range(std::string shape, std::string at, std::string expr) {
  return {Kind::OutOfRange, std::move(shape), std::move(at), std::move(expr)};
}

std::string display(const GeomError& e) {
  switch (e.kind) {
    case GeomError::Kind::BadFormula:
      return fmt::format("{}: công thức hỏng ở guide {}", e.first, e.second);
    case GeomError::Kind::UnknownGuide:
      return fmt::format("{}: guide không tồn tại: {}", e.first, e.second);
    case GeomError::Kind::UnknownPreset:
      return fmt::format("preset không tồn tại: {}", e.first);
    case GeomError::Kind::OutOfRange:
      return fmt::format("{}: giá trị không hữu hạn/ngoài biên ở {}: {}", e.first, e.second, e.third);
  }
  return {};
}

std::size_t operand_count(GuideOp op) noexcept { return op_name(op).operands; }

std::string debug_text(const GuideFormula& formula) {
  std::string out(op_name(formula.op).debug_name);
  out.push_back('(');
  for (std::size_t i = 0; i < operand_count(formula.op); ++i) {
    if (i > 0) out += ", ";
    out += velm_base::debug_quoted(formula.operands[i]);
  }
  out.push_back(')');
  return out;
}

std::expected<Guide, GeomError> parse_guide(std::string_view shape, std::string_view guide_name,
                                            std::string_view fmla) {
  const auto tokens = velm_base::split_unicode_white_space(fmla);
  const auto bad = [&] {
    return std::unexpected(GeomError::bad_formula(std::string(shape), std::string(guide_name)));
  };
  if (tokens.empty()) return bad();
  const OpName* found = nullptr;
  for (const auto& op : kOps) {
    if (op.keyword == tokens[0]) found = &op;
  }
  // Too few operands are an error, but extra tokens are ignored: "val 5 7" is kept as "val 5".
  if (found == nullptr || tokens.size() < 1 + found->operands) return bad();
  Guide guide{std::string(guide_name), {found->op, {}}};
  for (std::size_t i = 0; i < found->operands; ++i) guide.formula.operands[i] = std::string(tokens[1 + i]);
  return guide;
}

GuideEnv new_guide_env(double w, double h) {
  GuideEnv env;
  env.w = w;
  env.h = h;
  // For a 200 by 100 shape ss is 100 and ls is 200, whichever way round the sides are given.
  env.ss = std::fmin(w, h);
  env.ls = std::fmax(w, h);
  const std::pair<const char*, double> builtins[] = {
      {"w", w},           {"h", h},           {"ss", env.ss},     {"ls", env.ls},     {"hd2", h * 0.5},
      {"hd4", h * 0.25},  {"hd6", h / 6},     {"hd8", h * 0.125}, {"wd2", w * 0.5},   {"wd4", w * 0.25},
      {"wd5", w / 5},     {"wd6", w / 6},     {"wd8", w * 0.125}, {"wd10", w / 10},   {"hc", w * 0.5},
      {"vc", h * 0.5},    {"t", 0},           {"b", h},           {"l", 0},           {"r", w},
      {"cd2", 10800000},  {"cd4", 5400000},   {"cd8", 2700000},   {"3cd4", 16200000}, {"3cd8", 8100000},
      {"5cd8", 13500000}, {"7cd8", 18900000},
  };
  env.builtins.reserve(std::size(builtins));
  for (const auto& [name, value] : builtins) env.builtins.emplace(name, value);
  return env;
}

std::expected<double, GeomError> check_bounded(std::string_view shape, std::string_view at,
                                               std::string_view expr, double value, double bound) {
  // NaN and infinity fail isfinite whatever the bound is. The bound itself is allowed, and the
  // sign does not matter.
  if (std::isfinite(value) && std::fabs(value) <= bound) return value;
  return std::unexpected(GeomError::out_of_range(std::string(shape), std::string(at), std::string(expr)));
}

std::expected<double, GeomError> check_finite(std::string_view shape, std::string_view expr, double value) {
  return check_bounded(shape, "<arc-ang>", expr, value, kInfinity);
}

std::expected<double, GeomError> eval_operand(const GuideEnv& env, std::string_view operand) {
  // Literals come first, so a guide whose name reads as a number can never be referenced. Computed
  // guides come before the built-ins, so a guide named "r" hides the right edge for the guides
  // after it.
  if (const auto literal = velm_base::parse_f64(operand)) {
    return check_bounded(env.shape, "<literal>", operand, *literal, kBound53);
  }
  const std::string key(operand);
  if (const auto it = env.computed.find(key); it != env.computed.end()) return it->second;
  if (const auto it = env.builtins.find(key); it != env.builtins.end()) return it->second;
  if (operand.size() >= 2) {
    if (auto value = divisor_pattern(env, operand)) return *value;
  }
  if (auto value = angle_pattern(env, operand)) return *value;
  // A guide referenced before it was evaluated also ends here, since it is not in env.computed
  // yet.
  return std::unexpected(GeomError::unknown_guide(env.shape, key));
}

std::expected<void, GeomError> eval_guide(GuideEnv& env, const Guide& guide,
                                          std::optional<double> override_value) {
  // An override replaces the formula outright: its operands are not resolved, so bad names in it
  // raise no error.
  if (override_value) {
    env.computed[guide.name] = *override_value;
    return {};
  }
  const GuideFormula& f = guide.formula;
  std::array<double, 3> v{};
  const auto operand = [&](std::size_t i) -> std::expected<void, GeomError> {
    const auto value = eval_operand(env, f.operands[i]);
    if (!value) return std::unexpected(value.error());
    v[i] = *value;
    return {};
  };
  if (f.op == GuideOp::IfElse) {
    // Only the condition and the chosen branch are resolved.
    if (auto r = operand(0); !r) return r;
    // Zero and negative conditions choose the last operand: "?: 0 a b" resolves b, and an unknown
    // name in a goes unreported.
    if (auto r = operand(v[0] > 0 ? 1 : 2); !r) return r;
  } else {
    for (std::size_t i = 0; i < operand_count(f.op); ++i) {
      if (auto r = operand(i); !r) return r;
    }
  }
  const double x = v[0], y = v[1], z = v[2];
  double value = 0;
  switch (f.op) {
    case GuideOp::Val:
      value = x;
      break;
    case GuideOp::MulDiv:
      // A zero divisor yields infinity or NaN here and is turned into an error by the check after
      // the switch.
      value = (x * y) / z;
      break;
    case GuideOp::AddSub:
      value = (x + y) - z;
      break;
    case GuideOp::AddDiv:
      value = (x + y) / z;
      break;
    case GuideOp::IfElse:
      value = x > 0 ? y : z;
      break;
    case GuideOp::Abs:
      value = std::fabs(x);
      break;
    case GuideOp::At2:
      // The first operand is the x side and the second the y side: "at2 1 1" gives 45 degrees,
      // stored as 2700000.
      value = std::atan2(y, x) * 180.0 / std::numbers::pi * 60000.0;
      break;
    case GuideOp::Cat2:
      // Scales x by the cosine of the angle of the vector (y, z): "cat2 10 3 4" gives 10 * 3/5 =
      // 6, and sat2 with the same operands gives 8.
      value = x * std::cos(std::atan2(z, y));
      break;
    case GuideOp::Sat2:
      value = x * std::sin(std::atan2(z, y));
      break;
    case GuideOp::Cos:
      value = x * std::cos(degrees_60000_to_radians(y));
      break;
    case GuideOp::Sin:
      value = x * std::sin(degrees_60000_to_radians(y));
      break;
    case GuideOp::Tan:
      value = x * std::tan(degrees_60000_to_radians(y));
      break;
    case GuideOp::Max:
      value = x > y ? x : y;
      break;
    case GuideOp::Min:
      value = x < y ? x : y;
      break;
    case GuideOp::Mod:
      // This is the length of a three-part vector, not a remainder: "mod 3 4 0" gives 5.
      value = std::sqrt((x * x + y * y) + z * z);
      break;
    case GuideOp::Pin:
      // The middle operand is clamped between the outer two: "pin 0 120 100" gives 100. If the
      // limits are swapped, the upper one wins because it is applied last.
      value = std::fmin(std::fmax(x, y), z);
      break;
    case GuideOp::Sqrt:
      value = std::sqrt(x);
      break;
  }
  // Division by zero, the root of a negative number and overflow all surface here, before anything
  // is stored under the guide's name.
  const auto checked = check_bounded(env.shape, guide.name, debug_text(f), value, kInfinity);
  if (!checked) return std::unexpected(checked.error());
  env.computed[guide.name] = *checked;
  return {};
}

}  // namespace velm_dml::geom
