/*
 * Checks font parsing against fonts installed on the machine, and against copies of them whose
 * table fields are overwritten in memory. Bytes come from the fixtures by family name and go
 * either straight to the reader, or through face_of when the test needs a finished face. Patched
 * offsets are relative to the start of a table, which table_offset finds first. A font that isn't
 * installed leads to a skipped test or row, not a failure.
 */
#include <gtest/gtest.h>

#include "font_fixtures.hpp"
#include "fonts/font_db.hpp"
#include "fonts/font_reader.hpp"

namespace {

// Builds the first face in the bytes, or null when the reader finds none, which is why callers
// assert the result before using it. The bytes are copied into shared storage for the face, so a
// test can go on patching its own vector and call this again for a fresh face.
fonts::SharedFontFace face_of(const std::vector<std::uint8_t>& bytes) {
  auto data = std::make_shared<const std::vector<std::uint8_t>>(bytes);
  auto infos = fonts::read_face_infos("mem", bytes);
  if (infos.empty()) return nullptr;
  return fonts::new_font_face(infos[0], data, std::nullopt);
}

// One row of expected values in font units. Descents are written as positive numbers, such as 483.
struct MetricsCase {
  std::string_view family;
  float ascender, descender, line_gap, win_ascent, win_descent, typo_ascender, typo_descender, typo_line_gap;
  std::uint16_t units_per_em;
  bool sans;
  bool vietnamese;  // checked with fc-list's charset query
};

TEST(FontFace, MetricsAndFlagsComeFromTheRawTables) {
  // Values read from the fonts' hhea, OS/2 and head tables by hand.
  const MetricsCase cases[] = {
      {"DejaVu Sans", 1901, 483, 0, 1901, 483, 1556, 492, 410, 2048, true, true},
      {"DejaVu Serif", 1901, 483, 0, 1901, 483, 1556, 492, 410, 2048, false, true},
      {"Liberation Sans", 1854, 434, 67, 1854, 434, 1491, 431, 307, 2048, true, true},
      {"Caladea", 900, 250, 0, 1050, 250, 900, 250, 0, 1000, false, false},
      {"Carlito", 1536, 512, 452, 1950, 550, 1536, 512, 452, 2048, true, true},
  };
  for (const MetricsCase& c : cases) {
    // A missing family only drops its own row. REQUIRE_FONT would skip the whole test here.
    const auto bytes = fonts_test::installed_bytes(c.family);
    if (bytes.empty()) continue;
    SCOPED_TRACE(std::string(c.family));
    auto face = face_of(bytes);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->ascender, c.ascender);
    EXPECT_EQ(face->descender, c.descender);
    EXPECT_EQ(face->line_gap, c.line_gap);
    EXPECT_EQ(face->win_ascent, c.win_ascent);
    EXPECT_EQ(face->win_descent, c.win_descent);
    EXPECT_EQ(face->typo_ascender, c.typo_ascender);
    EXPECT_EQ(face->typo_descender, c.typo_descender);
    EXPECT_EQ(face->typo_line_gap, c.typo_line_gap);
    EXPECT_EQ(face->units_per_em, c.units_per_em);
    EXPECT_EQ(face->sans, c.sans);
    EXPECT_EQ(face->has_vietnamese, c.vietnamese);
    // The same answer is expected for every row, so these flags have no column in the table.
    EXPECT_FALSE(face->cjk_code_page);
    EXPECT_FALSE(face->has_hangul);
    EXPECT_FALSE(face->has_han);
  }
}

TEST(FontFace, EastAsianCodePageNeedsAVersionedLongEnoughTable) {
  REQUIRE_FONT(caladea, "Caladea");
  const std::size_t os2 = *fonts_test::table_offset(caladea, "OS/2");
  std::vector<std::uint8_t> patched = caladea;
  // Bit 18 is 0x00040000, so in big-endian order only the byte at os2 + 79 changes, gaining 0x04.
  // The OR keeps the code pages already declared.
  fonts_test::put32(patched, os2 + 78, fonts_test::be32(patched, os2 + 78) | (1u << 18));  // code page 936
  auto face = face_of(patched);
  ASSERT_TRUE(face);
  EXPECT_TRUE(face->cjk_code_page);
  // The code-page bit set above stays in the bytes, so the version alone must turn the answer to
  // false.
  fonts_test::put16(patched, os2, 0);  // version 0 has no code-page fields
  face = face_of(patched);
  ASSERT_TRUE(face);
  EXPECT_FALSE(face->cjk_code_page);
}

