#pragma once
// One visitor from several lambdas, for `std::visit`.

namespace velm_base {

template <class... Each>
struct Overloaded : Each... {
  using Each::operator()...;
};
template <class... Each>
Overloaded(Each...) -> Overloaded<Each...>;

}  // namespace velm_base
