/*
 * Checks how a theme file becomes a light and dark pair, one layer at a time. parse_theme_file
 * reads the TOML structure or refuses it, load_theme_text lays the entries over the defaults,
 * theme_read_file fetches the bytes under size and file type limits, and theme_load_file joins
 * these steps. Faults fall into two classes: a broken structure refuses the whole file, while a
 * bad key or value inside an entry is only counted in a warning. At the outermost layer a refusal
 * also turns into a warning, next to the default pair.
 */
#include "dozu_du/theme_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <fmt/format.h>

#include "theme_test_support.hpp"

namespace dozu_du {
namespace {

using dozu_du_test::ScratchFolder;
using dozu_du_test::write_file;
using T = ThemeToken;

// Builds one theme entry to append to a file's text. The style lines go in unescaped, so a case
// can pass several lines or deliberately bad values. Top-level keys must stand before the first
// entry, because in TOML a key after a table header belongs to that table.
std::string style_entry(std::string_view appearance, std::string_view style_lines,
                        std::string_view name = "E") {
  return fmt::format("\n[[themes]]\nname = \"{}\"\nappearance = \"{}\"\n[themes.style]\n{}\n", name,
                     appearance, style_lines);
}

TEST(ThemeFileParse, MinimalFileYieldsDefaults) {
  // Having no entries and having entries with empty style tables must come to the same thing: the
  // plain defaults.
  for (const std::string& text : {std::string("name = \"X\"\n"),
                                  "name = \"X\"\n" + style_entry("light", "") + style_entry("dark", "")}) {
    auto pair = load_theme_text(text);
    ASSERT_TRUE(pair.has_value()) << text;
    EXPECT_EQ(pair->light, defaults().light);
    EXPECT_EQ(pair->dark, defaults().dark);
    EXPECT_TRUE(pair->warnings.empty());
  }
}

// Each case: the entries of one file, and the one warning it must give.
TEST(ThemeFileParse, EveryEntryProblemIsCounted) {
  struct Case {
    std::string entry;
    Appearance appearance;
    std::uint32_t unrecognized;
    std::uint32_t bad;
  };
  // Appearance and keys are matched with their case, so "Dark" is a bad value and "Accent" an
  // unrecognized key. An entry without a usable appearance is reported as light. An unknown key
  // counts once as unrecognized and its value is not judged, as with "nonsense" = 5.
  const Case cases[] = {
      {style_entry("Dark", ""), Appearance::Light, 0, 1},
      {style_entry("", "\"text\" = \"#123456\""), Appearance::Light, 0, 1},
      {style_entry("light", "\"Accent\" = \"#123456\""), Appearance::Light, 1, 0},
      {style_entry("light", "\"nonsense\" = 5"), Appearance::Light, 1, 0},
      {style_entry("dark", "\"accent\" = 5"), Appearance::Dark, 0, 1},
      {style_entry("dark", "\"accent\" = \"#12345\""), Appearance::Dark, 0, 1},
      {style_entry("light", "\"accent\" = \"#FFF\"\n\"text\" = \"red\"\n\"x\" = \"#FFFFFF\""),
       Appearance::Light, 1, 2},
      {style_entry("light", "\"accent\" = { r = 1 }"), Appearance::Light, 0, 1},
  };
  for (const Case& c : cases) {
    auto pair = load_theme_text("name = \"X\"\n" + c.entry);
    ASSERT_TRUE(pair.has_value()) << c.entry;
    // Faults add up inside one warning per entry. The row with #FFF, red and the unknown key x
    // gives a single warning with 1 unrecognized key and 2 bad values.
    ASSERT_EQ(pair->warnings.size(), 1u) << c.entry;
    const ThemeWarning& warning = pair->warnings[0];
    EXPECT_EQ(warning.kind, ThemeWarningKind::Entry);
    // Text loaded directly has no file, so the path stays empty; theme_load_file fills it in.
    EXPECT_EQ(warning.path, "");
    EXPECT_EQ(warning.theme, "E");
    EXPECT_EQ(warning.appearance, c.appearance) << c.entry;
    EXPECT_EQ(warning.unrecognized_keys, c.unrecognized) << c.entry;
    EXPECT_EQ(warning.bad_values, c.bad) << c.entry;
    // The wording has no singular: one unknown key reads "1 unrecognized keys, 0 bad values".
    EXPECT_EQ(theme_warning_detail(warning),
              fmt::format("{} unrecognized keys, {} bad values", c.unrecognized, c.bad));
    // A bad value leaves the token at its default; an unusable appearance
    // still applies the entry's good colours to the light theme.
    EXPECT_EQ(pair->light.color(T::Accent), defaults().light.color(T::Accent)) << c.entry;
    EXPECT_EQ(pair->dark.color(T::Accent), defaults().dark.color(T::Accent)) << c.entry;
  }
}

TEST(ThemeFileParse, EntriesOverlayInFileOrder) {
  const std::string text =
      "name = \"X\"\n" +
      style_entry("light", "\"accent\" = \"#111111\"\n\"text\" = \"#222222\"\n\"bogus\" = 1", "A") +
      style_entry("dark", "\"accent\" = \"#333333\"", "B") +
      style_entry("light", "\"accent\" = \"#444444\"\n\"text\" = \"#55\"", "C");
  auto pair = load_theme_text(text);
  ASSERT_TRUE(pair.has_value());
  // Entries A and C both set the light accent, and C comes later in the file, so it wins.
  EXPECT_EQ(pair->light.color(T::Accent), (Rgba{0x44, 0x44, 0x44, 255}));
  // The "#55" in entry C is bad and must not wipe out what entry A set, so the text stays #222222
  // instead of going back to the default.
  EXPECT_EQ(pair->light.color(T::Text), (Rgba{0x22, 0x22, 0x22, 255}));
  EXPECT_EQ(pair->dark.color(T::Accent), (Rgba{0x33, 0x33, 0x33, 255}));
  EXPECT_EQ(pair->light.color(T::Border), defaults().light.color(T::Border));
  // Entry B has no fault and adds nothing, so the list holds A and C in file order.
  ASSERT_EQ(pair->warnings.size(), 2u);
  EXPECT_EQ(pair->warnings[0].theme, "A");
  EXPECT_EQ(pair->warnings[1].theme, "C");
}

TEST(ThemeFileParse, SixtyThreeKeysGiveNoWarning) {
  std::string lines;
  // Starting at 1 leaves out the accent, the first token, so 63 of the 64 keys are written. A
  // missing key is no fault: the token silently keeps its default.
  for (std::size_t i = 1; i < kThemeTokenCount; ++i) {
    lines += fmt::format("\"{}\" = \"#010203\"\n", token_key(token_at(i)));
  }
  auto pair = load_theme_text("name = \"X\"\n" + style_entry("dark", lines));
  ASSERT_TRUE(pair.has_value());
  EXPECT_TRUE(pair->warnings.empty());
  EXPECT_EQ(pair->dark.color(T::Accent), defaults().dark.color(T::Accent));
  EXPECT_EQ(pair->dark.color(T::DocumentRef6), (Rgba{1, 2, 3, 255}));
  EXPECT_EQ(pair->light, defaults().light);
}

TEST(ThemeFileParse, CanvasTextureMustMatchExactly) {
  auto lotus = load_theme_text("name = \"X\"\ncanvas_texture = \"lotus\"\n");
  ASSERT_TRUE(lotus.has_value());
  // The texture is set once for the file and reaches both appearances.
  EXPECT_EQ(lotus->light.canvas_texture, "lotus");
  EXPECT_EQ(lotus->dark.canvas_texture, "lotus");
  auto capital = load_theme_text("name = \"X\"\ncanvas_texture = \"Lotus\"\n");
  ASSERT_TRUE(capital.has_value());
  // An unknown id means no texture, without a warning. A value that is not a string is a structure
  // error and refuses the file.
  EXPECT_EQ(capital->light.canvas_texture, std::nullopt);
  EXPECT_TRUE(capital->warnings.empty());
}

TEST(ThemeFileParse, StoryForms) {
  // Story keys are trimmed and lowercased before the lookup, so " EN " counts as en. Languages
  // other than vi and en are dropped.
  auto table =
      parse_theme_file("name = \"X\"\n[story]\nvi = \"Chào\"\n\" EN \" = \"Hello\"\nfr = \"Bonjour\"\n");
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->story, (ThemeStory{ThemeStoryTexts{"Chào", "Hello"}}));

