#pragma once
// Paints the workbook screen of a state once on a scratch surface, so that
// its frame holds the hit regions a window of that size shows.

#include <cairo.h>

#include <cstdint>

#include "viewer/shell/sheet_window.hpp"

namespace viewer::shell::testing {

inline void paint_sheet_probe(AppState& probe, std::uint32_t width, std::uint32_t height, Instant at = {}) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
  cairo_t* cr = cairo_create(surface);
  paint_sheet_window(probe, cr, width, height, at);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace viewer::shell::testing
