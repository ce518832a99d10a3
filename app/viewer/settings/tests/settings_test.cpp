/*
 * Exercises the settings file from end to end: the exact text a save writes, the strict reading
 * rules, and what happens when reading or saving fails. Parsing reports the first violation,
 * whereas loading hides it and hands back the default record, so a single bad value costs the
 * whole file. The cases put a text or a record into the state folder of the fixture, load it
 * again, and compare records, bytes or journal lines. The later cases provoke failures of the file
 * system through permissions, size limits and special files.
 */
#include "viewer/settings/settings.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include <velm_test_support/as_nobody.hpp>
#include "support.hpp"

namespace settings_test {
namespace {

using namespace viewer::settings;

// The whole default record as it must stand on disk, compared byte for byte. Unset values are
// written as null rather than left out, empty arrays stay on one line, and no line feed follows
// the last brace. A new field or a changed default in the record has to be entered here too, in
// its stored place.
constexpr std::string_view kDefaultFile = R"({
  "lang": null,
  "theme": null,
  "theme_name": null,
  "sidebar_left_px": null,
  "sidebar_right_px": null,
  "recent": [],
  "doc_defaults": {
    "paper": "a4",
    "landscape": false,
    "margins": "nd30",
    "font": "Times New Roman",
    "size_half_pt": 26,
    "line": "single",
    "first_line": false,
    "heading_font": null,
    "heading_sizes": [
      null,
      null,
      null,
      null,
      null,
      null
    ],
    "heading_color": null,
    "heading_fonts": [
      "as_shared",
      "as_shared",
      "as_shared",
      "as_shared",
      "as_shared",
      "as_shared"
    ],
    "heading_colors": [
      "as_shared",
      "as_shared",
      "as_shared",
      "as_shared",
      "as_shared",
      "as_shared"
    ],
    "paper_custom": null,
    "margins_custom": null
  },
  "canvas_texture": null,
  "dark_paper": null,
  "last_seen_version": null,
  "update_snooze": null,
  "renderer": "cpu",
  "ruler_visible": null,
  "ruler_unit": null,
  "ruler_tab_kind": null,
  "autoformat_lists": null,
  "recent_lists": {
    "numbering": [],
    "bullets": []
  }
})";

