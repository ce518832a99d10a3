#pragma once
// The commands menus, toolbars and their shortcuts queue for the idle turn.

#include <cstdint>

namespace viewer::shell {

enum class Command : std::uint8_t {
  None,
  Quit,           // Ctrl+Q
  CloseDocument,  // Ctrl+W
  ZoomIn,         // Ctrl+=
  ZoomOut,        // Ctrl+-
  ZoomFit,        // Ctrl+0
};

}  // namespace viewer::shell
