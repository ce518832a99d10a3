// What the page-to-PNG tool paints, read back from its PNG: headers and
// footers in their bands (a header's pictures, inline and floating, from
// its own relationships),
// nothing there on a page without them, and anchored shapes with their
// fill, outline and text box.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <velm_test_support/files.hpp>

#include "viewer/lib/png_tool.hpp"
#include "viewer/render/image_decode.hpp"

namespace viewer::lib {
namespace {

render::Pixmap page_at_72_dpi(const std::string& fixture) {
  const std::string out = velm_test_support::temp_path("paint-" + std::string(fixture) + ".png").string();
  const std::vector<std::string> args{"--png", out, "--file", std::string(VELM_TEST_DATA_DIR) + "/" + fixture,
                                      "--dpi", "72"};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const std::uint8_t code = run_png_tool(args);
  testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0) << err;
  std::ifstream in(out, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto pixmap = render::decode_image(bytes);
  if (!pixmap) ADD_FAILURE() << render::display(pixmap.error());
  return std::move(*pixmap);
}

bool white(const render::PixelRgba& p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }

// How many pixels of the rows [y0, y1) and columns [x0, x1) are not white.
std::uint32_t ink(const render::Pixmap& pixmap, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                  std::uint32_t y1) {
  std::uint32_t count = 0;
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) count += white(pixmap.pixel(x, y)) ? 0 : 1;
  }
  return count;
}

// A4 at 72 dpi is 596 x 842 pixels; 20 twips a pixel. Margins 72 pixels,
// header and footer distance 36.
TEST(PngToolPaint, HeaderAndFooterShowInTheirBands) {
  const render::Pixmap page = page_at_72_dpi("header_footer.docx");
  ASSERT_EQ(page.width(), 596u);
  ASSERT_EQ(page.height(), 842u);
  // The header's 20-point line starts at the header distance, at the left
  // margin; nothing of it reaches left of the margin or above the distance.
  EXPECT_GT(ink(page, 72, 36, 300, 62), 200u);
  EXPECT_EQ(ink(page, 0, 0, 596, 20), 0u);
  EXPECT_EQ(ink(page, 0, 20, 400, 36), 0u);
  EXPECT_EQ(ink(page, 0, 36, 70, 842), 0u);
  // Its picture is the header part's own (8 x 4 green, in a 72 x 36 box
  // under the line), not the main part's.
  EXPECT_EQ(page.pixel(100, 78), (render::PixelRgba{0, 200, 0, 255}));
  // Its floating picture is placed on the page: 400, 20 to 440, 40.
  EXPECT_EQ(page.pixel(420, 30), (render::PixelRgba{0, 200, 0, 255}));
  EXPECT_EQ(ink(page, 400, 20, 440, 40), 800u);
  EXPECT_EQ(ink(page, 440, 0, 596, 120), 0u);
  // The footer's line ends above the footer distance.
  EXPECT_GT(ink(page, 72, 780, 300, 806), 200u);
  EXPECT_EQ(ink(page, 0, 807, 596, 842), 0u);
  // The body moved below the header box and stays between the two.
  EXPECT_GT(ink(page, 72, 95, 300, 115), 0u);
  EXPECT_EQ(ink(page, 0, 120, 596, 780), 0u);
}

TEST(PngToolPaint, PageWithoutHeaderPartsKeepsItsBandsWhite) {
  const render::Pixmap page = page_at_72_dpi("anchored_shapes.docx");
  EXPECT_EQ(ink(page, 0, 0, 596, 72), 0u);
  EXPECT_EQ(ink(page, 0, 770, 596, 842), 0u);
}

TEST(PngToolPaint, AnchoredShapesShowFillOutlineAndText) {
  const render::Pixmap page = page_at_72_dpi("anchored_shapes.docx");
  // The rectangle: 100, 300 to 250, 400, filled red behind the text, with a
  // 3-point blue outline centred on its edge.
  EXPECT_EQ(page.pixel(175, 350), (render::PixelRgba{255, 0, 0, 255}));
  EXPECT_EQ(page.pixel(100, 350), (render::PixelRgba{0, 0, 255, 255}));
  EXPECT_EQ(page.pixel(175, 400), (render::PixelRgba{0, 0, 255, 255}));
  EXPECT_TRUE(white(page.pixel(95, 350)));
  EXPECT_TRUE(white(page.pixel(175, 405)));
  // The text box from 100, 500 holds its 24-point line; its own outline and
  // fill are none.
  EXPECT_GT(ink(page, 100, 500, 400, 540), 300u);
  EXPECT_TRUE(white(page.pixel(100, 520)));
}

}  // namespace
}  // namespace viewer::lib
