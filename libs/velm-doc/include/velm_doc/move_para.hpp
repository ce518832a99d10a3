#pragma once
// Moving the caret's paragraph past its neighbour, within its own container.

#include <cstddef>

#include <velm_doc/doc.hpp>

namespace velm_doc {

// Swaps paragraph `para` with the one below (`down`) or above it; the caret
// then follows to para + 1 or para - 1.
bool move_para(Doc& doc, std::size_t para, bool down);

}  // namespace velm_doc
