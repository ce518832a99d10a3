#pragma once
// One visitor from several lambdas, for `std::visit` over the module's
// variants.

#include <velm_base/overloaded.hpp>

namespace velm_layout {

using velm_base::Overloaded;

}  // namespace velm_layout
