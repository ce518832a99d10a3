// Page cursor operations.

#include "viewer/layout/cursor_page.hpp"

#include <algorithm>

namespace viewer::layout {

void new_page(PageGeometry& geometry, std::vector<LayoutPage>& pages) {
  geometry.page += 1;
  while (geometry.page >= pages.size()) pages.emplace_back();
  geometry.y = geometry.top;
  geometry.reserved = 0;
  geometry.bottom = geometry.base_bottom;
  // Bottom is back at its full value here. With top 50, bottom 250 and carry 300, this page gives
  // up 200 and 100 stays for the next page.
  if (geometry.carry > 0) {
    const float take = std::min(geometry.carry, std::max(geometry.bottom - geometry.top, 0.0f));
    geometry.bottom -= take;
    geometry.reserved = take;
    geometry.carry -= take;
  }
}

}  // namespace viewer::layout
