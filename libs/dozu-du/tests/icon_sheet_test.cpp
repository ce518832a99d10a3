// Fills every icon outline with cairo, the way the painters will: each icon
// must put ink on its cell without flooding it. The sheet is also written to
// the test temporary folder as a PNG for looking at by eye.
#include <cairo.h>
#include <gtest/gtest.h>
#include <velm_test_support/files.hpp>

#include <memory>
#include <string>

#include "dozu_du/icon.hpp"

namespace dozu_du {
namespace {

constexpr int kCell = 64;
constexpr int kColumns = 10;

// Adds one outline to cairo's current path without filling it. The unit square maps onto a square
// of the given side with its top left corner at (x, y): with x 8 and side 48, a point at 0.5 lands
// at 32.
void trace(cairo_t* cr, const VectorPath& path, double x, double y, double side) {
  // Index of the current verb's first point. All points lie in one flat run, so this must advance
  // by the verb's own point count at the end of the loop, or later verbs would read the wrong
  // points.
  std::size_t at = 0;
  const auto pt = [&](std::size_t i) {
    const PathPoint p = path.points()[at + i];
    return std::pair{x + p.x * side, y + p.y * side};
  };
  double qx = 0, qy = 0;  // current point, for raising quadratics
  for (const PathVerb verb : path.verbs()) {
    switch (verb) {
      case PathVerb::Move: {
        auto [px, py] = pt(0);
        cairo_move_to(cr, px, py);
        qx = px, qy = py;
        break;
      }
      case PathVerb::Line: {
        auto [px, py] = pt(0);
        cairo_line_to(cr, px, py);
        qx = px, qy = py;
        break;
      }
      case PathVerb::Quad: {
        auto [cx, cy] = pt(0);
        auto [px, py] = pt(1);
        // Cairo draws only cubic curves, so each control point goes two thirds of the way from an
        // end point to the quadratic's control point. With x values 0, 3 and 6 the cubic gets 2
        // and 4.
        cairo_curve_to(cr, qx + 2.0 / 3 * (cx - qx), qy + 2.0 / 3 * (cy - qy), px + 2.0 / 3 * (cx - px),
                       py + 2.0 / 3 * (cy - py), px, py);
        qx = px, qy = py;
        break;
      }
      case PathVerb::Cubic: {
        auto [ax, ay] = pt(0);
        auto [bx, by] = pt(1);
        auto [px, py] = pt(2);
        cairo_curve_to(cr, ax, ay, bx, by, px, py);
        qx = px, qy = py;
        break;
      }
      case PathVerb::Close:
        cairo_close_path(cr);
        break;
    }
    at += path_verb_points(verb);
  }
}

TEST(IconSheet, EveryIconInksItsCellWithoutFloodingIt) {
  const int rows = static_cast<int>((kIconCount + kColumns - 1) / kColumns);
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kColumns * kCell, rows * kCell), cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_WINDING);
  cairo_set_source_rgb(cr.get(), 0.1, 0.1, 0.12);
  const auto set = icon_set();
  for (std::size_t i = 0; i < kIconCount; ++i) {
    // The margin of 8 on each side leaves 48 of the 64 pixels for the icon. Icon 13 is in column 3
    // of row 1, so it starts at (200, 72).
    const double x = static_cast<double>(i % kColumns) * kCell + 8;
    const double y = static_cast<double>(i / kColumns) * kCell + 8;
    trace(cr.get(), set[i], x, y, kCell - 16);
    // Filling also clears the current path, so the next icon starts from an empty one.
    cairo_fill(cr.get());
  }
  // Cairo asks for a flush before its pixels are read directly; drawing still pending could
  // otherwise be missed.
  cairo_surface_flush(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (std::size_t i = 0; i < kIconCount; ++i) {
    const int x0 = static_cast<int>(i % kColumns) * kCell;
    const int y0 = static_cast<int>(i / kColumns) * kCell;
    int inked = 0;
    for (int y = y0; y < y0 + kCell; ++y) {
      for (int x = x0; x < x0 + kCell; ++x) {
        // On a little-endian machine the first byte of an ARGB32 pixel is blue. Paper gives 255
        // and ink about 31, so a pixel counts once a little over half of it is covered.
        const unsigned char blue = data[y * stride + x * 4];
        if (blue < 128) ++inked;
      }
    }
    const double share = static_cast<double>(inked) / (kCell * kCell);
    EXPECT_GT(share, 0.02) << icon_name(static_cast<IconId>(i));
    EXPECT_LT(share, 0.6) << icon_name(static_cast<IconId>(i));
  }
  const std::string out = velm_test_support::temp_path("velm-icon-sheet.png").string();
  EXPECT_EQ(cairo_surface_write_to_png(surface.get(), out.c_str()), CAIRO_STATUS_SUCCESS) << out;
}

}  // namespace
}  // namespace dozu_du
