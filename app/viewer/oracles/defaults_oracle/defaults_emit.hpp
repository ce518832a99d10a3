#pragma once
// `--defaults-emit OUT`: for the first index lines, a control copy and a
// copy with the defaults oracle's fixed defaults applied and saved through
// the save path, with an ".expect" line of the page it must show.

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace viewer::oracles {

inline constexpr std::string_view kDefaultsExpectLine =
    "width=792 height=612 orient=landscape top=36 left=36 bottom=36 right=36\n";

// True when it failed (no index, no folder, nothing written).
bool defaults_emit(const std::filesystem::path& root, const std::filesystem::path& out, std::size_t n);

}  // namespace viewer::oracles
