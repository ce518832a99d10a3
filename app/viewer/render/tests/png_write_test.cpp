/*
 * Writes pixmaps with write_png and has libpng read them back, so the encoder is checked by a
 * separate decoder. Each case names the colour type and whether the compressed data must be split
 * into several IDAT chunks; file_bytes and idat_chunks look at the raw file for this, and
 * decoded_by_libpng gives the pixels. A final test checks the error for a path that cannot be
 * written.
 */
#include <png.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <velm_test_support/files.hpp>

#include "viewer/render/image_decode.hpp"

namespace viewer::render {
namespace {

std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file decoded by libpng itself into straight R, G, B, A bytes.
std::vector<std::uint8_t> decoded_by_libpng(const std::string& path, std::uint32_t& width,
                                            std::uint32_t& height) {
  // libpng wants the structure zeroed and the version set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  // Reading the header sets the format to that of the file, so RGBA is asked for after it, and
  // before the buffer size is worked out, which depends on the format. Grey and RGB files are then
  // expanded to four bytes a pixel as well.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) return {};
  width = image.width;
  height = image.height;
  return pixels;
}

// Walks the chunks of a PNG file. The first follows the 8-byte signature, and each has a 4-byte
// big-endian length, a 4-byte type, its data and a 4-byte checksum, so the next one starts 12 +
// length bytes further on. The loop ends when fewer than 8 bytes remain for a length and type.
std::size_t idat_chunks(const std::vector<std::uint8_t>& png) {
  std::size_t count = 0;
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const std::uint32_t length = (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) |
                                 (std::uint32_t{png[at + 2]} << 8) | png[at + 3];
    if (std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                    png.begin() + static_cast<std::ptrdiff_t>(at + 8)) == "IDAT") {
      ++count;
    }
    at += 12 + length;
  }
  return count;
}

// A page-like picture: white paper, dark text-like strokes, a tinted band.
Pixmap page_like(std::uint32_t width, std::uint32_t height) {
  auto pixmap = Pixmap::create(width, height);
  EXPECT_TRUE(pixmap);
  pixmap->fill(RgbaF{1, 1, 1, 1});
  const CairoContext cr = pixmap->context();
  cairo_set_source_rgb(cr.get(), 0.9, 0.95, 1.0);
  cairo_rectangle(cr.get(), 0, height / 3.0, width, 20);
  cairo_fill(cr.get());
  cairo_set_source_rgb(cr.get(), 0.1, 0.1, 0.2);
  cairo_set_line_width(cr.get(), 1.3);
  // One curve every 14 pixels. The curves leave soft edges, so the picture has many shades and not
  // just the paper and ink colours.
  for (double y = 10; y < height; y += 14) {
    cairo_move_to(cr.get(), 8.5, y);
    cairo_curve_to(cr.get(), width / 3.0, y - 4, width / 2.0, y + 5, width - 8.5, y);
  }
  cairo_stroke(cr.get());
  pixmap->mark_dirty();
  return std::move(*pixmap);
}

