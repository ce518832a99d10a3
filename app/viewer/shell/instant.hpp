#pragma once
// The instant every handler of the event loop is given.

#include <chrono>

namespace viewer::shell {

using Instant = std::chrono::steady_clock::time_point;

}  // namespace viewer::shell