TEST_F(SettingsTest, FirstSaveWritesTheExactDefaultFile) {
  // Loading alone must not create the file; only the save below does.
  EXPECT_EQ(load_ui_settings(), Settings{});
  EXPECT_FALSE(fs::exists(ui_json()));
  settings_json(load_ui_settings());
  EXPECT_EQ(read_file(ui_json()), kDefaultFile);
  EXPECT_EQ(mode_of(ui_json()), 0644u);  // ordinary mode, not a private file
  EXPECT_EQ(settings_text(Settings{}), kDefaultFile);
  // Nothing of the temporary file stays behind.
  std::size_t entries = 0;
  // Only the settings file may be left in the folder, so a forgotten temporary file would raise
  // the count to 2.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(state())) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST_F(SettingsTest, DamagedFilesGiveTheDefaultRecord) {
  // Nesting deeper than 128 levels is refused even inside a skipped value.
  const std::string nested = std::string(200, '[') + std::string(200, ']');
  // Each text breaks one rule, and any breach discards the whole record: with "GPU" in the wrong
  // case the good "lang" is lost as well. Numbers are judged by how they are written, so 1e2 and
  // -0 are refused for a width although their values are whole. The large numbers lie one past the
  // top: 4294967296 is 2^32 and 18446744073709551616 is 2^64. A field without an optional type,
  // such as "recent" or "renderer", does not accept null.
  const std::string cases[] = {
      "",
      "  \n\t ",
      "\xEF\xBB\xBF{}",
      "{} x",
      "{}\n{}",
      "{\"renderer\": \"GPU\", \"lang\": \"vi\"}",
      "{\"renderer\": null}",
      "{\"renderer\": {\"gpu\": null, \"cpu\": null}}",
      "{\"renderer\": {\"gpu\": 1}}",
      "{\"renderer\": {\"gpu\": null, \"gpu\": null}}",
      "{\"sidebar_left_px\": 280.5}",
      "{\"sidebar_left_px\": -1}",
      "{\"sidebar_left_px\": 1e2}",
      "{\"sidebar_left_px\": -0}",
      "{\"sidebar_left_px\": 4294967296}",
      "{\"sidebar_left_px\": \"280\"}",
      "{\"recent\": null}",
      "{\"recent\": [5]}",
      "{\"recent\": [{\"path\": \"/a\", \"path\": \"/b\"}]}",
      "{\"recent\": [{\"path\": \"/a\", \"opened_at\": -1}]}",
      "{\"recent\": [{\"path\": \"/a\", \"opened_at\": 1.5}]}",
      "{\"recent\": [{\"path\": \"/a\", \"opened_at\": 18446744073709551616}]}",
      "{\"recent\": [[\"/a\", 1, true, 4]]}",
      "{\"theme\": \"dark\", \"theme\": \"light\"}",
      "{\"lang\": 5}",
      "{\"canvas_texture\": \"yes\"}",
      "{\"doc_defaults\": null}",
      "{\"doc_defaults\": {\"size_half_pt\": -2}}",
      "{\"doc_defaults\": {\"size_half_pt\": 26.5}}",
      "{\"doc_defaults\": {\"size_half_pt\": 4294967296}}",
      "{\"doc_defaults\": {\"heading_sizes\": [null, null, null, null, null]}}",
      "{\"doc_defaults\": {\"heading_sizes\": [null, null, null, null, null, null, null]}}",
      "{\"doc_defaults\": {\"heading_sizes\": [null, null, null, null, null, -1]}}",
      "{\"doc_defaults\": {\"paper_custom\": [11906]}}",
      "{\"doc_defaults\": {\"margins_custom\": [1, 2, 3]}}",
      "{\"doc_defaults\": {\"paper\": \"a4\", \"paper\": \"a5\"}}",
      "{\"doc_defaults\": {\"heading_fonts\": [\"value\", \"as_shared\", \"as_shared\", \"as_shared\", "
      "\"as_shared\", \"as_shared\"]}}",
      "{\"doc_defaults\": {\"heading_fonts\": [\"other\", \"as_shared\", \"as_shared\", \"as_shared\", "
      "\"as_shared\", \"as_shared\"]}}",
      "{\"doc_defaults\": {\"heading_colors\": [{\"value\": 5}, \"as_shared\", \"as_shared\", \"as_shared\", "
      "\"as_shared\", \"as_shared\"]}}",
      "{\"doc_defaults\": {\"heading_colors\": [{\"as_shared\": 1}, \"as_shared\", \"as_shared\", "
      "\"as_shared\", \"as_shared\", \"as_shared\"]}}",
      "{\"doc_defaults\": [\"a4\", false, \"nd30\", \"f\", 26, \"single\", false, null, [null, null, null, "
      "null, null, null], null, [\"as_shared\", \"as_shared\", \"as_shared\", \"as_shared\", \"as_shared\", "
      "\"as_shared\"], [\"as_shared\", \"as_shared\", \"as_shared\", \"as_shared\", \"as_shared\", "
      "\"as_shared\"], null, null, 1]}",
      "{\"recent_lists\": {\"bullets\": \"b1\"}}",
      "{\"recent_lists\": {\"bullets\": [1]}}",
      "{\"recent_lists\": null}",
      "{\"update_snooze\": {\"version\": \"1.0.0\", \"version\": \"1.0.1\"}}",
      "{\"update_snooze\": {\"until_epoch\": \"5\"}}",
      "{\"update_snooze\": 5}",
      "{\"unknown\": tru}",
      "{\"unknown\": " + nested + "}",
      "{\"lang\": \"vi\",}",
      "{\"lang\": \"vi\" /* note */}",
      "{\"lang\": \"\\ud800\"}",
      "{\"lang\": \"\xFF\"}",
      "\"just text\"",
      "42",
      "null",
      "true",
      "[null, null, null, null, null, [], {}, null, null, null, null, \"cpu\", null, null, null, null, {}, "
      "1]",
      "{\"lang\": \"vi\"",
  };
  // The same text goes both ways: parsing must return an error, and loading it from disk must turn
  // that error into the default record.
  for (const std::string& text : cases) {
    EXPECT_FALSE(parse_settings(text)) << text;
    put_ui_json(text);
    EXPECT_EQ(load_ui_settings(), Settings{}) << text;
  }
}

