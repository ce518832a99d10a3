/*
 * Draws one seven-page document with the pages shared out over threads and checks that the bytes
 * equal those of drawing the pages one at a time. seven_pages builds the document, serial_page
 * gives the reference bytes and inputs_of packs the same document for render_pages_parallel, whose
 * callback hands each finished page back with its index. A second check draws pages with the glyph
 * mask cache off, then twice with it on, and expects the same bytes each time. The rest covers an
 * empty range, the bounds of the thread count and a range past the last page.
 */
#include "viewer/render/page_raster_parallel.hpp"

#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

#include <gtest/gtest.h>
#include <velm_test_support/files.hpp>

#include "viewer/render/glyph_mask_cache.hpp"
#include "viewer/render/image_decode.hpp"

namespace viewer::render {
namespace {

// Both faces are read from these fixed paths when a test runs, so the glyphs drawn depend on the
// fonts installed on the machine.
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Loads the whole font file into a shared, immutable byte vector and makes a face from it. The key
// has to be the name that glyphs use for their face, since seven_pages enters the face in the
// FaceMap under the same string.
fonts::SharedFontFace face_of(const char* path, const char* key) {
  std::ifstream in(path, std::ios::binary);
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                 std::istreambuf_iterator<char>());
  fonts::FaceInfo info;
  info.path = path;
  info.face_key = key;
  return fonts::new_font_face(info, bytes, std::nullopt);
}

// A picture with a different colour in each quarter, so scaling shows.
ImageBytes quarters_png() {
  auto pixmap = Pixmap::create(8, 6);
  EXPECT_TRUE(pixmap);
  for (std::uint32_t y = 0; y < 6; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      // Pixels are 0xAARRGGBB. The left half has red C0 and the right half blue C0, and the top
      // half adds green A0: top left is C0A000, top right 00A0C0, bottom left C00000, bottom right
      // 0000C0. Alpha is FF throughout, so premultiplied and straight values are the same.
      pixmap->row(y)[x] = 0xFF000000u | (x < 4 ? 0x00C00000u : 0x000000C0u) | (y < 3 ? 0x0000A000u : 0u);
    }
  }
  // The rows were written directly and not through cairo, so the surface has to be told before it
  // is read again.
  pixmap->mark_dirty();
  // The picture goes through a file because a drawing holds the encoded PNG bytes, not pixels.
  const std::string path = velm_test_support::temp_path("render_parallel_quarters.png").string();
  EXPECT_TRUE(write_png(path, *pixmap));
  std::ifstream in(path, std::ios::binary);
  return std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                           std::istreambuf_iterator<char>());
}

// Seven pages that differ from each other: text in two faces, sizes and
// colours, shading, a picture on every other page, and headers on the
// first pages only.
struct Document {
  velm_layout::DocLayout layout;
  FaceMap faces;
  PageDrawings drawings;
  velm_layout::PageHeaderFooters header_footers;
};

