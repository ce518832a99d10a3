#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "layout_fonts_fixture.hpp"
#include "velm_layout/run_shaping.hpp"

namespace {

using namespace velm_layout;

velm_text::ShapedRun shaped_of(std::vector<velm_text::ShapedGlyph> glyphs) {
  velm_text::ShapedRun run;
  run.glyphs = std::move(glyphs);
  return run;
}

TEST(PositionGlyphs, TwipsFromFontUnits) {
  // 24 half-points at 2048 units per em: 1229 units are 144.0234375 twips.
  const PositionedRun run =
      position_glyphs(shaped_of({{5, 0, 1229, 0, 0}, {6, 1, 1229, 100, 300}, {7, 2, 0, -50, -20}}), "Face",
                      2048, 24, 0x00FF00);
  ASSERT_EQ(run.glyphs.size(), 3u);
  EXPECT_EQ(run.glyphs[0], (PositionedGlyph{"Face", 5, 0.0f, 0.0f, 24, 0x00FF00}));
  EXPECT_EQ(run.glyphs[1].x, 144.0234375f + 11.71875f);
  EXPECT_EQ(run.glyphs[1].y, -35.15625f);  // a raised mark moves up
  EXPECT_EQ(run.glyphs[2].x, 288.046875f - 5.859375f);
  EXPECT_EQ(run.glyphs[2].y, 2.34375f);
  EXPECT_EQ(run.width, 288.046875f);
  EXPECT_EQ(position_glyphs(shaped_of({}), "F", 2048, 24, 0).width, 0.0f);
}

TEST(RunShaping, ShapeWithFaceKeyNeedsAPreparedFace) {
  LayoutFonts fonts = layout_test::system_fonts();
  EXPECT_FALSE(shape_with_face_key(fonts, "", "abc", 24, 0));
  EXPECT_FALSE(shape_with_face_key(fonts, "DejaVuSans", "abc", 24, 0));
}

TEST(RunShaping, DocumentTextInAResolvedFace) {
  if (!layout_test::installed("DejaVu Sans")) GTEST_SKIP() << "DejaVu Sans not installed";
  LayoutFonts fonts = layout_test::system_fonts();
  std::optional<PositionedRun> run =
      shape_text_with_font(fonts, "DejaVu Sans", false, false, "Hello world", 24, 0x0000FF);
  ASSERT_TRUE(run);
  ASSERT_EQ(run->glyphs.size(), 11u);
  EXPECT_EQ(run->glyphs[0].face_key(), "DejaVuSans");
  EXPECT_EQ(run->glyphs[0].x, 0.0f);
  EXPECT_EQ(run->glyphs[1].x, 180.46875f);  // H advances 1540 units
  EXPECT_EQ(run->glyphs[0].color(), 0x0000FFu);
  EXPECT_NEAR(run->width, 1345.43f, 15.0f);  // kerning may move it a little
  EXPECT_TRUE(fonts.font_faces.contains("DejaVuSans"));
  std::optional<PositionedRun> empty = shape_text_with_font(fonts, "DejaVu Sans", false, false, "", 24, 0);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->glyphs.empty());
  EXPECT_EQ(empty->width, 0.0f);
}

TEST(RunShaping, InterfaceTextInTheEmbeddedFaces) {
  LayoutFonts fonts;
  fonts.font_db = fonts::load_font_files({});
  const PositionedRun regular = shape_ui_text(fonts, "Open", 28, false, 0);
  const PositionedRun medium = shape_ui_text(fonts, "Open", 28, true, 0);
  ASSERT_EQ(regular.glyphs.size(), 4u);
  ASSERT_EQ(medium.glyphs.size(), 4u);
  EXPECT_EQ(regular.glyphs[0].face_key(), "Inter18pt-Regular");
  EXPECT_EQ(medium.glyphs[0].face_key(), "Inter18pt-Medium");
  EXPECT_GT(medium.width, regular.width);
  EXPECT_TRUE(fonts.font_faces.contains("Inter18pt-Medium"));
  EXPECT_TRUE(fonts.font_db.substitutions.empty());
  const PositionedRun empty = shape_ui_text(fonts, "", 28, false, 0);
  EXPECT_TRUE(empty.glyphs.empty());
  EXPECT_EQ(empty.width, 0.0f);
}

TEST(RunShaping, MediumFallsBackToRegularWithoutTheMediumFace) {
  LayoutFonts fonts;
  ASSERT_TRUE(fonts::add_embedded_font_named(fonts.font_db, fonts::interface_regular_bytes(),
                                             fonts::kInterfaceFamily, fonts::kInterfaceRegularName));
  const PositionedRun medium = shape_ui_text(fonts, "Open", 28, true, 0);
  ASSERT_FALSE(medium.glyphs.empty());
  EXPECT_EQ(medium.glyphs[0].face_key(), "Inter18pt-Regular");
  // Without the flag the medium face is never looked up.
  LayoutFonts plain;
  plain.font_db = fonts::load_font_files({});
  shape_ui_text(plain, "Open", 28, false, 0);
  EXPECT_FALSE(plain.font_faces.contains("Inter18pt-Medium"));
  // With no face at all the run is empty.
  LayoutFonts none;
  EXPECT_TRUE(shape_ui_text(none, "Open", 28, true, 0).glyphs.empty());
}

