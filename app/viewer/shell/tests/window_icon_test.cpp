/*
 * Checks the conversion of PNG bytes into a window icon, from the arithmetic on one pixel to
 * decoding the image linked into the program. Bytes that cannot be decoded must yield an empty
 * optional.
 */
#include "viewer/shell/window_icon.hpp"

#include <vector>

#include <gtest/gtest.h>

// The array is declared without a bound, so sizeof cannot give its length; the separate size
// symbol does.
extern "C" const unsigned char velm_window_icon_png[];
extern "C" const std::size_t velm_window_icon_png_size;

namespace viewer::shell {
namespace {

TEST(WindowIcon, UnpremultiplyTable) {
  struct PixelCase {
    std::array<std::uint8_t, 4> in;
    std::array<std::uint8_t, 4> out;
  };
  const std::vector<PixelCase> cases = {
      {{10, 20, 30, 255}, {10, 20, 30, 255}},  // opaque: unchanged
      {{64, 32, 0, 128}, {128, 64, 0, 128}},   // 64 / (128 / 255) + 0.5 = 128.0
      {{200, 0, 0, 100}, {255, 0, 0, 100}},    // clamped to 255
      {{9, 9, 9, 0}, {0, 0, 0, 0}},            // transparent: black
      {{1, 1, 1, 3}, {85, 85, 85, 3}},         // 1 / (3 / 255) + 0.5 = 85.5
  };
  // The result is truncated after adding 0.5: 32 at alpha 128 gives 63.75 + 0.5 = 64.25, stored as
  // 64. Alpha 0 needs its own answer, as it would divide by zero.
  for (const PixelCase& c : cases) EXPECT_EQ(unpremultiply_pixel(c.in), c.out);
}

TEST(WindowIcon, BadBytesGiveNoIcon) {
  EXPECT_FALSE(window_icon_from_png({}).has_value());
  // Starts like a PNG signature but breaks off, so a matching prefix is not enough.
  const std::vector<std::uint8_t> junk = {0x89, 'P', 'N', 'G', 1, 2, 3};
  EXPECT_FALSE(window_icon_from_png(junk).has_value());
}

TEST(WindowIcon, EmbeddedIconDecodes) {
  const std::optional<IconImage> icon =
      window_icon_from_png(std::span<const std::uint8_t>(velm_window_icon_png, velm_window_icon_png_size));
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 64u);
  EXPECT_EQ(icon->height, 64u);
  EXPECT_EQ(icon->rgba.size(), 64u * 64 * 4);
}

}  // namespace
}  // namespace viewer::shell
