#pragma once
// Durations in messages: the number followed by the symbol of the largest
// unit (s, ms, µs, ns) in which the value is at least 1.

#include <chrono>
#include <optional>
#include <string>

namespace viewer::lib {

// With `decimals`, exactly that many (rounded); without, every digit the
// value has, trailing zeros dropped.
std::string duration_text(std::chrono::nanoseconds duration, std::optional<int> decimals = std::nullopt);

}  // namespace viewer::lib
