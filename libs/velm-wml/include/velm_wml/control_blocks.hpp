#pragma once
// Block content read with its block-level content controls opened: the
// blocks of a control's content stand where the control stands (header and
// footer parts, text boxes).

#include <cstdint>
#include <utility>
#include <vector>

#include <velm_wml/model.hpp>

namespace velm_wml {

// Content controls nested deeper than this are not opened.
inline constexpr std::uint32_t kMaxControlDepth = 64;

// Appends the blocks of `container` to `out`, each with its child position
// (a control's blocks with their position inside its content).
void read_blocks_opening_controls(WmlReader& reader, NodeId container,
                                  std::vector<std::pair<std::uint32_t, WmlBlock>>& out);

}  // namespace velm_wml
