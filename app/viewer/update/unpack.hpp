#pragma once
// Extraction of an update package (gzip-compressed tar) into one folder.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "viewer/update/update_error.hpp"

namespace viewer::update {

struct UnpackLimits {
  std::uint64_t max_total_bytes = 2147483648;  // 2 GiB unpacked, four times the largest package
  std::uint64_t max_entries = 65536;
};

// Extracts every entry beneath `folder` (which must exist). A leading "/" is
// dropped; an entry with a ".." component, a path through a symbolic link, a
// symbolic or hard link that leads outside the folder, and a device, FIFO or
// socket entry refuse the whole package. Only the 0777 permission bits are
// applied. Passing a limit is an error naming it.
std::expected<void, UpdateError> unpack_package(const std::filesystem::path& package,
                                                const std::filesystem::path& folder,
                                                const UnpackLimits& limits = {});

}  // namespace viewer::update
