#pragma once
// Tab stops as layout uses them.

#include <velm_wml/props.hpp>

namespace velm_layout {

using velm_wml::TabKind;

struct TabStop {
  float position = 0;  // twips, in tab-stop coordinates
  TabKind kind = TabKind::Left;
  bool operator==(const TabStop&) const = default;
};

}  // namespace velm_layout
