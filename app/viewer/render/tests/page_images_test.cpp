/*
 * Follows a picture from its encoded bytes to pixels on a page: decoding to premultiplied RGBA,
 * cropping, caching, and drawing at the page's scale in z-order. Most inputs are small PNGs
 * written and read back by a helper, so size and colour are known exactly; one test takes a JPEG
 * from a corpus document instead. The cache tests depend on who still holds the encoded buffer,
 * because an entry goes once its buffer has been released.
 */
#include "viewer/render/page_images.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <velm_test_support/files.hpp>

#include <velm_test_support/corpus.hpp>

#include "viewer/render/image_decode.hpp"

namespace viewer::render {
namespace {

// A picture of the given size and one colour, written as a PNG by our own
// writer.
ImageBytes png_bytes(std::uint32_t w, std::uint32_t h, RgbaF colour) {
  // The helper returns a value, and GoogleTest's ASSERT macros work only in void functions, hence
  // EXPECT here.
  auto pixmap = Pixmap::create(w, h);
  EXPECT_TRUE(pixmap);
  pixmap->fill(colour);
  const std::string path = velm_test_support::temp_path("render_image_test.png").string();
  EXPECT_TRUE(write_png(path, *pixmap));
  // The file is read back in binary mode into a buffer of its own, so a later call can write the
  // same file name again without changing earlier results. Each call returns a new buffer, which
  // the cache treats as a different picture.
  std::ifstream in(path, std::ios::binary);
  return std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                           std::istreambuf_iterator<char>());
}

TEST(PageImages, PremultipliesHalvesUp) {
  EXPECT_EQ(premultiply_channel(255, 128), 128);
  EXPECT_EQ(premultiply_channel(0, 128), 0);
  EXPECT_EQ(premultiply_channel(255, 255), 255);
  EXPECT_EQ(premultiply_channel(1, 128), 1);  // 0.502 rounds up
  // With zero alpha the colour vanishes altogether: a fully transparent pixel holds only zeros.
  EXPECT_EQ(premultiply_channel(200, 0), 0);
}

TEST(PageImages, DecodesPngWithAlphaPremultiplied) {
  // 128 / 255 is picked so that the stored alpha is exactly 128. Full red then premultiplies to
  // 255 × 128 / 255 = 128, giving equal red and alpha below.
  const ImageBytes bytes = png_bytes(4, 3, RgbaF{1, 0, 0, 128.0f / 255.0f});
  const auto decoded = decode_image(*bytes);
  ASSERT_TRUE(decoded) << display(decoded.error());
  EXPECT_EQ(decoded->width(), 4u);
  EXPECT_EQ(decoded->height(), 3u);
  EXPECT_EQ(decoded->pixel(2, 1), (PixelRgba{128, 0, 0, 128}));
}

TEST(PageImages, RefusesOtherFormatsAndOversizedPictures) {
  const std::vector<std::uint8_t> gif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
  EXPECT_FALSE(decode_image(gif));
  const std::vector<std::uint8_t> bmp{'B', 'M', 0, 0, 0, 0};
  EXPECT_FALSE(decode_image(bmp));
  // A width of 16384 is still accepted, which shows that the refusals below do not come from this
  // picture's own size.
  const ImageBytes wide = png_bytes(16384, 1, RgbaF{0, 0, 1, 1});
  EXPECT_TRUE(decode_image(*wide));
  // A header claiming 20000 × 100 is refused before any pixel memory.
  std::vector<std::uint8_t> header(wide->begin(), wide->end());
  // In a PNG the width is a big-endian 32-bit number at bytes 16 to 19, after the 8-byte signature
  // and the chunk's length and type. 0x4E20 is 78 × 256 + 32 = 20000.
  header[16] = 0;
  header[17] = 0;
  header[18] = 0x4E;
  header[19] = 0x20;  // 20000
  const auto refused = decode_image(header);
  ASSERT_FALSE(refused);
  // The signature and header chunk take 33 bytes, so 40 bytes keep the complete header and break
  // off inside the next chunk.
  std::vector<std::uint8_t> truncated(wide->begin(), wide->begin() + 40);
  EXPECT_FALSE(decode_image(truncated));
  const std::vector<std::uint8_t> jpeg_start{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10};
  EXPECT_FALSE(decode_image(jpeg_start));
}

TEST(PageImages, CropBounds) {
  // Results are left, top, right, bottom in pixels. 60% of 640 puts the left edge at 384, and 50%
  // off the right puts that edge at 320. The edges cross and are returned that way, so callers
  // must treat left at or beyond right as empty.
  EXPECT_EQ(crop_bounds(ImageCrop{60000, 0, 50000, 0}, 640, 480),
            (std::array<std::int64_t, 4>{384, 0, 320, 480}));
  // Insets of 25% give 25 and 75, and 10% of 50 gives a top of 5. The negative bottom inset would
  // reach past the picture and is held at 50; likewise the 200% below stops at 100.
  EXPECT_EQ(crop_bounds(ImageCrop{25000, 10000, 25000, -5000}, 100, 50),
            (std::array<std::int64_t, 4>{25, 5, 75, 50}));
  EXPECT_EQ(crop_bounds(ImageCrop{200000, 0, 0, 0}, 100, 50), (std::array<std::int64_t, 4>{100, 0, 100, 50}));
}

TEST(PageImages, CacheDecodesOncePerBufferAndCrop) {
  ImageCache cache;
  const ImageBytes bytes = png_bytes(100, 50, RgbaF{0, 1, 0, 1});
  const SharedPixmap first = decode_image_cached(cache, bytes, std::nullopt);
  const SharedPixmap again = decode_image_cached(cache, bytes, std::nullopt);
  ASSERT_TRUE(first);
  // Equal pointers show that the second call got the stored pixmap and not a second decode with
  // the same content.
  EXPECT_EQ(first.get(), again.get());
  EXPECT_EQ(cache.entries.size(), 1u);
  // Negative and zero insets are no crop at all, but a key of their own.
  const SharedPixmap uncropped = decode_image_cached(cache, bytes, ImageCrop{-5, 0, 0, 0});
  ASSERT_TRUE(uncropped);
  EXPECT_EQ(uncropped->width(), 100u);
  const SharedPixmap half = decode_image_cached(cache, bytes, ImageCrop{50000, 0, 0, 0});
  ASSERT_TRUE(half);
  EXPECT_EQ(half->width(), 50u);
  EXPECT_EQ(cache.entries.size(), 3u);
  // Four bytes per pixel: two full pictures of 20000 bytes and one half of 10000 make 50000. The
  // crop with no effect is counted in full, since it has its own entry.
  EXPECT_EQ(cache.total, 100u * 50 * 4 * 2 + 50u * 50 * 4);
  // An empty crop is remembered as nothing.
  EXPECT_FALSE(decode_image_cached(cache, bytes, ImageCrop{60000, 0, 50000, 0}));
  // The null result takes an entry too, so a picture that crops to nothing is not decoded again at
  // each paint.
  EXPECT_EQ(cache.entries.size(), 4u);
}

TEST(PageImages, CacheLetsGoOfClosedDocumentsAndKeepsToItsBudget) {
  ImageCache cache;
  ImageBytes closed = png_bytes(10, 10, RgbaF{0, 0, 1, 1});
  ASSERT_TRUE(decode_image_cached(cache, closed, std::nullopt));
  // Gives up the test's only reference to the buffer. Nothing is checked yet, because the stale
  // entry is cleared in the course of the next decode call.
  closed.reset();
  const ImageBytes open = png_bytes(10, 10, RgbaF{1, 0, 0, 1});
  ASSERT_TRUE(decode_image_cached(cache, open, std::nullopt));
  EXPECT_EQ(cache.entries.size(), 1u);
  EXPECT_EQ(cache.total, 400u);

  // Each picture takes 10 × 10 × 4 = 400 bytes, so a budget of 500 holds one but not two. The
  // buffer of the older one is still alive, so this time only the budget can push it out.
  cache.budget = 500;
  const ImageBytes other = png_bytes(10, 10, RgbaF{0, 1, 0, 1});
  ASSERT_TRUE(decode_image_cached(cache, other, std::nullopt));
  EXPECT_EQ(cache.entries.size(), 1u);  // the older entry made room
  EXPECT_EQ(cache.total, 400u);
}

TEST(PageImages, PictureFillsItsBoxWhateverItsAspect) {
  const ImageBytes bytes = png_bytes(100, 50, RgbaF{0, 0, 1, 1});
  auto pixmap = Pixmap::create(300, 100);
  ASSERT_TRUE(pixmap);
  pixmap->fill(RgbaF{1, 1, 1, 1});
  // 2000 × 500 twips at 0.1: 200 × 50 pixels from (10, 20).
  const std::vector<PageImage> images{PageImage{bytes, std::nullopt, 100, 200, 2000, 500, 0},
                                      PageImage{bytes, std::nullopt, 0, 0, 0, 500, 0}};
  draw_page_images(*pixmap, images, 0.1f, 0, 0);
  // These two points lie 2 px inside opposite corners, so the picture must be stretched over the
  // whole box. The next two lie 2 px beyond the right and bottom edges and must stay white.
  EXPECT_EQ(pixmap->pixel(12, 22), (PixelRgba{0, 0, 255, 255}));
  EXPECT_EQ(pixmap->pixel(208, 68), (PixelRgba{0, 0, 255, 255}));
  EXPECT_EQ(pixmap->pixel(212, 40), (PixelRgba{255, 255, 255, 255}));
  EXPECT_EQ(pixmap->pixel(100, 72), (PixelRgba{255, 255, 255, 255}));
  EXPECT_EQ(pixmap->pixel(5, 5), (PixelRgba{255, 255, 255, 255}));
}

TEST(PageImages, HigherZOrderIsDrawnLater) {
  const ImageBytes red = png_bytes(4, 4, RgbaF{1, 0, 0, 1});
  const ImageBytes green = png_bytes(4, 4, RgbaF{0, 1, 0, 1});
  auto pixmap = Pixmap::create(20, 20);
  ASSERT_TRUE(pixmap);
  // Both pictures cover the whole frame. Green is listed first but has the higher z-order, so
  // drawing in list order would leave red on top and fail the check.
  const std::vector<PageImage> images{PageImage{green, std::nullopt, 0, 0, 200, 200, 5},
                                      PageImage{red, std::nullopt, 0, 0, 200, 200, -3}};
  draw_page_images(*pixmap, images, 0.1f, 0, 0);
  EXPECT_EQ(pixmap->pixel(10, 10), (PixelRgba{0, 255, 0, 255}));
}

}  // namespace
}  // namespace viewer::render

