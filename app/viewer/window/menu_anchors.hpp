#pragma once
// Where the UI state sweep opens its context-menu cases, from the window
// size: plain functions, so case tables can hold them.

namespace viewer::window {

// A point in window pixels.
struct AnchorPoint {
  float x = 0;
  float y = 0;
  friend bool operator==(const AnchorPoint&, const AnchorPoint&) = default;
};

// The centre, the middle of the top edge, the bottom-right corner.
AnchorPoint menu_anchor_centre(float width, float height) noexcept;
AnchorPoint menu_anchor_top(float width, float height) noexcept;
AnchorPoint menu_anchor_corner(float width, float height) noexcept;

}  // namespace viewer::window
