#pragma once
// Staged copies that an interrupted save left beside a document. They may be
// the only whole copy of what the user last saved, so they are reported and
// never deleted behind the user's back.

#include <filesystem>
#include <string_view>
#include <vector>

namespace viewer::files {

inline constexpr std::string_view kStagedPrefix = "velm-save-";

// The staged copies in `dir` whose writing process is gone (its id names no
// running process), sorted by name. A folder that cannot be listed has none.
std::vector<std::filesystem::path> stale_staged_copies(const std::filesystem::path& dir);

}  // namespace viewer::files
