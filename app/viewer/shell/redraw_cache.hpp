#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "viewer/render/pixmap.hpp"

namespace viewer::shell {

// Page images of the open document at one scale, kept while they stay on
// screen: scrolling repaints from them instead of rasterising again.
struct RedrawCache {
  std::uint64_t document_number = 0;
  std::uint64_t layout_generation = 0;
  float px_per_twip = 0;
  std::map<std::size_t, render::Pixmap> pages;
  // The first and last page the last frame showed: the idle turn rasterises
  // the one below and the one above them, so a page that scrolls in is
  // copied, not rasterised, in that frame.
  std::optional<std::pair<std::size_t, std::size_t>> shown;
  std::optional<render::Pixmap> frame;
};

}  // namespace viewer::shell
