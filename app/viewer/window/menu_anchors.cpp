/*
 * Computes menu opening points from the window size by plain arithmetic, without clamping.
 */
#include "viewer/window/menu_anchors.hpp"

namespace viewer::window {

AnchorPoint menu_anchor_centre(float width, float height) noexcept { return {width * 0.5f, height * 0.5f}; }
AnchorPoint menu_anchor_top(float width, float /*height*/) noexcept { return {width * 0.5f, 4.0f}; }
// A side shorter than 2 pixels gives a negative coordinate.
AnchorPoint menu_anchor_corner(float width, float height) noexcept { return {width - 2.0f, height - 2.0f}; }

}  // namespace viewer::window
