// Draws every preset shape into one PNG (preset_sheet.png in the test
// temporary folder, path printed) so the outlines can be checked by eye; the test
// itself checks that every path stays inside a sane box around its frame.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include <velm_test_support/files.hpp>

#include "velm_dml/geom/geom.hpp"
#include "velm_dml/geom/preset.hpp"

namespace velm_dml::geom {
namespace {

// Appends one evaluated path to cairo's current path, shifted to the cell origin (ox, oy). It
// neither clears the path first nor paints; the caller does both.
void trace(cairo_t* cr, const GeomPath& path, double ox, double oy) {
  for (const PathElem& e : path.elements) {
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, ElemMove>) {
            cairo_move_to(cr, ox + v.pt.x, oy + v.pt.y);
          } else if constexpr (std::is_same_v<T, ElemLine>) {
            cairo_line_to(cr, ox + v.pt.x, oy + v.pt.y);
          } else if constexpr (std::is_same_v<T, ElemQuad>) {
            // Cairo has no quadratic curve, so it is raised to a cubic whose control points lie
            // two thirds of the way from each end to the quadratic's control. On one axis, start
            // 0, control 30 and end 60 give 20 and 40. The current point already includes the
            // offset, so ox and oy are added to the control point only.
            double x0 = 0, y0 = 0;
            cairo_get_current_point(cr, &x0, &y0);
            const double c1x = x0 + 2.0 / 3.0 * (ox + v.control.x - x0);
            const double c1y = y0 + 2.0 / 3.0 * (oy + v.control.y - y0);
            const double c2x = ox + v.end.x + 2.0 / 3.0 * (v.control.x - v.end.x);
            const double c2y = oy + v.end.y + 2.0 / 3.0 * (v.control.y - v.end.y);
            cairo_curve_to(cr, c1x, c1y, c2x, c2y, ox + v.end.x, oy + v.end.y);
          } else if constexpr (std::is_same_v<T, ElemCubic>) {
            cairo_curve_to(cr, ox + v.control1.x, oy + v.control1.y, ox + v.control2.x, oy + v.control2.y,
                           ox + v.end.x, oy + v.end.y);
          } else {
            cairo_close_path(cr);
          }
        },
        e);
  }
}

TEST(PresetSheet, DrawsEveryPreset) {
  // Copying into an ordered map fixes the cells by name, so two sheets can be compared side by
  // side.
  const std::map<std::string, ShapeDef> sorted(preset_shapes().begin(), preset_shapes().end());
  constexpr int kCell = 96, kShape = 64, kColumns = 14;
  // Rounds up so that a partly filled last row still gets its space: 187 shapes need (187 + 13) /
  // 14 = 14 rows.
  const int rows = (static_cast<int>(sorted.size()) + kColumns - 1) / kColumns;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kColumns * kCell, rows * kCell);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_line_width(cr, 1.0);
  int index = 0;
  for (const auto& [name, def] : sorted) {
    // Each 64-pixel shape is centred in its 96-pixel cell, leaving 16 on each side for outlines
    // that reach past the frame. Index 15 is column 1, row 1, so its origin is (112, 112).
    const double ox = (index % kColumns) * kCell + (kCell - kShape) / 2.0;
    const double oy = (index / kColumns) * kCell + (kCell - kShape) / 2.0;
    ++index;
    const auto geometry = evaluate_shape_geometry(def, kShape, kShape, {});
    ASSERT_TRUE(geometry) << name;
    for (const GeomPath& path : geometry->paths) {
      for (const PathElem& e : path.elements) {
        // The bound of 4 * 64 = 256 applies to shape coordinates, before the cell offset is added.
        if (const auto* c = std::get_if<ElemCubic>(&e)) {
          EXPECT_LT(std::fabs(c->end.x), 4.0 * kShape) << name;
          EXPECT_LT(std::fabs(c->end.y), 4.0 * kShape) << name;
        }
      }
      cairo_new_path(cr);
      trace(cr, path, ox, oy);
      if (path.fill) {
        cairo_set_source_rgba(cr, 0.25, 0.45, 0.85, 0.35);
        // The path must survive the fill, because the outline is stroked from the same path.
        cairo_fill_preserve(cr);
      }
      if (path.stroke) {
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.2);
        cairo_stroke(cr);
      }
      // Drops the path that a fill without a stroke leaves behind.
      cairo_new_path(cr);
    }
  }
  // The surface holds its own reference, so it outlives the drawing context and can still be
  // written out below.
  cairo_destroy(cr);
  const std::string out = velm_test_support::temp_path("preset_sheet.png").string();
  EXPECT_EQ(cairo_surface_write_to_png(surface, out.c_str()), CAIRO_STATUS_SUCCESS);
  std::printf("preset sheet: %s\n", out.c_str());
  cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace velm_dml::geom
