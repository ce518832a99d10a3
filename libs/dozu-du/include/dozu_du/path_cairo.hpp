#pragma once
// Hands a `VectorPath` to cairo, the CPU rasteriser every painter uses.

#include "dozu_du/vector_path.hpp"

struct _cairo;

namespace dozu_du {

// Replaces cairo's current path by the outline, in cairo's user space.
// Quadratic steps become the equivalent cubics.
void set_cairo_path(_cairo* cr, const VectorPath& path);

}  // namespace dozu_du
