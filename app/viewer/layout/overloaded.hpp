#pragma once
// One visitor from several lambdas, for `std::visit` over the module's
// variants.

namespace viewer::layout {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace viewer::layout