Document seven_pages() {
  Document doc;
  doc.faces.emplace("Sans", face_of(kDejaVuSans, "Sans"));
  doc.faces.emplace("Sans Bold", face_of(kDejaVuBold, "Sans Bold"));
  // The key 7 is the one the PlacedImage entries below refer to; change both together.
  doc.drawings.pictures.emplace(7, DrawingPicture{quarters_png(), std::nullopt});
  doc.layout.page_width = 3000;
  doc.layout.page_height = 4000;
  // The page number p goes into positions, colours, faces and sizes, so that a page delivered
  // under the wrong index does not match its reference.
  for (std::uint32_t p = 0; p < 7; ++p) {
    velm_layout::LayoutPage page;
    page.rects.push_back(velm_layout::FillRect{1, 0x30C0F0u + p, 100.0f + 37.0f * p, 200, 900, 300, 1});
    page.rects.push_back(velm_layout::FillRect{0, 0, 150, 3500, 2500, 5, 0});
    // Pages 0, 2, 4 and 6 get the picture, each 11 twips lower per page number, so it falls
    // differently on the pixel grid.
    if (p % 2 == 0)
      page.images.push_back(velm_layout::PlacedImage{7, 1800.5f, 600.25f + 11.0f * p, 700, 500, 0});
    for (std::uint32_t line = 0; line < 12; ++line) {
      for (std::uint32_t i = 0; i < 20; ++i) {
        const velm_layout::PositionedGlyph glyph{
            (line + p) % 3 == 0 ? "Sans Bold" : "Sans",
            36 + (i * 7 + line + p) % 58,  // letters and digits
            150.0f + 131.3f * static_cast<float>(i) + 3.7f * static_cast<float>(p),
            1200.0f + 210.0f * static_cast<float>(line) + 0.4f * static_cast<float>(p),
            16 + 4 * ((line + p) % 6),
            i % 5 == 0 ? 0x2020C0u : 0x000000u};
        page.glyphs.push_back(glyph);
      }
    }
    doc.layout.pages.push_back(std::move(page));
  }
  // One box is shared by three pages through the shared pointer, so several threads can be reading
  // it at the same time.
  auto header = std::make_shared<velm_layout::HfBox>();
  header->marks.rects.push_back(velm_layout::FillRect{1, 0x0000FFu, 0, 0, 1200, 150, 0});
  header->marks.glyphs.push_back(velm_layout::PositionedGlyph{"Sans", 43, 100, 120, 24, 0x00FF00u});
  header->height = 150;
  // The list ends after three entries although there are seven pages; a list shorter than the
  // document means that the later pages have no header.
  for (std::uint32_t p = 0; p < 3; ++p) {
    doc.header_footers.push_back(
        {velm_layout::PlacedHfBox{header, velm_layout::HfKind::Header, 300.0f + 50.0f * p, 400}});
  }
  return doc;
}

PageRasterInputs inputs_of(const Document& doc, float scale) {
  return PageRasterInputs{doc.layout, doc.faces, doc.drawings,      RgbaF{1, 1, 1, 1},
                          {},         scale,     doc.header_footers};
}

// The reference for a page, drawn on the calling thread. Pages past the end of header_footers get
// an empty span, so page 3 is drawn without a header. A failed render is reported and gives an
// empty vector.
std::vector<std::uint8_t> serial_page(const Document& doc, std::size_t page, float scale) {
  const std::span<const velm_layout::PlacedHfBox> header_footer =
      page < doc.header_footers.size() ? std::span<const velm_layout::PlacedHfBox>(doc.header_footers[page])
                                       : std::span<const velm_layout::PlacedHfBox>{};
  auto pixmap = render_page_pixmap(doc.layout, page, doc.faces, doc.drawings, RgbaF{1, 1, 1, 1}, {}, scale,
                                   header_footer);
  EXPECT_TRUE(pixmap);
  return pixmap ? pixmap->premultiplied_rgba() : std::vector<std::uint8_t>{};
}

TEST(PageRasterParallel, PagesEqualTheSerialRasterWhateverTheThreads) {
  const Document doc = seven_pages();
  for (const float scale : {96.0f / 1440.0f, 0.1f}) {
    std::vector<std::vector<std::uint8_t>> serial;
    for (std::size_t page = 0; page < doc.layout.pages.size(); ++page)
      serial.push_back(serial_page(doc, page, scale));
    ASSERT_NE(serial[0], serial[1]);  // the pages differ, so a mix-up shows
    struct Case {
      unsigned threads;
      std::size_t first;
      std::size_t last;
    };
    // The range is half open: Case{4, 2, 5} must deliver pages 2, 3 and 4. The cases include a
    // thread count of 0, as many threads as pages, far more threads than pages (64 for 7), and two
    // threads for the last page alone.
    for (const Case& c : {Case{0, 0, 7}, Case{1, 0, 7}, Case{3, 0, 7}, Case{4, 2, 5}, Case{7, 0, 7},
                          Case{64, 0, 7}, Case{2, 6, 7}}) {
      // The callback may run on several threads at once, so the counter and the result list are
      // changed only under this lock.
      std::mutex lock;
      std::vector<std::optional<PagePixmap>> got(doc.layout.pages.size());
      std::size_t calls = 0;
      render_pages_parallel(inputs_of(doc, scale), c.first, c.last, c.threads,
                            [&](std::size_t page, PagePixmap pixmap) {
                              const std::lock_guard guard(lock);
                              ++calls;
                              got.at(page).emplace(std::move(pixmap));
                            });
      // The count is checked apart from the results because a page delivered twice would just
      // replace its entry in got and go unnoticed there.
      EXPECT_EQ(calls, c.last - c.first) << c.threads << " threads";
      for (std::size_t page = 0; page < got.size(); ++page) {
        const bool in_range = page >= c.first && page < c.last;
        // Slots are indexed by the page's number in the document, not by its place in the range;
        // pages outside the range must stay empty.
        ASSERT_EQ(got[page].has_value(), in_range) << "page " << page << ", " << c.threads << " threads";
        if (!in_range) continue;
        ASSERT_TRUE(*got[page]) << display(got[page]->error());
        EXPECT_TRUE((*got[page])->premultiplied_rgba() == serial[page])
            << "page " << page << " at scale " << scale << ", " << c.threads << " threads";
      }
    }
  }
}