// Every pixel written comes back as the pixmap's straight colours, opaque
// pictures as RGB and translucent ones with their alpha channel; a picture
// whose compressed rows pass one chunk is split over several.
TEST(WritePng, LibpngReadsBackTheStraightPixels) {
  // colour_type is the number stored in the PNG header: 0 for grey, 2 for RGB, 6 for RGB with
  // alpha.
  struct Case {
    const char* name;
    Pixmap pixmap;
    std::uint8_t colour_type;
    bool several_chunks;
  };
  std::vector<Case> cases;
  cases.push_back({"page", page_like(300, 200), 2, false});

  auto translucent = Pixmap::create(256, 7);
  ASSERT_TRUE(translucent);
  for (std::uint32_t y = 0; y < 7; ++y) {
    std::uint32_t* row = translucent->row(y);
    for (std::uint32_t x = 0; x < 256; ++x) {
      // Each row runs through all 256 alpha values. Premultiplied parts may not exceed alpha,
      // which the fractions ensure: for x = 200 and y = 1, red is 200 * 2 / 8 = 50, green 100 and
      // blue 200 * 6 / 8 = 150.
      const std::uint32_t a = x;
      const std::uint32_t r = a * (y + 1) / 8;
      const std::uint32_t g = a / 2;
      const std::uint32_t b = a * (7 - y) / 8;
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  translucent->mark_dirty();
  cases.push_back({"translucent", std::move(*translucent), 6, false});

  auto noise = Pixmap::create(800, 700);
  ASSERT_TRUE(noise);
  // Random colours hardly compress, so about 1.7 million bytes of RGB are sure to need more than
  // one chunk. The fixed seed gives the same picture on each run.
  std::mt19937 random(7);
  for (std::uint32_t y = 0; y < 700; ++y) {
    std::uint32_t* row = noise->row(y);
    for (std::uint32_t x = 0; x < 800; ++x) row[x] = 0xFF000000u | (random() & 0xFFFFFFu);
  }
  noise->mark_dirty();
  cases.push_back({"noise", std::move(*noise), 2, true});

  // Black strokes on white paper: every pixel grey, the file grey too.
  Pixmap grey = page_like(160, 120);
  for (std::uint32_t y = 0; y < grey.height(); ++y) {
    std::uint32_t* row = grey.row(y);
    for (std::uint32_t x = 0; x < grey.width(); ++x) {
      // The blue byte is copied to red and green, which removes the tint of the band and the
      // strokes.
      const std::uint32_t level = row[x] & 0xFFu;
      row[x] = 0xFF000000u | level << 16 | level << 8 | level;
    }
  }
  grey.mark_dirty();
  cases.push_back({"grey", std::move(grey), 0, false});

  // Opaque rows, many repeating the one above, until one translucent pixel
  // in the last row: the file still carries the alpha channel.
  Pixmap late = page_like(120, 90);
  // The very last pixel of a 120 by 90 picture, with alpha 80 and premultiplied parts below it. A
  // writer that settled on RGB from the earlier rows would lose this alpha.
  late.row(89)[119] = 0x80402010u;
  late.mark_dirty();
  cases.push_back({"translucent in the last row", std::move(late), 6, false});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path =
        velm_test_support::temp_path(std::string("write_png_") + c.name + ".png").string();
    ASSERT_TRUE(write_png(path, c.pixmap));
    const std::vector<std::uint8_t> bytes = file_bytes(path);
    // The signature takes 8 bytes and the header chunk 25, so a file of 33 bytes or fewer holds no
    // picture data.
    ASSERT_GT(bytes.size(), 33u);
    // Byte 25 is the colour type: 8 bytes of signature, 8 of chunk length and type, 4 each for
    // width and height, and 1 for the bit depth come before it.
    EXPECT_EQ(bytes[25], c.colour_type);
    EXPECT_EQ(idat_chunks(bytes) > 1, c.several_chunks);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // If decoding fails the sizes stay 0 and the pixels empty, so the comparisons below fail too.
    const std::vector<std::uint8_t> read = decoded_by_libpng(path, width, height);
    EXPECT_EQ(width, c.pixmap.width());
    EXPECT_EQ(height, c.pixmap.height());
    EXPECT_TRUE(read == c.pixmap.straight_rgba());
  }
}

TEST(WritePng, AnUnwritablePathIsAnErrorNamingIt) {
  auto pixmap = Pixmap::create(4, 4);
  ASSERT_TRUE(pixmap);
  // The folder is never created, so opening the file fails with ENOENT. The error has to keep the
  // path, the kind and the system's code, and no file may be left behind.
  const std::string path = (velm_test_support::temp_path("no-such-folder") / "page.png").string();
  const auto written = write_png(path, *pixmap);
  ASSERT_FALSE(written);
  EXPECT_NE(display(written.error()).find(path), std::string::npos);
  EXPECT_EQ(display(written.error()), path + ": No such file or directory");
  EXPECT_EQ(written.error().kind, RenderErrorKind::WriteFailed);
  EXPECT_EQ(written.error().code, ENOENT);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace viewer::render
