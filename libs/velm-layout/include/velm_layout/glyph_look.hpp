#pragma once
// The look a positioned glyph is drawn with: its face, size and colour. A
// page holds thousands of glyphs in a handful of looks, so a glyph carries
// the 32-bit number of the one shared copy of its look, like a face key
// carries its text's: copied and compared like an integer, read like the
// record. This keeps a positioned glyph at 16 bytes.

#include <cstdint>
#include <type_traits>

#include "velm_layout/face_key.hpp"
#include "velm_layout/run_props.hpp"

namespace velm_layout {

struct GlyphLookValue {
  FaceKey face_key{};
  std::uint32_t size_half_pt = 0;
  PackedRgb color = 0;
  bool operator==(const GlyphLookValue&) const = default;
};

class GlyphLook {
 public:
  GlyphLook() = default;
  // The look with these values; the values are kept once for the whole process.
  GlyphLook(FaceKey face_key, std::uint32_t size_half_pt, PackedRgb color);

  const GlyphLookValue& value() const { return value_of(id_); }
  FaceKey face_key() const { return value().face_key; }
  std::uint32_t size_half_pt() const { return value().size_half_pt; }
  PackedRgb color() const { return value().color; }

  // Equal looks share their copy, so equal looks have equal numbers.
  friend bool operator==(const GlyphLook& a, const GlyphLook& b) { return a.id_ == b.id_; }

 private:
  static const GlyphLookValue& value_of(std::uint32_t id);
  // Left unset by default construction, so that a glyph holding a look stays
  // trivial; `GlyphLook{}` and zero-filled storage give 0, the empty look
  // (no face, size 0, black).
  std::uint32_t id_;
};
static_assert(std::is_trivial_v<GlyphLook>, "a glyph look must stay trivial");
static_assert(sizeof(GlyphLook) == 4, "a glyph look is one number");

}  // namespace velm_layout
