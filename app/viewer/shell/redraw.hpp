#pragma once
// The only code that paints the window: the document pages at the current
// zoom and scroll, the caret, the notices, the title, and the presentation.

#include <cstddef>
#include <optional>

#include "viewer/shell/app_state.hpp"

namespace viewer::shell {

void redraw_window(AppState& app, Instant now);

// The next frame is painted and presented whole: what the window showed
// may be gone (it was uncovered, or its surface was replaced).
void forget_frame_pixels(WindowFrame& frame);

// The page next below the ones the last frame showed, else the one next
// above, when it is laid out and not in the page cache; none during a resize
// or once the document, its layout or the scale changed since that frame.
std::optional<std::size_t> neighbour_page_due(const AppState& app);

// Rasterises `neighbour_page_due`'s page into the page cache (one page a
// call); true when one was made.
bool raster_neighbour_page(AppState& app);

// Makes the frame where damaged boxes are painted, at the window frame's
// size, once a document's frame was presented and no resize is under way:
// the first frame that repaints boxes (the first keystroke) then finds it
// instead of clearing that much new memory. True when it was made.
bool make_scratch_frame(AppState& app);

// The redraw for a redraw request, measured and reported to the diagnostics.
void redraw_and_report(AppState& app, Instant now);

}  // namespace viewer::shell
