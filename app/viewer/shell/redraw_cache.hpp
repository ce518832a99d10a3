#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "viewer/render/pixmap.hpp"

namespace viewer::shell {

// Page images of the open document at one scale, kept while they stay on
// screen: scrolling repaints from them instead of rasterising again.
struct RedrawCache {
  std::uint64_t document_number = 0;
  std::uint64_t layout_generation = 0;
  float px_per_twip = 0;
  std::map<std::size_t, render::Pixmap> pages;
  std::optional<render::Pixmap> frame;
};

}  // namespace viewer::shell
