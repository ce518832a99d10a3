#pragma once
// Which laid-out line a point of a page falls on, or lies nearest to.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "velm_layout/font_resolution.hpp"
#include "velm_layout/page_marks.hpp"

namespace velm_layout {

// The ranking key of a line that contains (x, y): how far its nearest caret
// stop lies from x, then how far its middle lies from y.
std::pair<float, float> line_hit_key(const velm_layout::LayoutFonts& fonts, float x, float y,
                                     const velm_layout::LineBox& line);

// Which of two lines lies nearer to a point neither contains: positive when
// b is nearer, negative when a is, 0 when they tie on every key.
int compare_line_distance(float x, float y, const velm_layout::LineBox& a, const velm_layout::LineBox& b);

// Whether the line contains the point.
bool line_contains(const velm_layout::LineBox& line, float x, float y);

// The index of the line the point of `page` falls on, else of the nearest
// line (on the nearest page when the page has none); none only for no lines.
std::optional<std::size_t> hit_test_lines(const std::vector<velm_layout::LineBox>& lines,
                                          const velm_layout::LayoutFonts& fonts, std::uint64_t page, float x,
                                          float y);

}  // namespace velm_layout
