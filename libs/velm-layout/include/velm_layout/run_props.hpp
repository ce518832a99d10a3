#pragma once
// The layout's resolved formatting of a run, as line building, font
// resolution and run shaping read it. Resolution from styles and direct
// formatting fills it (run formatting for layout).

#include <cstdint>
#include <optional>
#include <string>

#include "velm_layout/script_class.hpp"

namespace velm_layout {

// Colours are packed with red in the lowest byte, then green, then blue.
using PackedRgb = std::uint32_t;

struct RunProps {
  std::string family = "Times New Roman";
  std::optional<std::string> east_asian_family;
  std::optional<PackedRgb> highlight;
  std::uint32_t render_size = 0;    // half-points (reduced for super/subscript)
  std::int32_t char_spacing = 0;    // twips
  std::int32_t scale = 0;           // percent, 0 when unset
  std::int32_t baseline_shift = 0;  // twips
  std::uint32_t nominal_size = 0;   // half-points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  ScriptClass script = ScriptClass::Other;
  PackedRgb color = 0;
  bool operator==(const RunProps&) const = default;
};

}  // namespace velm_layout
