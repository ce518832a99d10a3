#pragma once
// Optional values as the oracles' failure lines print them: Some("text"),
// Some(23) or None.

#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <velm_base/debug_text.hpp>

namespace viewer::oracles {

inline std::string optional_debug(const std::optional<std::string>& value) {
  return value ? fmt::format("Some({})", velm_base::debug_quoted(*value)) : std::string("None");
}

inline std::string optional_debug(const std::optional<std::uint32_t>& value) {
  return value ? fmt::format("Some({})", *value) : std::string("None");
}

}  // namespace viewer::oracles