// Each kind of violation with the sentence it is shown as.
TEST_F(SettingsTest, DamagedFilesNameTheirFirstViolation) {
  struct Case {
    std::string_view text;
    std::string_view message;
    SettingsErrorKind kind;
  };
  // Reading stops at the first offence: in the "blue" row the numbers after the unknown word are
  // wrong too but go unreported. The kinds are distinct: 4294967296 is an invalid value for a u32,
  // while -1 is an invalid type for a u64. An array of the wrong length names the length found,
  // whereas a number in its place names the type.
  const Case cases[] = {
      {"{\"lang\": \"vi\"", "not a single well-formed JSON value", SettingsErrorKind::NotJson},
      {"{\"lang\": 5}", "invalid type: integer `5`, expected a string", SettingsErrorKind::InvalidType},
      {"{\"lang\": -5}", "invalid type: integer `-5`, expected a string", SettingsErrorKind::InvalidType},
      {"{\"lang\": 1.5}", "invalid type: floating point `1.5`, expected a string",
       SettingsErrorKind::InvalidType},
      {"{\"lang\": true}", "invalid type: boolean `true`, expected a string", SettingsErrorKind::InvalidType},
      {"{\"dark_paper\": \"yes\"}", "invalid type: string \"yes\", expected a boolean",
       SettingsErrorKind::InvalidType},
      {"{\"recent\": {}}", "invalid type: map, expected a sequence", SettingsErrorKind::InvalidType},
      {"{\"recent\": [null]}", "invalid type: null, expected struct RecentEntry",
       SettingsErrorKind::InvalidType},
      {"{\"doc_defaults\": [1]}", "invalid type: integer `1`, expected a string",
       SettingsErrorKind::InvalidType},
      {"{\"sidebar_left_px\": 4294967296}", "invalid value: integer `4294967296`, expected u32",
       SettingsErrorKind::InvalidValue},
      {"{\"recent\": [{\"opened_at\": -1}]}", "invalid type: integer `-1`, expected u64",
       SettingsErrorKind::InvalidType},
      {"{\"renderer\": \"vulkan\"}", "unknown variant `vulkan`, expected variant identifier",
       SettingsErrorKind::UnknownVariant},
      {"{\"renderer\": {\"gpu\": 1}}", "invalid type: integer `1`, expected unit",
       SettingsErrorKind::InvalidType},
      {"{\"renderer\": []}", "invalid type: sequence, expected variant identifier",
       SettingsErrorKind::InvalidType},
      {"{\"lang\": \"vi\", \"lang\": \"en\"}", "duplicate field `lang`", SettingsErrorKind::DuplicateField},
      {"{\"update_snooze\": [\"1\", 2, 3]}", "invalid length 3, expected fewer elements in struct Snooze",
       SettingsErrorKind::InvalidLength},
      {"{\"doc_defaults\": {\"heading_fonts\": [\"as_shared\"]}}",
       "invalid length 1, expected an array of length 6", SettingsErrorKind::InvalidLength},
      {"{\"doc_defaults\": {\"heading_fonts\": 1}}",
       "invalid type: integer `1`, expected an array of length 6", SettingsErrorKind::InvalidType},
      {"{\"doc_defaults\": {\"paper_custom\": [1]}}", "invalid length 1, expected a tuple of size 2",
       SettingsErrorKind::InvalidLength},
      {"{\"doc_defaults\": {\"heading_colors\": [\"value\", 1, 1, 1, 1, 1]}}",
       "invalid type: unit variant, expected newtype variant", SettingsErrorKind::InvalidType},
      {"{\"doc_defaults\": {\"heading_colors\": [\"blue\", 1, 1, 1, 1, 1]}}",
       "unknown variant `blue`, expected one of `as_shared`, `word_theme`, `value`",
       SettingsErrorKind::UnknownVariant},
      {"{\"doc_defaults\": {\"heading_colors\": [{\"red\": 1}, 1, 1, 1, 1, 1]}}",
       "unknown variant `red`, expected one of `as_shared`, `word_theme`, `value`",
       SettingsErrorKind::UnknownVariant},
      {"{\"doc_defaults\": {\"heading_colors\": [[], 1, 1, 1, 1, 1]}}",
       "invalid type: sequence, expected variant identifier", SettingsErrorKind::InvalidType},
      {"42", "invalid type: integer `42`, expected struct Settings", SettingsErrorKind::InvalidType},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_settings(c.text);
    // error() may be called only on a result without a value, so the test has to stop here if the
    // text was accepted.
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(display(parsed.error()), c.message) << c.text;
    EXPECT_EQ(parsed.error().kind, c.kind) << c.text;
  }
}

