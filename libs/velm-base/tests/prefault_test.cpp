#include "velm_base/prefault.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace velm_base {
namespace {

// The helper maps pages while the writer fills them: what the writer wrote
// is what the buffer holds, whichever of the two reached a page first.
TEST(PrefaultAhead, NeverChangesWhatTheWriterWrites) {
  constexpr std::size_t kBytes = std::size_t{24} << 20;
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kBytes);
  PrefaultAhead helper(buffer.get(), kBytes);
  for (std::size_t i = 0; i < kBytes; ++i) buffer[i] = static_cast<std::uint8_t>(i * 7 + (i >> 12));
  helper.reset();
  helper.reset();  // stopping twice is harmless
  for (std::size_t i = 0; i < kBytes; i += 4093)
    ASSERT_EQ(buffer[i], static_cast<std::uint8_t>(i * 7 + (i >> 12))) << i;
}

TEST(PrefaultAhead, StopsEarlyAndLeavesSmallOrMissingBuffersAlone) {
  constexpr std::size_t kBytes = std::size_t{64} << 20;
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kBytes);
  {
    PrefaultAhead helper(buffer.get(), kBytes);
  }  // destroyed at once: the helper stops before the buffer goes
  buffer[kBytes - 1] = 5;
  EXPECT_EQ(buffer[kBytes - 1], 5);
  std::uint8_t small[64] = {};
  PrefaultAhead none(small, sizeof small);
  PrefaultAhead null(nullptr, kBytes);
  small[0] = 1;
  EXPECT_EQ(small[0], 1);
}

}  // namespace
}  // namespace velm_base