LabelInputs label_inputs(float width_hint_ind_left, float hanging) {
  LabelInputs in;
  in.text = "1.";
  in.ind_left = width_hint_ind_left;
  in.ind_hanging = hanging;
  return in;
}

TEST(LabelGeometry, Table) {
  struct Case {
    LabelJc jc;
    LabelSuffix suffix;
    float ind_left, ind_first_line, ind_hanging;
    std::vector<TabStop> tabs;
    float default_tab;
    float x, end, text_start;
  };
  const Case cases[] = {
      // The implicit stop at the left indent.
      {LabelJc::Start, LabelSuffix::Tab, 720, 0, 360, {}, 720, 360, 560, 720},
      // No stop beyond the label: the next default stop.
      {LabelJc::Start, LabelSuffix::Tab, 720, 0, 0, {}, 720, 720, 920, 1440},
      {LabelJc::Start, LabelSuffix::Tab, 720, 0, 0, {}, 0, 720, 920, 1440},  // no default: 720
      {LabelJc::Start, LabelSuffix::Tab, 720, 0, 0, {}, 500, 720, 920, 1000},
      // Bar stops and stops within a twip of the end are passed over.
      {LabelJc::Start,
       LabelSuffix::Tab,
       0,
       0,
       0,
       {{150, TabKind::Bar}, {200.5f, TabKind::Left}, {900, TabKind::Right}},
       720,
       0,
       200,
       900},
      // Stops are taken in position order whatever their document order.
      {LabelJc::Start,
       LabelSuffix::Tab,
       0,
       0,
       0,
       {{1200, TabKind::Left}, {400, TabKind::Center}},
       720,
       0,
       200,
       400},
      {LabelJc::End, LabelSuffix::Nothing, 720, 0, 360, {}, 720, 160, 360, 360},
      {LabelJc::Center, LabelSuffix::Nothing, 720, 0, 360, {}, 720, 260, 460, 460},
      {LabelJc::Start, LabelSuffix::Space, 720, 100, 0, {}, 720, 820, 1020, 1020 + 57.5f},
      // A negative first-line indent does not move the start.
      {LabelJc::Start, LabelSuffix::Nothing, 720, -200, 0, {}, 720, 720, 920, 920},
  };
  for (const Case& c : cases) {
    LabelInputs in;
    in.jc = c.jc;
    in.suffix = c.suffix;
    in.ind_left = c.ind_left;
    in.ind_first_line = c.ind_first_line;
    in.ind_hanging = c.ind_hanging;
    in.tabs = c.tabs;
    in.default_tab_stop = c.default_tab;
    const LabelGeometry g = label_geometry(in, 200, 57.5f);
    EXPECT_EQ(g.x, c.x);
    EXPECT_EQ(g.end, c.end);
    EXPECT_EQ(g.text_start, c.text_start) << static_cast<int>(c.jc) << " " << static_cast<int>(c.suffix);
  }
}

TEST(LabelFormatting, MarkThenLevelProperties) {
  LabelInputs in;
  in.mark_props.family = "Mark Font";
  in.mark_props.render_size = 22;
  in.mark_props.nominal_size = 22;
  in.mark_props.color = 0x123456;
  in.mark_color = "AUTO";  // ignored on the mark
  RunProps p = label_run_props(in);
  EXPECT_EQ(p.color, 0x123456u);
  EXPECT_FALSE(p.highlight);

  in.mark_color = "FF8000";
  in.mark_shading_fill = "00FF00";
  p = label_run_props(in);
  EXPECT_EQ(p.color, 0x0080FFu);  // red in the low byte
  EXPECT_EQ(p.highlight, std::optional<PackedRgb>(0x00FF00u));
  in.mark_highlight = 0x00FFFF;  // a known highlight wins over shading
  EXPECT_EQ(label_run_props(in).highlight, std::optional<PackedRgb>(0x00FFFFu));
  in.mark_highlight.reset();
  in.mark_shading_fill = "auto";
  EXPECT_FALSE(label_run_props(in).highlight);
  in.mark_shading_fill = "red";
  EXPECT_EQ(label_run_props(in).highlight, std::optional<PackedRgb>(0u));

  const std::pair<std::string, std::uint32_t> sizes[] = {
      {"1", 2},  {"5000", 3276}, {"12pt", 22}, {"+30", 30},
      {"+", 22}, {"", 22},       {"-4", 22},   {"99999999999999", 3276}};
  for (const auto& [text, size] : sizes) {
    in.level = LevelRunProps{};
    in.level->size = text;
    p = label_run_props(in);
    EXPECT_EQ(p.render_size, size) << text;
    EXPECT_EQ(p.nominal_size, size) << text;
  }
  in.level =
      LevelRunProps{std::string("Symbol"), true, std::nullopt, true, std::nullopt, std::string("auto")};
  p = label_run_props(in);
  EXPECT_EQ(p.family, "Symbol");
  EXPECT_TRUE(p.bold);
  EXPECT_FALSE(p.italic);
  EXPECT_TRUE(p.strike);
  EXPECT_EQ(p.color, 0u);  // "auto" on the level is black
}

