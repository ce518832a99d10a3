#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "velm_layout/glyph_look.hpp"
#include "velm_layout/page_marks.hpp"

namespace {

using velm_layout::FaceKey;
using velm_layout::GlyphLook;
using velm_layout::PositionedGlyph;

// Glyphs compare by their look's number, so equal looks must share one
// number however they were made, and looks differing in any part must not.
TEST(GlyphLook, EqualValuesAreOneLookAndDifferentValuesAreNot) {
  const std::string face = std::string("DejaVu") + "Sans";  // not a literal's storage
  const struct {
    GlyphLook a{};
    GlyphLook b{};
    bool equal;
  } cases[] = {
      {GlyphLook(FaceKey("DejaVuSans"), 24, 0x112233), GlyphLook(FaceKey(face), 24, 0x112233), true},
      {GlyphLook(FaceKey("DejaVuSans"), 24, 0x112233), GlyphLook(FaceKey("DejaVuSerif"), 24, 0x112233),
       false},
      {GlyphLook(FaceKey("DejaVuSans"), 24, 0x112233), GlyphLook(FaceKey("DejaVuSans"), 25, 0x112233), false},
      {GlyphLook(FaceKey("DejaVuSans"), 24, 0x112233), GlyphLook(FaceKey("DejaVuSans"), 24, 0x112234), false},
      // Size and colour must not stand in for each other.
      {GlyphLook(FaceKey("DejaVuSans"), 24, 25), GlyphLook(FaceKey("DejaVuSans"), 25, 24), false},
      {GlyphLook(), GlyphLook(FaceKey(), 0, 0), true},
      {GlyphLook(), GlyphLook(FaceKey(), 0, 1), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.a.face_key().str() << " / " << c.b.face_key().str();
    EXPECT_EQ(c.a.value() == c.b.value(), c.equal);
  }
}

TEST(GlyphLook, ReadsBackItsValues) {
  const struct {
    const char* face;
    std::uint32_t size;
    velm_layout::PackedRgb color;
  } cases[] = {{"Inter18pt-Medium", 22, 0x0000FF},
               {"", 3276, 0xFFFFFF},
               {"Symbol", 0, 0},
               {"Inter18pt-Medium", 22, 0}};
  for (const auto& c : cases) {
    const PositionedGlyph glyph{FaceKey(c.face), 77, 1.5f, -2.5f, c.size, c.color};
    EXPECT_EQ(glyph.face_key(), FaceKey(c.face));
    EXPECT_EQ(glyph.size_half_pt(), c.size);
    EXPECT_EQ(glyph.color(), c.color);
    EXPECT_EQ(glyph.glyph_id, 77u);
    EXPECT_EQ(glyph.x, 1.5f);
    EXPECT_EQ(glyph.y, -2.5f);
  }
  const PositionedGlyph zero{};
  EXPECT_TRUE(zero.face_key().empty());
  EXPECT_EQ(zero.size_half_pt(), 0u);
  EXPECT_EQ(zero.color(), 0u);
}

// Layout passes and page rasters on several threads make and read looks at
// once: every thread must get the same number for the same values, across
// the edges of the table's blocks, and read back what it asked for.
TEST(GlyphLook, LooksMadeOnSeveralThreadsAgree) {
  constexpr int kThreads = 4;
  constexpr int kLooks = 9000;  // more than two blocks of numbers
  constexpr int kSteps[kThreads] = {1, 7, 11, 13};
  std::vector<std::vector<GlyphLook>> seen(kThreads, std::vector<GlyphLook>(kLooks));
  std::vector<std::vector<bool>> read_back(kThreads, std::vector<bool>(kLooks));
  const FaceKey face("ThreadLookFace");
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &seen, &read_back, &kSteps, face] {
      for (int n = 0; n < kLooks; ++n) {
        const int look = (n * kSteps[t]) % kLooks;
        const GlyphLook made(face, 1 + static_cast<std::uint32_t>(look % 97),
                             static_cast<std::uint32_t>(look));
        seen[t][look] = made;
        read_back[t][look] = made.size_half_pt() == 1 + static_cast<std::uint32_t>(look % 97) &&
                             made.color() == static_cast<std::uint32_t>(look) && made.face_key() == face;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int n = 0; n < kLooks; ++n) {
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_TRUE(read_back[t][n]) << t << " " << n;
      EXPECT_TRUE(seen[t][n] == seen[0][n]) << t << " " << n;
    }
  }
  EXPECT_FALSE(seen[0][0] == seen[0][kLooks - 1]);
}

}  // namespace
