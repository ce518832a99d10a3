#pragma once
// Integer sums held at the type's limits instead of wrapping (unsigned) or
// overflowing (signed, undefined). The saturating conversions are
// `saturating_cast` and `round_to` in number.hpp.

#include <concepts>
#include <limits>

namespace velm_base {

template <std::integral T>
constexpr T saturating_add(T a, T b) noexcept {
  T sum{};
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > T{0} ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

}  // namespace velm_base