TEST_F(SettingsTest, LenientReadsOfValidFiles) {
  // After an unexpected refusal this still returns a default record, so the remaining checks run
  // and report on their own.
  auto read = [](std::string_view text) {
    auto parsed = parse_settings(text);
    EXPECT_TRUE(parsed) << text << ": " << (parsed ? "" : display(parsed.error()));
    return parsed.value_or(Settings{});
  };
  // A variant may also be written as an object with the variant as its key and null as its value.
  // Saving turns that form back into the plain word, which the next check confirms.
  EXPECT_EQ(read("{\"renderer\": {\"gpu\": null}}").renderer, RendererPref::Gpu);
  EXPECT_NE(settings_text(read("{\"renderer\": {\"gpu\": null}}")).find("\"renderer\": \"gpu\",\n"),
            std::string::npos);
  EXPECT_EQ(read("{\"renderer\": \"gpu\"}").renderer, RendererPref::Gpu);
  EXPECT_EQ(read("{\"renderer\": {\"cpu\": null}}").renderer, RendererPref::Cpu);
  EXPECT_FALSE(read("{\"lang\": null}").lang);
  EXPECT_FALSE(read("{\"Lang\": \"vi\"}").lang);  // not a key of the record: skipped
  EXPECT_EQ(read("{\"theme\": \"Dark\"}").theme, "Dark");
  // An empty object is a snooze with default fields, which differs from null, where there is no
  // snooze at all.
  EXPECT_EQ(read("{\"update_snooze\": {}}").update_snooze, (Snooze{"", 0}));
  // A record may be given as an array, its values taken in field order.
  EXPECT_EQ(read("{\"update_snooze\": [\"0.2.0\", 1700000000]}").update_snooze,
            (Snooze{"0.2.0", 1700000000}));
  EXPECT_EQ(read("{\"update_snooze\": {\"version\": \"0.2.0\", \"extra\": 1}}").update_snooze,
            (Snooze{"0.2.0", 0}));
  // 4294967295 is the largest width a u32 can hold and must still be accepted.
  EXPECT_EQ(read("{\"sidebar_left_px\": 100, \"sidebar_right_px\": 4294967295}").sidebar_left_px, 100u);
  EXPECT_EQ(read("{\"doc_defaults\": {}}").doc_defaults, default_doc_settings());
  // Unknown keys are skipped whatever they hold. They may even be repeated, as "unknown" is at the
  // top level and "dup" inside it, because only a repeated known key is an error. The surrounding
  // white space is allowed as well.
  EXPECT_EQ(read(" \t\r\n{\"unknown\": {\"deep\": [[[{\"x\": [1, 2, {\"y\": null}]}]]], \"dup\": 1, "
                 "\"dup\": 2}, \"unknown\": 3}\r\n")
                .lang,
            std::nullopt);
  // An array may stop early: two values fill lang and theme, and the remaining fields keep their
  // defaults.
  const Settings array_form = read("[\"en\", \"dark\"]");
  EXPECT_EQ(array_form.lang, "en");
  EXPECT_EQ(array_form.theme, "dark");
  EXPECT_EQ(array_form.renderer, RendererPref::Cpu);
  EXPECT_EQ(read("{\"autoformat_lists\": false}").autoformat_lists, false);

  // Four spellings of an entry: an object with only a path, an array with only a path, a full
  // array, and an object with an unknown key. A missing stamp becomes 0 and a missing pin false.
  // The last stamp is the largest u64, which would lose digits if it passed through a double.
  const Settings recent = read(
      "{\"recent\": [{\"path\": \"/only/path.docx\"}, [\"/array.docx\"], [\"/full.docx\", 7, true], "
      "{\"path\": \"/p.docx\", \"opened_at\": 18446744073709551615, \"pinned\": false, \"extra\": [1]}]}");
  const std::vector<RecentEntry> expected_recent = {
      {"/only/path.docx", 0, false},
      {"/array.docx", 0, false},
      {"/full.docx", 7, true},
      {"/p.docx", 18446744073709551615ull, false},
  };
  EXPECT_EQ(recent.recent, expected_recent);

  // A missing "bullets" key leaves that list empty rather than making the file invalid.
  const Settings lists = read("{\"recent_lists\": {\"numbering\": [\"n2\"]}}");
  EXPECT_EQ(lists.recent_lists, (RecentLists{{"n2"}, {}}));
}

