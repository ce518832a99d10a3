#pragma once
// The vertical grid body paragraphs are placed on. Line advances, the space
// between paragraphs and the offsets of marks within a line are rounded to
// 1/64 twip, so every y a body paragraph produces is a multiple of it and
// float sums of such values are exact on any page (below 2^18 twips). A
// paragraph laid out again lower on a page is then its old layout moved by
// the difference, to the bit: what lets a relayout move unchanged
// paragraphs instead of flowing them again.

#include <cmath>
#include <cstdint>

namespace velm_layout {

inline constexpr float kLayoutGridSteps = 64.0f;

inline float on_layout_grid(float twips) { return std::round(twips * kLayoutGridSteps) / kLayoutGridSteps; }

// A relayout asks this of every line and mark it moves: below 2^18 twips
// (NaN and infinities are not) a value times 64 is exact and below 2^24,
// so it is on the grid when that is a whole number, which a round trip
// through an integer tells without a call to `round`.
inline bool is_on_layout_grid(float twips) {
  if (!(std::fabs(twips) < 262144.0f)) return false;
  const float steps = twips * kLayoutGridSteps;
  return static_cast<float>(static_cast<std::int32_t>(steps)) == steps;
}

}  // namespace velm_layout
