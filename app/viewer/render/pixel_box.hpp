#pragma once
// A box of whole pixels, end-exclusive: what a repaint or an upload covers.

#include <cstdint>
#include <span>
#include <vector>

namespace viewer::render {

struct PixelBox {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  bool meets(const PixelBox& o) const noexcept { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool empty() const noexcept { return x1 <= x0 || y1 <= y0; }
  bool operator==(const PixelBox&) const = default;
};

// The boxes cut to 0..width × 0..height and laid on a grid of cells
// (`cell_width` × `cell_height`): every cell a box meets is covered, and the
// result is a few boxes that do not overlap (cells joined along rows, then
// down columns).
std::vector<PixelBox> disjoint_cover(std::span<const PixelBox> boxes, std::int32_t width, std::int32_t height,
                                     std::int32_t cell_width, std::int32_t cell_height);

// Joins boxes that share a whole edge, first along rows, then down columns;
// boxes that did not overlap still do not.
void join_boxes(std::vector<PixelBox>& boxes);

// The number of pixels the boxes cover (they must not overlap).
std::size_t box_pixels(std::span<const PixelBox> boxes) noexcept;

}  // namespace viewer::render