TEST_F(SettingsTest, DocDefaultsReadRules) {
  // Paper and line words are stored just as written, even where they match no preset exactly;
  // turning them into a preset happens later, when they are resolved. A heading choice without a
  // value may be a plain word or an object holding null, and both spellings give the same choice.
  const auto parsed = parse_settings(
      R"({"doc_defaults": {"paper": "A4 ", "line": "Double", "heading_sizes": [null, null, null, null, null, null],
          "heading_fonts": ["as_shared", "word_theme", {"value": "Arial"}, {"as_shared": null}, "as_shared",
                            {"word_theme": null}],
          "paper_custom": [10000, 12000], "margins_custom": [1000, 1100, 1200, 1300], "unknown": {"a": 1}}})");
  ASSERT_TRUE(parsed) << display(parsed.error());
  const DocDefaultsPrefs& prefs = parsed->doc_defaults;
  EXPECT_EQ(prefs.paper, "A4 ");
  EXPECT_EQ(prefs.line, "Double");
  const std::array<HeadingChoice, 6> fonts = {
      HeadingChoice::as_shared(), HeadingChoice::word_theme(), HeadingChoice::with_value("Arial"),
      HeadingChoice::as_shared(), HeadingChoice::as_shared(),  HeadingChoice::word_theme()};
  EXPECT_EQ(prefs.heading_fonts, fonts);
  EXPECT_EQ(prefs.paper_custom, (std::array<std::uint32_t, 2>{10000, 12000}));
  EXPECT_EQ(prefs.margins_custom, (std::array<std::uint32_t, 4>{1000, 1100, 1200, 1300}));

  // The positional form of the record, cut short.
  const auto short_form = parse_settings(R"({"doc_defaults": ["letter", true]})");
  ASSERT_TRUE(short_form);
  EXPECT_EQ(short_form->doc_defaults.paper, "letter");
  EXPECT_TRUE(short_form->doc_defaults.landscape);
  EXPECT_EQ(short_form->doc_defaults.font, "Times New Roman");
}

