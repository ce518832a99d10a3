/*
 * Draws the shapes of one page layer through cairo, taking page twips to pixels with one scale and
 * offset. The layer's shapes are picked out and sorted, then each outline is built as a PathPen,
 * filled and stroked, and the rectangles and glyphs of its text are painted over it. Rectangles go
 * through two steps, page rectangle to pixel box and pixel box to paint, so a box can be worked
 * out without a cairo context.
 */
#include "viewer/render/page_shapes.hpp"

#include <algorithm>
#include <cmath>

#include "viewer/render/path_pen.hpp"

namespace viewer::render {

namespace {

// Each step reads only the points its kind defines. At scale 0.05 and offset 10, a coordinate of
// 200 twips lands on pixel 20.
PathPen outline_path(const PageShape& shape, float scale, float offset_x, float offset_y) {
  PathPen pen;
  const auto px = [&](const std::array<double, 2>& p) {
    return PathPoint{static_cast<float>(p[0]) * scale + offset_x,
                     static_cast<float>(p[1]) * scale + offset_y};
  };
  for (const ShapePathStep& step : shape.outline) {
    switch (step.kind) {
      case ShapePathKind::Move: {
        const PathPoint p = px(step.points[0]);
        pen.move_to(p.x, p.y);
        break;
      }
      case ShapePathKind::Line: {
        const PathPoint p = px(step.points[0]);
        pen.line_to(p.x, p.y);
        break;
      }
      case ShapePathKind::Quad: {
        const PathPoint c = px(step.points[0]), p = px(step.points[1]);
        pen.quad_to(c.x, c.y, p.x, p.y);
        break;
      }
      case ShapePathKind::Cubic: {
        const PathPoint a = px(step.points[0]), b = px(step.points[1]), p = px(step.points[2]);
        pen.curve_to(a.x, a.y, b.x, b.y, p.x, p.y);
        break;
      }
      case ShapePathKind::Close:
        pen.close();
        break;
    }
  }
  return pen;
}

void paint_shape(cairo_t* cr, const FaceMap& faces, const PageShape& shape, float scale, float offset_x,
                 float offset_y) {
  const PathPen pen = outline_path(shape, scale, offset_x, offset_y);
  // A lone move draws nothing, and a single coordinate that is not finite drops the whole outline.
  // The shape's rectangles and glyphs are painted either way.
  if (pen.commands().size() >= 2 && pen.all_finite()) {
    if (shape.fill) {
      pen.emit(cr);
      set_source(cr, velm_base::to_opaque_float(*shape.fill));
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      cairo_fill(cr);
    }
    if (shape.stroke) {
      // cairo_fill consumes the current path, so the stroke needs it emitted again.
      pen.emit(cr);
      set_source(cr, velm_base::to_opaque_float(shape.stroke->colour));
      // Keeps thin lines visible: 5 twips at scale 0.05 would be 0.25 pixels and are drawn 0.5
      // wide.
      cairo_set_line_width(cr, std::max(shape.stroke->width * scale, 0.5f));
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
      cairo_set_miter_limit(cr, 4.0);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      cairo_stroke(cr);
    }
  }
  for (const velm_layout::FillRect& rect : shape.rects) {
    if (rect.has_color == 0) continue;
    if (const auto box = rect_pixels(rect, scale, offset_x, offset_y)) {
      fill_pixel_box(cr, *box, velm_base::to_opaque_float(packed_to_rgba(rect.color)));
    }
  }
  const PaperContext plain = plain_paper_context();
  rasterize_glyphs(cr, faces, shape.glyphs, plain, scale, offset_x, offset_y);
}

}  // namespace

std::optional<std::array<float, 4>> rect_pixels(const velm_layout::FillRect& rect, float scale, float offset_x,
                                                float offset_y) {
  // std::max would hand back a NaN given as its first argument, so NaN is caught first. Positive
  // infinity passes through and is refused by the finite test below.
  const auto at_least_one = [](float v) { return std::isnan(v) ? 1.0f : std::max(v, 1.0f); };
  const float left = rect.x * scale + offset_x;
  const float top = rect.y * scale + offset_y;
  // The minimum applies to the size, not to the rounded edges: x 100 and w 10 at scale 0.05 with
  // no offset give 5 to 6, not 5 to 5.5. A negative size also becomes one pixel.
  const float right = left + at_least_one(rect.w * scale);
  const float bottom = top + at_least_one(rect.h * scale);
  if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom)) {
    return std::nullopt;
  }
  return std::array<float, 4>{left, top, right, bottom};
}

void fill_pixel_box(cairo_t* cr, const std::array<float, 4>& box, RgbaF paint) {
  const double left = clamp_coordinate(box[0]);
  const double top = clamp_coordinate(box[1]);
  const double right = clamp_coordinate(box[2]);
  const double bottom = clamp_coordinate(box[3]);
  // A box wholly beyond the range has both edges clamped to the same limit and is dropped here.
  // The negated tests reject NaN too.
  if (!(right > left) || !(bottom > top)) return;
  set_source(cr, paint);
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  cairo_fill(cr);
}

void draw_page_paths(cairo_t* cr, const FaceMap& faces, std::span<const PageShape> shapes, bool behind,
                     float scale, float offset_x, float offset_y) {
  std::vector<const PageShape*> layer;
  for (const PageShape& shape : shapes) {
    if (shape.behind_text == behind) layer.push_back(&shape);
  }
  // Lower z_order is painted first and so lies underneath; the stable sort keeps shapes of equal
  // z_order in the order given.
  std::ranges::stable_sort(layer, {}, &PageShape::z_order);
  for (const PageShape* shape : layer) {
    // The source, line width and fill rule set for one shape must not carry over to the next or to
    // the caller.
    cairo_save(cr);
    paint_shape(cr, faces, *shape, scale, offset_x, offset_y);
    cairo_restore(cr);
  }
}

void draw_page_paths(Pixmap& pixmap, const FaceMap& faces, std::span<const PageShape> shapes, bool behind,
                     float scale, float offset_x, float offset_y) {
  const CairoContext cr = pixmap.context();
  draw_page_paths(cr.get(), faces, shapes, behind, scale, offset_x, offset_y);
}

}  // namespace viewer::render
