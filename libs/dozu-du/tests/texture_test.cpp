// The canvas textures: the table, the hash numbers, the colour tones, the
// painter contract every texture keeps, and pictures to look at.
#include <cairo.h>
#include <gtest/gtest.h>
#include <velm_test_support/files.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "dozu_du/texture.hpp"

namespace dozu_du {
namespace {

// Spelled out rather than read from the id list, whose strings another test
// compares by address.
constexpr std::string_view kTextureIds[] = {"do-paper", "ha-long-bay", "old-quarter", "hanoi-autumn",
                                            "lotus"};

constexpr std::uint32_t kLightBase = 0xFFD8E4EEu;  // #EEE4D8, opaque
constexpr std::uint32_t kDarkBase = 0xFF2A2420u;   // #20242A, opaque

std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (const std::uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001B3ull;
  }
  return h;
}

TexturePainter painter_of(std::string_view id) {
  const auto painter = texture_painter(id);
  EXPECT_TRUE(painter.has_value()) << id;
  return *painter;
}

void write_png(const Pixmap& pixmap, const std::string& name) {
  // cairo wants its native 0xAARRGGBB words.
  std::vector<std::uint8_t> native(pixmap.rgba.size());
  for (std::size_t i = 0; i < pixmap.rgba.size(); i += 4) {
    const std::uint32_t word = (std::uint32_t{pixmap.rgba[i + 3]} << 24) |
                               (std::uint32_t{pixmap.rgba[i]} << 16) |
                               (std::uint32_t{pixmap.rgba[i + 1]} << 8) | pixmap.rgba[i + 2];
    std::memcpy(native.data() + i, &word, 4);
  }
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      native.data(), CAIRO_FORMAT_ARGB32, static_cast<int>(pixmap.width), static_cast<int>(pixmap.height),
      static_cast<int>(pixmap.width * 4));
  const std::string path = velm_test_support::temp_path(name).string();
  EXPECT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS) << path;
  cairo_surface_destroy(surface);
}

TEST(TextureTable, LooksIdsUpExactly) {
  for (const std::string_view id : kTextureIds) EXPECT_TRUE(texture_painter(id).has_value()) << id;
  for (const std::string_view id : {"", "Lotus", "lotus ", " lotus", "do_paper", "ha-long"}) {
    EXPECT_FALSE(texture_painter(id).has_value()) << "'" << id << "'";
  }
  // Each row has its own painter.
  EXPECT_NE(*texture_painter("do-paper"), *texture_painter("lotus"));
  EXPECT_NE(*texture_painter("ha-long-bay"), *texture_painter("hanoi-autumn"));
}

TEST(TextureHash, MixesAndDrawsTheStatedNumbers) {
  EXPECT_EQ(mix32(0), 0u);
  EXPECT_EQ(rand01(0, 0, 0), 0.0f);  // lattice_hash(0, 0, 0) = mix32(0)
  // Every hash from 0xFFFFFF80 up rounds to exactly 1 as a float.
  EXPECT_EQ(static_cast<float>(0xFFFFFF80u) * 2.3283064e-10f, 1.0f);
  EXPECT_LT(static_cast<float>(0xFFFFFF7Fu) * 2.3283064e-10f, 1.0f);
  // The falling leaves of the autumn scene: sides, across and down.
  EXPECT_NEAR(rand01(0, 0, 0xD3CD6E2Bu), 0.403f, 0.0005f);
  EXPECT_NEAR(rand01(1, 1, 0xD3CD6E2Bu), 0.476f, 0.0005f);
  EXPECT_NEAR(rand01(2, 2, 0xD3CD6E2Bu), 0.014f, 0.0005f);
  EXPECT_NEAR(rand01(0, 0, 0xEDB0D8E4u) * 0.26f, 0.1551710f, 1e-6f);
  EXPECT_NEAR(rand01(1, 0, 0xEDB0D8E4u) * 0.26f, 0.0247787f, 1e-6f);
  EXPECT_NEAR(rand01(2, 0, 0xEDB0D8E4u) * 0.26f, 0.2510594f, 1e-6f);
  EXPECT_NEAR(rand01(0, 0, 0x29AD5F9Du) * 0.85f, 0.2100206f, 1e-6f);
  EXPECT_NEAR(rand01(0, 1, 0x29AD5F9Du) * 0.85f, 0.2640688f, 1e-6f);
  EXPECT_NEAR(rand01(0, 2, 0x29AD5F9Du) * 0.85f, 0.4279498f, 1e-6f);
}

