// Message formatting: templates, grouped numbers, relative times and the
// messages of failed saves, in both languages.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <velm_opc/raw.hpp>
#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

#include "viewer/i18n/format.hpp"
#include "viewer/i18n/strings.hpp"

namespace viewer::i18n {
namespace {

using velm_opc::PackageErrorKind;
using XmlErrorKind = velm_xmltree::XmlError::Kind;

// The rows pin down a single left-to-right scan: a name runs from an opening brace to the next
// closing brace and is replaced when an argument has exactly that name; otherwise the text stays
// as written. That is why "{{n}}" looks up "{n" rather than "n", and gives "x}" once an argument
// has that odd name. Names are case-sensitive and not trimmed, the first of two equal names wins,
// an unused argument is ignored, and a value such as "{n}" is not scanned again.
TEST(FillTemplate, Placeholders) {
  struct Case {
    const char* text;
    std::vector<TemplateArg> args;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"{a}-{b}", {{"a", "1"}}, "1-{b}"},
      {"no braces here", {{"a", "1"}}, "no braces here"},
      {"", {{"a", "1"}}, ""},
      {"Total {n", {{"n", "5"}}, "Total {n"},
      {"{}", {{"n", "5"}}, "{}"},
      {"{}", {{"", "empty"}}, "empty"},
      {"{{n}}", {{"n", "5"}}, "{{n}}"},
      {"{{n}}", {{"{n", "x"}}, "x}"},
      {"{n}", {{"n", "1"}, {"n", "2"}}, "1"},
      {"{n}{n}", {{"n", "{n}"}}, "{n}{n}"},
      {"{N}", {{"n", "1"}}, "{N}"},
      {"{ n }", {{"n", "1"}}, "{ n }"},
      {"a}b{c}d", {{"c", "C"}}, "a}bCd"},
      {"{x}{y}{x}", {{"y", "Y"}, {"x", "X"}, {"z", "Z"}}, "XYX"},
      {"{name} ({keys})", {{"name", "Bold"}, {"keys", "Ctrl+B"}}, "Bold (Ctrl+B)"},
  };
  for (const Case& c : cases) {
    // The template is streamed on failure because the loop runs many rows through one line, and
    // the line number alone would not tell which row broke.
    EXPECT_EQ(fill_template(c.text, std::span<const TemplateArg>(c.args)), c.expected) << c.text;
  }
  EXPECT_EQ(fill_template("{n} pt", {{"n", "12,5"}}), "12,5 pt");
  // With no arguments, a placeholder survives unchanged instead of becoming empty, so a forgotten
  // argument shows up in the text.
  EXPECT_EQ(fill_template("{n}", {}), "{n}");
}

TEST(FillTemplate, TextsOfTheTables) {
  const Strings& en = strings_en();
  const Strings& vi = strings_vi();
  // An empty value still counts as a match: {mark} vanishes here, while a missing "mark" argument
  // would leave the braces in the title. The page label is itself a text of the same table, passed
  // in like any other value.
  EXPECT_EQ(fill_template(en.app.doc_title, {{"mark", ""},
                                             {"name", "a.docx"},
                                             {"page_label", en.app.page},
                                             {"n", "3"},
                                             {"total", "10"},
                                             {"zoom", "100"}}),
            "Velm Zovuze — a.docx · page 3/10 · 100%");
  EXPECT_EQ(fill_template(en.app.doc_title, {{"mark", en.app.unsaved_mark},
                                             {"name", "a.docx"},
                                             {"page_label", en.app.page},
                                             {"n", "3"},
                                             {"total", "10"},
                                             {"zoom", "100"}}),
            "Velm Zovuze — •a.docx · page 3/10 · 100%");
  // One argument list serves both languages. Arguments are matched by name, so each template sets
  // its own order: English puts the month first (3/5/2025), Vietnamese the day (5 thg 3, 2025).
  const std::vector<TemplateArg> date = {{"day", "5"}, {"month", "3"}, {"year", "2025"}};
  EXPECT_EQ(fill_template(en.time.date, date), "3/5/2025");
  EXPECT_EQ(fill_template(vi.time.date, date), "5 thg 3, 2025");
  EXPECT_EQ(fill_template(en.color.custom, {{"hex", "FF8800"}}), "Custom: type a hex code FF8800");
  EXPECT_EQ(fill_template(vi.color.custom, {{"hex", "FF8800"}}), "Tuỳ chỉnh: gõ mã màu FF8800");
  EXPECT_EQ(fill_template(en.home.confirm_delete_recent_body, {{"name", "a.docx"}}),
            "\"a.docx\" will be moved to the Trash.");
  EXPECT_EQ(fill_template(en.cmd.table.refused_too_many_cols, {{"max", "63"}}),
            "The table already has the maximum of 63 columns");
  EXPECT_EQ(
      fill_template(vi.cmd.table.status_pos, {{"row", "2"}, {"rows", "5"}, {"col", "3"}, {"cols", "4"}}),
      "Bảng · hàng 2/5 · cột 3/4");
  // The plural form has to be chosen before filling, since fill_template only swaps names for text
  // and knows nothing of counts. The number is therefore given twice, once as 16 to pick the form
  // and once as "16" to be shown.
  EXPECT_EQ(fill_template(plural_form(en.tabs_dialog.more_rows, Lang::En, 16), {{"n", "16"}}),
            "+16 more tab stops (use ↑/↓)");
  for (const Strings* s : {&en, &vi}) {
    const std::string failed = fill_template(s->update.install_failed, {{"step", "internal"}});
    std::string expected = s->update.install_failed;
    // The 6 is the length of "{step}". If a translation lost that placeholder, find would return
    // npos and replace would throw std::out_of_range, so the test fails in that case too. Only the
    // first occurrence is replaced, so a text that named the step twice would not match.
    expected.replace(expected.find("{step}"), 6, "internal");
    EXPECT_EQ(failed, expected);
    // The path holds braces and dashes of its own to show that a value cannot disturb the rest of
    // the template: the command at the end has to come through whole in both languages.
    EXPECT_TRUE(fill_template(s->update.install_fallback_linux, {{"path", "/tmp/{x} --y"}})
                    .ends_with("sudo ./install.sh --system"));
  }
}

// Groups of three are counted from the right and the sign stays outside them, so -1000 gives
// "-1.000" and 999 gets no separator. The smallest 64-bit value is the hard row: its magnitude,
// 9223372036854775808, is one more than the type's maximum, so negating it as a signed number
// before printing would overflow.
TEST(GroupedNumbers, Integers) {
  struct Case {
    std::int64_t n;
    const char* vi;
    const char* en;
  };
  const Case cases[] = {
      {0, "0", "0"},
      {7, "7", "7"},
      {999, "999", "999"},
      {1000, "1.000", "1,000"},
      {-1000, "-1.000", "-1,000"},
      {12345, "12.345", "12,345"},
      {999999, "999.999", "999,999"},
      {-1234567, "-1.234.567", "-1,234,567"},
      {std::numeric_limits<std::int64_t>::max(), "9.223.372.036.854.775.807", "9,223,372,036,854,775,807"},
      {std::numeric_limits<std::int64_t>::min(), "-9.223.372.036.854.775.808", "-9,223,372,036,854,775,808"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_grouped_int(c.n, Lang::Vi), c.vi) << c.n;
    EXPECT_EQ(format_grouped_int(c.n, Lang::En), c.en) << c.n;
  }
}

// At most two decimals are shown and trailing zeros are dropped. Hundredths are rounded: 12.125 is
// exact in binary and gives 12.13. They do not carry into the whole part, so 0.999 stays 0.99. A
// value that comes out as zero loses its minus sign, as -0.001 does. Beyond the 64-bit range the
// result stops at the limits of that type, and infinities and NaN give an empty string.
TEST(GroupedNumbers, Decimals) {
  struct Case {
    float x;
    const char* vi;
    const char* en;
  };
  const Case cases[] = {
      {3.0f, "3", "3"},
      {0.0f, "0", "0"},
      {-0.0f, "0", "0"},
      {1234.5f, "1.234,5", "1,234.5"},
      {1.05f, "1,05", "1.05"},
      {12.125f, "12,13", "12.13"},
      {0.999f, "0,99", "0.99"},
      {3.004f, "3", "3"},
      {-1.5f, "-1,5", "-1.5"},
      {-0.5f, "-0,5", "-0.5"},
      {-0.001f, "0", "0"},
      {1.0e20f, "9.223.372.036.854.775.807", "9,223,372,036,854,775,807"},
      {-1.0e20f, "-9.223.372.036.854.775.808", "-9,223,372,036,854,775,808"},
      {1234567.0f, "1.234.567", "1,234,567"},
      {0.1f, "0,1", "0.1"},
      {2.5f, "2,5", "2.5"},
      {-12.75f, "-12,75", "-12.75"},
      {std::numeric_limits<float>::infinity(), "", ""},
      {-std::numeric_limits<float>::infinity(), "", ""},
      {std::numeric_limits<float>::quiet_NaN(), "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_grouped_decimal(c.x, Lang::Vi), c.vi) << c.x;
    EXPECT_EQ(format_grouped_decimal(c.x, Lang::En), c.en) << c.x;
  }
}

// The digit count limits the fraction, not the whole part: 123456.789 with 4 digits still shows
// all six whole digits and rounds to 123,457. Rounding to 10 digits also hides binary noise, so
// 0.1 + 0.2 reads 0.3. Very small and very large values switch to exponent form: 0.00012345 stays
// plain while 0.00001234 becomes 1.23e-05. The mantissa then still takes the decimal mark of the
// language.
TEST(GroupedNumbers, SignificantDigits) {
  struct Case {
    double x;
    int significant;
    const char* vi;
    const char* en;
  };
  const Case cases[] = {
      {1504064940000.0, 10, "1.504.064.940.000", "1,504,064,940,000"},
      {2.75, 10, "2,75", "2.75"},
      {5.5, 10, "5,5", "5.5"},
      {0.1 + 0.2, 10, "0,3", "0.3"},
      {1.0 / 3.0, 10, "0,3333333333", "0.3333333333"},
      {1234567.891, 10, "1.234.567,891", "1,234,567.891"},
      {-1234.5, 10, "-1.234,5", "-1,234.5"},
      {100.0, 10, "100", "100"},
      {0.0, 10, "0", "0"},
      {-0.0, 10, "0", "0"},
      {123456.789, 4, "123.457", "123,457"},
      {0.00012345, 3, "0,000123", "0.000123"},
      {0.00001234, 3, "1,23e-05", "1.23e-05"},
      {1.5e20, 10, "1,5e+20", "1.5e+20"},
      {999999999999999.0, 10, "999.999.999.999.999", "999,999,999,999,999"},
      {std::numeric_limits<double>::infinity(), 10, "", ""},
      {std::numeric_limits<double>::quiet_NaN(), 10, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_grouped_number(c.x, c.significant, Lang::Vi), c.vi) << c.x;
    EXPECT_EQ(format_grouped_number(c.x, c.significant, Lang::En), c.en) << c.x;
  }
}

TEST(TimeAgo, RelativeTimesInBothLanguages) {
  const Strings& en = strings_en();
  const Strings& vi = strings_vi();
  // This is 14 November 2023 in UTC. Both date rows expect that day, even the one 400 days later,
  // because the date shown is that of the event and not of the moment it is viewed.
  constexpr std::uint64_t then = 1700000000;
  struct Case {
    std::uint64_t elapsed;
    const char* en;
    const char* vi;
  };
  // The rows sit on both sides of each limit: 60 seconds, 3600 seconds and 86400 seconds. Units
  // are cut down rather than rounded, so 119 seconds is 1 minute and 86399 seconds is 23 hours.
  // English changes its wording between one and several, while the Vietnamese wording stays the
  // same.
  const Case cases[] = {
      {0, "just now", "vừa xong"},
      {59, "just now", "vừa xong"},
      {60, "1 minute ago", "1 phút trước"},
      {119, "1 minute ago", "1 phút trước"},
      {120, "2 minutes ago", "2 phút trước"},
      {3599, "59 minutes ago", "59 phút trước"},
      {3600, "1 hour ago", "1 giờ trước"},
      {7200, "2 hours ago", "2 giờ trước"},
      {86399, "23 hours ago", "23 giờ trước"},
      {86400, "11/14/2023", "14 thg 11, 2023"},
      {86400 * 400, "11/14/2023", "14 thg 11, 2023"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_time_ago(then, then + c.elapsed, Lang::En, en.time), c.en) << c.elapsed;
    EXPECT_EQ(format_time_ago(then, then + c.elapsed, Lang::Vi, vi.time), c.vi) << c.elapsed;
  }
  // An event in the future counts as just now.
  EXPECT_EQ(format_time_ago(then + 500, then, Lang::En, en.time), "just now");
  // The times are unsigned, so a plain now minus then would wrap to a huge elapsed time here and
  // show a calendar date instead.
  EXPECT_EQ(format_time_ago(then + 500, then, Lang::Vi, vi.time), "vừa xong");
}

TEST(TimeAgo, CalendarDatesAreUtc) {
  const TimeMsg& en = strings_en().time;
  const TimeMsg& vi = strings_vi().time;
  // Second 0 is a valid event time, not a marker for "unknown". The current time is exactly one
  // day later, the smallest gap that gives a date.
  EXPECT_EQ(format_time_ago(0, 86400, Lang::En, en), "1/1/1970");
  EXPECT_EQ(format_time_ago(0, 1700000000, Lang::Vi, vi), "1 thg 1, 1970");
  // 2024-02-29 23:30 UTC stays the 29th whatever the local zone.
  constexpr std::uint64_t leap_evening = 1709249400;
  // The current time is two days on, which takes the elapsed time past the one-day limit; with a
  // shorter gap the result would be hours or minutes and the date would not be tested at all.
  EXPECT_EQ(format_time_ago(leap_evening, leap_evening + 2 * 86400, Lang::En, en), "2/29/2024");
  EXPECT_EQ(format_time_ago(951782400, 1700000000, Lang::En, en), "2/29/2000");   // century leap day
  EXPECT_EQ(format_time_ago(4107542399, 4200000000, Lang::En, en), "2/28/2100");  // 2100 is no leap year
  // One second after the previous row the date goes from 28 February straight to 1 March. A rule
  // that made every fourth year a leap year would give 2/29/2100.
  EXPECT_EQ(format_time_ago(4107542400, 4200000000, Lang::En, en), "3/1/2100");
  EXPECT_EQ(format_time_ago(253402300799, 253402400000, Lang::Vi, vi), "31 thg 12, 9999");
  // This is the first second after the year 9999: the year simply grows to five digits.
  EXPECT_EQ(format_time_ago(253402300800, 253402400000, Lang::En, en), "1/1/10000");
  // The last day a 64-bit second count reaches.
  EXPECT_EQ(format_time_ago(std::numeric_limits<std::uint64_t>::max() - 86400,
                            std::numeric_limits<std::uint64_t>::max(), Lang::En, en),
            "11/8/584554051223");
}

TEST(SectionHelpers, ColourDropDownLastRow) {
  const Color& en = strings_en().color;
  const Color& vi = strings_vi().color;
  EXPECT_EQ(colour_dropdown_last_row(en, "ff8800"), "Custom: type a hex code FF8800");
  EXPECT_EQ(colour_dropdown_last_row(vi, "ff8800"), "Tuỳ chỉnh: gõ mã màu FF8800");
  EXPECT_EQ(colour_dropdown_last_row(en, "abc"), "Custom: type a hex code ABC");
  // Only ASCII letters are raised to capitals: "z" becomes "Z" while "é" keeps its bytes. The
  // typed text is not checked for being a colour, and its braces are not filled.
  EXPECT_EQ(colour_dropdown_last_row(en, "#é{hex}z"), "Custom: type a hex code #é{HEX}Z");
  // Empty input selects a different text rather than filling the template with nothing.
  EXPECT_EQ(colour_dropdown_last_row(en, ""), "More colours…");
  EXPECT_EQ(colour_dropdown_last_row(vi, ""), "Màu khác…");
}

TEST(SectionHelpers, TabStopList) {
  struct Case {
    std::size_t rows, stops, listed, hidden;
  };
  // When all stops fit they are all listed; otherwise one row is given up for the "more" line. 25
  // stops in 10 rows list 9 and hide 16. The row count is held between 3 and 20: 1 row acts as 3,
  // so 5 stops list 2 and hide 3, and 50 rows act as 20. Listed and hidden always add up to the
  // stops, and the hidden count is either 0 or at least 2.
  const Case cases[] = {
      {10, 25, 9, 16}, {10, 11, 9, 2},  {10, 10, 10, 0}, {1, 5, 2, 3},         {0, 0, 0, 0},
      {1, 3, 3, 0},    {50, 21, 19, 2}, {50, 20, 20, 0}, {20, 1020, 19, 1001},
  };
  for (const Case& c : cases) {
    const TabListRows rows = tab_list_rows(c.rows, c.stops);
    EXPECT_EQ(rows.listed, c.listed) << c.rows << " " << c.stops;
    EXPECT_EQ(rows.hidden, c.hidden) << c.rows << " " << c.stops;
  }
  const TabsDialog& en = strings_en().tabs_dialog;
  const TabsDialog& vi = strings_vi().tabs_dialog;
  EXPECT_EQ(tab_more_rows_text(en, Lang::En, 16), "+16 more tab stops (use ↑/↓)");
  EXPECT_EQ(tab_more_rows_text(vi, Lang::Vi, 16), "+16 mốc khác (dùng ↑/↓)");
  EXPECT_EQ(tab_more_rows_text(en, Lang::En, 1), "+1 more tab stop (use ↑/↓)");
  // The count is written without a thousands separator, unlike the grouped numbers tested above.
  EXPECT_EQ(tab_more_rows_text(en, Lang::En, 1000), "+1000 more tab stops (use ↑/↓)");
  EXPECT_EQ(tab_field_text(en.kind_label, &tab_kind_text(en, 3)), "Alignment: Decimal");
  EXPECT_EQ(tab_field_text(en.leader_label, &tab_leader_text(en, 1)), "Leader: ......");
  EXPECT_EQ(tab_field_text(vi.kind_label, &tab_kind_text(vi, 3)), "Loại: Thập phân");
  EXPECT_EQ(tab_field_text(vi.leader_label, &tab_leader_text(vi, 1)), "Đường dẫn: ......");
  // The value is passed by pointer so that null can mean there is none to show; the label stays
  // and a dash takes the value's place.
  EXPECT_EQ(tab_field_text(en.kind_label, nullptr), "Alignment: —");
  EXPECT_EQ(tab_field_text(en.leader_label, nullptr), "Leader: —");
}

// The readers' own failures, as a user meets them, read as their cause.
TEST(ErrorTexts, ReaderFailuresNameTheirCause) {
  const ErrMsg& err = strings_en().err;
  const std::string_view damaged = "This .docx file is damaged, or it is not a .docx file.";
  const std::string_view invalid = "The contents of this .docx file are not valid.";
  const std::string_view complex = "This .docx file is more complex than Velm Zovuze can handle.";

  const std::string_view text = "plain text, not an archive";
  const auto not_a_zip = velm_opc::open_zip(velm_opc::Bytes(text.begin(), text.end()));
  // The check has to be fatal: the next line reads the error, which exists only if opening failed.
  ASSERT_FALSE(not_a_zip);
  EXPECT_EQ(err_text(err, not_a_zip.error().kind()), damaged);

  struct XmlCase {
    const char* name;
    std::string xml;
    std::string_view message;
  };
  std::string deep;
  // The "<=" opens one element more than the limit. None is closed, so the text is malformed as
  // well, yet the expected message is the one for complexity: the depth limit has to trip before
  // the end of input is reached.
  for (std::size_t i = 0; i <= velm_xmltree::max_open_elements; ++i) deep += "<a>";
  const XmlCase cases[] = {
      {"unclosed", "<w:document><w:body>", invalid},
      {"stray end tag", "<a></b>", invalid},
      {"not markup", "<<<", invalid},
      {"nested too deep", deep, complex},
  };
  for (const XmlCase& c : cases) {
    const auto tree = velm_xmltree::parse_xml(c.xml);
    ASSERT_FALSE(tree) << c.name;
    EXPECT_EQ(err_text(err, tree.error().kind), c.message) << c.name;
    // The same failure is also passed on wrapped as a model error. Both routes have to end in the
    // same message, so the user's text does not depend on which layer reported it.
    EXPECT_EQ(err_text(err, velm_wml::xml_error(tree.error())), c.message) << c.name;
  }

  // The model's own refusals: a root that is not a document reads as a damaged
  // file, a markup-compatibility failure as invalid contents.
  struct ModelCase {
    const char* name;
    velm_wml::WmlError error;
    std::string_view message;
  };
  const ModelCase model_cases[] = {
      {"not a document", velm_wml::not_wml_document("{}root"), damaged},
      {"markup compatibility",
       velm_wml::mce_error({markup_compat::MceError::Kind::UnclosedAlternateContent, 3, {}}), invalid},
  };
  for (const ModelCase& c : model_cases) EXPECT_EQ(err_text(err, c.error), c.message) << c.name;
  const auto tree = velm_xmltree::parse_xml("<root/>");
  // The XML is well formed and has to parse, so the refusal below can only come from the document
  // reader rejecting the root element.
  ASSERT_TRUE(tree);
  const auto read = velm_wml::wml_read_document(*tree);
  ASSERT_FALSE(read);
  EXPECT_EQ(err_text(err, read.error()), damaged);
}

TEST(ErrorTexts, FailedSaveMessages) {
  const Strings& en = strings_en();
  const Strings& vi = strings_vi();
  // For a build failure the package error kind selects the cause, translated into the language
  // asked for. The detail string is dropped, which the word "ignored" would reveal if it leaked
  // into the message.
  const SaveFailure crc{SaveErrorKind::Build, PackageErrorKind::CrcMismatch, "ignored"};
  EXPECT_EQ(
      format_error_detail(crc, en),
      "NOT saved (the original file is untouched): This .docx file is damaged, or it is not a .docx file.");
  EXPECT_EQ(format_error_detail(crc, vi),
            "KHÔNG lưu được (file cũ giữ nguyên): Tệp .docx này hỏng hoặc không phải tệp .docx.");
  // For the two verify failures the save kind alone selects the cause: the package kind and the
  // detail differ here but have no part in the result. The expected text is built from the table,
  // so rewording a translation does not break these checks.
  const SaveFailure part{SaveErrorKind::VerifyPartMissing, PackageErrorKind::PartNotFound, "x"};
  EXPECT_EQ(format_error_detail(part, en), fill_template(en.save.failed, {{"detail", en.err.part_missing}}));
  const SaveFailure ns{SaveErrorKind::VerifyNamespace, PackageErrorKind::Truncated, "own"};
  EXPECT_EQ(format_error_detail(ns, en), fill_template(en.save.failed, {{"detail", en.err.save_refused}}));
  // Here the detail becomes the cause, word for word and untranslated, inside the translated
  // frame. The package kind is filler for this save kind and does not show.
  const SaveFailure taken{SaveErrorKind::StagingNameTaken, PackageErrorKind::Truncated,
                          "cannot create a temporary file in /home/u"};
  EXPECT_EQ(format_error_detail(taken, vi),
            "KHÔNG lưu được (file cũ giữ nguyên): cannot create a temporary file in /home/u");
  // A failed overwrite uses a different frame, because the promise that the original is untouched
  // no longer holds. The detail follows it whole, since it names where the full copy can be found.
  const SaveFailure overwrite{SaveErrorKind::Overwrite, PackageErrorKind::Truncated,
                              "cannot overwrite /a.docx: disk full — the full copy is still at /b"};
  EXPECT_EQ(format_error_detail(overwrite, en),
            "NOT saved — the original file may be damaged. The full copy is at: cannot overwrite /a.docx: "
            "disk full "
            "— the full copy is still at /b");
  // A detail holding braces is not filled again.
  const SaveFailure braces{SaveErrorKind::Staging, PackageErrorKind::Truncated, "{detail}"};
  EXPECT_EQ(format_error_detail(braces, en), "NOT saved (the original file is untouched): {detail}");
}

TEST(ErrorTexts, FailedSaveFollowsTheCurrentLanguage) {
  const SaveFailure crc{SaveErrorKind::ReadBack, PackageErrorKind::Inflate, ""};
  set_current_lang(Lang::En);
  // The overload without a table has to look up the current language on each call. The same
  // failure is formatted after each switch, so a result or language remembered from the first call
  // would fail the second comparison.
  EXPECT_EQ(format_error_detail(crc), format_error_detail(crc, strings_en()));
  set_current_lang(Lang::Vi);
  EXPECT_EQ(format_error_detail(crc), format_error_detail(crc, strings_vi()));
}

TEST(ErrorTexts, SheetSaveFailures) {
  EXPECT_EQ(sheet_save_error_text(SheetSaveErrorKind::Rebuild, "x"), "cannot rebuild the workbook: x");
  EXPECT_EQ(sheet_save_error_text(SheetSaveErrorKind::ReadBackWrong, "x"),
            "the workbook just built reads back wrong: x");
  // A staged-write detail is already a full sentence and is returned alone. The other two kinds
  // put their own words in front of the detail.
  EXPECT_EQ(sheet_save_error_text(SheetSaveErrorKind::StagedWrite, "cannot write the full copy to /t: io"),
            "cannot write the full copy to /t: io");
}

}  // namespace
}  // namespace viewer::i18n
