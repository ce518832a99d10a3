#pragma once
// The geometry of the document view: pixels per twip, where the pages stand,
// the zoom in effect, zoom changes that keep the middle of the view in place,
// and scrolling that keeps the caret visible.

#include <cstdint>
#include <string>

#include "viewer/shell/app_state.hpp"

namespace viewer::shell {

inline constexpr float kPageGap = 16.0f;
inline constexpr float kMinZoom = 0.25f;
inline constexpr float kMaxZoom = 3.0f;

struct DocViewport {
  float px_per_twip = 0;
  float scroll_x = 0;
  float scroll_y = 0;
  float page_gap = kPageGap;
  float column_shift = 0;
};

// The window's scale factor raised to at least 0.5; 1.0 without a window.
float effective_scale(const WindowFrame& frame);

// The zoom that makes the page as wide as the view less 16 pixels a side,
// never narrower than 64 pixels and never beyond 1.0.
float fit_zoom(float view_width, std::int32_t page_width, float scale);

float effective_zoom(const WindowFrame& frame, const DocSession& session);

DocViewport doc_viewport(const WindowFrame& frame, const DocSession& session, float view_left,
                         float view_right, float area_left, float area_right);

// Stores a manual zoom (clamped to 0.25..3.0) keeping the document point in
// the middle of the view in place, and asks for a redraw.
void set_zoom(WindowFrame& frame, const DocSession& session, float zoom);

// Moves the scroll so the caret stands inside the view; nothing is clamped.
void scroll_caret_into_view(DocSession& session, WindowFrame& frame);

// Keeps the scroll inside the content for a view of that size at that zoom.
void clamp_scroll(WindowFrame& frame, const DocSession& session, const Rect& view, float zoom);

// The page (from 1) the middle of a view of that height shows.
std::uint64_t page_shown(const WindowFrame& frame, const DocSession& session, float view_height);

// The last page (from 0) a view of that height shows, or that the view
// the last frame had (the window's inner size before one) shows.
std::uint64_t last_page_in(const WindowFrame& frame, const DocSession& session, float view_height);
std::uint64_t last_page_on_screen(const WindowFrame& frame, const DocSession& session);

// The window title for the open document, or the empty title.
std::string window_title(const WindowFrame& frame, const DocSession& session, std::uint64_t page_number);

}  // namespace viewer::shell
