/*
 * Checks that each refused pixmap, cut or decode gives the exact sentence and kind its table row
 * lists. The helpers build a tiny PNG with correct lengths and checksums but no pixel data, so the
 * size limits meet the declared size alone. The calls run while the table is built; the loop then
 * only compares results.
 */
#include <zlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/render/image_decode.hpp"
#include "viewer/render/pixmap.hpp"

namespace viewer::render {
namespace {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  // PNG integers are big-endian: 20000 becomes 00 00 4E 20. The counter is signed so that stepping
  // from 0 to -8 ends the loop.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is written, because the checksum covers the type and data but not the
  // length.
  const std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  put_u32(out,
          static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// A PNG that declares a picture of the given size and holds no pixels.
std::vector<std::uint8_t> png_header(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  put_u32(header, width);
  put_u32(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});
  put_chunk(bytes, "IHDR", header);
  put_chunk(bytes, "IDAT", {});
  put_chunk(bytes, "IEND", {});
  return bytes;
}

// Each refusal of the pixel layer with the sentence it is shown as.
TEST(RenderError, EachRefusalKeepsItsSentence) {
  struct Case {
    std::string_view name;
    std::expected<Pixmap, RenderError> result;
    std::string_view message;
    RenderErrorKind kind;
  };
  auto whole = Pixmap::create(10, 8);
  ASSERT_TRUE(whole);
  const std::vector<std::uint8_t> text{'h', 'e', 'l', 'l', 'o'};
  // 16000×16000 passes the side limit, so it reaches the byte limit: at 4 bytes a pixel it needs
  // 1024000000. 20000×1 needs just 80000 and fails on its side.
  Case cases[] = {
      {"empty side", Pixmap::create(0, 10), "pixmap 0×10 outside 1 to 16384 pixels per side",
       RenderErrorKind::PixmapSize},
      {"wide side", Pixmap::create_filled(16385, 2, RgbaF{1, 1, 1, 1}),
       "pixmap 16385×2 outside 1 to 16384 pixels per side", RenderErrorKind::PixmapSize},
      {"cut outside", whole->cut(2, 3, 11, 5), "cut 2..11 × 3..5 outside 10×8", RenderErrorKind::CutOutside},
      {"not a picture", decode_image(text), "not a PNG or JPEG picture", RenderErrorKind::NotAPicture},
      {"picture too wide", decode_image(png_header(20000, 1)), "20000×1 exceeds 16384 pixels per side",
       RenderErrorKind::PictureSide},
      {"picture too many bytes", decode_image(png_header(16000, 16000)),
       "16000×16000 exceeds 268435456 bytes decoded", RenderErrorKind::PictureBytes},
  };
  for (const Case& c : cases) {
    // A success must end the test here, since error() may only be read from a result without a
    // value.
    ASSERT_FALSE(c.result) << c.name;
    EXPECT_EQ(display(c.result.error()), c.message) << c.name;
    EXPECT_EQ(c.result.error().kind, c.kind) << c.name;
  }
}

}  // namespace
}  // namespace viewer::render
