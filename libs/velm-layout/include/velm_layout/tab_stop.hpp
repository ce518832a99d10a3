#pragma once
// Tab stops as layout uses them.

#include <cstdint>

namespace velm_layout {

enum class TabKind : std::uint8_t { Left = 0, Center = 1, Right = 2, Decimal = 3, Bar = 4 };

struct TabStop {
  float position = 0;  // twips, in tab-stop coordinates
  TabKind kind = TabKind::Left;
  bool operator==(const TabStop&) const = default;
};

}  // namespace velm_layout
