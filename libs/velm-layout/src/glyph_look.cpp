#include "velm_layout/glyph_look.hpp"

#include <cstddef>

#include <velm_base/intern_table.hpp>

namespace velm_layout {
namespace {

struct LookHash {
  std::size_t operator()(const GlyphLookValue& look) const noexcept {
    std::size_t h = look.face_key.hash();
    h = h * 0x9E3779B97F4A7C15ULL + look.size_half_pt;
    return h * 0x9E3779B97F4A7C15ULL + look.color;
  }
};

// Every look made so far. Documents use a handful of faces, sizes and
// colours, so the set stays small. Layout asks for one look per run, and
// runs in a row mostly share it, so each thread keeps its last one.
using LookTable = velm_base::InternTable<GlyphLookValue, LookHash, 12, 4096, true>;

LookTable& look_table() {
  static LookTable table("more distinct glyph looks than the layout can number");
  return table;
}

}  // namespace

// The member has no initialiser of its own (see the header).
GlyphLook::GlyphLook(FaceKey face_key, std::uint32_t size_half_pt, PackedRgb color)
    : id_(look_table().number_of(GlyphLookValue{face_key, size_half_pt, color})) {}

const GlyphLookValue& GlyphLook::value_of(std::uint32_t id) { return look_table().value_of(id); }

}  // namespace velm_layout
