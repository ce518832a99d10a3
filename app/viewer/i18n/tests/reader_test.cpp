// The strict reading rules: exact messages and the line and column where
// reading stopped. Tables are built from the English one with one section
// per line, so section i stands on line i + 2 and a column is the byte
// length of the line's text before the reading point.

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support.hpp"
#include "viewer/i18n/strings.hpp"

namespace viewer::i18n {
namespace {

using testing::compose;
using testing::section;
using testing::Sections;
using testing::sections_of;
using Json = nlohmann::ordered_json;

// Line of a section in a composed table.
std::size_t line_of(std::string_view key) {
  const Sections sections = sections_of(Lang::En);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (sections[i].first == key) return i + 2;
  }
  // Reported lines start at 1, so a misspelt section name yields a number that no expected
  // position can equal, and the comparison fails.
  return 0;
}

// The column of a reading point that stands right after `prefix` on its
// line; `peek` places it on the character that follows instead.
std::size_t after(std::string_view prefix) { return prefix.size(); }
// For a prefix such as "app": {"app_name": "x", with its final blank, the length is 25. A reader
// that has looked at the closing brace without consuming it reports column 26.
std::size_t on_next(std::string_view prefix) { return prefix.size() + 1; }

// Returns the error of a table that must be refused. If the table is read after all, the failed
// expectation is recorded and an empty error comes back, because error() may not be called on a
// result that holds a value. The test then runs on and its comparisons fail as well.
StringsError error_of(const std::string& table) {
  auto result = deserialize_strings(table);
  EXPECT_FALSE(result.has_value());
  return result ? StringsError{} : result.error();
}

// Counterpart of error_of for tables that must be read. The streamed display(...) is evaluated
// only when the expectation fails, so error() is not touched on success. A refused table gives an
// empty record, which lets the rest of the test report its own mismatches.
Strings read_ok(const std::string& table) {
  auto result = deserialize_strings(table);
  EXPECT_TRUE(result.has_value()) << display(result.error());
  return result ? std::move(*result) : Strings{};
}

// A composed table with one section's value replaced by raw JSON text.
std::string with_section(std::string_view key, std::string value) {
  // The value goes in as it stands and is not parsed here, so a case can pass text that is not
  // JSON at all. Keep it on one line: a line break inside would shift the sections after it and
  // upset line_of.
  Sections sections = sections_of(Lang::En);
  section(sections, key) = std::move(value);
  return compose(sections);
}

// Json is the ordered variant of the library's type, so keys keep the order in which the table
// lists them. The plain variant would sort them by name, and the tests that compare the tables'
// order with the declared order would lose their meaning.
Json english() { return testing::table_json(Lang::En); }

// A section's texts as a JSON array in the given key order.
std::string as_array(const Json& object, const std::vector<std::string>& keys) {
  // The key list decides both order and length: leaving a key out gives an array that is too
  // short, and naming one twice gives one that is too long. A key the object lacks makes at()
  // throw, so a typing error fails the test instead of adding a null.
  Json array = Json::array();
  for (const std::string& key : keys) array.push_back(object.at(key));
  return array.dump();
}

// Lists the keys in the order the table has them, which for some sections differs from the
// declared order. Passing the result to as_array therefore gives an array whose places may not
// match the fields.
std::vector<std::string> table_keys(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// One refused table: the English one with a single section replaced, and the place where reading
// must stop. The section's line comes from line_of and the column from the length of the before
// text, so no position is written out as a number.
struct ErrorCase {
  // Becomes part of the test's name, so it has to be unique among the rows and consist of
  // characters that GoogleTest accepts there.
  const char* name;
  const char* section;
  const char* value;  // raw JSON of the section
  // Null where a row checks the position alone.
  const char* message;
  // Has to repeat the composed line byte for byte, starting with the quoted section key, the colon
  // and the blank, since its length is the expected column.
  const char* before;  // the line's text before the reading point
  bool on_character;   // the reader stopped looking at the next character
};

// Declared order, with page ahead of sheet_title; the tables themselves have these two the other
// way round.
constexpr const char* kAppKeys =
    "one of `app_name`, `empty_title`, `empty_title_sheet`, `doc_title`, `unsaved_mark`, `page`, "
    "`sheet_title`";

// Each row stops at its first problem. The value @@@ is not JSON, so that row passes only if the
// key is refused before its value is looked at; likewise an empty array for table is reported
// before the second table key is reached. A wrong scalar is reported after its last byte: "sheet":
// 12 is 11 bytes long, hence column 11. A map or an array in place of a text is reported before
// its bracket. One element too few is a length error, while one too many is trailing characters at
// the extra element.
const ErrorCase kErrorCases[] = {
    {"UnknownKeyNamesItAndListsTheRecord", "app", R"({"app_name": "x", "extra": "y"})",
     "unknown field `extra`, expected one of `app_name`, `empty_title`, `empty_title_sheet`, `doc_title`, "
     "`unsaved_mark`, `page`, `sheet_title`",
     R"("app": {"app_name": "x", "extra")", false},
    {"UnknownKeyIsRefusedBeforeItsValue", "app", R"({"zzz": @@@})", nullptr, R"("app": {"zzz")", false},
    {"UnknownKeyStopsAfterTheBlanksThatFollowIt", "app", R"({"zzz"   : 1})", nullptr, R"("app": {"zzz"   )",
     false},
    {"KeysAreCaseSensitive", "cmd", R"({"table": {"Menu": "x"}})", nullptr, R"("cmd": {"table": {"Menu")",
     false},
    {"PluralThirdKey", "time", R"({"just_now": "a", "minutes_ago": {"one": "x", "other": "y", "few": "z"}})",
     "unknown field `few`, expected `one` or `other`",
     R"("time": {"just_now": "a", "minutes_ago": {"one": "x", "other": "y", "few")", false},
    {"PluralArrayOfOne", "time", R"({"just_now": "a", "minutes_ago": ["x"]})",
     "invalid length 1, expected struct Plural with 2 elements",
     R"("time": {"just_now": "a", "minutes_ago": ["x"])", false},
    {"PluralArrayOfThree", "time", R"({"just_now": "a", "minutes_ago": ["x", "y", "z"]})",
     "trailing characters", R"("time": {"just_now": "a", "minutes_ago": ["x", "y", )", true},
    {"PluralArrayTrailingComma", "time", R"({"just_now": "a", "minutes_ago": ["x", "y" , ]})",
     "trailing comma", R"("time": {"just_now": "a", "minutes_ago": ["x", "y" , )", true},
    {"TextWherePluralIsDue", "tabs_dialog", R"({"more_rows": "x"})",
     "invalid type: string \"x\", expected struct Plural", R"("tabs_dialog": {"more_rows": "x")", false},
    {"PluralWhereTextIsDue", "tabs_dialog", R"({"title": {"one": "a", "other": "b"}})",
     "invalid type: map, expected a string", R"("tabs_dialog": {"title": )", false},
    {"ArrayWhereTextIsDue", "sidebar", R"({"right_title": ["a"]})",
     "invalid type: sequence, expected a string", R"("sidebar": {"right_title": )", false},
    {"IntegerWhereTextIsDue", "sidebar", R"({"right_title": 5})",
     "invalid type: integer `5`, expected a string", R"("sidebar": {"right_title": 5)", false},
    {"NegativeIntegerWhereTextIsDue", "sidebar", R"({"right_title": -37 })",
     "invalid type: integer `-37`, expected a string", R"("sidebar": {"right_title": -37)", false},
    {"FloatWhereTextIsDue", "sidebar", R"({"right_title": 1.5e0})",
     "invalid type: floating point `1.5`, expected a string", R"("sidebar": {"right_title": 1.5e0)", false},
    {"NullWhereTextIsDue", "dialog_demo", R"({"title": null})", "invalid type: null, expected a string",
     R"("dialog_demo": {"title": null)", false},
    {"TrueWhereTextIsDue", "dialog_demo", R"({"title": true})",
     "invalid type: boolean `true`, expected a string", R"("dialog_demo": {"title": true)", false},
    {"TextWhereSectionIsDue", "prefs", R"("x")", "invalid type: string \"x\", expected struct Prefs",
     R"("prefs": "x")", false},
    {"NumberWhereSectionIsDue", "sheet", R"(12)", "invalid type: integer `12`, expected struct Sheet",
     R"("sheet": 12)", false},
    {"SectionMissingKeysNamesTheFirstInDeclaredOrder", "sidebar",
     R"({"right_title": "a", "tab_outline": "c"})", "missing field `coming_soon`",
     R"("sidebar": {"right_title": "a", "tab_outline": "c"})", false},
    {"EmptyUiObject", "ui", R"({})", "missing field `not_in_this_build`", R"("ui": {})", false},
    {"EmptyHomeObject", "home", R"({ })", "missing field `welcome`", R"("home": { })", false},
    {"DuplicateKeyEvenWithEqualValue", "menu", R"({"file_open": "a", "file_open": "a"})",
     "duplicate field `file_open`", R"("menu": {"file_open": "a", "file_open")", false},
    {"DuplicateKeyBeforeANonTextValue", "sheet", R"({"tool_bold": "b", "tool_bold": 5})",
     "duplicate field `tool_bold`", R"("sheet": {"tool_bold": "b", "tool_bold")", false},
    {"KeyOfAnotherSection", "ui", R"({"welcome": "x"})", nullptr, R"("ui": {"welcome")", false},
    {"CmdEmptyObject", "cmd", R"({})", "missing field `table`", R"("cmd": {})", false},
    {"CmdTableEmptyArray", "cmd", R"({"table": [], "table": []})",
     "invalid length 0, expected struct Table with 24 elements", R"("cmd": {"table": [])", false},
    {"CmdUnknownKey", "cmd", R"({"find": {}})", "unknown field `find`, expected `table`", R"("cmd": {"find")",
     false},
    {"CmdEmptyArray", "cmd", R"([])", "invalid length 0, expected struct Cmd with 1 element", R"("cmd": [])",
     false},
    {"TableArrayShort", "cmd", R"({"table": ["a", "b"]})",
     "invalid length 2, expected struct Table with 24 elements", R"("cmd": {"table": ["a", "b"])", false},
    {"PrefsEmptyArray", "prefs", R"([])", "invalid length 0, expected struct Prefs with 79 elements",
     R"("prefs": [])", false},
    {"SheetEmptyArray", "sheet", R"([ ])", "invalid length 0, expected struct Sheet with 104 elements",
     R"("sheet": [ ])", false},
    {"ObjectTrailingComma", "app", R"({"app_name": "x", })", "trailing comma", R"("app": {"app_name": "x", )",
     true},
    {"ArrayTrailingCommaBeforeTheEnd", "save", R"(["a", ])", "trailing comma", R"("save": ["a", )", true},
};

// Adds nothing to the base class; it exists to give the parameterized test a suite name and its
// parameter type.
class ReaderErrors : public ::testing::TestWithParam<ErrorCase> {};

// Builds the table for one row, reads it and compares message, line and column. The three checks
// are independent, so one run shows which parts are off.
TEST_P(ReaderErrors, ExactMessageAndPosition) {
  const ErrorCase& c = GetParam();
  const StringsError error = error_of(with_section(c.section, c.value));
  // Rows without a message still pin the position. The long key lists they would produce are
  // compared in UnknownKeyMessagesForEveryListShape.
  if (c.message != nullptr) {
    EXPECT_EQ(error.message, c.message);
  }
  EXPECT_EQ(error.line, line_of(c.section));
  // The two helpers differ by one: after counts the bytes consumed, on_next also counts the
  // character that was looked at.
  EXPECT_EQ(error.column, c.on_character ? on_next(c.before) : after(c.before));
}

// Without this name function the cases would be numbered, and a failure would show an index
// instead of the row's name.
INSTANTIATE_TEST_SUITE_P(Cases, ReaderErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// For the long lists, comparing the beginning and the end shows that the list starts and finishes
// with the right fields without repeating all the keys.
TEST(Reader, UnknownKeyMessagesForEveryListShape) {
  EXPECT_EQ(error_of(with_section("app", R"({"zzz": 1})")).message,
            std::string("unknown field `zzz`, expected ") + kAppKeys);
  // The key welcome is valid in the home section, so this also shows that keys are looked up per
  // section.
  EXPECT_TRUE(error_of(with_section("ui", R"({"welcome": 1})"))
                  .message.starts_with(
                      "unknown field `welcome`, expected one of `not_in_this_build`, `ok`, `cancel`, "));
  const std::string menu = error_of(with_section("menu", R"({"file_new": ""})")).message;
  EXPECT_TRUE(
      menu.starts_with("unknown field `file_new`, expected one of `file`, `file_open`, `file_save`, "));
  EXPECT_TRUE(menu.ends_with("`mac_services`, `mac_quit_app`"));
  // Differs from the real key title only in its capital letter, which is enough to be refused.
  const std::string prefs = error_of(with_section("prefs", R"({"Title": ""})")).message;
  EXPECT_TRUE(prefs.starts_with("unknown field `Title`, expected one of `title`, `language`, "));
  EXPECT_TRUE(prefs.ends_with("`page_custom_margin_exceeds`"));
  const std::string sheet = error_of(with_section("sheet", R"({"Add_sheet": ""})")).message;
  EXPECT_TRUE(sheet.starts_with("unknown field `Add_sheet`, expected one of `add_sheet`, "));
  EXPECT_TRUE(sheet.ends_with("`chart_color_purple`"));
  // Find lists `advanced_title` fifteenth, in declared order.
  const std::string find = error_of(with_section("find", R"({"table": ""})")).message;
  // The English table has regex_soon at the place where advanced_title is declared. Finding these
  // three neighbours in this order shows that the message follows the declaration and not the
  // table.
  EXPECT_NE(find.find("`scope_no_hf`, `advanced_title`, `regex_soon`"), std::string::npos);
}

TEST(Reader, TopLevelRules) {
  Sections sections = sections_of(Lang::En);
  // A section key twice: refused at the second, even with equal values.
  Sections twice = sections;
  twice.insert(twice.begin() + 1, sections[0]);
  StringsError e = error_of(compose(twice));
  // Column 5 is the length of "app" with its quotes: reading stops right after the repeated key,
  // before its value.
  EXPECT_EQ(e, (StringsError{"duplicate field `app`", 3, 5}));

  // Lacking `err` and `sheet`: the first in declared order is named, at the
  // closing brace.
  Sections lacking;
  for (const auto& s : sections) {
    if (s.first != "err" && s.first != "sheet") lacking.push_back(s);
  }
  EXPECT_EQ(error_of(compose(lacking)), (StringsError{"missing field `err`", 19, 1}));

  // Array form: 19 values read the same record; 18 are too few.
  std::string array = "[\n";
  // Drops the section names and keeps the values in order. The last value gets no comma, because a
  // trailing comma would be refused before the record is complete.
  for (std::size_t i = 0; i < sections.size(); ++i) array += sections[i].second + (i + 1 < 19 ? ",\n" : "\n");
  array += "]";
  EXPECT_EQ(read_ok(array), strings_en());
  std::string short_array = "[\n";
  for (std::size_t i = 0; i < 18; ++i) short_array += sections[i].second + (i + 1 < 18 ? ",\n" : "\n");
  short_array += "]";
  EXPECT_EQ(error_of(short_array),
            (StringsError{"invalid length 18, expected struct Strings with 19 elements", 20, 1}));
}

TEST(Reader, WhatMayFollowTheTable) {
  const std::string table = compose(sections_of(Lang::En));
  // Blanks, tabs, line feeds and carriage returns after the closing brace are accepted.
  EXPECT_EQ(read_ok(table + "  \n\n\t\r\n"), strings_en());
  EXPECT_EQ(error_of(table + "x"), (StringsError{"trailing characters", 22, 1}));
  EXPECT_EQ(error_of(table + "\n  {}"), (StringsError{"trailing characters", 23, 3}));
}

TEST(Reader, WholeTableOfTheWrongKind) {
  EXPECT_EQ(error_of("5"), (StringsError{"invalid type: integer `5`, expected struct Strings", 1, 1}));
  // Two blanks and two digits make column 4; the blank after the number is not counted.
  EXPECT_EQ(error_of("\n  42 "), (StringsError{"invalid type: integer `42`, expected struct Strings", 2, 4}));
  // The raw text is six bytes long, counting the backslash, hence column 6. The message shows the
  // text in quotes with its inner quote escaped again.
  EXPECT_EQ(error_of(R"("a\"b")"),
            (StringsError{R"(invalid type: string "a\"b", expected struct Strings)", 1, 6}));
  EXPECT_EQ(error_of("null"), (StringsError{"invalid type: null, expected struct Strings", 1, 4}));
  EXPECT_EQ(error_of(""), (StringsError{"EOF while parsing a value", 1, 0}));
  EXPECT_EQ(error_of("  \n"), (StringsError{"EOF while parsing a value", 2, 0}));
}

TEST(Reader, ByteOrderMarkIsRefused) {
  const std::string table = compose(sections_of(Lang::En));
  // The mark is not skipped: reading stops at its first byte, before the opening brace is reached.
  EXPECT_EQ(error_of("\xEF\xBB\xBF" + table), (StringsError{"expected value", 1, 1}));
}

TEST(Reader, TruncatedAndMalformedTables) {
  const std::string table = compose(sections_of(Lang::En));
  const std::size_t cut = table.find("Velm Zovuze");
  const StringsError in_string = error_of(table.substr(0, cut + 4));
  EXPECT_EQ(in_string.message, "EOF while parsing a string");
  EXPECT_EQ(in_string.line, 2u);
  const StringsError in_object = error_of(table.substr(0, table.find("\"file\"")));
  EXPECT_EQ(in_object.message, "EOF while parsing an object");
  EXPECT_EQ(in_object.line, 3u);
  EXPECT_EQ(in_object.column, 0u);
  // A missing colon is the JSON reader's own syntax error, on its line.
  const StringsError colon = error_of(with_section("save", R"({"saved" "x"})"));
  // The wording is left open here; what counts is that there is a message and that it carries the
  // right line.
  EXPECT_FALSE(colon.message.empty());
  EXPECT_EQ(colon.line, line_of("save"));
  // Invalid UTF-8 inside a text.
  const StringsError utf8 = error_of(with_section("save", "{\"saved\": \"\xC3\x28\"}"));
  EXPECT_EQ(utf8.line, line_of("save"));
}

TEST(Reader, TextValues) {
  Json sidebar = english()["sidebar"];
  // An empty text is a value like any other; it does not count as a missing field.
  sidebar["right_title"] = "";
  std::string value = sidebar.dump();
  // Rebuilds the text as dump() wrote it, by adding quotes. This works while the text needs no
  // escaping; otherwise find would miss it and replace would throw.
  const std::string coming = fmt::format("\"{}\"", sidebar["coming_soon"].get<std::string>());
  // The escapes are put into the dumped text because dump() would write the accented letter and
  // the slash unescaped, and the reader would not get to see those forms.
  value.replace(value.find(coming), coming.size(), R"("caf\u00e9 \"\/\n")");
  const Strings s = read_ok(with_section("sidebar", value));
  EXPECT_EQ(s.sidebar.right_title, "");
  EXPECT_EQ(s.sidebar.coming_soon, "café \"/\n");
  // A key written with an escape counts as that key.
  std::string prefs = english()["prefs"].dump();
  prefs.replace(prefs.find("\"title\""), 7, R"("\u0074itle")");
  EXPECT_EQ(read_ok(with_section("prefs", prefs)).prefs.title, "Preferences");
  std::string sheet = english()["sheet"].dump();
  sheet.replace(sheet.find("\"add_sheet\""), 11, R"("add\u005fsheet")");
  EXPECT_EQ(read_ok(with_section("sheet", sheet)).sheet.add_sheet, "Add sheet");
}

TEST(Reader, ObjectKeysInAnyOrder) {
  for (const char* key : {"app", "ui", "menu", "home", "prefs", "sheet", "find", "color"}) {
    Json object = english()[key];
    Json reversed = Json::object();
    std::vector<std::string> keys = table_keys(object);
    // An ordered object appends new keys, so filling it from the last key to the first reverses
    // the order in the dumped text.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) reversed[*it] = object[*it];
    EXPECT_EQ(read_ok(with_section(key, reversed.dump())), strings_en()) << key;
  }
}

TEST(Reader, PluralForms) {
  Json time = english()["time"];
  // In the array form the first element is one and the second is other.
  time["minutes_ago"] = Json::array({"A", "B"});
  const Strings s = read_ok(with_section("time", time.dump()));
  EXPECT_EQ(s.time.minutes_ago, (Plural{"A", "B"}));
  Json tabs = english()["tabs_dialog"];
  std::vector<std::string> keys = table_keys(tabs);
  // Parsed back into an array so that elements can be removed and added below.
  Json array = Json::parse(as_array(tabs, keys));
  EXPECT_EQ(read_ok(with_section("tabs_dialog", array.dump())).tabs_dialog, strings_en().tabs_dialog);
  array.erase(array.end() - 1);
  const StringsError fifteen = error_of(with_section("tabs_dialog", array.dump()));
  EXPECT_EQ(fifteen.message, "invalid length 15, expected struct TabsDialog with 16 elements");
  // The sixteenth place is filled again, so the length is right, but a Plural is due there. The
  // error shows that each place is checked for its own type.
  array.push_back("text");
  EXPECT_EQ(error_of(with_section("tabs_dialog", array.dump())).message,
            "invalid type: string \"text\", expected struct Plural");
}

// Array forms are positional in declared order, whatever the tables' order.
TEST(Reader, ArrayFormsFollowDeclaredOrder) {
  const Json en = english();
  const Strings& base = strings_en();

  // color: the tables' order puts "Text colour" into `custom`.
  Strings color = read_ok(with_section("color", as_array(en["color"], table_keys(en["color"]))));
  EXPECT_EQ(color.color.custom, "Text colour");
  EXPECT_EQ(color.color.highlight, "More colours…");
  // Written out by hand because the expected order cannot be taken from the table. It has to be
  // kept in step with the order of the fields in Color.
  const std::vector<std::string> color_declared = {"black", "red",        "orange",  "yellow", "green",
                                                   "teal",  "blue",       "purple",  "pink",   "white",
                                                   "grey",  "grey_light", "lighter", "darker", "shade_name",
                                                   "none",  "custom",     "more",    "text",   "highlight"};
  EXPECT_EQ(read_ok(with_section("color", as_array(en["color"], color_declared))).color, base.color);
  // Leaves out highlight, the last declared field.
  std::vector<std::string> nineteen(color_declared.begin(), color_declared.end() - 1);
  EXPECT_EQ(error_of(with_section("color", as_array(en["color"], nineteen))).message,
            "invalid length 19, expected struct Color with 20 elements");
  // The repeated black stands for one element too many; in an array the extra place is what is
  // refused, not the repetition.
  std::vector<std::string> twenty_one = color_declared;
  twenty_one.push_back("black");
  EXPECT_EQ(error_of(with_section("color", as_array(en["color"], twenty_one))).message,
            "trailing characters");

  // err: the array puts `not_a_workbook` second.
  Strings err = read_ok(
      with_section("err", R"(["a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n"])"));
  EXPECT_EQ(err.err.not_a_workbook, "b");
  EXPECT_EQ(err.err.zip_broken, "c");
  // SaveMsg has five fields, so four elements end too early and are counted in the message, while
  // the sixth of six is refused as soon as it is met.
  EXPECT_EQ(error_of(with_section("save", R"(["a", "b", "c", "d"])")).message,
            "invalid length 4, expected struct SaveMsg with 5 elements");
  EXPECT_EQ(error_of(with_section("save", R"(["a", "b", "c", "d", "e", "f"])")).message,
            "trailing characters");

  // app: the tables' order exchanges `page` and `sheet_title`.
  Strings app = read_ok(with_section("app", as_array(en["app"], table_keys(en["app"]))));
  EXPECT_EQ(app.app.page, base.app.sheet_title);
  EXPECT_EQ(app.app.sheet_title, base.app.page);

  // menu: position 24 of the tables' order is "Font Size", read as `format_strike`.
  Strings menu = read_ok(with_section("menu", as_array(en["menu"], table_keys(en["menu"]))));
  EXPECT_EQ(menu.menu.format_strike, "Font Size");
  // Both orders agree at this place, so the text arrives where it belongs.
  EXPECT_EQ(menu.menu.file_open, base.menu.file_open);

  // ui: positions 14 and 18.
  Strings ui = read_ok(with_section("ui", as_array(en["ui"], table_keys(en["ui"]))));
  EXPECT_EQ(ui.ui.font_search, "Font");
  EXPECT_EQ(ui.ui.tooltip_font, "Search fonts…");

  // find: the tables' order shifts seven texts by one place.
  Strings find = read_ok(with_section("find", as_array(en["find"], table_keys(en["find"]))));
  // In the tables advanced_title closes this run of seven, while it is declared first. Each field
  // before the last thus receives the text of the next one, and toggle_keep_case, the last,
  // receives that of advanced_title. The field tt_expand lies outside the run and keeps its own
  // text.
  EXPECT_EQ(find.find.advanced_title, base.find.regex_soon);
  EXPECT_EQ(find.find.regex_soon, base.find.replace_all_label);
  EXPECT_EQ(find.find.toggle_keep_case, base.find.advanced_title);
  EXPECT_EQ(find.find.tt_expand, base.find.tt_expand);

  // prefs and sheet: the tables' order is the declared order.
  const std::string prefs = as_array(en["prefs"], table_keys(en["prefs"]));
  EXPECT_EQ(read_ok(with_section("prefs", prefs)).prefs, base.prefs);
  std::string prefs_comma = prefs;
  // Goes in just before the closing bracket. All 79 elements are present, yet the comma is
  // refused, and with a different message from the one for an extra element.
  prefs_comma.insert(prefs_comma.size() - 1, 1, ',');
  EXPECT_EQ(error_of(with_section("prefs", prefs_comma)).message, "trailing comma");
  std::vector<std::string> sheet_keys = table_keys(en["sheet"]);
  EXPECT_EQ(read_ok(with_section("sheet", as_array(en["sheet"], sheet_keys))).sheet, base.sheet);
  sheet_keys.pop_back();
  EXPECT_EQ(error_of(with_section("sheet", as_array(en["sheet"], sheet_keys))).message,
            "invalid length 103, expected struct Sheet with 104 elements");
}

TEST(Reader, CmdForms) {
  const Json table = english()["cmd"]["table"];
  const std::vector<std::string> keys = table_keys(table);
  Json shuffled = Json::object();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Steps of 7 through 24 keys visit indexes 0, 7, 14, 21, 4 and so on. As 7 and 24 share no
    // factor, each key comes up exactly once. With a number of keys divisible by 7, some would be
    // left out and the shuffled table would be refused.
    const std::string& key = keys[(i * 7) % keys.size()];
    shuffled[key] = table[key];
  }
  const std::string texts = as_array(table, keys);
  // The four values pair the object and array forms of cmd with those of its table: both objects,
  // the same with shuffled keys, an array holding an object, and an array holding an array.
  for (const std::string& value :
       {R"({"table": )" + table.dump() + "}", R"({"table": )" + shuffled.dump() + "}",
        fmt::format("[{}]", table.dump()), fmt::format("[{}]", texts)}) {
    EXPECT_EQ(read_ok(with_section("cmd", value)).cmd, strings_en().cmd) << value;
  }
  EXPECT_EQ(error_of(with_section("cmd", fmt::format("[{}, {}]", table.dump(), table.dump()))).message,
            "trailing characters");
  EXPECT_EQ(
      error_of(with_section("cmd", R"({"table": )" + table.dump() + R"(, "table": )" + table.dump() + "}"))
          .message,
      "duplicate field `table`");
  // The table before it is complete, so the unknown key is refused even when nothing is missing.
  EXPECT_EQ(error_of(with_section("cmd", R"({"table": )" + table.dump() + R"(, "find": {}})")).message,
            "unknown field `find`, expected `table`");
  Json lacking = table;
  // Of the two removed keys, menu is declared first and is the one named.
  lacking.erase("menu");
  lacking.erase("refused_column_too_narrow");
  EXPECT_EQ(error_of(with_section("cmd", R"({"table": )" + lacking.dump() + "}")).message,
            "missing field `menu`");
}

TEST(Reader, MissingKeysAreNamedInDeclaredOrder) {
  // Takes the table afresh on each call, so keys dropped for one case are present again in the
  // next.
  const auto missing = [](const char* key, std::vector<std::string> drop) {
    Json object = english()[key];
    for (const std::string& name : drop) object.erase(name);
    return error_of(with_section(key, object.dump())).message;
  };
  // The removed names are given in the opposite order to the declaration, so the answer cannot
  // come from the order of removal.
  EXPECT_EQ(missing("menu", {"view", "format_strike"}), "missing field `format_strike`");
  EXPECT_EQ(missing("ui", {"ok", "toast_close"}), "missing field `ok`");
  EXPECT_EQ(missing("home", {"recent", "confirm_delete_theme_body"}), "missing field `recent`");
  // In the table toggle_keep_case comes before advanced_title; the declaration has them the other
  // way round, and it decides.
  EXPECT_EQ(missing("find", {"toggle_keep_case", "advanced_title"}), "missing field `advanced_title`");
  EXPECT_EQ(missing("prefs", {"title", "page_custom_margin_exceeds"}), "missing field `title`");
  EXPECT_EQ(missing("sheet", {"chart_color_purple"}), "missing field `chart_color_purple`");
  EXPECT_EQ(missing("color", {"shade_name"}), "missing field `shade_name`");
  EXPECT_EQ(missing("time", {"yesterday"}), "missing field `yesterday`");
  EXPECT_EQ(missing("update", {"about_copyright"}), "missing field `about_copyright`");
  EXPECT_EQ(missing("sidebar", {"coming_soon", "tab_pages"}), "missing field `coming_soon`");
}

TEST(Reader, DisplayOfAnError) {
  // Backquotes pass unchanged, while the double quotes in the next case get a backslash, since the
  // message itself is shown between double quotes.
  EXPECT_EQ(display(StringsError{"missing field `err`", 3, 1}),
            R"(Error("missing field `err`", line: 3, column: 1))");
  EXPECT_EQ(display(StringsError{R"(invalid type: string "x", expected struct Prefs)", 12, 13}),
            R"(Error("invalid type: string \"x\", expected struct Prefs", line: 12, column: 13))");
}

}  // namespace
}  // namespace viewer::i18n