TEST(LabelRunTest, BuildAndPlace) {
  if (!layout_test::installed("DejaVu Sans")) GTEST_SKIP() << "DejaVu Sans not installed";
  LayoutFonts fonts = layout_test::system_fonts();
  LabelInputs in = label_inputs(720, 360);
  in.mark_props.family = "DejaVu Sans";
  in.mark_props.render_size = 24;
  in.mark_props.nominal_size = 24;
  in.mark_shading_fill = "FFFF00";
  std::optional<LabelRun> label = build_label_run(fonts, in);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text, "1.");
  EXPECT_EQ(label->family, "DejaVu Sans");
  ASSERT_EQ(label->glyphs.size(), 2u);
  // "1" (1303 units) and "." (651 units) at 24 half-points.
  const float width = 152.695312f + 76.2890625f;
  EXPECT_FLOAT_EQ(label->end - label->x, width);
  EXPECT_EQ(label->x, 360.0f);
  EXPECT_EQ(label->text_start, 720.0f);

  std::vector<PositionedGlyph> glyphs;
  std::vector<FillRect> rects;
  const PlacedLabel placed = place_label_run(*label, glyphs, rects, 1440, 2000, 2200, 0.5f);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], (FillRect{1, 0x00FFFF, 1800, 2000, label->end - label->x, 1.0f, 1}));
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(glyphs[0].x, 1800.0f);
  EXPECT_EQ(glyphs[0].y, 2200.0f);
  EXPECT_EQ(placed.x0, 1800.0f);
  EXPECT_EQ(placed.x1, 1440 + label->end);
  EXPECT_EQ(placed.text_start, 2160.0f);
  EXPECT_EQ(placed.top, 2000.0f);
  EXPECT_EQ(placed.baseline, 2200.0f);

  in.text.clear();
  EXPECT_FALSE(build_label_run(fonts, in));
}

TEST(LabelRunTest, SymbolFontBulletsNoFaceShowsBecomeOrdinarySymbols) {
  if (!layout_test::installed("DejaVu Sans")) GTEST_SKIP() << "DejaVu Sans not installed";
  struct Case {
    const char* text;
    const char* shown;
  };
  // U+F0B7, U+F0A7, U+F0D8, U+F0FC and U+F076 of the symbol fonts become their
  // ordinary symbols; Symbol's minus U+F02D a minus, any other one (U+F06E) a
  // plain bullet; plain text is left alone.
  const Case cases[] = {
      {"\xEF\x82\xB7", "\xE2\x80\xA2"}, {"\xEF\x82\xA7", "\xE2\x96\xAA"},
      {"\xEF\x83\x98", "\xE2\x96\xB6"}, {"\xEF\x83\xBC", "\xE2\x9C\x93"},
      {"\xEF\x81\xB6", "\xE2\x97\x86"}, {"\xEF\x80\xAD", "\xE2\x88\x92"},
      {"\xEF\x81\xAE", "\xE2\x80\xA2"}, {"o", "o"},
  };
  for (const Case& c : cases) {
    LayoutFonts fonts = layout_test::system_fonts();
    LabelInputs in = label_inputs(720, 360);
    in.bullet = true;
    in.text = c.text;
    in.mark_props.family = "DejaVu Sans";
    in.mark_props.render_size = 24;
    in.level = LevelRunProps{};
    in.level->ascii_font = "Wingdings";
    const std::optional<LabelRun> label = build_label_run(fonts, in);
    ASSERT_TRUE(label) << c.text;
    EXPECT_EQ(label->text, c.shown);
    ASSERT_EQ(label->glyphs.size(), 1u) << c.shown;
    EXPECT_NE(label->glyphs[0].glyph_id, 0u) << c.shown;
    EXPECT_GT(label->end - label->x, 0.0f) << c.shown;
  }
}

TEST(LabelRunTest, LabelCharactersItsFaceLacksAreDrawnAsWrittenInAFaceThatHasThem) {
  std::vector<std::uint8_t> dejavu = layout_test::installed_bytes("DejaVu Sans");
  if (dejavu.empty()) GTEST_SKIP() << "DejaVu Sans not installed";
  struct Case {
    const char* text;
    bool bullet;
  };
  // Ballot boxes of task lists, a check mark and a numbered label with a
  // star: none of them is in the text face, none of them is a symbol-font
  // character, so each keeps its characters.
  const Case cases[] = {
      {"\xE2\x98\x90", true}, {"\xE2\x98\x92", true}, {"\xE2\x9C\x94", true}, {"1\xE2\x98\x85", false}};
  for (const Case& c : cases) {
    LayoutFonts fonts = layout_test::system_fonts();
    const std::vector<std::uint8_t> text_face = layout_test::with_character_map(dejavu, {U'a', U'1'});
    ASSERT_TRUE(fonts::add_embedded_font_named(fonts.font_db, text_face, "Text Only", "TextOnly"));
    LabelInputs in = label_inputs(720, 360);
    in.text = c.text;
    in.bullet = c.bullet;
    in.mark_props.family = "Text Only";
    in.mark_props.render_size = 24;
    const std::optional<LabelRun> label = build_label_run(fonts, in);
    ASSERT_TRUE(label) << c.text;
    EXPECT_EQ(label->text, c.text);
    EXPECT_NE(label->family, "Text Only") << c.text;
    ASSERT_FALSE(label->glyphs.empty()) << c.text;
    for (const PositionedGlyph& glyph : label->glyphs) EXPECT_NE(glyph.glyph_id, 0u) << c.text;
    EXPECT_GT(label->end - label->x, 0.0f) << c.text;
  }
}

