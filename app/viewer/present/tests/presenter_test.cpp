/*
 * Checks the CPU copy of a frame into a window buffer on plain vectors, and what a presenter with
 * nothing to draw through reports, so no window or device is needed.
 */
#include "viewer/present/presenter.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace viewer::present {
namespace {

TEST(BlitFrame, SmallFrameLeavesGreyMargins) {
  const std::uint32_t pixel = 0xFF123456;
  std::vector<std::uint32_t> buffer(800 * 600, 0xDEADBEEF);
  blit_frame(buffer, 800, 600, 800, {&pixel, 1, 1, 1});
  EXPECT_EQ(buffer[0], 0x00123456u) << "alpha byte cleared";
  // Words 1 and 800 are the first pixels right of and below the 1 × 1 frame.
  EXPECT_EQ(buffer[1], kPresentBackground);
  EXPECT_EQ(buffer[800], kPresentBackground);
  EXPECT_EQ(buffer.back(), kPresentBackground);
}

TEST(BlitFrame, LargeFrameIsCroppedAndPitchRespected) {
  // A 3 × 3 frame into a 2 × 2 buffer whose rows are 4 words apart.
  const std::vector<std::uint32_t> frame = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<std::uint32_t> buffer(8, 0xAAAAAAAA);
  blit_frame(buffer, 2, 2, 4, {frame.data(), 3, 3, 3});
  // Row 1 starts at word 4 and takes the frame's words from index 3; words 2, 3, 6 and 7 are row
  // padding and keep their fill.
  EXPECT_EQ(buffer, (std::vector<std::uint32_t>{1, 2, 0xAAAAAAAA, 0xAAAAAAAA, 4, 5, 0xAAAAAAAA, 0xAAAAAAAA}));
}

TEST(BlitFrame, ShortBufferIsLeftAlone) {
  const std::uint32_t pixel = 1;
  // Two rows of pitch 2 need 4 words; with 3, not even the background is written.
  std::vector<std::uint32_t> buffer(3, 9);
  blit_frame(buffer, 2, 2, 2, {&pixel, 1, 1, 1});
  EXPECT_EQ(buffer, (std::vector<std::uint32_t>{9, 9, 9}));
}

TEST(Presenter, DeadPresenterSpeaksOnce) {
  Presenter dead;
  testing::internal::CaptureStderr();
  present(dead, {});
  present(dead, {});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("present: cả GPU lẫn CPU đều hỏng"), 0u);
  // The search starts at 1 to pass over the message already found at 0.
  EXPECT_EQ(err.find("present:", 1), std::string::npos) << "second frame printed again";
  EXPECT_EQ(presenter_line(dead), "dead");
}

}  // namespace
}  // namespace viewer::present
