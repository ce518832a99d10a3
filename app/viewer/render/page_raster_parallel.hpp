#pragma once
// Many pages of one layout rendered at once on a small pool of threads, for
// headless tools that convert whole documents. Each page comes out exactly
// as `render_page_pixmap` draws it: the layers read only the shared layout,
// faces and pictures, and every thread keeps its own face and image caches.

#include <cstddef>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "viewer/render/page_raster.hpp"

namespace viewer::render {

// Pages rendered together never use more threads than this: each thread
// keeps its own caches and a page pixmap in flight.
inline constexpr unsigned kMaxRasterThreads = 8;

// The threads a raster of many pages uses when the caller does not say: the
// cores this process may run on, from 1 to `kMaxRasterThreads`.
unsigned raster_thread_count() noexcept;

// What every page of one raster shares.
struct PageRasterInputs {
  const velm_layout::DocLayout& layout;
  const FaceMap& faces;
  const PageDrawings& drawings;
  RgbaF paper;
  dozu_du::DarkPaper dark;
  float scale = 1.0f;
  // One entry per page when the document has headers or footers; pages
  // past its end have none.
  std::span<const std::vector<velm_layout::PlacedHfBox>> header_footers;
};

using PagePixmap = std::expected<Pixmap, RenderError>;

// Called once per page, on the thread that drew it, possibly on several
// threads at once.
using PageSink = std::function<void(std::size_t page_index, PagePixmap pixmap)>;

// Renders pages [first, last) on up to `threads` threads (0: as many as
// `raster_thread_count`, never more than the pages), the calling thread
// among them, and hands each to `sink`. Pages go to the threads in order,
// one at a time, so a slow page does not hold the others back. The range
// must lie within the layout's pages.
void render_pages_parallel(const PageRasterInputs& inputs, std::size_t first, std::size_t last,
                           unsigned threads, const PageSink& sink);

}  // namespace viewer::render
