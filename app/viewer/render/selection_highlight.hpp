#pragma once
// The selected part of the open document painted over the rasterised pages
// of the window: one rectangle per selected piece of a line (or the
// rectangles of a selected cell block), blended with the page: multiply on
// light paper, screen on dark paper.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "velm_layout/font_resolution.hpp"
#include "velm_layout/page_marks.hpp"
#include "viewer/render/paper_colours.hpp"
#include "viewer/render/pixmap.hpp"

namespace viewer::render {

// How pages are stacked in the window: each page preceded by `gap` pixels,
// narrower pages centred and shifted by `x_offset`, wider ones scrolled.
struct PageView {
  float zoom = 1.0f / 15.0f;  // pixels per twip
  float scroll_x = 0;
  float scroll_y = 0;
  float gap = 0;
  float x_offset = 0;
};

struct SelectionRect {
  std::uint64_t page = 0;
  float x = 0;  // twips from the page's top-left corner
  float y = 0;
  float width = 0;
  float height = 0;
  bool operator==(const SelectionRect&) const = default;
};

struct TextPosition {
  std::uint64_t para = 0;  // global paragraph index
  std::uint32_t offset = 0;
  friend auto operator<=>(const TextPosition&, const TextPosition&) = default;
};

// The rectangles of a selected cell block on pages first..last.
using CellBlockRects = std::function<std::vector<SelectionRect>(std::uint64_t first, std::uint64_t last)>;

// What the highlight reads of the open document.
struct SelectionState {
  CellBlockRects cell_block;  // set when a block of cells is selected
  std::optional<TextPosition> anchor;
  TextPosition caret;
  std::uint64_t page_count = 0;
  std::int32_t page_width = 0;  // twips
  std::int32_t page_height = 0;
  std::span<const velm_layout::LineBox> lines;  // document order
  const velm_layout::LayoutFonts* fonts = nullptr;
};

// The pages that may show in the viewport, with one page of margin each way.
std::pair<std::uint64_t, std::uint64_t> visible_pages(std::uint64_t page_count, std::int32_t page_height,
                                                      const PageView& view, std::uint32_t viewport_height);

// The rectangles of a text selection on pages first..last.
std::vector<SelectionRect> text_selection_rects(const SelectionState& state, std::uint64_t first,
                                                std::uint64_t last);

void paint_selection_highlight(Pixmap& target, const SelectionState& state, const PageView& view,
                               std::uint32_t viewport_width, std::uint32_t viewport_height,
                               const SelectionColors& colours);

void fill_selection_rects(Pixmap& target, const SelectionState& state, const PageView& view,
                          std::uint32_t viewport_width, std::span<const SelectionRect> rects, RgbaF colour,
                          bool mapped);

}  // namespace viewer::render
