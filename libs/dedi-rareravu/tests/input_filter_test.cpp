/*
 * Checks what a field admits as text is typed or pasted, and how numbers are written and stepped.
 * A filter judges an insert character by character against the text that will stay around it,
 * dropping or rewriting characters rather than refusing the whole insert. Stepping reads the
 * field's text as a number, adds the steps, clamps to the range and writes the result with the
 * field's decimals and separator.
 */
#include "dedi_rareravu/input_filter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dedi_rareravu/line_edit.hpp"

namespace dedi_rareravu {
namespace {

NumericFilter comma_one_decimal() { return NumericFilter{0.0, 100.0, 1.0, U',', 1}; }

struct FilterCase {
  const char* name;
  InputFilter filter;
  // The text that stays in the field once the replaced range is gone; a separator already in it
  // bars another, and existing text bars a minus sign or a hash.
  std::string context;
  std::string insert;
  std::string admitted;
};

TEST(InputFilter, AdmitsAndRewritesCharacters) {
  const NumericFilter signed_filter{-10.0, 10.0, 1.0, U'.', 2};
  const NumericFilter whole{0.0, 100.0, 1.0, U'.', 0};
  const std::vector<FilterCase> cases = {
      {"plain keeps everything", PlainFilter{}, "x", "a b-1.,#", "a b-1.,#"},
      {"point types the field's comma", comma_one_decimal(), "", "12.5", "12,5"},
      {"second separator dropped", comma_one_decimal(), "12,5", ".", ""},
      {"separator within one insert once", comma_one_decimal(), "", "1.2.3", "1,23"},
      {"minus refused when min is not negative", comma_one_decimal(), "", "-3", "3"},
      {"minus in an empty field", signed_filter, "", "-3", "-3"},
      {"minus after a digit", signed_filter, "", "3-", "3"},
      {"minus before existing text", signed_filter, "3", "-", ""},
      {"no decimals: separator refused", whole, "", "1.5", "15"},
      {"letters, spaces, plus and other digits dropped", whole, "", "a 1+\u0663\uFF12", "1"},
      {"hex upper-cases", HexColorFilter{}, "", "ab12ff", "AB12FF"},
      {"hex keeps a leading hash in an empty field", HexColorFilter{}, "", "#1a", "#1A"},
      {"hex drops hash after text", HexColorFilter{}, "1A", "#2", "2"},
      {"hex drops g and spaces", HexColorFilter{}, "", "g 0f", "0F"},
  };
  for (const FilterCase& c : cases) {
    EXPECT_EQ(textline_filter_input(c.filter, c.context, c.insert), c.admitted) << c.name;
  }
}

// A paste over a selected number is judged without the chars it replaces,
// so the separator is kept rather than silently turning 2.5 into 25.
TEST(InputFilter, PasteOverSelectionKeepsItsSeparator) {
  LineEdit edit = textline_new("1,5");
  edit.filter = comma_one_decimal();
  textline_select_all(edit);
  textline_insert_text(edit, "2.5");
  EXPECT_EQ(edit.text, "2,5");

  LineEdit typed = textline_new("1,5");
  typed.filter = comma_one_decimal();
  textline_select_all(typed);
  // Only the first key meets the selection; the point is then judged against 2, and the last digit
  // against 2 with its comma.
  for (const char* key : {"2", ".", "5"}) textline_insert_text(typed, key);
  EXPECT_EQ(typed.text, "2,5");

  // The separator outside the replaced range still refuses a second one.
  LineEdit partial = textline_new("1,5");
  partial.filter = comma_one_decimal();
  // Range 2 to 3 holds only the 5, so the kept 1 and comma make the filter turn 2.5 into 25.
  textline_replace_range(partial, 2, 3, "2.5");
  EXPECT_EQ(partial.text, "1,25");
}

TEST(InputFilter, FilteredAwayInsertStillRemovesTheSelection) {
  LineEdit edit = textline_new("123");
  edit.filter = NumericFilter{0.0, 1000.0, 1.0, U'.', 0};
  textline_select_all(edit);
  textline_insert_text(edit, "abc");
  EXPECT_EQ(edit.text, "");
  // The second entry is the emptied field, so undo can bring 123 back.
  EXPECT_EQ(edit.undo.size(), 2u);
}

struct FormatCase {
  double value;
  std::uint8_t decimals;
  char32_t sep;
  std::string text;
};

// Exact ties go to the even digit: 2.5 gives 2, 3.5 gives 4 and 0.125 gives 0.12. Zeros are
// trimmed only after the separator, so 120 keeps its zero, and a value that rounds to zero loses
// its minus sign.
TEST(FormatNumber, FixedPointWithTiesToEvenAndTrimmedZeros) {
  const std::vector<FormatCase> cases = {
      {2.5, 0, U'.', "2"},      {3.5, 0, U'.', "4"},
      {0.125, 2, U'.', "0.12"}, {100.0, 2, U'.', "100"},
      {2.5, 2, U'.', "2.5"},    {2.5, 2, U',', "2,5"},
      {-1.25, 1, U'.', "-1.2"}, {1e21, 0, U'.', "1000000000000000000000"},
      {-0.001, 2, U'.', "0"},   {-0.0, 0, U'.', "0"},
      {120.0, 0, U'.', "120"},  {0.1, 20, U'.', "0.10000000000000000555"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(textline_format_number(c.value, c.decimals, c.sep), c.text)
        << c.value << " " << int(c.decimals);
  }
}

struct StepCase {
  const char* name;
  NumericFilter filter;
  std::string text;
  std::int32_t steps;
  std::string result;
};

// 0,95 plus 0,1 passes the maximum and becomes 1; 2.5 plus 5 is 7.5, which rounds to 8 without
// decimals. Text that is no number counts as the minimum, so abc stepped once by 5 gives 5. A
// reversed range, or a NaN in the range or step, returns the text untouched.
TEST(StepNumber, StepsClampsAndWritesBack) {
  const NumericFilter tenths{0.0, 1.0, 0.1, U',', 1};
  const NumericFilter pct{0.0, 100.0, 5.0, U'.', 0};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<StepCase> cases = {
      {"clamped to max without fraction", tenths, "0,95", 1, "1"},
      {"empty starts from min", tenths, "", 1, "0,1"},
      {"down from min stays", tenths, "0", -1, "0"},
      {"spaces trimmed", pct, "  15 ", 2, "25"},
      {"point or comma read", pct, "2.5", 1, "8"},
      {"garbage starts from min", pct, "abc", 1, "5"},
      {"inf text is no number", pct, "inf", 1, "5"},
      {"large step count clamps", pct, "50", 1000000, "100"},
      {"min above max keeps text", NumericFilter{5.0, 1.0, 1.0, U'.', 0}, "3", 1, "3"},
      {"NaN bound keeps text", NumericFilter{nan, 1.0, 1.0, U'.', 0}, "3", 1, "3"},
      {"NaN max keeps text", NumericFilter{0.0, nan, 1.0, U'.', 0}, "x", -1, "x"},
      {"NaN step keeps text", NumericFilter{0.0, 9.0, nan, U'.', 0}, "4", 1, "4"},
  };
  for (const StepCase& c : cases) {
    EXPECT_EQ(textline_step_number(c.filter, c.text, c.steps), c.result) << c.name;
  }
}

}  // namespace
}  // namespace dedi_rareravu
