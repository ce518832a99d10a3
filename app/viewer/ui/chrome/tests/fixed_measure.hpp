#pragma once
// The text measure the chrome tests lay out with: one unit per pixel and a
// fixed 8-pixel advance, so positions in the tests do not depend on a font.

#include <dozu_du/frame_measure.hpp>

namespace viewer::ui::chrome_tests {

inline const dozu_du::FixedMeasure kMeasure(1.0f, 8.0f);

}  // namespace viewer::ui::chrome_tests
