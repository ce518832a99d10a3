#pragma once
// The bound every twips measure a command writes is clamped to.

#include <cstdint>

namespace velm_doc::detail {

// 22 inches: the largest page side, margin or indent the format allows.
inline constexpr std::int64_t kMaxTwips = 31680;

}  // namespace velm_doc::detail
