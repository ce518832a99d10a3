/*
 * Words the message for a size over its limit: "too large: rows limit=10 saw=12".
 */
#include "velm_base/limits.hpp"

#include <fmt/format.h>

namespace velm_base {

std::string too_large_text(std::string_view what, std::uint64_t limit, std::uint64_t seen) {
  return fmt::format("too large: {} limit={} saw={}", what, limit, seen);
}

}  // namespace velm_base