// Glyph coverage kept between glyphs must be exactly what drawing the
// glyph afresh at the same phase gives: pages of mixed faces, sizes and
// colours drawn without the cache, then twice with it (filling it, then
// reading from it), come out the same bytes.
TEST(PageRasterParallel, GlyphsFromTheCacheAreTheBytesOfGlyphsDrawnAfresh) {
  const Document doc = seven_pages();
  // An empty white page at scale 0.1. It is compared only with pages of that scale, since at
  // another scale the differing size alone would make the bytes unequal.
  const std::vector<std::uint8_t> blank = [&] {
    auto paper = Pixmap::create(page_side_pixels(doc.layout.page_width, 0.1f),
                                page_side_pixels(doc.layout.page_height, 0.1f));
    EXPECT_TRUE(paper);
    if (!paper) return std::vector<std::uint8_t>{};
    paper->fill(RgbaF{1, 1, 1, 1});
    return paper->premultiplied_rgba();
  }();
  for (const float scale : {96.0f / 1440.0f, 0.1f, 0.137f}) {
    for (std::size_t page = 0; page < doc.layout.pages.size(); ++page) {
      // The switch is shared state and not an argument of the render, so the order matters: off
      // for the fresh page, then on for the two that follow. The loop leaves the cache switched
      // on.
      set_glyph_mask_cache(false);
      const std::vector<std::uint8_t> fresh = serial_page(doc, page, scale);
      set_glyph_mask_cache(true);
      const std::vector<std::uint8_t> filling = serial_page(doc, page, scale);
      const std::vector<std::uint8_t> cached = serial_page(doc, page, scale);
      if (scale == 0.1f) {
        EXPECT_NE(fresh, blank) << "page " << page;  // there is text to compare
      }
      EXPECT_TRUE(fresh == filling) << "page " << page << " at scale " << scale;
      EXPECT_TRUE(fresh == cached) << "page " << page << " at scale " << scale;
    }
  }
}

TEST(PageRasterParallel, EmptyRangeDrawsNothingAndThreadCountIsBounded) {
  const Document doc = seven_pages();
  std::size_t calls = 0;
  // With first equal to last the callback must not run, so the counter needs no lock here.
  render_pages_parallel(inputs_of(doc, 0.1f), 3, 3, 4, [&](std::size_t, PagePixmap) { ++calls; });
  EXPECT_EQ(calls, 0u);
  const unsigned threads = raster_thread_count();
  EXPECT_GE(threads, 1u);
  EXPECT_LE(threads, kMaxRasterThreads);
}

// Seven pages allow a last index of at most 7, so 5..8 has to end the process with a message that
// names the range. The call runs in a child process, which leaves the other tests unharmed.
TEST(PageRasterParallelDeath, RangeBeyondThePagesStops) {
  const Document doc = seven_pages();
  EXPECT_DEATH(render_pages_parallel(inputs_of(doc, 0.1f), 5, 8, 2, [](std::size_t, PagePixmap) {}),
               "pages 5..8");
}

}  // namespace
}  // namespace viewer::render
