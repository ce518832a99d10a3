/*
 * Runs one table of monitor sizes and scales through `initial_inner_size` and compares each answer
 * exactly, covering the caps, the lower bounds and unusable input.
 */
#include "viewer/shell/window_size.hpp"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace viewer::shell {
namespace {

struct SizeCase {
  const char* name;
  std::optional<MonitorInfo> monitor;
  // In scaled units, not monitor pixels: 1920x1080 at scale 2 is 960x540, and the expected 880x420
  // is that less 80 and 120.
  LogicalSize expected;
};

TEST(InitialInnerSize, FromThePrimaryMonitor) {
  const std::vector<SizeCase> cases = {
      {"full HD at scale 1", MonitorInfo{1920, 1080, 1.0}, {880, 960}},
      {"full HD at scale 2", MonitorInfo{1920, 1080, 2.0}, {880, 420}},
      {"1024 by 768", MonitorInfo{1024, 768, 1.0}, {880, 648}},
      {"800 by 480 hits the lower bound in height", MonitorInfo{800, 480, 1.0}, {720, 360}},
      {"500 by 400 hits both lower bounds", MonitorInfo{500, 400, 1.0}, {480, 360}},
      {"no monitor (Wayland)", std::nullopt, {880, 1000}},
      {"scale 0 gives infinite quotients", MonitorInfo{1920, 1080, 0.0}, {880, 1000}},
      {"NaN scale", MonitorInfo{1920, 1080, std::numeric_limits<double>::quiet_NaN()}, {880, 1000}},
      {"a huge monitor is capped", MonitorInfo{7680, 4320, 1.0}, {880, 1000}},
  };
  // EXPECT lets the remaining cases run after a mismatch, and the name tells which one failed.
  for (const SizeCase& c : cases) EXPECT_EQ(initial_inner_size(c.monitor), c.expected) << c.name;
}

}  // namespace
}  // namespace viewer::shell
