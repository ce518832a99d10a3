/*
 * Checks the anchor points with exact float equality, which holds because these halves and
 * differences are exactly representable.
 */
#include "viewer/window/menu_anchors.hpp"

#include <gtest/gtest.h>

namespace viewer::window {
namespace {

TEST(MenuAnchors, PointsFromTheWindowSize) {
  EXPECT_EQ(menu_anchor_centre(1280, 800), (AnchorPoint{640, 400}));
  EXPECT_EQ(menu_anchor_top(1280, 800), (AnchorPoint{640, 4}));
  EXPECT_EQ(menu_anchor_corner(1280, 800), (AnchorPoint{1278, 798}));
  // 1 - 2 = -1: the inset is kept even outside the window.
  EXPECT_EQ(menu_anchor_corner(1, 1), (AnchorPoint{-1, -1}));
}

}  // namespace
}  // namespace viewer::window
