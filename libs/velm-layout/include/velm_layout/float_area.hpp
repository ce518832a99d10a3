#pragma once
// One floating area that text wraps around: registered by paragraph flow
// when it places an anchored drawing, read by line building to cut line
// bands into free segments.

#include <cstdint>
#include <optional>
#include <vector>

namespace velm_layout {

// The tree tag of the main document part.
inline constexpr std::uint32_t kMainPartTree = 0;

// Where text may go beside the area.
enum class WrapSide : std::uint8_t {
  None = 0,          // excludes nothing
  Both = 1,          // text on both sides
  Left = 2,          // text only to its left
  Right = 3,         // text only to its right
  Largest = 4,       // text on the wider side only
  TopAndBottom = 5,  // no text beside it
};

struct FloatPoint {
  float x = 0;
  float y = 0;
  bool operator==(const FloatPoint&) const = default;
};

struct FloatRect {
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;
  bool operator==(const FloatRect&) const = default;
};

struct FloatArea {
  // Wrap outline in page twips, read as a chain of edges (not closed).
  std::optional<std::vector<FloatPoint>> polygon;
  FloatRect wrap_rect;  // the drawing's box grown by wrap distances and effect extents
  float gap_left = 0;   // taken off and added to the polygon's horizontal extent
  float gap_right = 0;
  std::uint64_t page = 0;
  std::uint32_t key = 0;   // the drawing element's node
  std::uint32_t tree = 0;  // which parsed part `key` belongs to (node numbers are per part)
  FloatRect box_rect;      // the drawing itself; its top and bottom carry a band into polygon space
  std::uint8_t carried = 0;
  WrapSide side = WrapSide::None;
  bool operator==(const FloatArea&) const = default;
};

}  // namespace velm_layout
