/*
 * Shapes short texts with DejaVu Sans and compares glyph identifiers, clusters, advances and
 * widths with known values. Tests that need the font get it through REQUIRE_SHAPING_FACE and are
 * skipped where it is not installed. The expected numbers hold for that font's own glyph order and
 * advances, so they cannot be carried over to another face. The locale test changes process-wide
 * state and has to put it back before it ends.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "fonts/font_db.hpp"
#include "installed_fonts.hpp"
#include "velm_text/shape.hpp"

namespace {

using velm_text_test::installed_face;

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and has to
// leave the test itself. It expands to several statements, so it cannot be the body of an unbraced
// if.
#define REQUIRE_SHAPING_FACE(var, family) \
  auto var = installed_face(family);      \
  if (!var) GTEST_SKIP() << family << " not installed"

const velm_text::FeatureSetting kKernOff{{'k', 'e', 'r', 'n'}, 0, 0, 0xFFFFFFFFu};

struct WidthCase {
  std::string text;
  std::int64_t total;  // sum of the glyphs' hmtx advances, read from the font by hand
  // In twentieths of a point: total * 24 * 10 / 2048, so 11481 units give 1345.43 and a whole
  // width of 1345.
  std::int32_t width;  // at 24 half-points, 2048 units per em
  // The factor 240 / 2048 is 15 / 128, so these values are exact in binary and need no tolerance.
  float exact_width;
};

TEST(ShapeRun, WidthsMatchTheFontsAdvances) {
  REQUIRE_SHAPING_FACE(face, "DejaVu Sans");
  ASSERT_EQ(face->units_per_em(), 2048);
  const WidthCase cases[] = {
      {"Hello world", 11481, 1345, 1345.4296875f},
      {"Ti\u1EBFng Vi\u1EC7t", 10362, 1214, 1214.296875f},
      {"AV", 2802, 328, 328.359375f},
      {"x", 1212, 142, 142.03125f},
      {" ", 651, 76, 76.2890625f},
  };
  for (const WidthCase& c : cases) {
    const velm_text::ShapedRun run = velm_text::shape_run(*face, c.text, 24, {kKernOff});
    EXPECT_EQ(run.total_advance, c.total) << c.text;
    EXPECT_EQ(run.width, c.width) << c.text;
    EXPECT_EQ(run.exact_width, c.exact_width) << c.text;
    EXPECT_EQ(run.size, 24u);
  }
  // Glyph identifiers come from the character map, clusters are byte offsets.
  const velm_text::ShapedRun hello = velm_text::shape_run(*face, "Hello world", 24, {velm_text::kKernOn});
  // In this font these characters map to their code minus 29: H is 72 and gives 43, the space is
  // 32 and gives 3.
  const std::uint32_t ids[] = {43, 72, 79, 79, 82, 3, 90, 82, 85, 79, 71};
  ASSERT_EQ(hello.glyphs.size(), 11u);
  for (std::size_t i = 0; i < 11; ++i) {
    EXPECT_EQ(hello.glyphs[i].glyph_id, ids[i]);
    EXPECT_EQ(hello.glyphs[i].cluster, i);
  }
  // Kerning is applied when asked: DejaVu Sans kerns A against V.
  const velm_text::ShapedRun kerned = velm_text::shape_run(*face, "AV", 24, {velm_text::kKernOn});
  EXPECT_LT(kerned.total_advance, 2802);
}

TEST(ShapeRun, EmptyTextGivesAnEmptyRun) {
  REQUIRE_SHAPING_FACE(face, "DejaVu Sans");
  const velm_text::ShapedRun run = velm_text::shape_run(*face, "", 24, {velm_text::kKernOn});
  EXPECT_TRUE(run.glyphs.empty());
  EXPECT_EQ(run.total_advance, 0);
  EXPECT_EQ(run.width, 0);
  EXPECT_EQ(run.exact_width, 0.0f);
}

TEST(ShapeRun, SoftHyphenShowsAsAHyphen) {
  REQUIRE_SHAPING_FACE(face, "DejaVu Sans");
  const velm_text::ShapedRun run = velm_text::shape_run(*face, "co\u00ADop", 24, {kKernOff});
  ASSERT_EQ(run.glyphs.size(), 5u);
  EXPECT_EQ(run.glyphs[2].glyph_id, 16u);  // hyphen-minus
  EXPECT_EQ(run.glyphs[2].cluster, 2u);
  EXPECT_EQ(run.glyphs[3].cluster, 3u);  // one byte less than in the given text
  EXPECT_EQ(run.glyphs[4].cluster, 4u);

  // The no-break space shares its first byte, C2, with the soft hyphen (C2 AD), so a match on that
  // byte alone would damage it.
  EXPECT_EQ(velm_text::text_of(velm_text::replace_soft_hyphens("plain \xC2\xA0 text")),
            "plain \xC2\xA0 text");
  EXPECT_TRUE(std::holds_alternative<std::string_view>(velm_text::replace_soft_hyphens("no hyphen")));
  // The literal is split because the a would otherwise be read as another hex digit of \xAD.
  EXPECT_EQ(velm_text::text_of(velm_text::replace_soft_hyphens("\xC2\xAD"
                                                               "a\xC2\xAD\xC2\xAD")),
            "-a--");
}

TEST(ShapeRun, RightToLeftScriptsAreGuessed) {
  REQUIRE_SHAPING_FACE(face, "DejaVu Sans");
  const velm_text::ShapedRun hebrew = velm_text::shape_run(*face, "\u05E9\u05DC\u05D5\u05DD", 24, {});
  ASSERT_EQ(hebrew.glyphs.size(), 4u);
  // Each letter takes two bytes, so the last one, at offset 6, comes first and the one at offset 0
  // comes last.
  EXPECT_GT(hebrew.glyphs.front().cluster, hebrew.glyphs.back().cluster);  // visual order
  const velm_text::ShapedRun digits = velm_text::shape_run(*face, "123 abc", 24, {});
  ASSERT_EQ(digits.glyphs.size(), 7u);
  EXPECT_LT(digits.glyphs.front().cluster, digits.glyphs.back().cluster);
}

TEST(ShapeRun, CombiningMarksArePositionedOverTheirBase) {
  REQUIRE_SHAPING_FACE(face, "DejaVu Sans");
  const velm_text::ShapedRun run = velm_text::shape_run(*face, "e\u0301", 24, {});
  ASSERT_FALSE(run.glyphs.empty());
  // Either composed into one glyph or a zero-advance mark on the base.
  if (run.glyphs.size() == 2) {
    EXPECT_EQ(run.glyphs[1].x_advance, 0);
  }
  // The same total holds for both forms, since the mark adds no advance to the base.
  EXPECT_EQ(run.total_advance, 1260);
}

TEST(ShapeRun, ProcessLocaleDoesNotChangeResults) {
  REQUIRE_SHAPING_FACE(face, "DejaVu Sans");
  const std::string text = "Ti\u1EBFng Vi\u1EC7t ijs \u0130stanbul";
  const velm_text::ShapedRun before = velm_text::shape_run(*face, text, 22, {velm_text::kKernOn});
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied because a later setlocale call may overwrite the string that the query returned.
  const std::string saved = old != nullptr ? old : "C";
  // A failed setlocale leaves the locale as it was, so the skip has nothing to restore.
  if (std::setlocale(LC_ALL, "vi_VN.UTF-8") == nullptr && std::setlocale(LC_ALL, "C.UTF-8") == nullptr) {
    GTEST_SKIP() << "no other locale available";
  }
  const velm_text::ShapedRun after = velm_text::shape_run(*face, text, 22, {velm_text::kKernOn});
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(before.glyphs, after.glyphs);
  EXPECT_EQ(before.width, after.width);
}

TEST(ShapeRun, ShapingFacesNeedAParsedFace) {
  EXPECT_FALSE(velm_text::new_shaping_face(nullptr));
  auto broken = std::make_shared<fonts::FontFace>();
  broken->units_per_em = 1000;
  // A hundred filler bytes are no font, so a units_per_em that is set does not make the face
  // usable.
  broken->data = std::make_shared<const std::vector<std::uint8_t>>(100, 0x20);
  EXPECT_FALSE(velm_text::new_shaping_face(broken));
}

TEST(ShapeRun, WidthSaturatesAtExtremeSizes) {
  REQUIRE_SHAPING_FACE(face, "DejaVu Sans");
  std::string text(20000, 'W');
  // Even one unit per glyph would give 20000 * 4294967295 * 10 / 2048, about 4.2e11, far above the
  // 32-bit limit.
  const velm_text::ShapedRun run = velm_text::shape_run(*face, text, 0xFFFFFFFFu, {});
  EXPECT_EQ(run.width, std::numeric_limits<std::int32_t>::max());
}

}  // namespace