TEST(LabelRunTest, SymbolFontBulletStaysWhenAFaceOfThatNameShowsIt) {
  std::vector<std::uint8_t> dejavu = layout_test::installed_bytes("DejaVu Sans");
  if (dejavu.empty()) GTEST_SKIP() << "DejaVu Sans not installed";
  LayoutFonts fonts = layout_test::system_fonts();
  const std::vector<std::uint8_t> symbol = layout_test::with_character_map(std::move(dejavu), {U'\uF0B7'});
  ASSERT_TRUE(fonts::add_embedded_font_named(fonts.font_db, symbol, "Symbol", "Symbol"));
  LabelInputs in = label_inputs(720, 360);
  in.text = "\xEF\x82\xB7";
  in.mark_props.family = "DejaVu Sans";
  in.mark_props.render_size = 24;
  in.level = LevelRunProps{};
  in.level->ascii_font = "Symbol";
  const std::optional<LabelRun> label = build_label_run(fonts, in);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text, in.text);
  EXPECT_EQ(label->family, "Symbol");
  ASSERT_EQ(label->glyphs.size(), 1u);
  EXPECT_EQ(label->glyphs[0].face_key(), "Symbol");
  EXPECT_EQ(label->glyphs[0].glyph_id, 1u);
}

}  // namespace

namespace {

// Fresh system fonts with DejaVu Sans resolved, for the tests of the shaped
// text cache; skipped where DejaVu Sans is not installed.
class DejaVuShapedTextCache : public testing::Test {
 protected:
  void SetUp() override {
    if (!layout_test::installed("DejaVu Sans")) GTEST_SKIP() << "DejaVu Sans not installed";
    fonts = layout_test::system_fonts();
    face = velm_layout::resolve_font_with_fallback(fonts, layout_test::request("DejaVu Sans"));
    ASSERT_NE(face, nullptr);
  }

  velm_layout::LayoutFonts fonts;
  const velm_text::ShapingFace* face = nullptr;
};

TEST_F(DejaVuShapedTextCache, GivesWhatShapingGivesAndStaysBounded) {
  const velm_text::ShapedRun direct = velm_text::shape_run(*face, "Tiếng", 24, {velm_text::kKernOn});
  velm_text::ShapedRun uncached;
  const velm_text::ShapedRun& first =
      shape_cached(fonts.shaped_texts, *face, "DejaVuSans", "Tiếng", 24, uncached);
  EXPECT_EQ(first.glyphs, direct.glyphs);
  EXPECT_EQ(first.exact_width, direct.exact_width);
  EXPECT_EQ(fonts.shaped_texts.entries.size(), 1u);
  // The same text at another size is another entry; the same again is not.
  EXPECT_NE(shape_cached(fonts.shaped_texts, *face, "DejaVuSans", "Tiếng", 48, uncached).exact_width,
            direct.exact_width);
  shape_cached(fonts.shaped_texts, *face, "DejaVuSans", "Tiếng", 24, uncached);
  EXPECT_EQ(fonts.shaped_texts.entries.size(), 2u);
  // Long texts are shaped into the caller's storage and not kept.
  const std::string long_text(kShapeCacheMaxText + 1, 'x');
  const velm_text::ShapedRun& long_run =
      shape_cached(fonts.shaped_texts, *face, "DejaVuSans", long_text, 24, uncached);
  EXPECT_EQ(&long_run, &uncached);
  EXPECT_EQ(long_run.glyphs.size(), long_text.size());
  EXPECT_EQ(fonts.shaped_texts.entries.size(), 2u);
  // A cache full of distinct texts starts afresh instead of growing.
  for (std::size_t i = 0; i <= kShapeCacheMaxEntries; ++i) {
    shape_cached(fonts.shaped_texts, *face, "DejaVuSans", std::to_string(i), 24, uncached);
  }
  EXPECT_LE(fonts.shaped_texts.entries.size(), kShapeCacheMaxEntries);
}

// A short text is kept under its face, its size and its text: keys that
// differ in any one part (past the first eight bytes of the text too, or
// only in its length) are entries of their own, and each is found again.
TEST_F(DejaVuShapedTextCache, KeepsEachFaceSizeAndTextApart) {
  const struct {
    const char* face_key;
    std::string_view text;
    std::uint32_t size;
  } keys[] = {
      {"DejaVuSans", "abcdefghi", 24},  {"DejaVuSans", "abcdefghj", 24}, {"DejaVuSans", "abcdefgh", 24},
      {"DejaVuSans", "abcdefghij", 24}, {"DejaVuSans", "abcdefghi", 26}, {"OtherKey", "abcdefghi", 24},
      {"DejaVuSans", "", 24},           {"DejaVuSans", "a", 24},         {"DejaVuSans", "b", 24},
  };
  velm_layout::ShapedTextCache& cache = fonts.shaped_texts;
  velm_text::ShapedRun uncached;
  std::vector<const velm_text::ShapedRun*> runs;
  for (const auto& key : keys) {
    runs.push_back(&shape_cached(cache, *face, key.face_key, key.text, key.size, uncached));
    EXPECT_EQ(cache.entries.size(), runs.size()) << key.face_key << " " << key.text << " " << key.size;
  }
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    EXPECT_EQ(&shape_cached(cache, *face, keys[i].face_key, keys[i].text, keys[i].size, uncached), runs[i])
        << keys[i].face_key << " " << keys[i].text << " " << keys[i].size;
  }
  EXPECT_EQ(cache.entries.size(), std::size(keys));
}

