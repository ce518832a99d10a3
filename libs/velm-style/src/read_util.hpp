#pragma once
// Small readers shared by the property, style and settings readers: the
// strict number readings they accept.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <velm_base/number.hpp>
#include <velm_wml/props.hpp>
#include <velm_wml/props_by_name.hpp>
#include <velm_xmltree/node.hpp>
#include <velm_xmltree/tree.hpp>

namespace velm_style::detail {

// A measure's bare number (no white space around it) as a finite 32-bit
// float within [minimum, maximum].
inline std::optional<float> measure_in_range(const velm_wml::WmlMeasure& measure, float minimum,
                                             float maximum) {
  const auto number = measure.bare_number();
  if (!number) return std::nullopt;
  const auto value = static_cast<float>(*number);
  if (!std::isfinite(value) || value < minimum || value > maximum) return std::nullopt;
  return value;
}

// "1", "on", "true" are true; every other text is false.
inline bool is_true_text(std::string_view text) noexcept {
  return text == "1" || text == "on" || text == "true";
}

}  // namespace velm_style::detail
