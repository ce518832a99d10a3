/*
 * Paints vector shapes onto a white pixmap of 100 by 100 and probes pixels to see which layer,
 * stroke or rectangle ended on top. step and square build outlines in twips, and draw_page_paths
 * paints, at 0.1 pixel per twip, either the shapes behind the text or those in front, as its flag
 * selects. Within a layer the lower z-order is painted first.
 */
#include "viewer/render/page_shapes.hpp"

#include <gtest/gtest.h>

#include <velm_dml/theme.hpp>

namespace viewer::render {
namespace {

// Sets only the first point, which is enough for moves, lines and closes; a curve would need its
// other points filled in.
ShapePathStep step(ShapePathKind kind, double x = 0, double y = 0) {
  ShapePathStep s;
  s.kind = kind;
  s.points[0] = {x, y};
  return s;
}

// A square outline of `side` twips at (x, y).
std::vector<ShapePathStep> square(double x, double y, double side) {
  // Only three sides are lines; Close draws the fourth, back to the starting point.
  return {step(ShapePathKind::Move, x, y), step(ShapePathKind::Line, x + side, y),
          step(ShapePathKind::Line, x + side, y + side), step(ShapePathKind::Line, x, y + side),
          step(ShapePathKind::Close)};
}

Pixmap white_pixmap() {
  auto pixmap = Pixmap::create(100, 100);
  EXPECT_TRUE(pixmap);
  pixmap->fill(RgbaF{1, 1, 1, 1});
  return std::move(*pixmap);
}

TEST(PageShapes, LayersByFlagAndZOrder) {
  PageShape red;
  red.outline = square(0, 0, 500);
  red.fill = dozu_du::Rgba{255, 0, 0, 255};
  red.z_order = 5;
  red.behind_text = true;
  PageShape blue = red;
  blue.fill = dozu_du::Rgba{0, 0, 255, 255};
  blue.z_order = -3;
  PageShape front = red;
  front.fill = dozu_du::Rgba{0, 255, 0, 255};
  front.behind_text = false;
  // Red comes first in the list but has the higher z-order, so painting in list order would leave
  // blue on top and fail the first check.
  const std::vector<PageShape> shapes{red, blue, front};

  Pixmap behind = white_pixmap();
  draw_page_paths(behind, {}, shapes, true, 0.1f, 0, 0);
  EXPECT_EQ(behind.pixel(25, 25), (PixelRgba{255, 0, 0, 255}));  // z 5 over z -3
  Pixmap in_front = white_pixmap();
  draw_page_paths(in_front, {}, shapes, false, 0.1f, 0, 0);
  EXPECT_EQ(in_front.pixel(25, 25), (PixelRgba{0, 255, 0, 255}));

  // Equal z-orders keep the list order.
  blue.z_order = 5;
  // With both at z-order 5 blue wins because it is later in the list, so the sort has to be
  // stable.
  Pixmap equal = white_pixmap();
  draw_page_paths(equal, {}, std::vector<PageShape>{red, blue}, true, 0.1f, 0, 0);
  EXPECT_EQ(equal.pixel(25, 25), (PixelRgba{0, 0, 255, 255}));
}

TEST(PageShapes, StrokeCoversTheFillEdgeAndHasAMinimumWidth) {
  PageShape shape;
  shape.outline = square(200, 200, 400);
  shape.fill = dozu_du::Rgba{255, 0, 0, 255};
  // The stroke is centred on the outline. The top edge lies at pixel 20, so a stroke of 2 pixels
  // fills rows 19 and 20; row 21 shows the fill again and row 17 is still paper.
  shape.stroke = ShapeStroke{{0, 0, 0, 255}, 20};  // 1 pt: 2 px at 0.1
  Pixmap pixmap = white_pixmap();
  draw_page_paths(pixmap, {}, std::vector<PageShape>{shape}, false, 0.1f, 0, 0);
  EXPECT_EQ(pixmap.pixel(30, 20), (PixelRgba{0, 0, 0, 255}));
  EXPECT_EQ(pixmap.pixel(30, 19), (PixelRgba{0, 0, 0, 255}));
  EXPECT_EQ(pixmap.pixel(30, 21), (PixelRgba{255, 0, 0, 255}));
  EXPECT_EQ(pixmap.pixel(30, 17), (PixelRgba{255, 255, 255, 255}));

  shape.fill.reset();
  // Cairo paints nothing for a line width of zero, so without a minimum this outline would vanish.
  // The fill is removed to make sure that the grey found below comes from the stroke.
  shape.stroke->width = 0;  // drawn half a pixel wide
  Pixmap hairline = white_pixmap();
  draw_page_paths(hairline, {}, std::vector<PageShape>{shape}, false, 0.1f, 0.25f, 0.5f);
  const PixelRgba edge = hairline.pixel(30, 20);
  EXPECT_LT(edge[0], 255);
  EXPECT_GT(edge[0], 0);
}

// A single move encloses no area, so the red fill must not appear at (5, 5). The rectangles of the
// shape are painted all the same: the blue one covers pixels 10 to 20 both ways.
TEST(PageShapes, LoneMoveDrawsNoOutlineButItsTextRectangles) {
  PageShape shape;
  shape.outline = {step(ShapePathKind::Move, 0, 0)};
  shape.fill = dozu_du::Rgba{255, 0, 0, 255};
  shape.rects = {velm_layout::FillRect{1, velm_dml::pack_rgb({0, 0, 255}), 100, 100, 100, 100, 0},
                 velm_layout::FillRect{0, 0, 300, 300, 100, 100, 0}};  // no colour: skipped here
  Pixmap pixmap = white_pixmap();
  draw_page_paths(pixmap, {}, std::vector<PageShape>{shape}, false, 0.1f, 0, 0);
  EXPECT_EQ(pixmap.pixel(15, 15), (PixelRgba{0, 0, 255, 255}));
  EXPECT_EQ(pixmap.pixel(35, 35), (PixelRgba{255, 255, 255, 255}));
  EXPECT_EQ(pixmap.pixel(5, 5), (PixelRgba{255, 255, 255, 255}));
}

}  // namespace
}  // namespace viewer::render
