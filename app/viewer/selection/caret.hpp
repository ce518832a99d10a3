#pragma once
// Caret positions on laid-out lines: where each caret stop of a run lies,
// and which character of a line lies nearest to an x. Nothing is cached;
// every question shapes the runs it needs again, kerning off, as layout
// shaped them.

#include <cstdint>
#include <vector>

#include "viewer/layout/font_resolution.hpp"
#include "viewer/layout/page_marks.hpp"

namespace viewer::selection {

// The n + 1 caret x of a run of n characters: entry i before character i,
// entry n after the last. Characters of one cluster (a ligature) share the
// cluster's start; a run whose face is unknown has every stop at its x.
std::vector<float> caret_stops(const layout::LayoutFonts& fonts, const layout::RunBox& run);

// The caret x of character `index` of the line.
float caret_x(const layout::LayoutFonts& fonts, const layout::LineBox& line, std::uint32_t index);

// The character of the line whose caret x lies nearest to x; ties keep the
// earlier character.
std::uint32_t char_index_at_x(const layout::LayoutFonts& fonts, const layout::LineBox& line, float x);

}  // namespace viewer::selection