TEST(FontFace, TypoMetricsFlagLeavesTheHheaLineMetrics) {
  REQUIRE_FONT(caladea, "Caladea");
  const std::size_t os2 = *fonts_test::table_offset(caladea, "OS/2");
  std::vector<std::uint8_t> patched = caladea;
  const auto fs_selection = static_cast<std::uint16_t>((patched[os2 + 62] << 8) | patched[os2 + 63]);
  // Clears bit 7 first, so the false case holds whatever the installed font ships with. Both
  // patches start from the original value and leave the other bits alone.
  fonts_test::put16(patched, os2 + 62, static_cast<std::uint16_t>(fs_selection & ~(1u << 7)));
  auto face = face_of(patched);
  ASSERT_TRUE(face);
  EXPECT_FALSE(face->use_typo_metrics);
  fonts_test::put16(patched, os2 + 62, static_cast<std::uint16_t>(fs_selection | (1u << 7)));
  face = face_of(patched);
  ASSERT_TRUE(face);
  EXPECT_TRUE(face->use_typo_metrics);
  EXPECT_EQ(face->ascender, 900);  // hhea, whatever the flag says
  EXPECT_EQ(face->win_ascent, 1050);
}

TEST(FontReader, StyleFromTheRawTables) {
  REQUIRE_FONT(caladea, "Caladea");
  const std::size_t os2 = *fonts_test::table_offset(caladea, "OS/2");
  std::vector<std::uint8_t> patched = caladea;
  fonts_test::put16(patched, os2 + 4, 600);       // usWeightClass
  // Replaces the whole field with 0x0200, which also clears its ITALIC and BOLD bits. Bold must
  // then follow from the weight of 600, and italic is expected without the ITALIC bit.
  fonts_test::put16(patched, os2 + 62, 1u << 9);  // fsSelection OBLIQUE
  auto infos = fonts::read_face_infos("mem", patched);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_TRUE(infos[0].bold);
  EXPECT_TRUE(infos[0].italic);
  EXPECT_EQ(infos[0].family, "Caladea");
  EXPECT_EQ(infos[0].postscript_name, "Caladea-Regular");
  EXPECT_FALSE(infos[0].alt_family);
  // One below the weight used above: 600 is bold and 599 is not, which fixes the threshold.
  fonts_test::put16(patched, os2 + 4, 599);
  EXPECT_FALSE(fonts::read_face_infos("mem", patched)[0].bold);
}

TEST(FontReader, RefusesNonSfntDataAndInsaneUnitsPerEm) {
  REQUIRE_FONT(caladea, "Caladea");
  const std::size_t head = *fonts_test::table_offset(caladea, "head");
  // Both edges of the accepted range are inclusive: 15 fails and 16 passes, 16384 passes and 16385
  // fails.
  const std::pair<std::uint16_t, bool> cases[] = {{0, false},    {15, false},    {16, true},    {1000, true},
                                                  {16384, true}, {16385, false}, {65535, false}};
  for (const auto& [units, accepted] : cases) {
    std::vector<std::uint8_t> patched = caladea;
    fonts_test::put16(patched, head + 18, units);
    EXPECT_EQ(fonts::ParsedFace::parse(patched, 0).has_value(), accepted) << units;
  }
  // Long enough that the refusal has to come from the content. The empty input below covers the
  // length.
  const std::vector<std::uint8_t> junk(2048, 0x5A);
  EXPECT_FALSE(fonts::ParsedFace::parse(junk, 0));
  EXPECT_FALSE(fonts::ParsedFace::parse({}, 0));
  EXPECT_FALSE(fonts::ParsedFace::parse(caladea, 1));  // past the single face
  // A PostScript Type 1 font is not an sfnt.
  const std::filesystem::path type1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
  // Checked only where this file can be read; elsewhere the step is passed over.
  if (auto bytes = fonts::read_font_file(type1)) {
    EXPECT_FALSE(fonts::ParsedFace::parse(*bytes, 0));
  }
}

TEST(FontReader, CharacterMapAndNames) {
  REQUIRE_FONT(sans, "DejaVu Sans");
  auto face = fonts::ParsedFace::parse(sans, 0);
  ASSERT_TRUE(face);
  EXPECT_NE(face->glyph_for_char(U'A'), 0u);
  EXPECT_NE(face->glyph_for_char(U'\u1EA1'), 0u);  // Vietnamese ạ
  // Glyph 0 is the missing-glyph slot, so it stands for an unmapped character. This code point
  // also lies above 16 bits.
  EXPECT_EQ(face->glyph_for_char(U'\U0010FFFD'), 0u);
  EXPECT_EQ(face->name_string(fonts::kNameFamily), "DejaVu Sans");
  EXPECT_EQ(face->name_string(fonts::kNamePostScript), "DejaVuSans");
  // An absent name id gives an empty string, not an error.
  EXPECT_EQ(face->name_string(999), "");
  EXPECT_EQ(face->face_count(), 1u);
}

}  // namespace