  // VI and vi name the same text, and here the later line is kept. A text that is not a string,
  // such as en = 3, is left out without refusing the file.
  auto later_wins = parse_theme_file("name = \"X\"\n[story]\nVI = \"upper\"\nvi = \"lower\"\nen = 3\n");
  ASSERT_TRUE(later_wins.has_value());
  EXPECT_EQ(later_wins->story, (ThemeStory{ThemeStoryTexts{"lower", std::nullopt}}));

  auto only_french = parse_theme_file("name = \"X\"\n[story]\nfr = \"Bonjour\"\n");
  ASSERT_TRUE(only_french.has_value());
  // A table with no usable language equals having no story, not a story with two empty texts.
  EXPECT_EQ(only_french->story, ThemeStory{});

  auto plain = parse_theme_file("name = \"X\"\nstory = \"Plain\"\n");
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->story, ThemeStory{std::string("Plain")});
}

// Structure errors refuse the whole file with the reader's message.
TEST(ThemeFileParse, StructureErrorsRefuseTheFile) {
  struct Case {
    std::string text;
    std::string names;  // a part of the message
  };
  // The cases look for a fragment only, so the reader's exact wording stays free to change here. A
  // key given twice is refused, as TOML demands, instead of letting the last one win. Entry
  // numbers in messages count from 1.
  const Case cases[] = {
      {"story = \"x\"\n", "`name`"},
      {"name = 5\n", "`name`"},
      {"name = \"X\"\nstory = 3\n", "`story`"},
      {"name = \"X\"\ncanvas_texture = 1\n", "`canvas_texture`"},
      {"name = \"X\"\nthemes = 1\n", "`themes`"},
      {"name = \"X\"\nthemes = [1]\n", "theme entry 1"},
      {"name = \"X\"\n[[themes]]\nappearance = \"light\"\n", "`name`"},
      {"name = \"X\"\n[[themes]]\nname = \"A\"\n", "`appearance`"},
      {"name = \"X\"\n[[themes]]\nname = \"A\"\nappearance = 1\n", "`appearance`"},
      {"name = \"X\"\n[[themes]]\nname = \"A\"\nappearance = \"light\"\nstyle = 1\n", "`style`"},
      {"name = \"X\"\nname = \"Y\"\n", "name"},
      {"name = \"X\"\n" + style_entry("light", "\"accent\" = \"#111111\"\n\"accent\" = \"#222222\""),
       "accent"},
      {"name = \"X\n", "line 1"},
      {"this is not toml", "line 1"},
      // Letters outside the ASCII range where white space or a key may stand.
      {"name = \"X\"\n\xC3\xA9 = 1\n", "line 2"},
      {"a\xC2\xA1= 1\n", "line 1"},
      {"name = \"X\"\xE2\x80\x83\xE2\x80\xA8\n", "line 1"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_theme_file(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.text;
    EXPECT_NE(display(parsed.error()).find(c.names), std::string::npos)
        << c.text << " -> " << display(parsed.error());
    // The same text must fail one layer up as well, as a parse warning that carries the reader's
    // message unchanged and has no path.
    auto loaded = load_theme_text(c.text);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().kind, ThemeWarningKind::Parse);
    EXPECT_EQ(loaded.error().path, "");
    EXPECT_EQ(theme_warning_detail(loaded.error()), display(parsed.error()));
  }
}

// Each kind of refusal with its whole sentence.
TEST(ThemeFileParse, RefusalsNameTheirKindAndPlace) {
  struct Case {
    std::string text;
    ThemeFileErrorKind kind;
    std::string message;
  };
  // Positions count from 1 and point at the value, not the key: in "name = 5" the 5 is the eighth
  // character. A missing field has no position because there is nothing to point at.
  const Case cases[] = {
      {"story = \"x\"\n", ThemeFileErrorKind::MissingField, "missing field `name`"},
      {"name = 5\n", ThemeFileErrorKind::InvalidType,
       "invalid type for `name`: an integer, expected a string (line 1, column 8)"},
      {"name = \"X\"\nstory = 3\n", ThemeFileErrorKind::InvalidStory,
       "invalid `story`: an integer, expected a string or a table of texts (line 2, column 9)"},
      {"name = \"X\"\nthemes = 1\n", ThemeFileErrorKind::InvalidType,
       "invalid type for `themes`: an integer, expected an array of tables (line 2, column 10)"},
      {"name = \"X\"\nthemes = [1]\n", ThemeFileErrorKind::InvalidEntry,
       "invalid theme entry 1: an integer, expected a table (line 2, column 11)"},
      {"name = \"X\"\n[[themes]]\nname = \"A\"\n", ThemeFileErrorKind::MissingField,
       "missing field `appearance` in theme entry 1"},
      {"name = \"X\"\n[[themes]]\nname = \"A\"\nappearance = \"light\"\nstyle = 1\n",
       ThemeFileErrorKind::InvalidType,
       "invalid type for `style` in theme entry 1: an integer, expected a table (line 5, column 9)"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_theme_file(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed.error().kind, c.kind) << c.text;
    EXPECT_EQ(display(parsed.error()), c.message);
  }
  const auto syntax = parse_theme_file("this is not toml");
  ASSERT_FALSE(syntax.has_value());
  EXPECT_EQ(syntax.error().kind, ThemeFileErrorKind::Syntax);
  // Only the line is pinned for a syntax error; the column is left open.
  EXPECT_NE(display(syntax.error()).find(" (line 1, column "), std::string::npos) << display(syntax.error());
}

TEST(ThemeFileParse, SchemaAndAuthorAreNotRead) {
  // Odd types under schema and author do no harm, since neither is looked at. The name must be
  // present but may be empty.
  auto parsed = parse_theme_file("schema = 7\nauthor = [1, 2]\nname = \"\"\nother = { a = 1 }\n");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->name, "");
}

TEST(Utf8FaultText, DescribesTheFirstFault) {
  struct Case {
    std::string bytes;
    std::optional<std::string> text;
  };
  // The length counts the bytes that were still valid as the start of a character, and at least 1.
  // In E2 82 z the first two fit and z breaks them, so 2. After ED the byte A0 would start a
  // surrogate, and after F4 the byte 90 would pass U+10FFFF, so both report 1. "Incomplete" is
  // kept for text that ends in the middle of a character.
  const Case cases[] = {
      {"plain ascii and đ", std::nullopt},
      {"\xFF", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"ab\xC0\x80", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"a\xE2\x82", "incomplete utf-8 byte sequence from index 1"},
      {"a\xE2\x82z", "invalid utf-8 sequence of 2 bytes from index 1"},
      {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xF0\x9F\x98x", "invalid utf-8 sequence of 3 bytes from index 0"},
      {"\xF4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xF0\x9F\x98\x80", std::nullopt},
      {"x\xC3", "incomplete utf-8 byte sequence from index 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_fault_text(c.bytes), c.text) << c.bytes;
}

TEST(ThemeReadFile, RefusalsBeforeReading) {
  ScratchFolder folder;
  // The JSON refusal comes by name, before any access; the file need not exist.
  for (const char* name : {"theme.JSON", "a.json", "x.toml.Json"}) {
    auto read = theme_read_file(folder / name);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, ThemeWarningKind::Parse);
    EXPECT_EQ(read.error().message, "themes are TOML now — this is a .json file");
    EXPECT_EQ(read.error().path, (folder / name).string());
  }
  // Now the file exists and holds valid TOML, and it is still refused: the name decides, not the
  // content.
  write_file(folder / "theme.JSON", "name = \"X\"\n");
  EXPECT_FALSE(theme_read_file(folder / "theme.JSON").has_value());
  // A dot-file named ".json" has no extension.
  write_file(folder / ".json", "name = \"X\"\n");
  EXPECT_TRUE(theme_read_file(folder / ".json").has_value());

  auto directory = theme_read_file(folder.path());
  ASSERT_FALSE(directory.has_value());
  // An unreadable target is a read warning, while the refused .json name above is a parse warning.
  EXPECT_EQ(directory.error().kind, ThemeWarningKind::Read);
  EXPECT_EQ(directory.error().message, "not a regular file");

  auto missing = theme_read_file(folder / "missing.toml");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, ThemeWarningKind::Read);
  // Only part of the system's message is compared.
  EXPECT_NE(missing.error().message.find("No such file"), std::string::npos) << missing.error().message;
}

TEST(ThemeReadFile, SizeCapIsExact) {
  ScratchFolder folder;
  // The cap is inclusive: 1048576 bytes pass and one more is refused. The content is not TOML,
  // which does not matter because this layer does not parse.
  write_file(folder / "exact.toml", std::string(kThemeFileCap, 'x'));
  auto exact = theme_read_file(folder / "exact.toml");
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(exact->size(), kThemeFileCap);

  write_file(folder / "big.toml", std::string(kThemeFileCap + 1, 'x'));
  auto big = theme_read_file(folder / "big.toml");
  ASSERT_FALSE(big.has_value());
  EXPECT_EQ(big.error().message, "file too large (1048577 bytes, cap 1048576 bytes)");
}

// Kernel files claim size 0 and then deliver more: the read itself must stop
// one byte past the cap.
TEST(ThemeReadFile, FileLargerThanItsMetadataSaysStopsAtTheCap) {
  // The kernel's symbol list runs to megabytes.
  const char* const symbols = "/proc/kallsyms";
  // Access to this file depends on the system. Skipping leaves the test here, so the small kernel
  // file below is not tried either.
  if (::access(symbols, R_OK) != 0) GTEST_SKIP() << symbols << " is not readable here";
  auto read = theme_read_file(symbols);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind, ThemeWarningKind::Read);
  // This differs from the "file too large" message: the claimed size 0 passes the first check, and
  // only counting the bytes during the read finds the excess.
  EXPECT_EQ(read.error().message, "file grew past the cap while reading");

  // A small kernel file is read whole although its size reads as 0.
  auto status = theme_read_file("/proc/self/status");
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(status->find("Name:"), std::string::npos);
}

// A FIFO has no writer here: reading it must be refused, not waited on.
TEST(ThemeReadFile, FifoIsRefusedWithoutBlocking) {
  ScratchFolder folder;
  const auto fifo = folder / "pipe.toml";
  // Opening a FIFO for reading normally waits for a writer, so a mistake here would show as a
  // hanging test, not as a failed check.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto read = theme_read_file(fifo);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().message, "not a regular file");
  // This device never reaches an end, so it too must be refused by its type, not read up to the
  // cap.
  auto device = theme_read_file("/dev/zero");
  ASSERT_FALSE(device.has_value());
  EXPECT_EQ(device.error().message, "not a regular file");
}

TEST(ThemeLoadFile, FailuresGiveTheDefaultPairAndOneWarning) {
  ScratchFolder folder;
  write_file(folder / "bad-utf8.toml", "\xFFname = \"X\"\n");
  write_file(folder / "no-name.toml", "story = \"x\"\n");
  struct Case {
    std::string name;
    ThemeWarningKind kind;
    std::string message_part;
  };
  // Invalid UTF-8 counts as a read failure, although the bytes themselves could be read. The last
  // two files are never created: missing.toml fails on access, while x.json is refused by its name
  // before that.
  const Case cases[] = {
      {"bad-utf8.toml", ThemeWarningKind::Read,
       "not valid UTF-8: invalid utf-8 sequence of 1 bytes from index 0"},
      {"no-name.toml", ThemeWarningKind::Parse, "`name`"},
      {"missing.toml", ThemeWarningKind::Read, "No such file"},
      {"x.json", ThemeWarningKind::Parse, ".json file"},
  };
  for (const Case& c : cases) {
    // There is no error result to test: the caller gets a usable pair even when the file fails.
    const ThemePair pair = theme_load_file(folder / c.name);
    EXPECT_EQ(pair.light, defaults().light);
    EXPECT_EQ(pair.dark, defaults().dark);
    ASSERT_EQ(pair.warnings.size(), 1u) << c.name;
    EXPECT_EQ(pair.warnings[0].kind, c.kind) << c.name;
    EXPECT_EQ(pair.warnings[0].path, (folder / c.name).string());
    EXPECT_NE(pair.warnings[0].message.find(c.message_part), std::string::npos) << pair.warnings[0].message;
  }
}

TEST(ThemeLoadFile, EntryWarningsGetThePath) {
  ScratchFolder folder;
  write_file(folder / "t.toml", "name = \"X\"\ncanvas_texture = \"ha-long-bay\"\n" +
                                    style_entry("dark", "\"accent\" = \"#010203\"\n\"zzz\" = \"#FFFFFF\""));
  const ThemePair pair = theme_load_file(folder / "t.toml");
  // The unknown key beside it does not stop the good colour from being applied.
  EXPECT_EQ(pair.dark.color(T::Accent), (Rgba{1, 2, 3, 255}));
  EXPECT_EQ(pair.dark.canvas_texture, "ha-long-bay");
  ASSERT_EQ(pair.warnings.size(), 1u);
  EXPECT_EQ(pair.warnings[0].kind, ThemeWarningKind::Entry);
  // The entry warning arises while the text is loaded, where no path is known, and must still name
  // the file in the end.
  EXPECT_EQ(pair.warnings[0].path, (folder / "t.toml").string());
  EXPECT_EQ(pair.warnings[0].appearance, Appearance::Dark);
}

}  // namespace
}  // namespace dozu_du