TEST(TextureHash, ValueNoiseMeetsTheLatticeAtWholeCoordinates) {
  EXPECT_EQ(value_noise(3.0f, 5.0f, 7u), rand01(3, 5, 7u));
  // Negative cells saturate to cell 0 while the fraction still counts.
  EXPECT_EQ(value_noise(-2.5f, -1.0f, 7u), value_noise(0.5f, 0.0f, 7u));
  for (float p = 0.0f; p < 4.0f; p += 0.37f) {
    const float v = value_noise(p, p * 0.5f, 0xAE9EB5C4u);
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
}

TEST(TextureTone, DerivesShapeColoursFromTheBase) {
  struct Case {
    Rgba base;
    bool dark;
    int dr, dg, db;
    Rgba want;
  };
  const Case cases[] = {
      // Light base: plain subtraction, saturating at both ends.
      {{200, 150, 100}, false, 23, 13, 15, {177, 137, 85}},
      {{10, 5, 250}, false, 23, 13, -15, {0, 0, 255}},
      // Dark base, positive amount: toward black by 3d/255 of the value.
      {{100, 100, 100}, true, 23, 13, 15, {73, 85, 82}},
      // Three times 85 or more gives 0.
      {{60, 70, 80}, true, 85, 120, 131, {0, 0, 0}},
      // Dark base, negative amount: toward white.
      {{40, 40, 40}, true, -2, 0, -22, {45, 40, 96}},
      // Light base, negative red amount adds and saturates at 255.
      {{254, 200, 200}, false, -2, 88, 26, {255, 112, 174}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tone(c.base, c.dark, c.dr, c.dg, c.db), c.want)
        << int{c.base.r} << " " << int{c.base.g} << " " << int{c.base.b} << " dark " << c.dark;
  }
  EXPECT_TRUE(base_is_dark({0x20, 0x24, 0x2A}));
  EXPECT_FALSE(base_is_dark({0xEE, 0xE4, 0xD8}));
  EXPECT_TRUE(base_is_dark({127, 127, 127}));
  EXPECT_FALSE(base_is_dark({128, 128, 128}));
}

TEST(TexturePainters, KeepThePainterContract) {
  for (const std::string_view id : kTextureIds) {
    SCOPED_TRACE(std::string(id));
    const TexturePainter paint = painter_of(id);
    const Pixmap tiny = paint(0, 0, kLightBase, 10.0f, 5.0f, 1.0f);
    EXPECT_EQ(tiny.width, 1u);
    EXPECT_EQ(tiny.height, 1u);
    EXPECT_EQ(tiny.rgba.size(), 4u);

    // Same arguments, same bytes; a bad scale paints as scale 1.
    const Pixmap once = paint(360, 240, kLightBase, 110.0f, 140.0f, 1.0f);
    ASSERT_EQ(once.rgba.size(), 360u * 240u * 4u);
    EXPECT_EQ(paint(360, 240, kLightBase, 110.0f, 140.0f, 1.0f).rgba, once.rgba);
    for (const float bad :
         {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
      EXPECT_EQ(paint(360, 240, kLightBase, 110.0f, 140.0f, bad).rgba, once.rgba) << bad;
    }
    // The scenery is there: some pixel in the margins differs from the base.
    bool scenery = false;
    for (std::size_t i = 0; i < once.rgba.size(); i += 4) {
      scenery = scenery || once.rgba[i] != 0xEE || once.rgba[i + 1] != 0xE4 || once.rgba[i + 2] != 0xD8;
    }
    EXPECT_TRUE(scenery);

    // Under the page column every pixel is the base colour.
    for (std::uint32_t y = 0; y < once.height; y += 7) {
      for (std::uint32_t x = 110; x <= 250; ++x) {
        const std::uint8_t* p = &once.rgba[(static_cast<std::size_t>(y) * once.width + x) * 4];
        ASSERT_EQ(p[0], 0xEE) << x << "," << y;
        ASSERT_EQ(p[1], 0xE4);
        ASSERT_EQ(p[2], 0xD8);
        ASSERT_EQ(p[3], 0xFF);
      }
    }

    // A page column over the whole width leaves only the (premultiplied)
    // base colour.
    const std::uint32_t half_alpha = (kLightBase & 0x00FFFFFFu) | 0x80000000u;
    const Pixmap covered = paint(64, 32, half_alpha, 0.0f, 64.0f, 1.0f);
    for (std::size_t i = 0; i < covered.rgba.size(); i += 4) {
      ASSERT_EQ(covered.rgba[i], (0x80 * 0xEE + 127) / 255);
      ASSERT_EQ(covered.rgba[i + 1], (0x80 * 0xE4 + 127) / 255);
      ASSERT_EQ(covered.rgba[i + 2], (0x80 * 0xD8 + 127) / 255);
      ASSERT_EQ(covered.rgba[i + 3], 0x80);
    }

    // Alpha 0 gives nothing but zero bytes.
    const Pixmap clear = paint(80, 60, kLightBase & 0x00FFFFFFu, 20.0f, 30.0f, 1.0f);
    for (const std::uint8_t b : clear.rgba) ASSERT_EQ(b, 0);
  }
}

TEST(TexturePainters, ClampTheSizeTo16384) {
  // The page column covers the canvas, so the painters do little work.
  const Pixmap wide = painter_of("do-paper")(20000, 3, kLightBase, 0.0f, 20000.0f, 1.0f);
  EXPECT_EQ(wide.width, 16384u);
  EXPECT_EQ(wide.height, 3u);
  const Pixmap lotus = painter_of("lotus")(3, 20000, kLightBase, 0.0f, 3.0f, 1.0f);
  EXPECT_EQ(lotus.width, 3u);
  EXPECT_EQ(lotus.height, 16384u);
}

TEST(DoPaper, GrainIsExactAndFadesTowardThePage) {
  const TexturePainter paint = painter_of("do-paper");
  const Pixmap grain = paint(600, 200, kLightBase, 200.0f, 200.0f, 1.0f);
  // The grain has no anti-aliasing: these bytes are the same everywhere.
  EXPECT_EQ(fnv1a(grain.rgba), 0x4ecd2dd3f4e33a61u) << std::hex << fnv1a(grain.rgba);
  int lowest = 0;
  int highest = 0;
  for (std::uint32_t y = 0; y < grain.height; ++y) {
    for (std::uint32_t x = 0; x < grain.width; ++x) {
      const std::uint8_t* p = &grain.rgba[(static_cast<std::size_t>(y) * grain.width + x) * 4];
      const int k = p[0] - 0xEE;
      // One offset on all three channels.
      ASSERT_EQ(p[1] - 0xE4, k);
      ASSERT_EQ(p[2] - 0xD8, k);
      if (x >= 200 && x <= 400) {
        ASSERT_EQ(k, 0) << x;
      }
      lowest = std::min(lowest, k);
      highest = std::max(highest, k);
    }
  }
  EXPECT_GE(lowest, -7);
  EXPECT_LE(highest, 7);
  EXPECT_LT(lowest, -2);
  EXPECT_GT(highest, 2);
  // Moving the page moves the fade, not the grain: far from both columns the
  // pixels agree.
  const Pixmap moved = paint(600, 200, kLightBase, 260.0f, 140.0f, 1.0f);
  for (std::uint32_t y = 0; y < 200; y += 13) {
    const std::size_t at = (static_cast<std::size_t>(y) * 600 + 10) * 4;
    EXPECT_EQ(std::memcmp(&moved.rgba[at], &grain.rgba[at], 4), 0) << y;
  }
  // White stays 255 where the grain would lighten it and darkens elsewhere.
  const Pixmap white = paint(300, 40, 0xFFFFFFFFu, 299.0f, 1.0f, 1.0f);
  int full = 0;
  int darker = 0;
  for (std::size_t i = 0; i < white.rgba.size(); i += 4) {
    (white.rgba[i] == 255 ? full : darker) += 1;
  }
  EXPECT_GT(full, 1000);
  EXPECT_GT(darker, 1000);
}

TEST(TexturePictures, WriteEachTextureForLooking) {
  for (const std::string_view id : kTextureIds) {
    for (const bool dark : {false, true}) {
      const Pixmap pixmap = painter_of(id)(1600, 900, dark ? kDarkBase : kLightBase, 430.0f, 740.0f, 1.0f);
      const std::uint64_t first = fnv1a(pixmap.rgba);
      EXPECT_EQ(fnv1a(painter_of(id)(1600, 900, dark ? kDarkBase : kLightBase, 430.0f, 740.0f, 1.0f).rgba),
                first);
      write_png(pixmap, "velm-texture-" + std::string(id) + (dark ? "-dark" : "-light") + ".png");
    }
  }
}

}  // namespace
}  // namespace dozu_du
