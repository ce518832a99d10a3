// Glyph coverage kept between glyphs is the coverage drawn afresh: a laid-out
// page of mixed text (serif, sans, mono, CFF and CJK faces; bold, italic,
// sizes from 4.5 to 60 points; colours; light and dark paper) drawn without
// the cache, while filling it, from it, and with a budget so small that it
// is emptied again and again, comes out the same bytes every time.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <fmt/format.h>

#include "../../../../libs/velm-layout/tests/page_fixture.hpp"
#include "velm_layout/pagination.hpp"
#include "viewer/render/glyph_mask_cache.hpp"
#include "viewer/render/page_raster.hpp"

namespace viewer::render {
namespace {

struct MixedPage {
  std::unique_ptr<layout_test::Body> body;
  velm_layout::LayoutContext ctx;
  velm_layout::DocLayout laid;
  FaceMap faces;
};

// One run of `text` in `font` at `half_points`, with bold, italic and colour.
std::string run(std::string_view font, std::uint32_t half_points, bool bold, bool italic,
                std::string_view colour, std::string_view text) {
  return fmt::format(
      R"(<w:r><w:rPr><w:rFonts w:ascii="{0}" w:hAnsi="{0}" w:eastAsia="SimSun"/>{1}{2})"
      R"(<w:color w:val="{3}"/><w:sz w:val="{4}"/></w:rPr><w:t xml:space="preserve">{5}</w:t></w:r>)",
      font, bold ? "<w:b/>" : "", italic ? "<w:i/>" : "", colour, half_points, text);
}

MixedPage mixed_page() {
  MixedPage page;
  constexpr const char* kFonts[] = {"Times New Roman", "Arial", "Courier New",
                                    "Calibri",         "Inter", "DejaVu Serif"};
  constexpr std::uint32_t kSizes[] = {9, 12, 17, 21, 22, 28, 40, 72, 120};
  constexpr const char* kColours[] = {"000000", "C00000", "1F4E79", "70AD47", "7F7F7F"};
  std::string body;
  std::size_t n = 0;
  for (const char* font : kFonts) {
    std::string runs;
    for (const std::uint32_t size : kSizes) {
      const bool bold = n % 3 == 1;
      const bool italic = n % 4 >= 2;
      runs += run(font, size, bold, italic, kColours[n % 5], size > 40 ? "Ag " : "Quick brown fox, 0123! ");
      if (n % 2 == 0) runs += run(font, size, !bold, italic, kColours[(n + 2) % 5], "中文汉字かなカナ한글 ");
      ++n;
    }
    body += "<w:p>" + runs + "</w:p>";
  }
  page.body = layout_test::load_body(body);
  page.ctx = layout_test::context();
  page.laid = velm_layout::layout_parsed_body(page.body->doc, page.body->tree, page.ctx, {}, std::nullopt);
  page.faces = velm_layout::snapshot_font_faces(page.ctx.fonts);
  return page;
}

std::vector<std::uint8_t> draw(const MixedPage& page, float scale, const dozu_du::DarkPaper& dark) {
  const RgbaF paper = dark.enabled ? RgbaF{0.12f, 0.12f, 0.14f, 1} : RgbaF{1, 1, 1, 1};
  auto pixmap = render_page_pixmap(page.laid, 0, page.faces, {}, paper, dark, scale);
  EXPECT_TRUE(pixmap);
  return pixmap ? pixmap->premultiplied_rgba() : std::vector<std::uint8_t>{};
}

TEST(GlyphMaskCache, CachedGlyphsAreTheBytesOfGlyphsDrawnAfresh) {
  const MixedPage page = mixed_page();
  ASSERT_FALSE(page.laid.pages.empty());
  // The fixture holds what it says: several faces, CJK among them.
  std::set<std::string> keys;
  bool cjk = false;
  for (const velm_layout::PositionedGlyph& glyph : page.laid.pages[0].glyphs) {
    keys.insert(glyph.face_key().str());
    const auto face = page.faces.find(glyph.face_key());
    ASSERT_NE(face, page.faces.end()) << glyph.face_key().str();
    cjk = cjk || face->second->has_han;
  }
  EXPECT_GE(keys.size(), 8u);
  EXPECT_TRUE(cjk || !layout_test::installed("WenQuanYi Micro Hei"));

  const dozu_du::DarkPaper light{};
  const dozu_du::DarkPaper dark{true, {230, 230, 230, 255}, {31, 31, 36, 255}};
  for (const float scale : {96.0f / 1440.0f, 0.0773f, 144.0f / 1440.0f}) {
    for (const dozu_du::DarkPaper& paper : {light, dark}) {
      const std::string what = fmt::format("scale {}, dark {}", scale, paper.enabled);
      set_glyph_mask_cache(false);
      const std::vector<std::uint8_t> fresh = draw(page, scale, paper);
      set_glyph_mask_cache(true);
      set_glyph_mask_budget(0);  // empties the thread's cache
      set_glyph_mask_budget(kGlyphMaskCacheBytes);
      const std::vector<std::uint8_t> filling = draw(page, scale, paper);
      EXPECT_GT(glyph_mask_cache_bytes(), 0u) << what;
      const std::vector<std::uint8_t> cached = draw(page, scale, paper);
      EXPECT_TRUE(fresh == filling) << what;
      EXPECT_TRUE(fresh == cached) << what;

      // A budget of a few glyphs: the cache empties many times on the page.
      constexpr std::size_t kTiny = 4096;
      set_glyph_mask_budget(kTiny);
      const std::vector<std::uint8_t> evicting = draw(page, scale, paper);
      EXPECT_LE(glyph_mask_cache_bytes(), kTiny) << what;
      EXPECT_TRUE(fresh == evicting) << what;
      set_glyph_mask_budget(kGlyphMaskCacheBytes);
    }
  }
}

}  // namespace
}  // namespace viewer::render
