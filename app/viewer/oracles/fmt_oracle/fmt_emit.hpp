#pragma once
// `--fmt-emit OUT`: for the first index lines, a control copy and a copy
// with one paragraph formatted (the oracle's marks at 15 pt, centred) and
// saved through the save path, with an ".expect" line naming what was set,
// for readers outside the program to check.

#include <cstddef>
#include <filesystem>
#include <string>

namespace viewer::oracles {

inline constexpr std::size_t kDefaultEmitCount = 6;

// The ".expect" line of a formatted paragraph (1-based).
std::string fmt_expect_line(std::size_t paragraph);

// True when it failed (nothing written, no index, no folder).
bool fmt_emit(const std::filesystem::path& root, const std::filesystem::path& out, std::size_t n);

}  // namespace viewer::oracles
