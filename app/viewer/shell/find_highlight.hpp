#pragma once
// The hits of the find panel's last search tinted on the pages in view,
// the selected hit in a stronger colour.

#include "viewer/shell/app_state.hpp"

struct _cairo;

namespace viewer::shell {

// Where the pages stand in the window for this redraw.
struct PagePlacement {
  Rect view;
  float column_left = 0;  // from the view's left edge
  float scroll_y = 0;
  float px_per_twip = 0;
  float page_height = 0;  // pixels
};

// Hits painted per frame at most; beyond it the rest of the view stays plain.
inline constexpr std::size_t kMaxPaintedHits = 2000;

void paint_find_highlights(DocSession& session, Chrome& chrome, _cairo* cr, const PagePlacement& placement);

}  // namespace viewer::shell
