#pragma once
// The instant every handler of the event loop is given.

#include <chrono>
#include <cstdint>

namespace viewer::shell {

using Instant = std::chrono::steady_clock::time_point;

// An instant in whole milliseconds on the monotonic clock's own scale, as the
// toolkit's text fields and click counting take it: an event handled late
// still counts from when it happened.
inline std::uint64_t ms_of(Instant now) {
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  return since > 0 ? static_cast<std::uint64_t>(since) : 0;
}

}  // namespace viewer::shell
