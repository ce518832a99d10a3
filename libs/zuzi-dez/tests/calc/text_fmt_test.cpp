/*
 * Pins the exact text produced from number format codes, both for TEXT-style calls and for grid
 * cells, and the text of numbers that have no code. The fixture switches the process locale around
 * each test, while the marks to read and write are passed in as arguments, so the output has to
 * depend on those arguments alone. The grid's function also reports a colour and interprets marks
 * that the TEXT route prints as characters. Oversized codes and extreme doubles have a test of
 * their own.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "zuzi_dez/calc/text_fmt.hpp"

namespace zuzi_dez::calc {
namespace {

// The grid's characters: codes read with "." and ",", output "," and ".".
std::string cell(std::string_view code, double x) {
  auto text = format_value(FormatInput::of_number(x), code, FormatSeparators{U'.', U',', U',', U'.'});
  // A failure becomes text as well, so a row such as dd/mm/yyyy with -1 can sit in the same table
  // as the successes.
  return text ? *text : "ERR " + text.error().text;
}

struct FormatCase {
  const char* code;
  double value;
  const char* expected;
};

class VietnameseLocale : public ::testing::Test {
 protected:
  // Where this locale is not installed, setlocale returns null and changes nothing; the tests
  // still run, but no longer show independence from the locale.
  void SetUp() override {
    // Number text must not follow the process locale.
    std::setlocale(LC_ALL, "vi_VN.UTF-8");
  }
  // Puts back "C", the locale a C++ program starts in, so that later tests in the same process
  // don't inherit the change.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

using NumberFormatCodes = VietnameseLocale;

TEST_F(NumberFormatCodes, SectionsPlaceholdersAndLiterals) {
  // Serial 60 is 29/02/1900, a day that spreadsheet calendars count although it never existed, so
  // 61 is 1 March. The fraction is the time of day: 45000.75 is 18:00. "mm" means minutes next to
  // hours or seconds and months elsewhere; for "mm:ss" the value is 30 minutes plus 61 seconds,
  // hence 31:01. Weekdays follow the serial modulo 7: 45000 leaves 4, a Wednesday, and 1 leaves 1,
  // a Sunday.
  const std::vector<FormatCase> cases = {
      {"0.0;(0.0)", -1.25, "(1,3)"},
      {"0;", -5, ""},
      {"0;-0;\"zero\"", 0, "zero"},
      {"0;-0;\"zero\"", -3, "-3"},
      {"0;-0;\"zero\"", 0.5, "1"},
      {"#", 0, ""},
      {"#.00", 0.5, ",50"},
      {"000", 7, "007"},
      {"??", 7, "07"},
      {"0.##", 3, "3"},
      {"0.##", 1.05, "1,05"},
      {"0.##", 1.5, "1,5"},
      {"#,##0.00", 1234567.891, "1.234.567,89"},
      {"0,", 1234, "1.234"},
      {"0%", 0.125, "13%"},
      {"0.00", -0.001, "-0,00"},
      {"0.00", 1.005, "1,00"},
      {"0.0 \"kg\"", 12.5, "12,5 kg"},
      {"\"abc\"", 5, "abc5"},
      {"0;General", -5, "General5"},
      {"0.00E+00", 12345, "1,23E+04"},
      {"0.00E+00", 0.00012, "1,20E-04"},
      {"0.00E+00", 9.999, "10,00E+00"},
      {"0.00E-00", 12345, "1,23E04"},
      {"##0.0E+0", 123456, "123,5E+3"},
      {"##0.0E+0", 12345, "12345,0E+0"},
      {"##0.0E+0", 999, "999,0E+0"},
      {"##0.0E+0", 1000, "1000,0E+0"},
      {"0.00E+00", 0, "0,00E+00"},
      {"0.00E+00", -12345, "-1,23E+04"},
      {"@", -2.5, "-2,5"},
      {"\\$#,##0", 1234, "$1.234"},
      {"dd/mm/yyyy", 0, "00/01/1900"},
      {"dd/mm/yyyy", 60, "29/02/1900"},
      {"dd/mm/yyyy", 61, "01/03/1900"},
      {"dd/mm/yyyy", -1, "ERR #VALUE!"},
      {"yyyy-mm-dd", 2958466, "10000-01-01"},
      {"d-mmm-yy", 45000, "15-Mar-23"},
      {"dddd, d mmmm yyyy hh:mm", 45000.75, "Wednesday, 15 March 2023 18:00"},
      {"h:mm:ss", 0.99999999, "0:00:00"},
      {"h:mm AM/PM", 0.5625, "13:30 a1/p1"},
      {"[h]:mm", 1.5, "[12]:00"},
      {"mm:ss", 0.5 / 24 + 61.0 / 86400, "31:01"},
      {"ddd d", 1, "Sun 1"},
  };
  // Several codes occur with more than one value, so the failure message needs both to identify
  // the row.
  for (const auto& c : cases) EXPECT_EQ(cell(c.code, c.value), c.expected) << c.code << " with " << c.value;
}

TEST_F(NumberFormatCodes, TextBoolEmptyAndGeneral) {
  const FormatSeparators seps{U'.', U',', U',', U'.'};
  // Text and booleans ignore a numeric code and come back as they are.
  EXPECT_EQ(*format_value(FormatInput::of_text("abc"), "0.00", seps), "abc");
  EXPECT_EQ(*format_value(FormatInput::of_bool(true), "0.00", seps), "TRUE");
  // Here an empty code yields empty text, whereas format_cell_number treats an empty or absent
  // code as General and shows 1,5.
  EXPECT_EQ(*format_value(FormatInput::of_number(5), "", seps), "");
  EXPECT_EQ(*format_value(FormatInput::of_number(1.5), "gEnErAl", seps), "1,5");
  EXPECT_EQ(format_cell_number("", U',', U'.', 1.5), "1,5");
  EXPECT_EQ(format_cell_number(std::nullopt, {U',', U'.'}, 1234.5), "1234,5");
  EXPECT_EQ(format_cell_number(std::optional<std::string_view>("#,##0"), {U',', U'.'}, 1234.5), "1.235");
  EXPECT_EQ(format_cell_number("General", U',', U'.', 1234.5), "1234,5");
  // A date code that cannot show the number falls back to General.
  EXPECT_EQ(format_cell_number("dd/mm/yyyy", U',', U'.', -1), "-1");
  EXPECT_EQ(format_cell_number("#,##0.00", U',', U'.', 1234567.891), "1.234.567,89");
  // TEXT's characters: "," marks the decimal and "." the grouping in the code.
  EXPECT_EQ(
      *format_value(FormatInput::of_number(1234.5), "#.##0,00", FormatSeparators{U',', U'.', U',', U'.'}),
      "1.234,50");
}

// Codes as spreadsheet programs save them (most from the corpus's styles
// parts), shown in a grid cell with English marks: the spacing, fill,
// colour, condition and currency marks never show as characters.
TEST_F(NumberFormatCodes, TheGridReadsTheCodesSpreadsheetProgramsWrite) {
  // The sections serve positive, negative, zero and text. For 1234.5 the first one gives a blank
  // for "_(", then "$", nothing for the fill "* ", the number, and a blank for "_)".
  constexpr std::string_view kAccounting = R"(_("$"* #,##0.00_);_("$"* \(#,##0.00\);_("$"* "-"??_);_(@_))";
  constexpr std::string_view kAccountingPlain = R"(_(* #,##0_);_(* \(#,##0\);_(* "-"??_);_(@_))";
  constexpr std::string_view kEuroAccounting =
      R"(_-"€"\ * #,##0.00_-;\-"€"\ * #,##0.00_-;_-"€"\ * "-"??_-;_-@_-)";
  // The index reported for [Red]. On the same scale [Blue] is 12 and [Color10] is 17, seven above
  // the number written in the code.
  constexpr std::uint8_t kRed = 10;
  struct GridCase {
    std::string_view code;
    double value;
    std::string_view shown;
    // Empty when the section that was used names no colour: 3.5 under a code whose negative
    // section alone is red has none.
    std::optional<std::uint8_t> palette_index;
  };
  // Conditional sections are tried in order and the last takes the rest. 2500000 passes [>999999],
  // two trailing commas divide it by a million, and 2.5 rounds to 3M; 12 passes neither test and
  // uses the third section. A bracket such as [$€-407] shows just its symbol, and [$-409] shows
  // nothing.
  const GridCase cases[] = {
      {kAccounting, 1234.5, " $1,234.50 ", {}},
      {kAccounting, -250, " $(250.00)", {}},
      {kAccounting, 0, " $-   ", {}},  // the dash, then "??" and "_)" as blanks
      {kAccountingPlain, 1234567, " 1,234,567 ", {}},
      {kAccountingPlain, -42, " (42)", {}},
      {kEuroAccounting, 0, " € -   ", {}},
      {kEuroAccounting, -5, "-€ 5.00 ", {}},
      {R"(_(* #,##0_);[Red]_(* \(#,##0\))", -7, " (7)", kRed},
      {"[$€-407] #,##0.00", 1234.5, "€ 1,234.50", {}},
      {"[$$-409]#,##0.00;[$$-409][Red]-#,##0.00", -12.3, "$-12.30", kRed},
      {"[$-010409]dd-mmm-yyyy", 45000, "15-Mar-2023", {}},
      {R"([$-409]mmmm\ d\,\ yyyy;@)", 45000, "March 15, 2023", {}},
      {"[$-3000401]0", 42, "42", {}},
      {"#,##0.00;[Red]-#,##0.00", -3.5, "-3.50", kRed},
      {"#,##0.00;[Red]-#,##0.00", 3.5, "3.50", {}},
      {R"("$"#,##0_);[Red]\("$"#,##0\))", -1500, "($1,500)", kRed},
      {R"("$"#,##0_);[Red]\("$"#,##0\))", 1500, "$1,500 ", {}},
      {R"(0.00_ ;[Red]\-0.00\ )", -2, "-2.00 ", kRed},
      {"[Blue]#,##0;[Color10]-#,##0", 5, "5", 12},
      {"[Blue]#,##0;[Color10]-#,##0", -5, "-5", 17},
      {R"([>999999]#,,"M";[>999]#,"K";#)", 2500000, "3M", {}},
      {R"([>999999]#,,"M";[>999]#,"K";#)", 5000, "5K", {}},
      {R"([>999999]#,,"M";[>999]#,"K";#)", 12, "12", {}},
      {R"([>999999]#.000,,"M";[>999]#.000,"K";#.000)", 1234567, "1.235M", {}},
      {"[<0]\"owed \"0;0", -4, "owed 4", {}},
      {"#,##0.00,", 1234567, "1,234.57", {}},
      {"0.0?", 1.5, "1.5 ", {}},
      {"mm/dd/yy;@", 45000, "03/15/23", {}},
      {"[h]:mm", 1.5, "[12]:00", {}},  // elapsed hours stay as the engine has them
  };
  for (const GridCase& c : cases) {
    const CellNumberText shown = cell_number_display(c.code, {U'.', U','}, c.value);
    EXPECT_EQ(shown.text, c.shown) << c.code << " with " << c.value;
    EXPECT_EQ(shown.palette_index, c.palette_index) << c.code << " with " << c.value;
  }
  // The interface's marks reach the same codes.
  EXPECT_EQ(cell_number_display(kAccounting, {U',', U'.'}, 1234.5).text, " $1.234,50 ");
  // TEXT keeps reading these marks as characters.
  EXPECT_EQ(cell("_(* #,##0_)", 5), "_(* 5_)");
  EXPECT_EQ(cell("[Red]0", 5), "[Red]5");
}

TEST_F(NumberFormatCodes, AbsurdCodesStayBounded) {
  // Codes come from files: a million placeholders or percent signs must not
  // make the formatter allocate without bound or crash.
  const std::string many_fraction = "0." + std::string(200000, '0');
  const std::string text = cell(many_fraction, 1.5);
  // The two extra characters are "1,"; the decimals stop at kMaxFormatPlaceholders however many
  // the code asks for.
  EXPECT_EQ(text.size(), 2 + kMaxFormatPlaceholders);
  EXPECT_EQ(text.substr(0, 3), "1,5");
  // With "0" applied the result would be 3, so 2,5 shows the number printed in plain form instead.
  EXPECT_EQ(cell("0" + std::string(5000, '%'), 2.5), "2,5");
  const std::string many_exponent = "0E+" + std::string(100000, '0');
  // "1E+" supplies the three extra characters, and the exponent's digits stop at the same cap.
  EXPECT_EQ(cell(many_exponent, 10).size(), 3 + kMaxFormatPlaceholders);
  EXPECT_EQ(cell("0.00E+00", 1e308), "1,00E+308");
  // 5e-324 is stored as the smallest positive double, about 4.94e-324, so scaling the mantissa
  // must cope with subnormal values.
  EXPECT_EQ(cell("0.00E+00", 5e-324), "4,94E-324");
  EXPECT_EQ(cell("0", 1e300).size(), 301u);
  // An unclosed quote runs to the end of the code, and a final backslash with nothing to escape is
  // dropped.
  EXPECT_EQ(cell("\"unclosed", 3), "unclosed3");
  EXPECT_EQ(cell("0\\", 3), "3");
}

using GeneralFormat = VietnameseLocale;

// Decimals are cut to what fits: 123.456789012 keeps six, and 1234567890.5 has no room for one, so
// it rounds up. No more than nine decimals are shown, hence 5e-10 rounds to 0,000000001 and 1e-10
// to 0. A whole number of eleven digits stays plain, while 123456789012 switches to an exponent.
TEST_F(GeneralFormat, ElevenCharacterTexts) {
  const std::vector<std::pair<double, const char*>> cases = {
      {1.0 / 3, "0,333333333"},
      {123.456789012, "123,456789"},
      {9.9999999999, "10"},
      {1234567890.5, "1234567891"},
      {12345678901, "12345678901"},
      {99999999999.5, "100000000000"},
      {123456789012, "1,23457E+11"},
      {1e100, "1E+100"},
      {0.00012345678912, "0,000123457"},
      {5e-10, "0,000000001"},
      {1e-10, "0"},
      {-1e-12, "-0"},
      {0.0, "0"},
      {-0.0, "0"},
      {-2.5, "-2,5"},
      {1e308, "1E+308"},
      {1.5e-300, "0"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(format_general(value, U','), text) << value;
}

// Values are rounded to 15 significant digits, which hides the error in 0.1 + 0.2 and turns
// 123456789012345678 into 123456789012346000. Plain digits reach up to 1e19 and down to 1e-18;
// beyond that an exponent appears.
TEST_F(GeneralFormat, NumberTextOfFormulas) {
  const std::vector<std::pair<double, const char*>> cases = {
      {0.1 + 0.2, "0,3"},
      {1.0 / 3, "0,333333333333333"},
      {1e19, "10000000000000000000"},
      {1e20, "1E+20"},
      {123456789012345678.0, "123456789012346000"},
      {1e-18, "0,000000000000000001"},
      {1.5e-19, "1,5E-19"},
      {-2.5, "-2,5"},
      {100, "100"},
      {1000000, "1000000"},
      {0.0, "0"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(number_to_text(value, U','), text) << value;
}

}  // namespace
}  // namespace zuzi_dez::calc