TEST_F(SettingsTest, EveryFieldSurvivesSaveAndLoad) {
  // All 17 top-level fields get a value that differs from the default record, so one that is lost
  // in writing or reading shows up as a difference. A new field needs a line here, or its loss
  // would go unnoticed.
  Settings settings;
  settings.lang = "vi";
  settings.theme = "dark";
  settings.theme_name = "dem-ha-noi";
  settings.sidebar_left_px = 200;
  settings.sidebar_right_px = 4294967295u;
  // Letters outside ASCII, quotes and a backslash in a path have to come back unchanged, although
  // the last two are escaped in the file.
  settings.recent = {{"/home/u/Tài liệu.docx", 1700000000, true}, {"/x/\"quoted\"\\.xlsx", 0, false}};
  settings.doc_defaults.paper = "letter";
  settings.doc_defaults.landscape = true;
  settings.doc_defaults.heading_font = "Cambria";
  settings.doc_defaults.heading_sizes[2] = 28;
  settings.doc_defaults.heading_color = "1F3864";
  settings.doc_defaults.heading_fonts[1] = HeadingChoice::word_theme();
  settings.doc_defaults.heading_colors[5] = HeadingChoice::with_value("FF0000");
  settings.doc_defaults.paper_custom = std::array<std::uint32_t, 2>{12000, 15000};
  settings.doc_defaults.margins_custom = std::array<std::uint32_t, 4>{1, 2, 3, 4};
  // False is not the same as unset: it has to be stored as false and must not come back as null.
  settings.canvas_texture = false;
  settings.dark_paper = true;
  settings.last_seen_version = "0.1.7";
  // The largest u64 has to be written with all its digits, which the text check below looks for.
  settings.update_snooze = Snooze{"0.1.8", 18446744073709551615ull};
  settings.renderer = RendererPref::Gpu;
  settings.ruler_visible = false;
  settings.ruler_unit = "inch";
  settings.ruler_tab_kind = "decimal";
  settings.autoformat_lists = false;
  settings.recent_lists = {{"n3", "m1"}, {"b2"}};
  settings_json(settings);
  EXPECT_EQ(load_ui_settings(), settings);
  const std::string text = read_file(ui_json());
  EXPECT_NE(text.find("\"renderer\": \"gpu\",\n"), std::string::npos);
  EXPECT_NE(text.find("\"heading_colors\": [\n      \"as_shared\",\n"), std::string::npos);
  // The changed colour is the sixth and last of its array, so its object is followed directly by
  // the closing bracket.
  EXPECT_NE(text.find("      {\n        \"value\": \"FF0000\"\n      }\n    ],"), std::string::npos);
  EXPECT_NE(text.find("\"update_snooze\": {\n    \"version\": \"0.1.8\",\n    \"until_epoch\": "
                      "18446744073709551615\n  },"),
            std::string::npos);
  EXPECT_NE(text.find("\"paper_custom\": [\n      12000,\n      15000\n    ],"), std::string::npos);
  EXPECT_NE(text.find("\"path\": \"/x/\\\"quoted\\\"\\\\.xlsx\""), std::string::npos);
  EXPECT_EQ(text.back(), '}');
}

TEST_F(SettingsTest, ChangeOnTopOfDamagedFileWritesDefaultsPlusTheChange) {
  // The wrong case in "GPU" makes the whole file invalid, so loading gives defaults and the entry
  // for /lost.docx is gone once the change is saved.
  put_ui_json(R"({"renderer": "GPU", "recent": [{"path": "/lost.docx"}]})");
  Settings settings = load_ui_settings();
  settings.lang = "en";
  settings_json(settings);
  Settings expected;
  expected.lang = "en";
  EXPECT_EQ(load_ui_settings(), expected);
}

TEST_F(SettingsTest, HandWrittenValuesSurviveOtherChanges) {
  put_ui_json(
      R"(["vi", null, null, null, null, [], {}, null, null, null, null, "cpu", null, null, null, false])");
  Settings settings = load_ui_settings();
  EXPECT_EQ(settings.autoformat_lists, false);
  settings.ruler_unit = "pt";
  settings_json(settings);
  const std::string text = read_file(ui_json());
  EXPECT_EQ(text.front(), '{');  // the next save writes the object form
  EXPECT_EQ(load_ui_settings().autoformat_lists, false);
  EXPECT_EQ(load_ui_settings().lang, "vi");
}

TEST_F(SettingsTest, RulerUnit) {
  EXPECT_EQ(load_ruler_unit(), RulerUnit::Cm);
  // The unit is compared exactly, with no trimming and no folding of case, so "inch " and "PT"
  // both give centimetres.
  const std::pair<const char*, RulerUnit> cases[] = {
      {"pt", RulerUnit::Pt}, {"inch", RulerUnit::Inch}, {"inch ", RulerUnit::Cm},
      {"cm", RulerUnit::Cm}, {"PT", RulerUnit::Cm},     {"", RulerUnit::Cm},
  };
  for (const auto& [text, unit] : cases) {
    Settings settings;
    settings.ruler_unit = text;
    settings_json(settings);
    EXPECT_EQ(load_ruler_unit(), unit) << text;
  }
}

