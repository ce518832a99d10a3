/*
 * Turns loose pixel boxes into a short list that does not overlap, and counts the pixels in such a
 * list. disjoint_cover marks the grid cells each box touches, emits one box per marked cell and
 * lets join_boxes merge neighbours. Overlaps vanish in the marking, since a cell is marked once
 * however many boxes meet it.
 */
#include "viewer/render/pixel_box.hpp"

#include <algorithm>
#include <tuple>

namespace viewer::render {

void join_boxes(std::vector<PixelBox>& boxes) {
  const auto join = [&](auto key, auto adjacent, auto grow) {
    // The sort puts boxes that can join next to each other, so comparing with the last box written
    // is enough. A run of any length grows that one box.
    std::sort(boxes.begin(), boxes.end(),
              [&](const PixelBox& p, const PixelBox& q) { return key(p) < key(q); });
    std::vector<PixelBox> out;
    for (const PixelBox& box : boxes) {
      if (!out.empty() && adjacent(out.back(), box)) {
        grow(out.back(), box);
      } else {
        out.push_back(box);
      }
    }
    boxes = std::move(out);
  };
  // Boxes of the same height span join left to right: 0..64 and 64..128 become 0..128. The second
  // pass then stacks results of equal width, so it depends on the rows being joined first.
  join([](const PixelBox& p) { return std::tuple(p.y0, p.y1, p.x0); },
       [](const PixelBox& p, const PixelBox& q) { return p.y0 == q.y0 && p.y1 == q.y1 && p.x1 == q.x0; },
       [](PixelBox& p, const PixelBox& q) { p.x1 = q.x1; });
  join([](const PixelBox& p) { return std::tuple(p.x0, p.x1, p.y0); },
       [](const PixelBox& p, const PixelBox& q) { return p.x0 == q.x0 && p.x1 == q.x1 && p.y1 == q.y0; },
       [](PixelBox& p, const PixelBox& q) { p.y1 = q.y1; });
}

std::vector<PixelBox> disjoint_cover(std::span<const PixelBox> boxes, std::int32_t width, std::int32_t height,
                                     std::int32_t cell_width, std::int32_t cell_height) {
  std::vector<PixelBox> out;
  if (width <= 0 || height <= 0 || cell_width <= 0 || cell_height <= 0) return out;
  // Rounds up so that a partial cell at the edge counts: width 100 with cells of 64 gives 163 / 64
  // = 2 columns.
  const std::int32_t columns = (width + cell_width - 1) / cell_width;
  const std::int32_t rows = (height + cell_height - 1) / cell_height;
  std::vector<char> covered(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0);
  for (const PixelBox& box : boxes) {
    const std::int32_t x0 = std::clamp(box.x0, 0, width);
    const std::int32_t x1 = std::clamp(box.x1, 0, width);
    const std::int32_t y0 = std::clamp(box.y0, 0, height);
    const std::int32_t y1 = std::clamp(box.y1, 0, height);
    // A box wholly outside the area is clamped to nothing and marks no cell.
    if (x1 <= x0 || y1 <= y0) continue;
    // Ends are exclusive, so the last row comes from y1 - 1: a box 0..64 on cells of 64 touches
    // row 0 only, while 0..65 touches rows 0 and 1.
    for (std::int32_t row = y0 / cell_height; row <= (y1 - 1) / cell_height; ++row) {
      for (std::int32_t col = x0 / cell_width; col <= (x1 - 1) / cell_width; ++col)
        covered[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                static_cast<std::size_t>(col)] = 1;
    }
  }
  for (std::int32_t row = 0; row < rows; ++row) {
    for (std::int32_t col = 0; col < columns; ++col) {
      if (covered[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                  static_cast<std::size_t>(col)] == 0)
        continue;
      // Edge cells are cut to the area: the second column of width 100 becomes 64..100.
      out.push_back({col * cell_width, row * cell_height, std::min((col + 1) * cell_width, width),
                     std::min((row + 1) * cell_height, height)});
    }
  }
  join_boxes(out);
  return out;
}

std::size_t box_pixels(std::span<const PixelBox> boxes) noexcept {
  std::size_t total = 0;
  for (const PixelBox& b : boxes) {
    // Empty boxes are skipped because a negative side cast to size_t would become a huge count.
    if (!b.empty()) total += static_cast<std::size_t>(b.x1 - b.x0) * static_cast<std::size_t>(b.y1 - b.y0);
  }
  return total;
}

}  // namespace viewer::render
