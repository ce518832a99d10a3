/*
 * Checks the small guide-formula language in two stages: text is parsed into an operator with
 * three operand strings, then evaluated against an environment built from a shape's width and
 * height. The helpers chain these stages, so a table row needs only the formula text and the
 * expected number. Evaluated guides land in the environment's computed map, where later operands
 * can find them by name. The remaining cases pin which inputs are refused and the exact error or
 * message each one gives.
 */
#include "velm_dml/geom/formula.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace velm_dml::geom {
namespace {

// A parse failure is recorded without stopping the test, and an empty Guide stands in for the
// result, so the calling expression still has something to work on.
Guide guide(std::string_view name, std::string_view fmla) {
  auto parsed = parse_guide("s", name, fmla);
  EXPECT_TRUE(parsed.has_value()) << fmla;
  return parsed.value_or(Guide{});
}

// Results are stored under the fixed name "g", so one environment can serve a whole table of
// formulas, each run replacing the previous value. After a failure the map lookup yields 0 if
// nothing was stored under that name before.
double eval(GuideEnv& env, std::string_view fmla) {
  const auto r = eval_guide(env, guide("g", fmla), std::nullopt);
  EXPECT_TRUE(r.has_value()) << fmla << ": " << (r ? "" : display(r.error()));
  return env.computed["g"];
}

TEST(GuideFormula, ParsesKeywordsAndOperands) {
  EXPECT_EQ(guide("a", "  val \t 18750  ").formula, (GuideFormula{GuideOp::Val, {"18750", "", ""}}));
  EXPECT_EQ(guide("a", "val 1 2").formula.operands[0], "1");  // extra operands ignored
  EXPECT_EQ(guide("a", "*/ w adj1 100000").formula, (GuideFormula{GuideOp::MulDiv, {"w", "adj1", "100000"}}));
  EXPECT_EQ(guide("a", "?:\u00a0x y z").formula.op, GuideOp::IfElse);  // any Unicode space separates
  for (const char* bad : {"", "   ", "VAL 1", "*/ w 1", "frob 1", "sqrt"}) {
    EXPECT_EQ(parse_guide("shape", "g1", bad).error(), GeomError::bad_formula("shape", "g1")) << bad;
  }
  EXPECT_EQ(debug_text(guide("a", "*/ w 1 0").formula), R"(MulDiv("w", "1", "0"))");
  // Only the operands the operator uses are printed, so the two empty strings of a val do not
  // appear; quotes and backslashes inside an operand are escaped.
  EXPECT_EQ(debug_text(GuideFormula{GuideOp::Val, {"a\"b\\c", "", ""}}), R"(Val("a\"b\\c"))");
}

TEST(GuideFormula, EvaluatesEveryOperator) {
  GuideEnv env = new_guide_env(200, 100);
  struct Case {
    const char* fmla;
    double expected;
  };
  // Angles count 60000 to the degree: at2 1 1 is 45 degrees, or 2700000, and sin 10 5400000 is 10
  // * sin(90°) = 10. The choice "?: 1 5 nothing" succeeds although no guide is called "nothing",
  // because the branch not taken is never looked up. mod is the length of a 3D vector: sqrt(9 + 16
  // + 144) = 13.
  const Case cases[] = {
      {"val 18750", 18750},      {"*/ w 3 4", 150},        {"+- 1 2 4", -1},   {"+/ 1 3 2", 2},
      {"?: 1 5 nothing", 5},     {"abs -7", 7},            {"at2 1 1", 2700000}, {"max 3 9", 9},
      {"min 3 9", 3},            {"mod 3 4 12", 13},       {"pin 10 5 20", 10}, {"pin 10 25 20", 20},
      {"pin 30 25 20", 20},      {"sqrt 16", 4},           {"cat2 10 1 0", 10}, {"sat2 10 0 1", 10},
      {"sin 10 5400000", 10},    {"tan 10 2700000", 10},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(eval(env, c.fmla), c.expected, 1e-9) << c.fmla;
  }
  // The cosine of 90 degrees is not snapped to zero; the tiny floating-point residue is kept as it
  // comes.
  const double near_zero = eval(env, "cos 100 5400000");
  EXPECT_NE(near_zero, 0.0);
  EXPECT_NEAR(near_zero, 0.0, 1e-9);
}

