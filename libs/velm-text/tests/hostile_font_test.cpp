#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "fonts/font_db.hpp"
#include "fonts/font_reader.hpp"
#include "velm_text/shape.hpp"

namespace {

std::vector<std::uint8_t> installed_bytes(std::string_view family) {
  static fonts::FontDb db = fonts::load_font_files(fonts::default_font_dirs());
  fonts::SharedFontFace face = fonts::face_for_family(db, family, false, false);
  if (!face || face->requested || !face->data) return {};
  return *face->data;
}

// Damaged copies of a real font go through indexing, loading and shaping
// without reading out of bounds (the sanitizers watch), and either work or
// are refused.
TEST(HostileFonts, DamagedFontsAreReadSafelyOrRefused) {
  const std::vector<std::uint8_t> original = installed_bytes("Caladea");
  if (original.empty()) GTEST_SKIP() << "Caladea not installed";
  std::mt19937 random(20261214);
  std::size_t accepted = 0;
  for (int round = 0; round < 120; ++round) {
    std::vector<std::uint8_t> bytes = original;
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
      // Aim half of the damage at the table directory and the small tables
      // at the front, where the reader's length checks matter most.
      const std::size_t span = (random() % 2 == 0) ? std::min<std::size_t>(bytes.size(), 1024) : bytes.size();
      bytes[random() % span] = static_cast<std::uint8_t>(random());
    }
    if (round % 10 == 0) bytes.resize(random() % bytes.size());  // truncated files too
    auto data = std::make_shared<const std::vector<std::uint8_t>>(bytes);
    for (const fonts::FaceInfo& info : fonts::read_face_infos("damaged", *data)) {
      fonts::SharedFontFace face = fonts::new_font_face(info, data, std::nullopt);
      if (!face) continue;
      EXPECT_GE(face->units_per_em, fonts::kMinUnitsPerEm);
      EXPECT_LE(face->units_per_em, fonts::kMaxUnitsPerEm);
      if (auto shaping = velm_text::new_shaping_face(face)) {
        ++accepted;
        const velm_text::ShapedRun run =
            velm_text::shape_run(*shaping, "Ti\u1EBFng Vi\u1EC7t AV fi", 24, {velm_text::kKernOn});
        EXPECT_EQ(run.size, 24u);
      }
    }
  }
  EXPECT_GT(accepted, 0u);
}

}  // namespace
