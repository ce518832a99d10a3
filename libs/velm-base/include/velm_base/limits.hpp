#pragma once
// The one wording of a named resource limit, shared by every library that
// refuses oversized input.

#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace velm_base {

// "too large: {what} limit={limit} saw={seen}"
inline std::string too_large_text(std::string_view what, std::uint64_t limit, std::uint64_t seen) {
  return fmt::format("too large: {} limit={} saw={}", what, limit, seen);
}

}  // namespace velm_base
