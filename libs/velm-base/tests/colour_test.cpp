/*
 * Checks colour conversions between bytes, hex text, floats and premultiplied alpha. Hex and float
 * forms are tested as round trips, so a fault in either direction shows. Channel products are
 * compared with floating-point rounding over the whole byte range, and premultiplying is checked
 * on chosen pixels with its inverse tested one channel at a time.
 */
#include "velm_base/colour.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace {

using velm_base::Rgba;

TEST(Colour, HexTextBothWays) {
  struct Case {
    std::string_view text;
    std::optional<Rgba> colour;
  };
  const Case cases[] = {
      {"000000", Rgba{0, 0, 0, 255}},     {"FFFFFF", Rgba{255, 255, 255, 255}},
      {"1f4E78", Rgba{0x1F, 0x4E, 0x78}}, {"00b050", Rgba{0x00, 0xB0, 0x50}},
      {"#00B050", std::nullopt},          {"00B05", std::nullopt},
      {"00B0500", std::nullopt},          {" 00B050", std::nullopt},
      {"00G050", std::nullopt},           {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(velm_base::parse_hex_rgb(c.text), c.colour) << c.text;
    if (!c.colour) continue;
    // Printing gives upper-case digits that read back as the same colour.
    const std::string printed = velm_base::hex_rgb_text(*c.colour);
    EXPECT_EQ(printed.size(), 6u);
    EXPECT_EQ(printed.find_first_of("abcdef"), std::string::npos) << printed;
    // Parsing yields alpha 255, so this equality holds only because the colours in the table are
    // opaque.
    EXPECT_EQ(velm_base::parse_hex_rgb(printed), c.colour) << printed;
  }
  // Alpha is not part of the text.
  EXPECT_EQ(velm_base::hex_rgb_text(Rgba{0xC8, 0x28, 0x0A, 0x40}), "C8280A");
  EXPECT_EQ(velm_base::hex_rgba_text(Rgba{0xC8, 0x28, 0x0A, 0x40}), "C8280A40");
  EXPECT_EQ(velm_base::hex_rgba_text(Rgba{0x01, 0xFE, 0x9A}), "01FE9AFF");
}

TEST(Colour, EveryByteSurvivesTheFloatForm) {
  for (unsigned v = 0; v < 256; ++v) {
    const auto byte = static_cast<std::uint8_t>(v);
    // Subtracting from 255 and XOR with a constant each map the 256 values one to one, so all four
    // channels pass through every byte.
    const Rgba colour{byte, static_cast<std::uint8_t>(255 - v), byte, static_cast<std::uint8_t>(v ^ 0x5A)};
    EXPECT_EQ(velm_base::to_bytes(velm_base::to_float(colour)), colour) << v;
  }
  EXPECT_EQ(velm_base::to_float(Rgba{255, 0, 0, 255}), (velm_base::RgbaF{1.0f, 0.0f, 0.0f, 1.0f}));
  // Out of range and not-a-number channels clamp instead of wrapping.
  EXPECT_EQ(velm_base::channel_to_byte(1.7f), 255);
  EXPECT_EQ(velm_base::channel_to_byte(-0.2f), 0);
  EXPECT_EQ(velm_base::channel_to_byte(std::numeric_limits<float>::quiet_NaN()), 0);
  // This is about 0.755 on the byte scale: rounding gives 1 where truncation would give 0.
  EXPECT_EQ(velm_base::channel_to_byte(0.5f / 255.0f + 0.001f), 1);
}

TEST(Colour, ChannelProductsRoundToNearest) {
  for (std::uint32_t a = 0; a < 256; ++a) {
    for (std::uint32_t b = 0; b < 256; ++b) {
      // A tie cannot occur, since 255 is odd and a*b/255 never ends in exactly one half.
      const auto want = static_cast<std::uint32_t>(std::lround(static_cast<double>(a * b) / 255.0));
      ASSERT_EQ(velm_base::multiply_channels(a, b), want) << a << " x " << b;
    }
  }
}

TEST(Colour, PremultiplyAndBack) {
  struct Case {
    Rgba straight;
    Rgba premultiplied;
  };
  // In the third row 128*128/255 is 64.25, giving 64, and 1*128/255 is 0.502, giving 1.
  const Case cases[] = {
      {{200, 100, 50, 255}, {200, 100, 50, 255}},
      {{200, 100, 50, 0}, {0, 0, 0, 0}},
      {{255, 128, 1, 128}, {128, 64, 1, 128}},
      {{10, 20, 30, 51}, {2, 4, 6, 51}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(velm_base::premultiplied(c.straight), c.premultiplied);
  }
  // Opaque pixels come back unchanged; a transparent one has no colour left.
  for (unsigned v = 0; v < 256; ++v) {
    EXPECT_EQ(velm_base::unpremultiply(static_cast<std::uint8_t>(v), 255), v);
  }
  // Zero alpha needs its own answer, as the inverse divides by alpha.
  EXPECT_EQ(velm_base::unpremultiply(90, 0), 0);
  EXPECT_EQ(velm_base::unpremultiply(128, 128), 255);
  // 200*255/100 is 510, which does not fit a byte.
  EXPECT_EQ(velm_base::unpremultiply(200, 100), 255);  // an invalid pixel is clamped
}

}  // namespace
