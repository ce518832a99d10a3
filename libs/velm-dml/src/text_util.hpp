#pragma once
// Small text helpers shared by the DrawingML readers.

#include <cstdint>
#include <optional>
#include <string_view>

namespace velm_dml::detail {

// Trimmed, read as a signed decimal, accepted only within [minimum, maximum].
std::optional<std::int64_t> parse_i64_in_range(std::string_view text, std::int64_t minimum,
                                               std::int64_t maximum);

}  // namespace velm_dml::detail
