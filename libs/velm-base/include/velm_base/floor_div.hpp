#pragma once
// Division that rounds towards minus infinity, as calendar and number-format
// arithmetic on negative counts needs (the built-in one rounds towards zero).

#include <cstdint>

namespace velm_base {

constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace velm_base