namespace viewer::render {
namespace {

// A JPEG made by another program, read in place from a corpus document.
TEST(PageImages, DecodesCorpusJpegAndRefusesItTruncated) {
  const auto file = velm_test_support::corpus_file("docx", "poi_document_VariousPictures.docx");
  // Only a missing corpus folder skips the test. If the folder is there but the document cannot be
  // read, the next line fails.
  if (!file && file.error().folder_absent) GTEST_SKIP() << file.error().text;
  ASSERT_TRUE(file) << file.error().text;
  const auto jpeg = velm_test_support::read_zip_entry(*file, "word/media/image5.jpeg");
  ASSERT_TRUE(jpeg);
  const std::vector<std::uint8_t> bytes(jpeg->begin(), jpeg->end());
  const auto decoded = decode_image(bytes);
  ASSERT_TRUE(decoded) << display(decoded.error());
  EXPECT_EQ(decoded->width(), 192u);
  EXPECT_EQ(decoded->height(), 176u);
  EXPECT_EQ(decoded->pixel(0, 0)[3], 255);  // JPEG has no alpha
  // The full file has just decoded, so the cut after 200 bytes is the only reason left for a
  // refusal: an incomplete picture is an error, not a partly filled pixmap.
  const std::vector<std::uint8_t> header_only(bytes.begin(), bytes.begin() + 200);
  EXPECT_FALSE(decode_image(header_only));
}

}  // namespace
}  // namespace viewer::render
