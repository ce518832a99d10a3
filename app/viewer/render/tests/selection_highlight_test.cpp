#include "viewer/render/selection_highlight.hpp"

#include <gtest/gtest.h>

namespace viewer::render {
namespace {

velm_layout::RunBox run(std::uint32_t first, std::uint32_t end, float x, float width) {
  velm_layout::RunBox r;
  r.first_char = first;
  r.end_char = end;
  r.x = x;
  r.width = width;
  return r;
}

velm_layout::LineBox line(std::uint64_t para, std::uint64_t page, std::uint32_t first, std::uint32_t end,
                     float top, std::vector<velm_layout::RunBox> runs) {
  velm_layout::LineBox l;
  l.para_key = para;
  l.page = page;
  l.first_char = first;
  l.end_char = end;
  l.top = top;
  l.height = 240;
  l.x0 = 1440;
  l.runs = std::move(runs);
  return l;
}

TEST(SelectionHighlight, VisiblePagesWithOneOfMargin) {
  PageView view;
  view.zoom = 0.1f;
  view.gap = 20;
  // Pages of 1000 twips: 100 px + 20 px gap = 120 px a step.
  EXPECT_EQ(visible_pages(0, 1000, view, 300), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
  EXPECT_EQ(visible_pages(10, 1000, view, 300), (std::pair<std::uint64_t, std::uint64_t>{0, 4}));
  view.scroll_y = 620;
  EXPECT_EQ(visible_pages(10, 1000, view, 300), (std::pair<std::uint64_t, std::uint64_t>{4, 9}));
  view.zoom = 0;
  view.gap = 0;
  EXPECT_EQ(visible_pages(10, 1000, view, 300), (std::pair<std::uint64_t, std::uint64_t>{0, 9}));
}

TEST(SelectionHighlight, ParagraphEndsExtendAndEmptyEndsAddNothing) {
  // Paragraph 0: two lines (chars 0..10, 10..20); paragraph 1: one line.
  const std::vector<velm_layout::LineBox> lines{
      line(0, 0, 0, 10, 0, {run(0, 10, 1440, 1000)}), line(0, 0, 10, 20, 240, {run(10, 20, 1440, 1000)}),
      line(1, 0, 0, 5, 480, {run(0, 5, 1440, 500)}), line(2, 0, 0, 0, 720, {}),
      line(3, 0, 0, 5, 960, {run(0, 5, 1440, 500)})};
  SelectionState state;
  state.lines = lines;
  state.page_count = 1;
  state.anchor = TextPosition{0, 20};
  state.caret = TextPosition{1, 0};
  // From the end of paragraph 0 to the start of paragraph 1: only the
  // paragraph mark of the first, 120 twips past its last character.
  EXPECT_EQ(text_selection_rects(state, 0, 0), (std::vector<SelectionRect>{{0, 2440, 240, 120, 240}}));
  // Across an empty paragraph (in either direction): it shows a 120-twip
  // mark at its line's left.
  state.anchor = TextPosition{3, 0};
  state.caret = TextPosition{1, 5};
  EXPECT_EQ(text_selection_rects(state, 0, 0),
            (std::vector<SelectionRect>{{0, 1940, 480, 120, 240}, {0, 1440, 720, 120, 240}}));
  // Pages outside first..last give nothing.
  EXPECT_TRUE(text_selection_rects(state, 1, 3).empty());
  // No anchor, or an anchor on the caret: nothing.
  state.anchor.reset();
  EXPECT_TRUE(text_selection_rects(state, 0, 0).empty());
}

TEST(SelectionHighlight, CaretInAGapOrPastTheEndUsesTheRunBefore) {
  const std::vector<velm_layout::LineBox> lines{
      line(0, 0, 0, 20, 0, {run(0, 5, 1440, 500), run(8, 12, 2500, 400)})};
  SelectionState state;
  state.lines = lines;
  state.page_count = 1;
  state.anchor = TextPosition{0, 6};  // between the runs
  state.caret = TextPosition{0, 15};  // past the last run
  EXPECT_EQ(text_selection_rects(state, 0, 0), (std::vector<SelectionRect>{{0, 1940, 0, 960, 240}}));
}

TEST(SelectionHighlight, MultiplyKeepsBlackAndScreenLightens) {
  auto pixmap = Pixmap::create(100, 60);
  ASSERT_TRUE(pixmap);
  pixmap->fill(RgbaF{1, 1, 1, 1});
  {
    const CairoContext cr = pixmap->context();
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    cairo_rectangle(cr.get(), 0, 0, 50, 60);
    cairo_fill(cr.get());
  }
  SelectionState state;
  state.page_count = 1;
  state.page_width = 1000;
  state.page_height = 600;
  PageView view;
  view.zoom = 0.1f;
  const std::vector<SelectionRect> rects{{0, 0, 0, 1000, 600}};
  fill_selection_rects(*pixmap, state, view, 100, rects, RgbaF{0.5f, 0.5f, 1.0f, 1.0f}, false);
  EXPECT_EQ(pixmap->pixel(10, 10), (PixelRgba{0, 0, 0, 255}));        // black stays black
  EXPECT_EQ(pixmap->pixel(80, 10), (PixelRgba{128, 128, 255, 255}));  // white takes the colour
  auto dark = Pixmap::create(100, 60);
  ASSERT_TRUE(dark);
  dark->fill(RgbaF{0, 0, 0, 1});
  fill_selection_rects(*dark, state, view, 100, rects, RgbaF{0.5f, 0.5f, 1.0f, 1.0f}, true);
  EXPECT_EQ(dark->pixel(10, 10), (PixelRgba{128, 128, 255, 255}));
}

}  // namespace
}  // namespace viewer::render