// Characters as a paragraph counts them, over the byte runs the counting
// takes in steps (sixty-four, sixteen and eight plain bytes) and the bytes
// it decodes one by one; a short text's entry counts the same.
struct CountedText {
  std::string text;
  std::size_t characters;
};

std::vector<CountedText> counted_texts() {
  const std::string plain16(16, 'a');
  return {
      {"", 0},
      {"a", 1},
      {plain16, 16},
      {plain16 + "b", 17},
      {plain16 + plain16 + "abcdefgh", 40},
      {std::string(15, 'a') + "\u00E9" + std::string(16, 'b'), 32},  // two bytes across a step
      {std::string(16, 'a') + "\u00E9" + std::string(7, 'b'), 24},
      {std::string(7, 'a') + "\u6F22" + std::string(20, 'b'), 28},
      {"e\u0301t", 3},                     // a combining mark is a character
      {"\xF0\x9F\x98\x80" + plain16, 17},  // four bytes
      {"ab\xFF"
       "cd",
       5},                                      // a byte that begins no character
      {std::string(17, 'a') + "\xE2\x82", 19},  // a character cut short
      {"\x80\x80\x80", 3},                      // continuation bytes on their own
      {std::string(64, 'a'), 64},
      {std::string(64, 'a') + "\u00E9", 65},
      {std::string(63, 'a') + "\u00E9" + std::string(64, 'b'), 128},  // two bytes across a wide step
      {std::string(130, 'a') + "\xE2\x82", 132},                      // cut short after two wide steps
      {std::string(40, 'a') + "\xFF" + std::string(100, 'b'), 141},
  };
}

TEST(ShapedTextCache, CountsCharactersAsTheParagraphDoes) {
  for (const auto& c : counted_texts()) {
    EXPECT_EQ(character_count(c.text), c.characters) << c.text;
  }
  // A character of two bytes anywhere in a text of several wide steps.
  for (std::size_t at = 0; at <= 200; ++at) {
    const std::string text = std::string(at, 'a') + "\u00E9" + std::string(200 - at, 'b');
    EXPECT_EQ(character_count(text), 201u) << "at " << at;
  }
}

// A short text's entry counts its characters as the paragraph does.
TEST_F(DejaVuShapedTextCache, ShortTextEntriesCountCharactersAsTheParagraphDoes) {
  for (const auto& c : counted_texts()) {
    if (c.text.size() > kShapeCacheMaxText) continue;
    // Counted when the entry is made, and found again with it.
    for (int again = 0; again < 2; ++again) {
      const PlacedShortText placed =
          placed_short_text(fonts.shaped_texts, *face, "DejaVuSans", c.text, 24, 1, 0);
      EXPECT_EQ(placed.characters, c.characters) << c.text;
      EXPECT_EQ(find_placed_short_text(fonts.shaped_texts, "DejaVuSans", c.text, 24, 1, 0).characters,
                c.characters)
          << c.text;
    }
  }
}

// Single spaces and other one-byte texts between words, in one look and
// others: each lookup gives the very placing the cache holds for that
// face, size, text and look, never the one found just before for another.
TEST_F(DejaVuShapedTextCache, OneByteTextsBetweenWordsGiveTheirOwnPlacing) {
  velm_layout::ShapedTextCache& cache = fonts.shaped_texts;
  const struct {
    const char* face_key;
    std::string_view text;
    std::uint32_t size;
    float scale;
    float spacing;
  } lookups[] = {
      {"DejaVuSans", " ", 24, 1, 0},    {"DejaVuSans", "word", 24, 1, 0}, {"DejaVuSans", " ", 24, 1, 0},
      {"DejaVuSans", " ", 24, 1, 0},    {"OtherKey", " ", 24, 1, 0},      {"DejaVuSans", " ", 26, 1, 0},
      {"DejaVuSans", " ", 24, 1.5f, 0}, {"DejaVuSans", " ", 24, 1, 12},   {"DejaVuSans", " ", 24, 1, -0.0f},
      {"DejaVuSans", "a", 24, 1, 0},    {"DejaVuSans", "-", 24, 1, 0},    {"DejaVuSans", "a", 24, 1, 0},
      {"DejaVuSans", " ", 24, 1, 0},    {"DejaVuSans", "ab", 24, 1, 0},   {"DejaVuSans", "a", 24, 1, 0},
  };
  for (std::size_t i = 0; i < std::size(lookups); ++i) {
    const auto& l = lookups[i];
    const PlacedShortText placed =
        placed_short_text(cache, *face, l.face_key, l.text, l.size, l.scale, l.spacing);
    const PlacedShortText held =
        find_placed_short_text(cache, l.face_key, l.text, l.size, l.scale, l.spacing);
    ASSERT_NE(held.placement, nullptr) << "lookup " << i;
    EXPECT_EQ(placed.run, held.run) << "lookup " << i;
    EXPECT_EQ(placed.placement, held.placement) << "lookup " << i;
    EXPECT_EQ(placed.characters, character_count(l.text)) << "lookup " << i;
    const velm_text::ShapedRun whole = velm_text::shape_run(*face, l.text, l.size, {velm_text::kKernOn});
    EXPECT_EQ(placed.run->glyphs, whole.glyphs) << "lookup " << i;
  }
}

