#pragma once
// Drawing shapes of one page layer (behind the text or in front of it): the
// outline filled and stroked, then the rectangles and glyphs of its text.
// Shapes keep their own colours on dark paper.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <dozu_du/colour.hpp>

#include "velm_layout/page_marks.hpp"
#include "viewer/render/glyph_raster.hpp"
#include "viewer/render/pixmap.hpp"

namespace viewer::render {

enum class ShapePathKind : std::uint8_t { Move = 0, Line = 1, Quad = 2, Cubic = 3, Close = 4 };

// One outline step in page twips: move and line use one point, a quadratic
// its control and end, a cubic two controls and the end, close none.
struct ShapePathStep {
  ShapePathKind kind = ShapePathKind::Move;
  std::array<std::array<double, 2>, 3> points{};
};

struct ShapeStroke {
  dozu_du::Rgba colour;
  float width = 0;  // twips
};

struct PageShape {
  std::vector<ShapePathStep> outline;
  std::vector<velm_layout::PositionedGlyph> glyphs;
  std::vector<velm_layout::FillRect> rects;
  std::optional<ShapeStroke> stroke;
  std::optional<dozu_du::Rgba> fill;
  std::int32_t z_order = 0;
  bool behind_text = false;
};

void draw_page_paths(cairo_t* cr, const FaceMap& faces, std::span<const PageShape> shapes, bool behind,
                     float scale, float offset_x, float offset_y);

void draw_page_paths(Pixmap& pixmap, const FaceMap& faces, std::span<const PageShape> shapes, bool behind,
                     float scale, float offset_x, float offset_y);

// A rectangle's pixel box: at least one pixel each way (a size that is not
// a number counts as one); none when a coordinate is not finite. Left, top,
// right, bottom.
std::optional<std::array<float, 4>> rect_pixels(const velm_layout::FillRect& rect, float scale, float offset_x,
                                                float offset_y);

// Fills a pixel box with a solid paint, clamped into cairo's range.
void fill_pixel_box(cairo_t* cr, const std::array<float, 4>& box, RgbaF paint);

}  // namespace viewer::render
