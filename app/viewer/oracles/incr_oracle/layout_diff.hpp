#pragma once
// Two layouts of one document compared field by field with no tolerance:
// the first difference as text, or none when they agree.

#include <optional>
#include <string>

#include "velm_layout/doc_layout.hpp"

namespace viewer::oracles {

// Floats must be equal bit for bit in value (a NaN equals a NaN), except a
// shape's box and line width, where a NaN equals nothing.
std::optional<std::string> first_layout_difference(const velm_layout::DocLayout& candidate,
                                                   const velm_layout::DocLayout& reference);

}  // namespace viewer::oracles