// The one-byte text found last points into the cache that found it: a
// copy of the cache finds its own, and a cache that starts afresh finds
// the text again in its new entries.
TEST_F(DejaVuShapedTextCache, TheLastOneByteTextStaysWithItsCache) {
  velm_layout::ShapedTextCache copy;
  {
    velm_layout::ShapedTextCache original;
    ASSERT_NE(placed_short_text(original, *face, "DejaVuSans", " ", 24, 1, 0).placement, nullptr);
    copy = original;
  }
  const PlacedShortText in_copy = placed_short_text(copy, *face, "DejaVuSans", " ", 24, 1, 0);
  EXPECT_EQ(in_copy.placement, find_placed_short_text(copy, "DejaVuSans", " ", 24, 1, 0).placement);
  ASSERT_NE(in_copy.placement, nullptr);
  EXPECT_EQ(in_copy.placement->glyphs.size(), 1u);

  velm_layout::ShapedTextCache& cache = fonts.shaped_texts;
  ASSERT_NE(placed_short_text(cache, *face, "DejaVuSans", " ", 24, 1, 0).placement, nullptr);
  velm_text::ShapedRun uncached;
  for (std::size_t i = 0; i <= kShapeCacheMaxEntries; ++i) {
    shape_cached(cache, *face, "DejaVuSans", std::to_string(i), 24, uncached);
  }
  ASSERT_LT(cache.entries.size(), kShapeCacheMaxEntries);
  const PlacedShortText again = placed_short_text(cache, *face, "DejaVuSans", " ", 24, 1, 0);
  EXPECT_EQ(again.placement, find_placed_short_text(cache, "DejaVuSans", " ", 24, 1, 0).placement);
  ASSERT_NE(again.placement, nullptr);
  EXPECT_EQ(again.placement->glyphs.size(), 1u);
}

// Short words placed in one look and another, again and again: every
// placing is what placing the shaped text gives, bit for bit, a placing
// handed out stays as it was while others are made, and a word in more
// looks than are kept is left to its caller to place.
TEST_F(DejaVuShapedTextCache, ShortTextsArePlacedAsShapingPlacesThem) {
  velm_layout::ShapedTextCache& cache = fonts.shaped_texts;
  struct Look {
    float scale;
    float spacing;
  };
  // Kerned pairs, a mark on a letter, a character the face lacks, and a
  // right-to-left word (its clusters run backwards).
  const std::vector<std::string> words = {"AVATAR", "Tiếng", "e\u0301t\u6F22", "\u05E9\u05DC\u05D5\u05DD",
                                          " "};
  const std::vector<Look> looks = {{1.0f, 0.0f},  {1.5f, 0.0f}, {1.0f, 12.0f}, {1.0f, 0.0f},
                                   {1.0f, -0.0f}, {0.5f, 3.0f}, {1.0f, 12.0f}, {2.0f, 1.0f},
                                   {2.0f, 2.0f},  {2.0f, 3.0f}, {1.5f, 0.0f},  {1.0f, 0.0f}};
  struct Handed {
    const ShortPlacement* placement;
    std::vector<PieceGlyph> glyphs;
    std::vector<float> advances;
  };
  std::vector<Handed> handed;
  for (const std::string& word : words) {
    const velm_text::ShapedRun whole = velm_text::shape_run(*face, word, 24, {velm_text::kKernOn});
    std::vector<Look> kept_looks;
    for (std::size_t l = 0; l < looks.size(); ++l) {
      const Look look = looks[l];
      const std::string label = word + " look " + std::to_string(l);
      const PlacedShortText placed =
          placed_short_text(cache, *face, "DejaVuSans", word, 24, look.scale, look.spacing);
      ASSERT_NE(placed.run, nullptr) << label;
      EXPECT_EQ(placed.run->glyphs, whole.glyphs) << label;
      const bool known = std::any_of(kept_looks.begin(), kept_looks.end(), [&](const Look& kept) {
        return std::bit_cast<std::uint32_t>(kept.scale) == std::bit_cast<std::uint32_t>(look.scale) &&
               std::bit_cast<std::uint32_t>(kept.spacing) == std::bit_cast<std::uint32_t>(look.spacing);
      });
      if (placed.placement == nullptr) {
        EXPECT_FALSE(known) << label;
        EXPECT_EQ(kept_looks.size(), 1 + kShortPlacementsKept) << label;
        continue;
      }
      if (!known) kept_looks.push_back(look);
      const ShortPlacement& at = *placed.placement;
      ASSERT_EQ(at.glyphs.size(), whole.glyphs.size()) << label;
      ASSERT_EQ(at.advances.size(), whole.glyphs.size()) << label;
      float pen = 0;
      bool missing = false;
      bool ordered = true;
      for (std::size_t g = 0; g < whole.glyphs.size(); ++g) {
        const GlyphPlace place =
            place_glyph(whole.glyphs[g], 24, face->units_per_em(), look.scale, look.spacing, pen);
        EXPECT_EQ(at.glyphs[g].glyph_id, whole.glyphs[g].glyph_id) << label << " glyph " << g;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(at.glyphs[g].x), std::bit_cast<std::uint32_t>(place.x))
            << label << " glyph " << g;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(at.advances[g]), std::bit_cast<std::uint32_t>(place.advance))
            << label << " glyph " << g;
        pen += place.advance;
        missing |= whole.glyphs[g].glyph_id == 0;
        if (g > 0 && whole.glyphs[g].cluster < whole.glyphs[g - 1].cluster) ordered = false;
      }
      EXPECT_EQ(std::bit_cast<std::uint32_t>(at.pen), std::bit_cast<std::uint32_t>(pen)) << label;
      EXPECT_EQ(at.missing, missing) << label;
      EXPECT_EQ(at.ordered, ordered) << label;
      handed.push_back({placed.placement, at.glyphs, at.advances});
    }
  }
  EXPECT_TRUE(placed_short_text(cache, *face, "DejaVuSans", "e\u0301t\u6F22", 24, 1, 0).placement->missing);
  EXPECT_TRUE(placed_short_text(cache, *face, "DejaVuSans", "\u6F22", 24, 1, 0).placement->missing);
  EXPECT_FALSE(placed_short_text(cache, *face, "DejaVuSans", "\u05E9\u05DC", 24, 1, 0).placement->ordered);
  for (const Handed& h : handed) {
    EXPECT_EQ(h.placement->glyphs, h.glyphs);
    EXPECT_EQ(h.placement->advances, h.advances);
  }
  // A long text is not placed here.
  EXPECT_EQ(
      placed_short_text(cache, *face, "DejaVuSans", std::string(kShapeCacheMaxText + 1, 'x'), 24, 1, 0).run,
      nullptr);
}

