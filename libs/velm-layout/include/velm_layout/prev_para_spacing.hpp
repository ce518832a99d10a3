#pragma once
// What a paragraph leaves for the next one of the same flow (the body, or
// one box): its style, the space after it that the next paragraph collapses
// with its own space before, and its flags.

#include <optional>
#include <string>

namespace velm_layout {

// The space "auto" spacing gives before or after a paragraph: 14 points, in twips.
inline constexpr float kAutoSpacing = 280.0f;

// Created empty for every flow (`present` false before its first paragraph);
// a table clears it after adding the pending space.
struct PrevParaSpacing {
  std::optional<std::string> style_id;
  float space_after = 0;
  bool contextual = false;
  bool present = false;
  bool after_autospacing = false;
  bool numbered = false;
  bool operator==(const PrevParaSpacing&) const = default;
};

}  // namespace velm_layout
