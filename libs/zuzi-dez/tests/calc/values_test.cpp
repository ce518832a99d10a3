/*
 * Checks how cell values turn into numbers, text and booleans, how two of them are ordered, and
 * how lookup patterns match. Conversions that can fail return either a value or an error whose
 * text is compared. The coercion tests run under a locale with a decimal comma where it is
 * installed, so parsing and printing must not depend on the process locale.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <vector>

#include "zuzi_dez/calc/values.hpp"

namespace zuzi_dez::calc {
namespace {

class Coercions : public ::testing::Test {
 protected:
  void SetUp() override { std::setlocale(LC_ALL, "vi_VN.UTF-8"); }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(Coercions, FiniteNumber) {
  EXPECT_EQ(finite_number(1e308 * 10), CellValue::err("#NUM!"));
  EXPECT_EQ(finite_number(std::nan("")), CellValue::err("#NUM!"));
  // 1e-310 is subnormal, below about 2.2e-308, and is flushed to zero.
  EXPECT_EQ(finite_number(1e-310), CellValue::num(0));
  // Equality can't tell -0.0 from 0.0, so the sign bit is read directly.
  EXPECT_FALSE(std::signbit(finite_number(-0.0).number()));
  EXPECT_EQ(finite_number(2.5), CellValue::num(2.5));
}

TEST_F(Coercions, TextToNumber) {
  // The whole text must be a number once outer blanks are trimmed. Overflow is refused, yet
  // underflow gives 0. A trailing "%" divides by 100, so " 7.5 % " is 0.075. The no-break space is
  // a literal apart from "4" because a hex escape would otherwise absorb that digit.
  const std::vector<std::pair<const char*, std::optional<double>>> cases = {
      {" 12 ", 12},
      {"1e3", 1000},
      {"1E-2", 0.01},
      {".5", 0.5},
      {"5.", 5},
      {"+3", 3},
      {"%", std::nullopt},
      {"12%", 0.12},
      {" 7.5 % ", 0.075},
      {"inf", std::nullopt},
      {"NaN", std::nullopt},
      {"1e999", std::nullopt},
      {"1,5", std::nullopt},
      {"1 000", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"1e-400", 0.0},
      {"\xC2\xA0"
       "4",
       4},
      {"١", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    const auto got = text_to_number(text);
    // Comparing presence first, and stopping on a mismatch, means that expected holds a value
    // whenever got does.
    ASSERT_EQ(got.has_value(), expected.has_value()) << text;
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *expected) << text;
    }
  }
}

TEST_F(Coercions, ValueConversions) {
  EXPECT_EQ(value_to_number(CellValue::str("TRUE")).error().text, "#VALUE!");
  EXPECT_EQ(*value_to_number(CellValue::boolean(true)), 1.0);
  EXPECT_EQ(*value_to_number(CellValue::empty()), 0.0);
  EXPECT_EQ(value_to_number(CellValue::err("#N/A")).error().text, "#N/A");
  EXPECT_EQ(*value_to_text(CellValue::num(0.1 + 0.2)), "0,3");
  EXPECT_EQ(*value_to_text(CellValue::num(1000000)), "1000000");
  EXPECT_EQ(*value_to_text(CellValue::boolean(true)), "TRUE");
  EXPECT_EQ(*value_to_text(CellValue::empty()), "");
  EXPECT_EQ(*value_to_bool(CellValue::str("True")), true);
  // Text must be exactly true or false, apart from case: blanks are not trimmed here, unlike in
  // text_to_number.
  EXPECT_EQ(value_to_bool(CellValue::str(" true")).error().text, "#VALUE!");
  EXPECT_EQ(*value_to_bool(CellValue::num(0.0)), false);
  EXPECT_EQ(*value_to_bool(CellValue::num(-0.5)), true);
  // NaN differs from zero, so it counts as true.
  EXPECT_EQ(*value_to_bool(CellValue::num(std::nan(""))), true);
}

TEST_F(Coercions, Comparisons) {
  using O = Ordering;
  const auto cmp = [](const CellValue& a, const CellValue& b) { return compare_values(a, b); };
  // An empty cell takes the other side's neutral value: 0, "" or false.
  EXPECT_EQ(*cmp(CellValue::empty(), CellValue::num(0)), O::Equal);
  EXPECT_EQ(*cmp(CellValue::empty(), CellValue::str("")), O::Equal);
  EXPECT_EQ(*cmp(CellValue::empty(), CellValue::boolean(false)), O::Equal);
  // Across types numbers sort before text and text before booleans, whatever the content, so 1 is
  // less than "1".
  EXPECT_EQ(*cmp(CellValue::num(1), CellValue::str("1")), O::Less);
  EXPECT_EQ(*cmp(CellValue::str("a"), CellValue::boolean(true)), O::Less);
  EXPECT_EQ(*cmp(CellValue::str("Straße"), CellValue::str("STRASSE")), O::Equal);
  EXPECT_EQ(*cmp(CellValue::num(0.1 + 0.2), CellValue::num(0.3)), O::Equal);
  // With errors on both sides the left one is returned.
  EXPECT_EQ(cmp(CellValue::err("#N/A"), CellValue::err("#REF!")).error().text, "#N/A");
  EXPECT_EQ(cmp(CellValue::num(1), CellValue::err("#REF!")).error().text, "#REF!");
  EXPECT_EQ(*cmp(CellValue::boolean(false), CellValue::boolean(true)), O::Less);
  EXPECT_EQ(compare_text("abc", "ABC"), O::Equal);
  EXPECT_EQ(compare_text("a", "B"), O::Less);
  EXPECT_EQ(compare_text("z", "A"), O::Greater);
  EXPECT_EQ(compare_text("ab", "abc"), O::Less);
  EXPECT_EQ(compare_text("đ", "Đ"), O::Equal);
}

TEST(LookupWildcards, WholeTextMatching) {
  // The pattern comes first and the text second.
  const auto m = [](std::u32string_view p, std::u32string_view t) { return wildcard_match(p, t); };
  EXPECT_TRUE(m(U"A*", U"A"));
  EXPECT_TRUE(m(U"A*", U"ABC"));
  EXPECT_FALSE(m(U"A*", U"BA"));
  EXPECT_TRUE(m(U"?B", U"AB"));
  EXPECT_FALSE(m(U"?B", U"B"));
  EXPECT_FALSE(m(U"?B", U"AAB"));
  EXPECT_TRUE(m(U"A~*B", U"A*B"));
  EXPECT_FALSE(m(U"A~*B", U"AXB"));
  EXPECT_TRUE(m(U"A~?", U"A?"));
  EXPECT_TRUE(m(U"~~", U"~"));
  // A "~" with nothing after it matches neither itself nor the end of the text.
  EXPECT_FALSE(m(U"A~", U"A~"));
  EXPECT_FALSE(m(U"A~", U"A"));
  EXPECT_TRUE(m(U"*", U""));
  EXPECT_FALSE(m(U"?", U""));
  // The first "*" takes X and the second takes Y; in the last check nothing can cover the trailing
  // X, since the match must reach the end.
  EXPECT_TRUE(m(U"*A*B", U"XAYB"));
  EXPECT_TRUE(m(U"*A*B", U"AB"));
  EXPECT_FALSE(m(U"*A*B", U"ABX"));
}

}  // namespace
}  // namespace zuzi_dez::calc