TEST_F(SettingsTest, SaveWithoutStateFolderWritesNothing) {
  ::unsetenv("HOME");
  settings_json(Settings{});
  // With no HOME there is no place for the file: loading falls back to defaults, and the save
  // above must leave the test folder empty instead of writing somewhere else.
  EXPECT_EQ(load_ui_settings(), Settings{});
  EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(SettingsTest, SaveFailureIsJournalled) {
  fs::create_directories(ui_json());  // a folder where the file should be
  settings_json(Settings{});
  const auto lines = journal_lines();
  // One failed save gives exactly one journal line.
  ASSERT_EQ(lines.size(), 1u);
  const auto line = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(line.at("ev"), "settings_save_failed");
  // Error 21 is EISDIR, which Linux reports when a file is to replace a directory.
  EXPECT_EQ(line.at("err"), "Is a directory (os error 21)");
  // Besides the event name and the error text the line carries one more field.
  EXPECT_EQ(line.size(), 3u);
}

using velm_test_support::AsNobody;

TEST_F(SettingsTest, ReadOnlyFileIsLeftUnchanged) {
  settings_json(Settings{});
  ::chmod(ui_json().c_str(), 0444);
  // A rename needs write permission on the folder only, so it could replace a read-only file. The
  // save is expected to respect the mode of the file itself and refuse.
  Settings settings;
  settings.lang = "vi";
  // Permission bits do not hold root back, so under root the save runs as an unprivileged user for
  // the length of this block. If the switch did not take effect the test would prove nothing,
  // hence the check before saving.
  if (::geteuid() == 0) {
    const AsNobody nobody(root_);
    ASSERT_TRUE(nobody.active());
    settings_json(settings);
  } else {
    settings_json(settings);
  }
  EXPECT_EQ(read_file(ui_json()), kDefaultFile);
  const auto line = nlohmann::json::parse(journal_lines().at(0));
  EXPECT_EQ(line.at("err"), "Permission denied (os error 13)");
}

// A save cut short (here by the file-size limit, as a full disk would) must
// not lose the settings already on disk.
TEST_F(SettingsTest, FailedSaveKeepsTheEarlierFile) {
  Settings before;
  before.recent = {{"/keep/me.docx", 1, true}};
  settings_json(before);
  const std::string earlier = read_file(ui_json());

  Settings big = before;
  // Nineteen paths of 300 characters come to 5700 bytes before any JSON around them, well past the
  // limit of 4096 set below. Each path uses a different letter, so no two are equal.
  for (int i = 0; i < 19; ++i) big.recent.push_back({std::string(300, 'a' + i % 26), 2, false});
  // By default this signal ends the process when a write goes past the limit. Ignored, it lets the
  // write fail with EFBIG, which is error 27.
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit old_limit {};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  struct rlimit small = old_limit;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be restored without
  // privileges right after the save, before other output is written.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  settings_json(big);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);

  // The oversized text goes to a temporary file first and the rename is not reached, so the old
  // file keeps its bytes.
  EXPECT_EQ(read_file(ui_json()), earlier);
  EXPECT_EQ(load_ui_settings(), before);
  const auto line = nlohmann::json::parse(journal_lines().at(0));
  EXPECT_EQ(line.at("err"), "File too large (os error 27)");
}

TEST_F(SettingsTest, PlantedFifoIsNotWaitedOn) {
  fs::create_directories(state());
  // A plain open for reading waits on a FIFO until a writer appears, and none does here, so a
  // loader that blocked would hang this test rather than fail it.
  ASSERT_EQ(::mkfifo(ui_json().c_str(), 0600), 0);
  EXPECT_EQ(load_ui_settings(), Settings{});
}

}  // namespace
}  // namespace settings_test
