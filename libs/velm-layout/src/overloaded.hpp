#pragma once
// One visitor from several lambdas, for `std::visit` over the module's
// variants.

namespace velm_layout {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace velm_layout