TEST(GuideFormula, OperandResolutionRules) {
  GuideEnv env = new_guide_env(600, 300);
  struct Case {
    const char* operand;
    double expected;
  };
  // The number after the prefix is a divisor: on a 600 x 300 shape ssd4 is the shorter side over
  // 4, 75, and lsd6 the longer side over 6, 100. cd stands for the full circle of 21600000, so
  // 3cd4 is 3 * 21600000 / 4 = 16200000.
  const Case cases[] = {
      {"wd3", 200}, {"hd10", 30}, {"ssd4", 75}, {"lsd6", 100}, {"cd3", 7200000}, {"2cd3", 14400000},
      {"3cd4", 16200000}, {"hc", 300}, {"-2.5e1", -25},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(eval_operand(env, c.operand).value(), c.expected) << c.operand;
  }
  // A zero or missing divisor, or trailing text, means the name does not match the pattern at all,
  // so it is reported as an unknown guide and not as a division error.
  for (const char* unknown : {"wd0", "cd0", "xcd4", "wd", "adj", "wd3x"}) {
    EXPECT_EQ(eval_operand(env, unknown).error(), GeomError::unknown_guide("", unknown)) << unknown;
  }
  EXPECT_EQ(eval_operand(env, "wd99999999999999999").error(),
            GeomError::out_of_range("", "<pattern-divisor>", "99999999999999999"));
  // "inf" is read as a number and then refused for its value, hence out_of_range instead of
  // unknown_guide.
  EXPECT_EQ(eval_operand(env, "inf").error(), GeomError::out_of_range("", "<literal>", "inf"));
  EXPECT_EQ(eval_operand(env, "1e16").error(), GeomError::out_of_range("", "<literal>", "1e16"));
}

TEST(GuideFormula, ErrorsAndShadowing) {
  GuideEnv env = new_guide_env(100, 50);
  // The divisor 0 gives a non-finite result. The error carries the guide name and the formula
  // text, while the shape name is empty at this level, which is why the message starts with a
  // colon.
  auto r = eval_guide(env, guide("g1", "*/ w 1 0"), std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(display(r.error()), R"(: giá trị không hữu hạn/ngoài biên ở g1: MulDiv("w", "1", "0"))");
  EXPECT_FALSE(env.computed.contains("g1"));

  // A condition of 0 is not positive, so the third operand is the one resolved, and this time the
  // missing name is an error.
  r = eval_guide(env, guide("g2", "?: 0 5 nothing"), std::nullopt);
  EXPECT_EQ(r.error(), GeomError::unknown_guide("", "nothing"));
  EXPECT_EQ(display(r.error()), ": guide không tồn tại: nothing");

  // A computed guide takes precedence over the built-in of the same name: from here on w is 100 *
  // 1 / 2 = 50, no longer the shape width.
  ASSERT_TRUE(eval_guide(env, guide("w", "*/ w 1 2"), std::nullopt));
  EXPECT_EQ(eval_operand(env, "w").value(), 50);
  ASSERT_TRUE(eval_guide(env, guide("adj", "val 5"), 777.0));  // override is stored unevaluated
  EXPECT_EQ(env.computed["adj"], 777.0);

  EXPECT_EQ(display(GeomError::unknown_preset("foo")), "preset không tồn tại: foo");
  EXPECT_EQ(display(GeomError::bad_formula("star5", "adj")), "star5: công thức hỏng ở guide adj");
}

}  // namespace
}  // namespace velm_dml::geom
