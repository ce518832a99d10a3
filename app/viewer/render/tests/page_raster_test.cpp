/*
 * Draws small hand-made pages and checks single pixels or whole buffers of the result. one_page
 * makes an empty page of a given size in twips, a test adds marks to it, and render paints page 0
 * on white paper. The checks cover the paper fill, the size in pixels, rectangles at the limits of
 * size and position, outlines, and the order of header and body. Packed mark colours hold red in
 * the low byte, so 0x0000FF is red and 0xFF0000 is blue.
 */
#include "viewer/render/page_raster.hpp"

#include <gtest/gtest.h>

#include "viewer/render/paper_colours.hpp"

namespace viewer::render {
namespace {

velm_layout::DocLayout one_page(std::int32_t width, std::int32_t height) {
  velm_layout::DocLayout doc;
  doc.pages.emplace_back();
  doc.page_width = width;
  doc.page_height = height;
  return doc;
}

Pixmap render(const velm_layout::DocLayout& doc, float scale, dozu_du::DarkPaper dark = {}) {
  auto pixmap = render_page_pixmap(doc, 0, {}, {}, RgbaF{1, 1, 1, 1}, dark, scale);
  EXPECT_TRUE(pixmap.has_value());
  return std::move(*pixmap);
}

// A page's paper laid in one pass (and a fill by hand) is the bytes cairo's
// own paint of the colour leaves, opaque or not, also in a buffer that held
// an earlier page.
TEST(PageRaster, PaperLaidByHandIsCairosPaint) {
  // The last three are translucent and test the rounding of premultiplied values. With alpha 0 the
  // colour parts must vanish, although they are not zero here.
  const RgbaF colours[] = {{1, 1, 1, 1},
                           {0, 0, 0, 1},
                           {0.12f, 0.12f, 0.14f, 1},
                           {0.3f, 0.6f, 0.9f, 0.5f},
                           {1, 0.5f, 0.25f, 0.01f},
                           {0.2f, 0.4f, 0.6f, 0}};
  for (const RgbaF& colour : colours) {
    auto painted = Pixmap::create(37, 23);
    ASSERT_TRUE(painted);
    {
      // The context lives only in this block, so it is released before the pixels are read.
      const CairoContext cr = painted->context();
      // SOURCE replaces the pixels, alpha included. The default operator would blend a translucent
      // colour with what the buffer held.
      cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
      set_source(cr.get(), colour);
      cairo_paint(cr.get());
    }
    const std::vector<std::uint8_t> want = painted->premultiplied_rgba();
    {
      auto dirty = Pixmap::create_filled(37, 23, RgbaF{0.9f, 0.1f, 0.4f, 1});
      ASSERT_TRUE(dirty);
    }  // its buffer goes back to the pool for the next pixmap of this size
    // If create_filled left any pixel untouched, the pink of the earlier pixmap could show here.
    auto laid = Pixmap::create_filled(37, 23, colour);
    ASSERT_TRUE(laid);
    EXPECT_EQ(laid->premultiplied_rgba(), want)
        << colour.r << " " << colour.g << " " << colour.b << " " << colour.a;
    auto filled = Pixmap::create(37, 23);
    ASSERT_TRUE(filled);
    filled->fill(colour);
    EXPECT_EQ(filled->premultiplied_rgba(), want) << colour.a;
  }
}

// The scale is pixels per twip: 11906 * 0.1 is 1190.6 and gives 1191, and 16838 / 15 is 1122.5 and
// gives 1123. A side is at least 1 pixel, also for zero or negative twips, and at most 16384. The
// last case has a product of about 2.1e39, more than a float can hold, and must still end at the
// upper limit.
TEST(PageRaster, PageSizeInPixels) {
  struct Case {
    std::int32_t twips;
    float scale;
    std::uint32_t pixels;
  };
  for (const Case& c : {Case{11906, 0.1f, 1191}, Case{16838, 0.1f, 1684}, Case{11906, 1.0f / 15, 794},
                        Case{16838, 1.0f / 15, 1123}, Case{0, 0.1f, 1}, Case{-500, 0.1f, 1},
                        Case{16838, 10.0f, 16384}, Case{2147483647, 1e30f, 16384}}) {
    EXPECT_EQ(page_side_pixels(c.twips, c.scale), c.pixels) << c.twips << " at " << c.scale;
  }
  const Pixmap a4 = render(one_page(11906, 16838), 0.1f);
  EXPECT_EQ(a4.width(), 1191u);
  EXPECT_EQ(a4.height(), 1684u);
}

TEST(PageRaster, WhitePaperWithoutMarksIsWhite) {
  // Paper and alpha are both at full value, so all four bytes of a pixel are 255.
  const Pixmap pixmap = render(one_page(300, 200), 0.1f);
  for (std::uint8_t byte : pixmap.premultiplied_rgba()) ASSERT_EQ(byte, 255);
  const Pixmap empty = render(one_page(0, 0), 0.1f);
  EXPECT_EQ(empty.width(), 1u);
  EXPECT_EQ(empty.pixel(0, 0), (PixelRgba{255, 255, 255, 255}));
}

// A first field of 0 says that the rectangle has no colour of its own, and the 0 after it is then
// not taken as black. The rectangle covers pixels 10 to 60 both ways, so (30, 30) lies well
// inside.
TEST(PageRaster, RectanglesWithoutColourAreGreyEvenOnDarkPaper) {
  velm_layout::DocLayout doc = one_page(2000, 2000);
  doc.pages[0].rects.push_back(velm_layout::FillRect{0, 0, 100, 100, 500, 500, 0});
  for (const bool dark_on : {false, true}) {
    dozu_du::DarkPaper dark;
    dark.enabled = dark_on;
    dark.text = {230, 230, 230, 255};
    dark.paper = {30, 30, 30, 255};
    const Pixmap pixmap = render(doc, 0.1f, dark);
    EXPECT_EQ(pixmap.pixel(30, 30), (PixelRgba{160, 160, 160, 255})) << dark_on;
  }
}

TEST(PageRaster, ThinRectangleCoversAtLeastOnePixel) {
  velm_layout::DocLayout doc = one_page(2000, 2000);
  // A 5-twip underline is half a pixel at 144 dpi.
  doc.pages[0].rects.push_back(velm_layout::FillRect{1, 0x0000FF, 100, 1000, 1000, 5, 0});
  const Pixmap pixmap = render(doc, 0.1f);
  // The top edge is at 1000 * 0.1 = row 100. Full red there means the height of half a pixel was
  // raised to a whole one; rows 99 and 101 must stay white, so the mark is neither moved nor
  // smeared.
  EXPECT_EQ(pixmap.pixel(50, 100), (PixelRgba{255, 0, 0, 255}));
  EXPECT_EQ(pixmap.pixel(50, 101), (PixelRgba{255, 255, 255, 255}));
  EXPECT_EQ(pixmap.pixel(50, 99), (PixelRgba{255, 255, 255, 255}));
}

TEST(PageRaster, MarksFarBeyondTheFixedPointRangeDoNotWrap) {
  velm_layout::DocLayout doc = one_page(2000, 2000);
  // 2^33 twips at scale 0.1 is far past cairo's 24.8 range: wrapping would
  // bring the rectangle back onto the page.
  const float far = 8589934592.0f;
  // Scaled by 0.1 this starts near pixel 859 million, while 24.8 fixed point ends at about 8.4
  // million. The three rectangles try a far x, a far y and an infinite x; none may leave a trace.
  doc.pages[0].rects.push_back(velm_layout::FillRect{1, 0x0000FF, far, 0, 2000, 2000, 0});
  doc.pages[0].rects.push_back(velm_layout::FillRect{1, 0x0000FF, 0, far, 2000, 2000, 0});
  doc.pages[0].rects.push_back(
      velm_layout::FillRect{1, 0x0000FF, std::numeric_limits<float>::infinity(), 0, 5, 5, 0});
  const Pixmap pixmap = render(doc, 0.1f);
  for (std::uint8_t byte : pixmap.premultiplied_rgba()) ASSERT_EQ(byte, 255);
}

TEST(PageRaster, OutlineBandIsThinnerForNarrowRectangles) {
  auto pixmap = Pixmap::create(20, 30);
  ASSERT_TRUE(pixmap);
  pixmap->fill(RgbaF{1, 1, 1, 1});
  // The box spans 2 to 12 across and 2 to 22 down, so column 11 is the last one inside it, and (6,
  // 10) is in the middle, where an outline must not paint.
  outline_rect(*pixmap, 2, 2, 12, 22, RgbaF{0, 0, 0, 1});
  EXPECT_EQ(pixmap->pixel(5, 2), (PixelRgba{0, 0, 0, 255}));    // top band
  EXPECT_EQ(pixmap->pixel(11, 10), (PixelRgba{0, 0, 0, 255}));  // right band
  EXPECT_EQ(pixmap->pixel(6, 10), (PixelRgba{255, 255, 255, 255}));
  // 1.5 pixels wide: bands of 0.75 pixel cover about three quarters of the
  // column (the rasteriser samples coverage, so not exactly).
  auto narrow = Pixmap::create(20, 30);
  ASSERT_TRUE(narrow);
  narrow->fill(RgbaF{1, 1, 1, 1});
  outline_rect(*narrow, 10, 10, 11.5f, 20, RgbaF{0, 0, 0, 1});
  const PixelRgba left = narrow->pixel(10, 15);
  // Black over white leaves 255 times the uncovered share, so a value from 21 to 99 means that
  // about 61 to 92 percent of the pixel is covered.
  EXPECT_LT(left[0], 100);
  EXPECT_GT(left[0], 20);
}

// The header mark is placed relative to its box: moved by 200, 300 it covers pixels 20 to 80
// across and 30 to 50 down. The body mark covers 0 to 40 both ways. At (30, 35) they overlap and
// the body's blue must win, while (60, 35) is header alone.
TEST(PageRaster, HeaderAndFooterBoxesArePaintedUnderTheBody) {
  velm_layout::DocLayout doc = one_page(2000, 2000);
  doc.pages[0].rects.push_back(velm_layout::FillRect{1, 0xFF0000, 0, 0, 400, 400, 0});  // blue body mark
  auto box = std::make_shared<velm_layout::HfBox>();
  box->marks.rects.push_back(velm_layout::FillRect{1, 0x0000FF, 0, 0, 600, 200, 0});  // red, box-relative
  box->height = 200;
  const std::vector<velm_layout::PlacedHfBox> boxes{{box, velm_layout::HfKind::Header, 200, 300}};
  auto pixmap = render_page_pixmap(doc, 0, {}, {}, RgbaF{1, 1, 1, 1}, {}, 0.1f, boxes);
  ASSERT_TRUE(pixmap);
  EXPECT_EQ(pixmap->pixel(30, 35), (PixelRgba{0, 0, 255, 255}));  // the body covers the header
  EXPECT_EQ(pixmap->pixel(60, 35), (PixelRgba{255, 0, 0, 255}));  // moved to 200, 300
  EXPECT_EQ(pixmap->pixel(60, 55), (PixelRgba{255, 255, 255, 255}));
  EXPECT_EQ(pixmap->pixel(10, 45), (PixelRgba{255, 255, 255, 255}));
  // Without boxes the page is the body alone.
  const Pixmap plain = render(doc, 0.1f);
  EXPECT_EQ(plain.pixel(60, 35), (PixelRgba{255, 255, 255, 255}));
}

// The limit of 16384 a side is inclusive, and a zero side is refused. The largest 32-bit height
// shows that the check does not depend on a product that could wrap.
TEST(PageRaster, PixmapSizeIsCheckedBeforeAllocation) {
  EXPECT_FALSE(Pixmap::create(0, 10));
  EXPECT_FALSE(Pixmap::create(16385, 10));
  EXPECT_FALSE(Pixmap::create(10, 4294967295u));
  EXPECT_TRUE(Pixmap::create(16384, 1));
}

}  // namespace
}  // namespace viewer::render
