#pragma once
// Shaping one run of text in one face at one size into glyphs with advances
// and offsets in font units.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fonts/font_db.hpp"

struct hb_face_t;
struct hb_font_t;

namespace velm_text {

// A face prepared once for the shaper (its layout tables loaded), together
// with the shared face it was built from. Move-only; one thread at a time.
class ShapingFace {
 public:
  ShapingFace(ShapingFace&&) noexcept;
  ShapingFace& operator=(ShapingFace&&) noexcept;
  ~ShapingFace();

  const fonts::SharedFontFace& face() const { return face_; }
  std::uint16_t units_per_em() const { return face_->units_per_em; }

 private:
  friend std::optional<ShapingFace> new_shaping_face(fonts::SharedFontFace face);
  friend struct ShapingFaceAccess;
  ShapingFace(fonts::SharedFontFace face, hb_face_t* hb_face, hb_font_t* hb_font)
      : face_(std::move(face)), hb_face_(hb_face), hb_font_(hb_font) {}
  void release() noexcept;

  // Declared first so the bytes outlive the shaper objects that borrow them.
  fonts::SharedFontFace face_;
  hb_face_t* hb_face_ = nullptr;
  hb_font_t* hb_font_ = nullptr;
};

// None when the face does not parse.
std::optional<ShapingFace> new_shaping_face(fonts::SharedFontFace face);

// One OpenType feature setting over a range of clusters (inclusive).
struct FeatureSetting {
  char tag[4];
  std::uint32_t value = 0;
  std::uint32_t first_cluster = 0;
  std::uint32_t last_cluster = 0xFFFFFFFFu;
};

// Kerning on over the whole text: the one setting layout passes.
inline constexpr FeatureSetting kKernOn{{'k', 'e', 'r', 'n'}, 1, 0, 0xFFFFFFFFu};

// One output glyph, all values in font units.
struct ShapedGlyph {
  std::uint32_t glyph_id = 0;
  // Byte offset into the shaped text (after soft-hyphen replacement) of the
  // first character that produced the glyph.
  std::uint32_t cluster = 0;
  std::int32_t x_advance = 0;
  std::int32_t x_offset = 0;
  std::int32_t y_offset = 0;
  bool operator==(const ShapedGlyph&) const = default;
};

struct ShapedRun {
  std::vector<ShapedGlyph> glyphs;
  std::int64_t total_advance = 0;  // font units
  std::int32_t width = 0;          // twips, rounded half away from zero, saturated
  float exact_width = 0;           // twips before rounding
  std::uint32_t size = 0;          // half-points
};

// Shapes the whole text (soft hyphens shown as hyphens). The script and
// direction are guessed from the text (left to right when undetermined); the
// language is fixed so the process locale never changes a result.
ShapedRun shape_run(const ShapingFace& face, std::string_view text, std::uint32_t size_half_points,
                    const std::vector<FeatureSetting>& features);

// The text unchanged (borrowed) when it holds no U+00AD, else a copy with
// every U+00AD replaced by "-".
std::variant<std::string_view, std::string> replace_soft_hyphens(std::string_view text);

// The view of either form of `replace_soft_hyphens`'s result.
inline std::string_view text_of(const std::variant<std::string_view, std::string>& replaced) {
  if (const auto* view = std::get_if<std::string_view>(&replaced)) return *view;
  return std::get<std::string>(replaced);
}

// Twips of a font-unit quantity at a size: value * size * 10 / units_per_em.
inline double font_units_to_twips(double value, std::uint32_t size_half_points, std::uint16_t units_per_em) {
  return units_per_em == 0 ? 0.0 : value * static_cast<double>(size_half_points) * 10.0 / units_per_em;
}

}  // namespace velm_text
