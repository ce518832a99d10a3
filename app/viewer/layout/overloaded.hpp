#pragma once
// One visitor from several lambdas, for `std::visit` over the module's
// variants.

#include <velm_base/overloaded.hpp>

namespace viewer::layout {

using velm_base::Overloaded;

}  // namespace viewer::layout
