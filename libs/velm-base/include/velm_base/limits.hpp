#pragma once
// The one wording of a named resource limit, shared by every library that
// refuses oversized input.

#include <cstdint>
#include <string>
#include <string_view>

namespace velm_base {

// "too large: {what} limit={limit} saw={seen}"
std::string too_large_text(std::string_view what, std::uint64_t limit, std::uint64_t seen);

}  // namespace velm_base
