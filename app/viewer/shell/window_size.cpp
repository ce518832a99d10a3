/*
 * Works in doubles, so a monitor smaller than the margins gives a negative size that the clamp
 * raises instead of wrapping.
 */
#include "viewer/shell/window_size.hpp"

#include <algorithm>
#include <cmath>

namespace viewer::shell {

LogicalSize initial_inner_size(std::optional<MonitorInfo> monitor) {
  if (!monitor) return kDefaultWindowSize;
  const double w = static_cast<double>(monitor->width) / monitor->scale - 80.0;
  const double h = static_cast<double>(monitor->height) / monitor->scale - 120.0;
  // A scale of zero lands here.
  if (!std::isfinite(w) || !std::isfinite(h)) return kDefaultWindowSize;
  // A 1366 by 768 monitor at scale 1 gives 1286 by 648, so 880 by 648.
  const double width =
      std::min(std::max(w, double{kMinInitialWindowSize.width}), double{kDefaultWindowSize.width});
  const double height =
      std::min(std::max(h, double{kMinInitialWindowSize.height}), double{kDefaultWindowSize.height});
  return {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

}  // namespace viewer::shell
