#pragma once
// Helpers the edit model's source files share.

#include <cstdint>
#include <string>
#include <string_view>

#include "dedi_rareravu/line_edit.hpp"

namespace dedi_rareravu::detail {

// The text as well-formed UTF-8 (ill-formed sequences become U+FFFD).
std::string well_formed(std::string_view text);

// Sets both ends; counts a revision when either changed.
void set_selection(LineEdit& edit, std::uint32_t anchor, std::uint32_t caret);

// The recording path behind every edit; `run` marks single deletions that
// may join the previous one.
void record_replace(LineEdit& edit, std::uint32_t a, std::uint32_t b, std::string_view insert,
                    std::optional<std::uint64_t> time_ms, DeleteRun run);

}  // namespace dedi_rareravu::detail
