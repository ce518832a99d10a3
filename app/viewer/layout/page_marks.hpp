#pragma once
// The marks a laid-out page is drawn from that run shaping produces:
// positioned glyphs and filled rectangles, in twips.

#include <cstdint>
#include <string>

#include "viewer/layout/run_props.hpp"

namespace viewer::layout {

struct PositionedGlyph {
  std::string face_key;  // key of the face in the context's face map
  std::uint32_t glyph_id = 0;
  float x = 0;  // pen position of the glyph origin, y on the baseline
  float y = 0;
  std::uint32_t size_half_pt = 0;
  PackedRgb color = 0;
  bool operator==(const PositionedGlyph&) const = default;
};

struct FillRect {
  std::uint8_t has_color = 0;
  PackedRgb color = 0;
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
  std::uint8_t dark_adapt = 0;
  bool operator==(const FillRect&) const = default;
};

}  // namespace viewer::layout
