// A selected cell block painted over a rendered page: the highlight lands
// on the selected cells and on nothing else.

#include <gtest/gtest.h>

#include <cstdlib>

#include "fixture.hpp"
#include "viewer/doc_state/cell_block.hpp"
#include "velm_layout/hf_marks.hpp"
#include "viewer/render/image_decode.hpp"
#include "viewer/render/page_drawings.hpp"
#include "viewer/render/page_raster.hpp"
#include "viewer/render/selection_highlight.hpp"

namespace viewer::doc_state {
namespace {

using doc_state_test::open_body;
using doc_state_test::para;
using doc_state_test::table;

// Opens a document with a 2x2 table, selects its first column, renders page 0 on white and paints
// the selection highlight over the pixels. One pixel in each cell box then shows whether that cell
// was tinted. The same block value drives the painted rectangles and the expected result, and one
// scale serves rendering, painting and probing, so the probe points fall where the cells were
// drawn.
TEST(CellBlockHighlight, CoversTheSelectedCellsOnThePage) {
  auto state = open_body(para("before") + table({{"a", "b"}, {"c", "d"}}) + para("after"));
  ASSERT_TRUE(state);
  ASSERT_FALSE(state->layout.cell_boxes.empty());
  // Rows 0 to 1 and columns 0 to 0, both ends inclusive: the cells "a" and "c".
  const CellBlock block{state->layout.cell_boxes.front().table_key, 0, 1, 0, 0};  // the first column
  select_cell_block(*state, block);

  // Layout lengths are twips, 1440 to the inch, so at 96 pixels per inch 15 twips make one pixel;
  // a 1500 twip cell is 100 pixels wide.
  const float scale = 96.0f / 1440.0f;
  const render::FaceMap faces(state->ctx.fonts.font_faces.begin(), state->ctx.fonts.font_faces.end());
  const render::PageDrawings drawings = render::collect_page_drawings(state->doc->wml, *state->media);
  auto page = render::render_page_pixmap(state->layout, 0, faces, drawings, render::RgbaF{1, 1, 1, 1},
                                         dozu_du::DarkPaper{}, scale);
  ASSERT_TRUE(page) << render::display(page.error());
  render::SelectionState selection;
  // The callback captures state and block by reference, so both must outlive the painting call.
  selection.cell_block = [&](std::uint64_t first, std::uint64_t last) {
    std::vector<render::SelectionRect> rects;
    for (const PageRect& r : cell_block_rects(state->layout.cell_boxes, block, first, last)) {
      rects.push_back({r.page, r.x, r.y, r.width, r.height});
    }
    return rects;
  };
  selection.page_count = state->layout.pages.size();
  selection.page_width = state->layout.page_width;
  selection.page_height = state->layout.page_height;
  selection.lines = state->layout.lines;
  selection.fonts = &state->ctx.fonts;
  const render::SelectionColors colours{render::RgbaF{0, 0, 0, 1}, render::RgbaF{0.55f, 0.75f, 1.0f, 1.0f},
                                        false};
  render::paint_selection_highlight(*page, selection, render::PageView{scale, 0, 0, 0, 0}, page->width(),
                                    page->height(), colours);
  if (const char* out = std::getenv("VELM_DOC_STATE_PNG")) {
    ASSERT_TRUE(render::write_png(out, *page));
  }

  // A point in the empty right part of each cell: tinted in the block, white outside it.
  for (const velm_layout::CellBox& cell : state->layout.cell_boxes) {
    // 85 percent across and half way down stays clear of the single letter at the left, whose dark
    // pixels would upset the colour checks.
    const auto x = static_cast<std::uint32_t>((cell.x0 + 0.85f * (cell.x1 - cell.x0)) * scale);
    const auto y = static_cast<std::uint32_t>((cell.y0 + 0.5f * (cell.y1 - cell.y0)) * scale);
    const render::PixelRgba pixel = page->pixel(x, y);
    if (cell_inside(cell, block)) {
      EXPECT_LT(pixel[0], 200) << "cell " << cell.row << "," << cell.col;
      EXPECT_GT(pixel[2], 240) << "cell " << cell.row << "," << cell.col;
    } else {
      EXPECT_GT(pixel[0], 240) << "cell " << cell.row << "," << cell.col;
    }
  }
}

}  // namespace
}  // namespace viewer::doc_state
