/*
 * Draws single glyphs of one real font onto small white pixmaps and judges them by counting or
 * summing pixels, not by stored pictures. A face map built from the font file gives the glyphs
 * their outlines, and each glyph names its face by key, so a wrong key is enough to make it
 * undrawable. Other tests check the extra stroke width for small text and the reading of its cap
 * from a string. Where a test draws through its own cairo context, the surface is flushed before
 * its pixels are read.
 */
#include "viewer/render/glyph_raster.hpp"

#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

namespace viewer::render {
namespace {

// The glyph numbers in these tests, such as 43 for 'H' and 3 for the space, are positions in this
// font. Another file would need other numbers.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

FaceMap dejavu_faces() {
  std::ifstream in(kDejaVu, std::ios::binary);
  // Stream buffer iterators take every byte as it is, where formatted reading would skip those
  // that look like white space.
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                 std::istreambuf_iterator<char>());
  fonts::FaceInfo info;
  info.path = kDejaVu;
  info.face_key = "DejaVuSans";
  FaceMap faces;
  // The map key must be the same text that the glyphs carry as their face, or they count as
  // missing.
  faces.emplace("DejaVuSans", fonts::new_font_face(info, bytes, std::nullopt));
  return faces;
}

struct Coverage {
  std::size_t touched = 0;
  std::size_t exact = 0;  // pixels of exactly the glyph colour
};

// Counts against opaque white, so it suits only pixmaps that began as white paper. Blended edge
// pixels count as touched but not as exact. Callers that need only the touched count pass an empty
// colour.
Coverage coverage(const Pixmap& pixmap, PixelRgba colour) {
  Coverage out;
  for (std::uint32_t y = 0; y < pixmap.height(); ++y) {
    for (std::uint32_t x = 0; x < pixmap.width(); ++x) {
      const PixelRgba p = pixmap.pixel(x, y);
      if (p != PixelRgba{255, 255, 255, 255}) ++out.touched;
      if (p == colour) ++out.exact;
    }
  }
  return out;
}

Pixmap white(std::uint32_t w, std::uint32_t h) {
  auto pixmap = Pixmap::create(w, h);
  EXPECT_TRUE(pixmap);
  pixmap->fill(RgbaF{1, 1, 1, 1});
  return std::move(*pixmap);
}

// Into a plain pixmap glyphs come from FreeType's coverage; through a
// transformed context they are filled as outlines by cairo. The two
// rasterisers agree to within a small share of the ink on a line of text
// (each pixel's darkness summed), at two sizes and two phases.
TEST(GlyphRaster, CoverageAndOutlineFillsAgreeOnTheInk) {
  const FaceMap faces = dejavu_faces();
  // Sums darkness from the green channel alone, which is enough because the text is black; white
  // paper adds nothing.
  const auto ink = [](const Pixmap& pixmap) {
    double sum = 0;
    for (std::uint32_t y = 0; y < pixmap.height(); ++y) {
      for (std::uint32_t x = 0; x < pixmap.width(); ++x) sum += 255 - pixmap.pixel(x, y)[1];
    }
    return sum;
  };
  for (const std::uint32_t half_points : {20u, 48u}) {
    for (const float phase : {0.0f, 0.37f}) {
      Pixmap masked = white(400, 80);
      Pixmap filled = white(400, 80);
      const CairoContext plain = masked.context();
      const CairoContext skewed = filled.context();
      // Over 400 pixels this stretches the drawing by less than a millionth of a pixel, too little
      // to change the ink, but the matrix is no longer the identity.
      cairo_scale(skewed.get(), 1.0 + 1e-9, 1.0);  // not a plain target: the outline path
      for (std::uint32_t i = 0; i < 16; ++i) {
        const velm_layout::PositionedGlyph glyph{
            "DejaVuSans",   36 + i * 3,  100.0f + 300.0f * static_cast<float>(i) + phase,
            900.0f + phase, half_points, 0x000000u};
        rasterize_glyph(plain.get(), faces, glyph, {}, 0.05f, 0, 0);
        rasterize_glyph(skewed.get(), faces, glyph, {}, 0.05f, 0, 0);
      }
      // Cairo may hold back drawing until a flush, so reading the pixels earlier could miss
      // glyphs.
      cairo_surface_flush(masked.surface());
      cairo_surface_flush(filled.surface());
      const double a = ink(masked);
      const double b = ink(filled);
      // About four fully black pixels' worth: it shows that text was drawn at all before the ratio
      // is judged, which may be off by 6 percent.
      EXPECT_GT(a, 1000.0);
      EXPECT_NEAR(a / b, 1.0, 0.06) << half_points << " half-points, phase " << phase;
    }
  }
}

TEST(GlyphRaster, EmboldeningWidths) {
  struct Case {
    float px;
    float cap;
    float width;
  };
  // The width is 0.018 of the pixel size, held to the cap: 5 px gives 0.09, while 24 px would give
  // 0.432 and is cut to 0.15 unless the cap is 1. Large text loses it gradually: at 54 px half the
  // cap is left, and from 72 px on nothing.
  for (const Case& c : {Case{24, 0.15f, 0.15f}, Case{54, 0.15f, 0.075f}, Case{72, 0.15f, 0},
                        Case{100, 0.15f, 0}, Case{5, 0.15f, 0.09f}, Case{24, 0, 0}, Case{24, 1.0f, 0.432f}}) {
    EXPECT_NEAR(emboldening_width(c.px, c.cap), c.width, 1e-6f) << c.px << " cap " << c.cap;
  }
}

TEST(GlyphRaster, EmboldeningCapFromTheEnvironmentText) {
  // With no text the cap is 0.15, and text that is no number or is out of range gives the same.
  // Thus 5 falls back to 0.15 and is not cut to the largest allowed value, while 2 is still
  // accepted. White space around the number is ignored, and "nan" is refused although number
  // parsers commonly read it.
  EXPECT_EQ(parse_emboldening_cap(nullptr), 0.15f);
  EXPECT_EQ(parse_emboldening_cap("0"), 0.0f);
  EXPECT_EQ(parse_emboldening_cap(" 1 "), 1.0f);
  EXPECT_EQ(parse_emboldening_cap("\t0.5\n"), 0.5f);
  EXPECT_EQ(parse_emboldening_cap("2"), 2.0f);
  EXPECT_EQ(parse_emboldening_cap("5"), 0.15f);
  EXPECT_EQ(parse_emboldening_cap("-0.5"), 0.15f);
  EXPECT_EQ(parse_emboldening_cap("fat"), 0.15f);
  EXPECT_EQ(parse_emboldening_cap("nan"), 0.15f);
}

TEST(GlyphRaster, GlyphIsFilledInItsOwnColourOnWhitePaper) {
  const FaceMap faces = dejavu_faces();
  Pixmap pixmap = white(60, 60);
  // 'H' at 36 pt (size 72 half-points) at scale 0.1: 72 px per em.
  const velm_layout::PositionedGlyph glyph{"DejaVuSans", 43, 50, 500, 72, 0x0000C8};
  rasterize_glyph(pixmap, faces, glyph, plain_paper_context(), 0.1f, 0, 0);
  // The glyph's colour word holds red in its lowest byte, so 0x0000C8 is red 200. Only pixels
  // wholly inside the strokes reach exactly that colour.
  const Coverage c = coverage(pixmap, PixelRgba{200, 0, 0, 255});
  EXPECT_GT(c.exact, 100u);
  // Nothing drawn below the baseline at y = 50 px for a capital letter.
  for (std::uint32_t x = 0; x < 60; ++x) EXPECT_EQ(pixmap.pixel(x, 55), (PixelRgba{255, 255, 255, 255}));
}

// The interface's text: every glyph in the one paint given (its own colour
// ignored), its alpha kept, and what cannot be drawn leaves no mark.
TEST(GlyphRaster, FilledGlyphsTakeThePaintGiven) {
  const FaceMap faces = dejavu_faces();
  const std::vector<velm_layout::PositionedGlyph> glyphs{
      {"DejaVuSans", 43, 50, 500, 72, 0x0000C8},
      {"Missing", 43, 250, 500, 72, 0},
      {"DejaVuSans", 4000000, 350, 500, 72, 0},
  };
  struct Case {
    Paint paint;
    PixelRgba full;  // a pixel wholly inside the ink
  };
  // Solid half green rounds to 128. Black at half alpha is stored as 128 of 255, so white paper
  // keeps the other 127.
  for (const Case& c : {Case{Paint{0, 0.5f, 0, 1}, PixelRgba{0, 128, 0, 255}},
                        Case{Paint{0, 0, 0, 0.5f}, PixelRgba{127, 127, 127, 255}}}) {
    Pixmap pixmap = white(60, 60);
    const CairoContext cr = pixmap.context();
    fill_glyphs(cr.get(), faces, glyphs, c.paint, 0.1f, 0, 0);
    cairo_surface_flush(pixmap.surface());
    const Coverage drawn = coverage(pixmap, c.full);
    EXPECT_GT(drawn.exact, 100u) << c.paint.g << " " << c.paint.a;
    // The first glyph's own colour is red 200, and not one pixel may have it.
    EXPECT_EQ(coverage(pixmap, PixelRgba{200, 0, 0, 255}).exact, 0u);
    for (std::uint32_t x = 0; x < 60; ++x) EXPECT_EQ(pixmap.pixel(x, 55), (PixelRgba{255, 255, 255, 255}));
  }
}

TEST(GlyphRaster, GlyphsThatCannotBeDrawnLeaveNoMark) {
  const FaceMap faces = dejavu_faces();
  const PaperContext context = plain_paper_context();
  for (const velm_layout::PositionedGlyph& glyph : {
           velm_layout::PositionedGlyph{"Missing", 43, 50, 500, 72, 0},
           velm_layout::PositionedGlyph{"DejaVuSans", 3, 50, 500, 72, 0},        // the space: no outline
           velm_layout::PositionedGlyph{"DejaVuSans", 4000000, 50, 500, 72, 0},  // no such glyph
       }) {
    // A fresh pixmap for each glyph, so a mark can be traced to the one that made it.
    Pixmap pixmap = white(60, 60);
    rasterize_glyph(pixmap, faces, glyph, context, 0.1f, 0, 0);
    EXPECT_EQ(coverage(pixmap, {}).touched, 0u) << glyph.face_key().str() << " " << glyph.glyph_id;
  }
  fonts::FaceInfo info;
  info.face_key = "Broken";
  FaceMap broken;
  // One hundred bytes of value 7 are no font. The key is found in the map, unlike "Missing" above,
  // so this covers a face that exists but can give no outline.
  broken.emplace(
      "Broken",
      fonts::new_font_face(info, std::make_shared<const std::vector<std::uint8_t>>(100, 7), std::nullopt));
  Pixmap pixmap = white(60, 60);
  rasterize_glyph(pixmap, broken, velm_layout::PositionedGlyph{"Broken", 43, 50, 500, 72, 0}, context, 0.1f, 0, 0);
  EXPECT_EQ(coverage(pixmap, {}).touched, 0u);
}

TEST(GlyphRaster, GlyphAtTheTopEdgeIsClipped) {
  const FaceMap faces = dejavu_faces();
  Pixmap pixmap = white(60, 60);
  // With its baseline at y = 0 a capital lies wholly above the pixmap, so nothing shows. Below,
  // the baseline at 200 falls on pixel row 20: the 'H' is taller than that, so its top is cut off
  // and its lower part must still be drawn.
  rasterize_glyph(pixmap, faces, velm_layout::PositionedGlyph{"DejaVuSans", 43, 50, 0, 72, 0},
                  plain_paper_context(), 0.1f, 0, 0);
  EXPECT_EQ(coverage(pixmap, {}).touched, 0u);
  rasterize_glyph(pixmap, faces, velm_layout::PositionedGlyph{"DejaVuSans", 43, 50, 200, 72, 0},
                  plain_paper_context(), 0.1f, 0, 0);
  EXPECT_GT(coverage(pixmap, {}).touched, 0u);
}

}  // namespace
}  // namespace viewer::render
