/*
 * Lets a test make a frame, run draw commands into it with the CPU painter, and then read single
 * pixels, the bounds of the ink or a PNG of the whole. The readers share one layout: a pixel is a
 * 32-bit word with alpha in its top byte, and rows follow each other without padding.
 */
#pragma once
// Frames to paint into and read back, and painters over the embedded faces.

#include <cairo.h>
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "../../ui/painter/tests/painter_fixture.hpp"
#include "viewer/render/frame_paint.hpp"
#include "viewer/render/frame_pixmap.hpp"

namespace viewer::render::testing {

using ui::painter::testing::fontless_painter;
using ui::painter::testing::interface_painter;

inline FramePixmap frame(std::uint32_t width, std::uint32_t height) {
  std::optional<FramePixmap> made = FramePixmap::make(width, height);
  if (!made) ADD_FAILURE() << "no frame of " << width << "x" << height;
  return std::move(*made);
}

inline std::uint32_t pixel(FramePixmap& target, std::uint32_t x, std::uint32_t y) {
  // In a frame 10 wide, (3, 2) is word 23. Nothing checks x: an x equal to the width reads the
  // first pixel of the next row.
  return target.words()[static_cast<std::size_t>(y) * target.width() + x];
}

inline std::uint32_t alpha(std::uint32_t word) { return word >> 24; }

// The box of every pixel with ink: (x0, y0, x1, y1), x1 and y1 past the end;
// all zero for an empty frame.
struct InkBox {
  std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const InkBox&) const = default;
};

inline InkBox ink_box(FramePixmap& target) {
  // Starts inside out, minimums at the far edges and maximums at zero, so the first pixel with ink
  // sets all four sides.
  InkBox box{target.width(), target.height(), 0, 0};
  const auto& words = target.words();
  for (std::uint32_t y = 0; y < target.height(); ++y) {
    for (std::uint32_t x = 0; x < target.width(); ++x) {
      if (alpha(words[static_cast<std::size_t>(y) * target.width() + x]) == 0) continue;
      box.x0 = std::min(box.x0, x);
      box.y0 = std::min(box.y0, y);
      // One past the pixel, so a lone pixel at (3, 2) gives (3, 2, 4, 3).
      box.x1 = std::max(box.x1, x + 1);
      box.y1 = std::max(box.y1, y + 1);
    }
  }
  // A pixel with ink makes x1 at least 1, so zero means none was found and the inside-out start
  // must not be returned.
  return box.x1 == 0 ? InkBox{} : box;
}

inline void paint(FramePixmap& target, const ui::painter::Painter& painter,
                  std::initializer_list<dozu_du::DrawCmd> commands) {
  const std::vector<dozu_du::DrawCmd> list(commands);
  paint_frame_cpu(list, target, painter);
}

inline void write_png(FramePixmap& target, const std::string& name) {
  const auto& words = target.words();
  // The surface borrows the frame's words instead of copying them, so the frame must outlive it.
  // Writing the PNG only reads them.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(words.data())), CAIRO_FORMAT_ARGB32,
      static_cast<int>(target.width()), static_cast<int>(target.height()),
      static_cast<int>(target.width() * 4));
  const std::string path = ::testing::TempDir() + name;
  // EXPECT, not ASSERT, so that the surface is still destroyed after a failed write.
  EXPECT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS) << path;
  cairo_surface_destroy(surface);
}

}  // namespace viewer::render::testing
