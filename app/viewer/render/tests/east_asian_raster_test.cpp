// Chinese, Japanese and Korean words laid out and painted as a page: each
// word is drawn from a face that has its script, so it shows as ink rather
// than as blank space.

#include <gtest/gtest.h>

#include <string>

#include "../../../../libs/velm-layout/tests/page_fixture.hpp"
#include "velm_layout/pagination.hpp"
#include "viewer/render/page_raster.hpp"

namespace viewer::render {
namespace {

// Dark pixels inside the page rectangle (twips) at `scale`.
std::size_t ink_in(const Pixmap& pixmap, float x0, float y0, float x1, float y1, float scale) {
  std::size_t ink = 0;
  const auto clamp_x = [&](float v) {
    return std::min<std::uint32_t>(static_cast<std::uint32_t>(v * scale), pixmap.width());
  };
  const auto clamp_y = [&](float v) {
    return std::min<std::uint32_t>(static_cast<std::uint32_t>(v * scale), pixmap.height());
  };
  for (std::uint32_t y = clamp_y(y0); y < clamp_y(y1); ++y) {
    for (std::uint32_t x = clamp_x(x0); x < clamp_x(x1); ++x) {
      const PixelRgba p = pixmap.pixel(x, y);
      ink += p[0] < 128 && p[1] < 128 && p[2] < 128 ? 1 : 0;
    }
  }
  return ink;
}

TEST(EastAsianRaster, ChineseJapaneseAndKoreanWordsLeaveInkInTheirBoxes) {
  if (!layout_test::installed("WenQuanYi Micro Hei") && !layout_test::installed("Noto Sans CJK SC")) {
    GTEST_SKIP() << "no installed face with Han, kana and Hangul (scripts/install-deps.sh installs one)";
  }
  // The document's faces have no East-Asian glyphs and neither do the
  // well-known East-Asian families it could fall back to here.
  const char* words[] = {"中文汉字", "ひらがなカタカナ", "한국어낱말"};
  std::string body;
  for (const char* word : words) {
    body +=
        std::string(
            R"(<w:p><w:r><w:rPr><w:rFonts w:ascii="Times New Roman" w:eastAsia="SimSun"/></w:rPr><w:t>)") +
        word + "</w:t></w:r></w:p>";
  }
  auto loaded = layout_test::load_body(body);
  velm_layout::LayoutContext ctx = layout_test::context();
  const velm_layout::DocLayout laid =
      velm_layout::layout_parsed_body(loaded->doc, loaded->tree, ctx, {}, std::nullopt);
  ASSERT_EQ(laid.pages.size(), 1u);
  const FaceMap faces = velm_layout::snapshot_font_faces(ctx.fonts);
  constexpr float kScale = 96.0f / 1440.0f;
  auto pixmap = render_page_pixmap(laid, 0, faces, {}, RgbaF{1, 1, 1, 1}, {}, kScale);
  ASSERT_TRUE(pixmap);

  for (const char* word : words) {
    const velm_layout::LineBox* line = nullptr;
    const velm_layout::RunBox* run = nullptr;
    for (const velm_layout::LineBox& candidate : laid.lines) {
      for (const velm_layout::RunBox& box : candidate.runs) {
        if (candidate.text_of(box) == word) {
          line = &candidate;
          run = &box;
        }
      }
    }
    ASSERT_NE(run, nullptr) << word;
    ASSERT_GT(run->width, 0) << word;
    // Its glyphs are real ones, of a face that has them.
    std::size_t glyphs = 0;
    for (const velm_layout::PositionedGlyph& glyph : laid.pages[0].glyphs) {
      if (glyph.x < run->x || glyph.x >= run->x + run->width || glyph.y < line->top ||
          glyph.y > line->top + line->height) {
        continue;
      }
      ++glyphs;
      EXPECT_NE(glyph.glyph_id, 0u) << word;
      ASSERT_TRUE(faces.contains(glyph.face_key())) << word;
      const fonts::FontFace& face = *faces.at(glyph.face_key());
      EXPECT_TRUE(face.has_han && face.has_kana && face.has_hangul) << word << " in " << face.info.family;
    }
    EXPECT_GT(glyphs, 0u) << word;
    EXPECT_GT(ink_in(*pixmap, run->x, line->top, run->x + run->width, line->top + line->height, kScale), 20u)
        << word;
  }
}

}  // namespace
}  // namespace viewer::render
