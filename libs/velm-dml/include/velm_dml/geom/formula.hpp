#pragma once
// The shape-guide formula language of DrawingML: a guide is a named formula
// ("*/ w adj1 100000") over literals, earlier guides, the built-in guides of
// the shape's size and the divisor/angle name patterns. Everything here is a
// pure computation on owned values.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velm_dml::geom {

// The single error type of shape geometry reading and evaluation.
struct GeomError {
  enum class Kind : std::uint8_t { BadFormula, UnknownGuide, UnknownPreset, OutOfRange };
  Kind kind;
  // BadFormula: shape, guide; UnknownGuide: shape, name; UnknownPreset: name;
  // OutOfRange: shape, at, expr.
  std::string first;
  std::string second;
  std::string third;

  static GeomError bad_formula(std::string shape, std::string guide);
  static GeomError unknown_guide(std::string shape, std::string name);
  static GeomError unknown_preset(std::string name);
  static GeomError out_of_range(std::string shape, std::string at, std::string expr);

  friend bool operator==(const GeomError&, const GeomError&) = default;
};

// One-sentence display text of an error.
std::string display(const GeomError& error);

// The seventeen formula operators, in the order of the language's table.
enum class GuideOp : std::uint8_t {
  Val, MulDiv, AddSub, AddDiv, IfElse, Abs, At2, Cat2, Sat2, Cos, Sin, Tan, Max, Min, Mod, Pin, Sqrt,
};

// Number of operands an operator takes (1 to 3).
std::size_t operand_count(GuideOp op) noexcept;

// A parsed formula: the operator and its operand texts, resolved only when
// evaluated.
struct GuideFormula {
  GuideOp op = GuideOp::Val;
  std::array<std::string, 3> operands;  // the first operand_count(op) are used

  friend bool operator==(const GuideFormula&, const GuideFormula&) = default;
};

// Debug text: MulDiv("w", "adj1", "100000"), operands quoted as
// velm_base::debug_quoted writes them.
std::string debug_text(const GuideFormula& formula);

struct Guide {
  std::string name;
  GuideFormula formula;

  friend bool operator==(const Guide&, const Guide&) = default;
};

// Evaluation environment of one shape size.
struct GuideEnv {
  std::string shape;  // first field of errors; empty for shape evaluation
  std::unordered_map<std::string, double> builtins;
  std::unordered_map<std::string, double> computed;
  double w = 0;
  double h = 0;
  double ss = 0;
  double ls = 0;
};

inline constexpr double kBound53 = 9007199254740992.0;  // 2^53

std::expected<Guide, GeomError> parse_guide(std::string_view shape, std::string_view guide_name,
                                            std::string_view fmla);

GuideEnv new_guide_env(double w, double h);

std::expected<double, GeomError> eval_operand(const GuideEnv& env, std::string_view operand);

// Stores the guide's value (or the override, unevaluated and unchecked) in
// env.computed under the guide's name.
std::expected<void, GeomError> eval_guide(GuideEnv& env, const Guide& guide, std::optional<double> override_value);

// The value back when finite and |value| <= bound (NaN always fails).
std::expected<double, GeomError> check_bounded(std::string_view shape, std::string_view at, std::string_view expr,
                                               double value, double bound);

// The value back when finite, otherwise OutOfRange at "<arc-ang>".
std::expected<double, GeomError> check_finite(std::string_view shape, std::string_view expr, double value);

}  // namespace velm_dml::geom