// A word typed key by key while it is still short, other words measured
// between the keys: every answer is what shaping the whole text gives, and
// from `kReshapedShortText` bytes on each key shapes the word from the one
// before, kept among a few recent texts.
TEST_F(DejaVuShapedTextCache, ShortWordsTypedIntoGiveWhatShapingGives) {
  velm_layout::ShapedTextCache& cache = fonts.shaped_texts;
  velm_text::ShapedRun uncached;
  auto expect_shaping = [&](const std::string& text, const std::string& label) {
    const velm_text::ShapedRun& cached = shape_cached(cache, *face, "DejaVuSans", text, 24, uncached);
    const velm_text::ShapedRun whole = velm_text::shape_run(*face, text, 24, {velm_text::kKernOn});
    EXPECT_EQ(cached.glyphs, whole.glyphs) << label;
    EXPECT_EQ(cached.total_advance, whole.total_advance) << label;
    EXPECT_EQ(cached.exact_width, whole.exact_width) << label;
    EXPECT_EQ(cached.width, whole.width) << label;
  };
  std::string typed;
  const std::string rest = "The";
  std::size_t reshaped_keys = 0;
  while (typed.size() + rest.size() < kShapeCacheMaxText) {
    typed.push_back("AVTfiloé"[typed.size() % 8]);
    const std::string word = typed + rest;
    const std::string label = "key " + std::to_string(typed.size()) + ": " + word;
    expect_shaping(word, label);
    // The word as another word shaped between its keys, and a word shaped
    // again with its first letter changed.
    expect_shaping("Zz" + word.substr(2), label + " changed at its start");
    expect_shaping("Yesterday", label + " a short word");
    const bool from_the_last_key =
        std::any_of(cache.recent_short_texts.begin(), cache.recent_short_texts.end(),
                    [&](const RecentShortShaping& recent) {
                      return recent.shaping.text == word && recent.shaping.kept_glyphs > 0;
                    });
    if (word.size() > kReshapedShortText) reshaped_keys += from_the_last_key ? 1 : 0;
    EXPECT_LE(cache.recent_short_texts.size(), kRecentShortTextsKept) << label;
  }
  EXPECT_GT(reshaped_keys, 0u);
}

// A long word typed into key by key, with other long words measured
// between the keys: every answer is what shaping the whole text gives, the
// word's shaping is carried from key to key, and only a few long texts
// are kept.
TEST_F(DejaVuShapedTextCache, EditedLongTextsGiveWhatShapingGives) {
  velm_layout::ShapedTextCache& cache = fonts.shaped_texts;
  velm_text::ShapedRun uncached;
  auto expect_shaping = [&](const std::string& text, std::uint32_t size, const std::string& label) {
    const velm_text::ShapedRun& cached = shape_cached(cache, *face, "DejaVuSans", text, size, uncached);
    const velm_text::ShapedRun whole = velm_text::shape_run(*face, text, size, {velm_text::kKernOn});
    EXPECT_EQ(cached.glyphs, whole.glyphs) << label;
    EXPECT_EQ(cached.exact_width, whole.exact_width) << label;
    EXPECT_EQ(cached.size, size) << label;
  };
  std::string word = "AVATARWaterfallsTypographyOfficeAffiliationYesterday\u00ADTomorrowQuarterly";
  const std::string other = "Konstantinopolitanischerdudelsackpfeifenmachergesellschaftsteuer";
  std::size_t kept = 0;
  for (int key = 0; key < 120; ++key) {
    word.insert(word.size() / 2, 1, static_cast<char>("AVTfilo"[key % 7]));
    expect_shaping(word, 24, "key " + std::to_string(key));
    const auto carried = std::find_if(cache.long_texts.begin(), cache.long_texts.end(),
                                      [&](const LongShaping& long_text) { return long_text.size == 24; });
    ASSERT_NE(carried, cache.long_texts.end());
    kept += carried->shaping.kept_glyphs;
    // The same word at another size and another word are kept apart.
    if (key % 10 == 0) {
      expect_shaping(word, 30, "key " + std::to_string(key) + " at 15 points");
      expect_shaping(other + std::to_string(key), 24, "other word " + std::to_string(key));
    }
  }
  EXPECT_GT(kept, 60u * word.size());
  EXPECT_LE(cache.long_texts.size(), kLongShapingsKept);
  // A text past the bound is shaped whole and not kept.
  const std::string huge(kLongShapingMaxText + 1, 'x');
  const std::size_t kept_texts = cache.long_texts.size();
  EXPECT_EQ(shape_cached(cache, *face, "DejaVuSans", huge, 24, uncached).glyphs.size(), huge.size());
  EXPECT_TRUE(std::none_of(
      cache.long_texts.begin(), cache.long_texts.end(),
      [&](const LongShaping& long_text) { return long_text.shaping.text.size() > huge.size() - 1; }));
  EXPECT_EQ(cache.long_texts.size(), kept_texts);
}

