/*
 * Pins down how document defaults are read, resolved and stored. Preset words become indexes, a
 * preference record becomes concrete page, margin and font values, and the per-level heading
 * choices shrink to the levels that set something. Only the last case touches the settings file,
 * through the shared fixture; the others work on records built in place.
 */
#include "viewer/settings/doc_defaults.hpp"

#include "support.hpp"
#include "viewer/settings/settings.hpp"

namespace settings_test {
namespace {

using namespace viewer::settings;

TEST(DocDefaults, DefaultRecord) {
  const DocDefaultsPrefs prefs = default_doc_settings();
  EXPECT_EQ(prefs.paper, "a4");
  EXPECT_EQ(prefs.margins, "nd30");
  EXPECT_EQ(prefs.font, "Times New Roman");
  EXPECT_EQ(prefs.line, "single");
  EXPECT_EQ(prefs.size_half_pt, 26u);
  EXPECT_FALSE(prefs.landscape || prefs.first_line);
  EXPECT_FALSE(prefs.heading_font || prefs.heading_color || prefs.paper_custom || prefs.margins_custom);
  EXPECT_TRUE(heading_level_defaults(prefs).empty());
  DocDefaultsPrefs changed = prefs;
  changed.heading_fonts[3] = HeadingChoice::word_theme();
  EXPECT_NE(changed, prefs);
}

TEST(DocDefaults, PresetWords) {
  // Paper and margin words are trimmed and compared without regard to case: " A3" gives 2, and
  // even a no-break space in front of "a5" is dropped. An unknown or empty word falls back to
  // index 0.
  const std::pair<const char*, std::size_t> paper[] = {
      {"a4", 0},     {"A4 ", 0}, {"a5", 1}, {" A3", 2},        {"a2", 3},
      {"LETTER", 4}, {"b5", 0},  {"", 0},   {"\u00A0a5\t", 1},
  };
  for (const auto& [word, index] : paper) EXPECT_EQ(parse_paper_choice(word), index) << word;
  const std::pair<const char*, std::size_t> margins[] = {
      {"nd30", 0}, {"Normal", 1}, {"narrow ", 2}, {"MODERATE", 3}, {"wide", 4}, {"huge", 0},
  };
  for (const auto& [word, index] : margins) EXPECT_EQ(parse_margins_choice(word), index) << word;
  // Line spacing words are trimmed too, but case counts here: "double" gives 4 while "Double"
  // falls back to 0.
  const std::pair<const char*, std::size_t> lines[] = {
      {"single", 0}, {"1.15", 1}, {" 1.25 ", 2}, {"1.5", 3}, {"double", 4}, {"Double", 0}, {"1,5", 0},
  };
  for (const auto& [word, index] : lines) EXPECT_EQ(parse_line_spacing_choice(word), index) << word;
}

TEST(DocDefaults, ResolvedPageAndBody) {
  DocDefaultsPrefs prefs;
  prefs.paper = "a5";
  // Landscape swaps the sides of the sheet, so a5 comes out 11906 wide and 8391 high.
  prefs.landscape = true;
  prefs.margins = "wide";
  prefs.line = "1.5";
  prefs.first_line = true;
  ResolvedDocDefaults resolved = resolve_doc_defaults(prefs);
  EXPECT_EQ(resolved.page_width, 11906u);
  EXPECT_EQ(resolved.page_height, 8391u);
  EXPECT_EQ(resolved.paper_code, 11);
  EXPECT_EQ(resolved.margin_top, 1440u);
  EXPECT_EQ(resolved.margin_right, 2880u);
  EXPECT_EQ(resolved.margin_left, 2880u);
  EXPECT_DOUBLE_EQ(resolved.line_spacing, 1.5);
  EXPECT_TRUE(resolved.first_line);

  // Custom values win over "a5" and "wide", yet landscape still turns the sheet: 10000 by 12000
  // resolves to 12000 by 10000. A custom sheet has no paper code. The four margins are stored as
  // top, right, bottom, left.
  prefs.paper_custom = std::array<std::uint32_t, 2>{10000, 12000};
  prefs.margins_custom = std::array<std::uint32_t, 4>{1000, 1100, 1200, 1300};
  resolved = resolve_doc_defaults(prefs);
  EXPECT_EQ(resolved.page_width, 12000u);
  EXPECT_EQ(resolved.page_height, 10000u);
  EXPECT_FALSE(resolved.paper_code);
  EXPECT_EQ(resolved.margin_top, 1000u);
  EXPECT_EQ(resolved.margin_right, 1100u);
  EXPECT_EQ(resolved.margin_bottom, 1200u);
  EXPECT_EQ(resolved.margin_left, 1300u);

  const ResolvedDocDefaults plain = resolve_doc_defaults(default_doc_settings());
  EXPECT_EQ(plain.page_width, 11906u);
  EXPECT_EQ(plain.page_height, 16838u);
  EXPECT_EQ(plain.paper_code, 9);
  EXPECT_EQ(plain.margin_left, 1701u);
  EXPECT_EQ(plain.font, "Times New Roman");
  EXPECT_EQ(plain.size_half_pt, 26u);
  EXPECT_DOUBLE_EQ(plain.line_spacing, 1.0);
}

TEST(DocDefaults, HeadingLevels) {
  DocDefaultsPrefs prefs;
  // Level 1: shared font none, size none, colour word_theme: left out.
  prefs.heading_colors[0] = HeadingChoice::word_theme();
  // Level 2: shared colour.
  prefs.heading_color = "1F3864";
  // Level 3: own font and a size; colour as shared.
  prefs.heading_fonts[2] = HeadingChoice::with_value("Arial");
  prefs.heading_sizes[2] = 32;
  // Level 4..6: word_theme for colour, so only what remains.
  for (int i = 3; i < 6; ++i) prefs.heading_colors[i] = HeadingChoice::word_theme();
  prefs.heading_sizes[5] = 20;
  // Levels 4 and 5 have nothing left to set and drop out; level 6 stays for its size alone.
  const std::vector<HeadingLevelDefaults> expected = {
      {2, std::nullopt, "1F3864", std::nullopt},
      {3, "Arial", "1F3864", 32},
      {6, std::nullopt, std::nullopt, 20},
  };
  EXPECT_EQ(heading_level_defaults(prefs), expected);
}

TEST_F(SettingsTest, DefaultRecordSavesAndReadsBackEqual) {
  Settings settings;
  settings.doc_defaults = default_doc_settings();
  settings_json(settings);
  EXPECT_EQ(load_ui_settings().doc_defaults, default_doc_settings());
  put_ui_json(R"({"lang": "vi"})");  // no "doc_defaults" key at all
  EXPECT_EQ(load_ui_settings().doc_defaults, default_doc_settings());
}

}  // namespace
}  // namespace settings_test