// A long word edited key by key, its glyphs placed with one scale and
// spacing and then another: every placement is what placing the whole
// shaped text gives, bit for bit, and the glyphs an edit is said to have
// left are the ones placed before it.
TEST_F(DejaVuShapedTextCache, EditedLongTextsArePlacedAsTheWholeTextIs) {
  velm_layout::ShapedTextCache& cache = fonts.shaped_texts;
  std::string word = "AVATARWaterfallsTypographyOfficeAffiliationYesterday\u00ADTomorrowQuarterly";
  struct Key {
    std::size_t at;
    std::string typed;
    float scale;
    float spacing;
  };
  std::vector<Key> keys;
  for (int key = 0; key < 60; ++key) {
    // A character the face lacks (CJK) and a mark now and then, and a
    // change of scale or spacing every twentieth key.
    const std::string typed = key % 17 == 5   ? "\u6F22"
                              : key % 11 == 3 ? "\u0301"
                                              : std::string(1, "AVTfilo"[key % 7]);
    keys.push_back({static_cast<std::size_t>(key * 7 % 50) + 10, typed, key < 20 ? 1.0f : 1.5f,
                    key < 40 ? 0.0f : 12.0f});
  }
  keys.push_back({0, "", 1.5f, 12.0f});  // the same text again
  std::vector<float> earlier_x;
  std::vector<float> earlier_advances;
  std::uint64_t earlier_version = 0;
  std::size_t keys_keeping = 0;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const Key& key = keys[k];
    word.insert(key.at, key.typed);
    const std::string label = "key " + std::to_string(k);
    const LongShaping* kept = placed_long_text(cache, *face, "DejaVuSans", word, 24, key.scale, key.spacing);
    ASSERT_NE(kept, nullptr) << label;
    const velm_text::ShapedRun whole = velm_text::shape_run(*face, word, 24, {velm_text::kKernOn});
    ASSERT_EQ(kept->shaping.run.glyphs, whole.glyphs) << label;
    const LongPlacement& placed = kept->placement;
    float pen = 0;
    std::size_t missing = whole.glyphs.size();
    std::size_t unordered = whole.glyphs.size();
    ASSERT_EQ(placed.x.size(), whole.glyphs.size()) << label;
    ASSERT_EQ(placed.pens.size(), whole.glyphs.size() + 1) << label;
    for (std::size_t g = 0; g < whole.glyphs.size(); ++g) {
      const GlyphPlace place =
          place_glyph(whole.glyphs[g], 24, face->units_per_em(), key.scale, key.spacing, pen);
      ASSERT_EQ(placed.pens[g], pen) << label << " glyph " << g;
      ASSERT_EQ(placed.x[g], place.x) << label << " glyph " << g;
      ASSERT_EQ(placed.advances[g], place.advance) << label << " glyph " << g;
      pen += place.advance;
      if (whole.glyphs[g].glyph_id == 0) missing = std::min(missing, g);
      if (g > 0 && whole.glyphs[g].cluster < whole.glyphs[g - 1].cluster) unordered = std::min(unordered, g);
    }
    EXPECT_EQ(placed.pens.back(), pen) << label;
    EXPECT_EQ(placed.first_missing, missing) << label;
    EXPECT_EQ(placed.first_unordered, unordered) << label;
    // Versions: new for every text or placement, chained to the one before.
    if (key.typed.empty()) {
      EXPECT_EQ(kept->version, earlier_version) << label;
    } else {
      EXPECT_NE(kept->version, earlier_version) << label;
      if (kept->earlier_version == earlier_version) {
        ASSERT_LE(kept->same_glyphs, std::min(earlier_x.size(), placed.x.size())) << label;
        const auto same = static_cast<std::ptrdiff_t>(kept->same_glyphs);
        keys_keeping += kept->same_glyphs > 0 ? 1 : 0;
        EXPECT_TRUE(std::equal(earlier_x.begin(), earlier_x.begin() + same, placed.x.begin())) << label;
        EXPECT_TRUE(
            std::equal(earlier_advances.begin(), earlier_advances.begin() + same, placed.advances.begin()))
            << label;
      }
    }
    earlier_x = placed.x;
    earlier_advances = placed.advances;
    earlier_version = kept->version;
  }
  // Most keys left glyphs before their edit where they were.
  EXPECT_GT(keys_keeping, keys.size() / 2);
  EXPECT_EQ(placed_long_text(cache, *face, "DejaVuSans", "short", 24, 1, 0), nullptr);
}

}  // namespace
